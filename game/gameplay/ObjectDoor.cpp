#include "game/gameplay/ObjectDoor.hpp"

#include "game/core/GameController.hpp"
#include "game/gameplay/ObjectPlayer.hpp"
#include "game/types/GameTypes.hpp"

#include "engine/core/Log.hpp"

namespace loo {

void ObjectDoor::Awake() {
    m_subs.Add(GameController::triggerEvent, this, &ObjectDoor::OnTrigger);
    if (eng::SpriteRenderer* picture = m_door.Get()) {
        const eng::Vector3 local = picture->GetTransform().GetLocalPosition();
        m_starPos = {local.x, local.y};
    }
}

void ObjectDoor::OnDestroy() {
    m_subs.Clear();
    // a level taken down mid-slide must not finish the slide (and destroy anything) later
    m_slide.Kill(false);
}

void ObjectDoor::OnTrigger(std::string key) {
    if (m_stop || key != m_key)
        return;
    m_stop = true;
    Open();
}

void ObjectDoor::Open() {
    eng::SpriteRenderer* picture = m_door.Get();
    if (!picture) {
        // nothing to slide: the way opens at once rather than staying shut for good
        eng::Log::Warning("door \"", GetGameObject().GetName(),
                          "\" has no picture (m_door); it opens at once");
        eng::Destroy(&GetGameObject());
        return;
    }
    eng::Transform& transform = picture->GetTransform();
    eng::Tweens::System().KillAll(transform, false);
    // the sprite's own height: a scaled picture still slides by its unscaled height
    const float height = picture->GetSprite() ? picture->GetSprite()->m_bounds.height : 0.0f;
    eng::Ref<eng::GameObject> door(&GetGameObject());
    m_slide = eng::Tweens::DOLocalMoveY(transform, m_starPos.y + height, S_TIME)
                  .SetEase(eng::Ease::Linear)
                  .OnComplete([door] {
                      if (eng::GameObject* self = door.Get())
                          eng::Destroy(self);
                  });
}

void ObjectDoor::OnDoorTriggerEnter(eng::Collider2D* other) {
    if (!other)
        return;
    eng::GameObject& character = other->GetGameObject();
    if (!character.GetComponent<ObjectPlayer>())
        return;
    m_stop = true;
    character.SendMessage(PlayerAction::PLAYER_ACCIDENT);
    GameController::PlayerAccident();
}

} // namespace loo
