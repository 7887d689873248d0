#include "game/gameplay/ObjectCar.hpp"

#include "game/gameplay/ObjectWall.hpp"

#include "engine/core/Log.hpp"

#include <cmath>

namespace loo {

float ObjectCar::LoopDuration() const {
    const std::size_t n = m_path.size();
    if (n < 2)
        return 0;
    return eng::Vector2::Distance(m_path[n - 2].xy(), m_path[n - 1].xy()) / m_speed;
}

void ObjectCar::Awake() {
    // the first physics step comes before Start: a body left where the template put it could hit a
    // character it will never drive past
    if (eng::Transform* body = m_car.Get(); body && !m_path.empty())
        body->SetPosition(m_path.front());
}

void ObjectCar::Start() {
    eng::Transform* body = m_car.Get();
    if (!body) {
        eng::Log::Error("car \"", GetGameObject().GetName(), "\" has no body (m_car): it stays where it is");
        return;
    }
    if (!m_path.empty())
        body->SetPosition(m_path.front());
    m_lastPos = body->GetPosition().xy();
    if (m_path.size() < 2)
        return;
    const float duration = LoopDuration();
    // a zero or unusable duration would make an endless loop of instant drives: refuse it and say why
    if (!(duration > 0) || !std::isfinite(duration)) {
        eng::Log::Error("car \"", GetGameObject().GetName(), "\": speed ", m_speed,
                        " over a last route segment of ",
                        eng::Vector2::Distance(m_path[m_path.size() - 2].xy(), m_path.back().xy()),
                        " units gives no loop duration: it stands at its first point");
        return;
    }
    eng::Ref<ObjectCar> self(this);
    // the ease maps time onto the length walked, so a linear ease is one speed along the whole route
    m_tween = eng::Tweens::DOPath(*body, m_path, duration)
                  .SetEase(eng::Ease::Linear)
                  .SetLoops(-1, eng::LoopType::Restart)
                  .OnUpdate([self] {
                      if (ObjectCar* car = self.Get())
                          car->OnDriveStep();
                  });
}

void ObjectCar::OnDriveStep() {
    eng::Transform* body = m_car.Get();
    if (!body)
        return;
    const eng::Vector2 pos = body->GetPosition().xy();
    const eng::Vector2 d = pos - m_lastPos;
    // a step that did not move (the tween's first, a zero-length segment) has no direction: keep the facing
    if (d.x != 0 || d.y != 0) {
        eng::Vector3 angles = body->GetLocalEulerAngles();
        angles.z = std::atan2(d.y, d.x) * eng::kRad2Deg;
        body->SetLocalEulerAngles(angles);
    }
    m_lastPos = pos;
}

void ObjectCar::OnBecameVisible() {
    m_sound = SoundManager::PlaySound(m_audio, false, false);
}

void ObjectCar::OnCarTriggerEnter(eng::Collider2D* other) {
    if (m_stop || !hazard::IsCharacter(other))
        return;
    m_stop = true;
    hazard::Hit(other->GetGameObject());
    // killed without completing: the car halts where it is
    m_tween.Kill(false);
    if (eng::GameObject* sound = m_sound.Get())
        eng::Destroy(sound);
    m_sound.Reset();
}

void ObjectCar::UpdatePath(eng::Vector3 value, int index) {
    ENGINE_ASSERT(index >= 0 && static_cast<std::size_t>(index) < m_path.size(), "no such route point");
    m_path[static_cast<std::size_t>(index)] = value;
    UpdateLine();
}

void ObjectCar::UpdateLine() {
    if (eng::LineRenderer* line = m_line.Get())
        line->SetPositions(m_path);
}

} // namespace loo
