#pragma once
// A car: drives its route over and over from the level's first frame, during drawing and during the run,
// facing where it goes; starts its engine sound when it comes into view; hits the first character its body
// touches and halts there, while every other car drives on. Neither a stop nor a win of the level halts it.
//
// Layout the code expects: the car's object carries this component and the route line (the renderer whose
// visibility starts the sound); the moving body is a child with the car's trigger collider and a contact
// relay that forwards trigger enter to "OnCarTriggerEnter" on the car's object.

#include "game/audio/SoundManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/LineRenderer.hpp"
#include "engine/tween/Tween.hpp"

#include <vector>

namespace loo {

class ObjectCar : public eng::Component {
    LOO_COMPONENT(ObjectCar, eng::Component)
public:
    /// World units a second; only the route's last segment and this give the loop's duration.
    float m_speed = 5;
    /// The route, in world coordinates.
    std::vector<eng::Vector3> m_path;
    eng::Ref<eng::Transform> m_car;
    eng::Ref<eng::LineRenderer> m_line;
    ClipRef m_audio;

    eng::Vector2 m_lastPos{};
    bool m_stop = false;
    eng::Ref<eng::GameObject> m_sound;

    const std::vector<eng::Vector3>& path() const { return m_path; }

    /// Seconds one drive along the route takes: the planar length of the last segment over m_speed; 0 for
    /// a route of fewer than two points.
    float LoopDuration() const;
    /// The body's tween (inactive while the car stands or after its hit).
    eng::TweenHandle Drive() const { return m_tween; }

    void Awake() override;
    void Start() override;
    void OnBecameVisible() override;
    /// The relay on the body: `other` is the collider that entered the body's trigger.
    void OnCarTriggerEnter(eng::Collider2D* other);

    /// Authoring: sets route point `index` (which must exist) and redraws the route line.
    void UpdatePath(eng::Vector3 value, int index);
    /// Authoring: makes the route line show exactly the route.
    void UpdateLine();

    static void Reflect(eng::TypeBuilder<ObjectCar>& t) {
        t.Field("m_speed", &ObjectCar::m_speed)
            .Field("m_path", &ObjectCar::m_path)
            .Field("m_car", &ObjectCar::m_car)
            .Field("m_line", &ObjectCar::m_line)
            .Field("m_audio", &ObjectCar::m_audio);
        t.Message("OnCarTriggerEnter", &ObjectCar::OnCarTriggerEnter);
    }

private:
    void OnDriveStep();
    eng::TweenHandle m_tween;
};

} // namespace loo
