#include "game/gameplay/ObjectSwitch.hpp"

#include "game/core/GameController.hpp"
#include "game/gameplay/ObjectPlayer.hpp"
#include "game/ui/GameExtension.hpp"

namespace loo {

void TriggerPad::Start() {
    eng::SkeletonAnimation* skeleton = m_skeleton.Get();
    if (!skeleton)
        return;
    skeleton->SetAnimation(ANIMATION_OFF, false);
    GameExtension::SetSkin(*skeleton, m_type == PlayerType::Boy ? SKIN_BOY : SKIN_GIRL);
}

void TriggerPad::OnTriggerEnter2D(eng::Collider2D* other) {
    if (!other)
        return;
    const ObjectPlayer* player = other->GetGameObject().GetComponent<ObjectPlayer>();
    if (!player || player->type() != m_type)
        return;
    if (eng::SkeletonAnimation* skeleton = m_skeleton.Get())
        skeleton->SetAnimation(ANIMATION_ON, false);
    // the hub's handlers run game code: walk by index so that nothing they do can leave an iterator dangling
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        GameController::DoTrigger(m_keys[i]);
}

} // namespace loo
