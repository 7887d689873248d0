#pragma once
// A monster: waits until the run starts, then chases the last character that came within its follow
// range, closing a fixed share of the remaining distance every frame, and hits a character its body
// overlaps. It idles when its target leaves the range, and stops for good after a hit, a stop of the
// level or a win.
//
// Layout the code expects: this component and the body's trigger collider on the monster's object; the
// follow range (a circle trigger) on a child whose contact relay forwards trigger enter and exit to
// "OnFollowTriggerEnter" and "OnFollowTriggerExit" on the monster's object.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/skeleton/SkeletonAnimation.hpp"

namespace loo {

class ObjectMonster : public eng::Component {
    LOO_COMPONENT(ObjectMonster, eng::Component)
public:
    /// Share of the remaining distance closed per second of frame time (clamped to all of it per frame).
    float m_speed = 10;
    /// Radius of the follow range, copied to the follow collider by UpdateFollowRange.
    int m_followRange = 200;
    eng::Ref<eng::SkeletonAnimation> m_skeleton;
    eng::Ref<eng::CircleCollider2D> m_followCollider;

    bool m_ready = false;
    bool m_stop = false;
    eng::Ref<eng::Transform> m_player;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void OnTriggerStay2D(eng::Collider2D* other) override;

    void OnStart();
    void OnStop();
    /// The relay on the follow range: `other` entered or left it.
    void OnFollowTriggerEnter(eng::Collider2D* other);
    void OnFollowTriggerExit(eng::Collider2D* other);

    /// Authoring: makes the follow collider's radius m_followRange.
    void UpdateFollowRange();

    static void Reflect(eng::TypeBuilder<ObjectMonster>& t) {
        t.Field("m_speed", &ObjectMonster::m_speed)
            .Field("m_followRange", &ObjectMonster::m_followRange)
            .Field("m_skeleton", &ObjectMonster::m_skeleton)
            .Field("m_followCollider", &ObjectMonster::m_followCollider);
        t.Message("OnFollowTriggerEnter", &ObjectMonster::OnFollowTriggerEnter)
            .Message("OnFollowTriggerExit", &ObjectMonster::OnFollowTriggerExit);
    }

    static constexpr const char* kRun = "run";
    static constexpr const char* kIdle = "idle";

private:
    void Play(const char* animation);
    // what this component listens to, removed with it
    eng::Subscriptions m_subs;
};

} // namespace loo
