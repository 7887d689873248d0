#include "game/gameplay/ObjectMonster.hpp"

#include "game/core/GameController.hpp"
#include "game/gameplay/ObjectWall.hpp"

#include "engine/core/Time.hpp"

#include <algorithm>

namespace loo {

void ObjectMonster::Awake() {
    m_subs.Add(GameController::stopEvt, this, &ObjectMonster::OnStop);
    m_subs.Add(GameController::finishEvent, this, &ObjectMonster::OnStop);
    m_subs.Add(GameController::startRunEvt, this, &ObjectMonster::OnStart);
}

void ObjectMonster::OnDestroy() {
    m_subs.Clear();
}

void ObjectMonster::Play(const char* animation) {
    if (eng::SkeletonAnimation* skeleton = m_skeleton.Get())
        skeleton->SetAnimation(animation, true);
}

void ObjectMonster::OnStart() {
    m_ready = true;
    // a character that walked into the range before the run is chased from the run's first frame
    if (m_player)
        Play(kRun);
}

void ObjectMonster::OnStop() {
    m_stop = true;
    Play(kIdle);
}

void ObjectMonster::OnFollowTriggerEnter(eng::Collider2D* other) {
    if (m_stop || !hazard::IsCharacter(other))
        return;
    // the last character to come within range is the one chased
    m_player = &other->GetGameObject().GetTransform();
    if (m_ready)
        Play(kRun);
}

void ObjectMonster::OnFollowTriggerExit(eng::Collider2D* other) {
    if (m_stop || !hazard::IsCharacter(other))
        return;
    // whichever character left, the monster waits for the next one to come within range
    m_player.Reset();
    Play(kIdle);
}

void ObjectMonster::Update() {
    eng::Transform* target = m_player.Get();
    if (!m_ready || m_stop || !target)
        return;
    eng::Transform& self = GetTransform();
    const eng::Vector3 pos = self.GetPosition();
    const eng::Vector3 goal = target->GetPosition();
    eng::Vector3 scale = self.GetLocalScale();
    scale.x = pos.x < goal.x ? 1.0f : -1.0f;
    self.SetLocalScale(scale);
    // a share of what is left, so the monster slows as it nears and never overshoots
    const float t = std::clamp(m_speed * eng::Time::DeltaTime(), 0.0f, 1.0f);
    self.SetPosition(pos + (goal - pos) * t);
}

void ObjectMonster::OnTriggerStay2D(eng::Collider2D* other) {
    if (!m_ready || m_stop || !hazard::IsCharacter(other))
        return;
    m_stop = true;
    hazard::Hit(other->GetGameObject());
}

void ObjectMonster::UpdateFollowRange() {
    if (eng::CircleCollider2D* range = m_followCollider.Get())
        range->m_radius = static_cast<float>(m_followRange);
}

} // namespace loo
