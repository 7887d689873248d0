#include "game/gameplay/EffectSmoke.hpp"

#include "engine/core/Log.hpp"

namespace loo {

void EffectSmoke::Start() {
    eng::SkeletonAnimation* skeleton = m_skeleton.Get();
    if (!skeleton || !skeleton->HasSkeleton()) {
        eng::Log::Warning("effect \"", GetGameObject().GetName(),
                          "\" has no skeleton to play (m_skeleton); it stays until its level goes");
        return;
    }
    // the handler lives as long as the skeleton's state, which may outlive this component
    eng::Ref<eng::GameObject> self(&GetGameObject());
    skeleton->GetAnimationState().m_onComplete.Add([self](const eng::TrackEntry&) {
        if (eng::GameObject* effect = self.Get())
            eng::Destroy(effect);
    });
}

} // namespace loo
