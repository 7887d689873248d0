#pragma once
// A door that blocks a way until its key is raised (by a switch or a plate): then its picture slides up by
// its own height in S_TIME seconds and the door goes away. A character that touches the door while it is
// still there, closed or sliding, has an accident. The door hears about touches through the contact relay
// beside its collider, which calls "OnDoorTriggerEnter" with the other collider.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/tween/Tween.hpp"

#include <string>

namespace loo {

class ObjectDoor : public eng::Component {
    LOO_COMPONENT(ObjectDoor, eng::Component)
public:
    /// Seconds the opening slide lasts.
    static constexpr float S_TIME = 0.5f;

    /// Compared exactly (case counts); an empty key is opened by an empty trigger key only.
    std::string m_key;
    /// The door's picture, on a child object of the door.
    eng::Ref<eng::SpriteRenderer> m_door;

    /// The picture's local position when the door was created.
    eng::Vector2 m_starPos{};
    /// The door has started to open, or has hit a character, and opens no more.
    bool m_stop = false;

    void Awake() override;
    void OnDestroy() override;

    void OnTrigger(std::string key);
    /// From the contact relay: `other` is the collider that touched the door's collider.
    void OnDoorTriggerEnter(eng::Collider2D* other);

    static void Reflect(eng::TypeBuilder<ObjectDoor>& t) {
        t.Field("m_key", &ObjectDoor::m_key).Field("m_door", &ObjectDoor::m_door);
        t.Message("OnDoorTriggerEnter", &ObjectDoor::OnDoorTriggerEnter);
    }

private:
    void Open();
    eng::TweenHandle m_slide;
    // what this component listens to, removed with it
    eng::Subscriptions m_subs;
};

} // namespace loo
