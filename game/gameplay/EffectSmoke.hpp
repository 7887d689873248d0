#pragma once
// A one-shot skeletal effect (the fight cloud, the accident smoke) that removes its own object once its
// animation has played through the first time.

#include "engine/core/GameObject.hpp"
#include "engine/skeleton/SkeletonAnimation.hpp"

namespace loo {

class EffectSmoke : public eng::Component {
    LOO_COMPONENT(EffectSmoke, eng::Component)
public:
    eng::Ref<eng::SkeletonAnimation> m_skeleton;

    void Start() override;

    static void Reflect(eng::TypeBuilder<EffectSmoke>& t) { t.Field("m_skeleton", &EffectSmoke::m_skeleton); }
};

} // namespace loo
