#pragma once
// Beside a car: its road drawn as a road, a kerb under the car's route line and dashed lane marks along its
// middle. Display only, built once from the car's route on the first frame.

#include "game/gameplay/ObjectCar.hpp"

#include "engine/core/GameObject.hpp"

namespace loo {

class RoadArt : public eng::Component {
    LOO_COMPONENT(RoadArt, eng::Component)
public:
    eng::Ref<ObjectCar> m_car;
    /// The kerb's full width; the route line of the car lies on it, narrower.
    float m_kerbWidth = 1.5f;
    eng::Color m_kerb = eng::Color::FromRgb(0xa99c86);
    eng::Color m_mark = eng::Color(1, 1, 1, 0.85f);
    float m_markWidth = 0.08f;
    float m_dash = 0.45f;
    float m_gap = 0.4f;

    void Start() override;

    static void Reflect(eng::TypeBuilder<RoadArt>& t) {
        t.Field("m_car", &RoadArt::m_car)
            .Field("m_kerbWidth", &RoadArt::m_kerbWidth)
            .Field("m_kerb", &RoadArt::m_kerb)
            .Field("m_mark", &RoadArt::m_mark)
            .Field("m_markWidth", &RoadArt::m_markWidth)
            .Field("m_dash", &RoadArt::m_dash)
            .Field("m_gap", &RoadArt::m_gap);
    }
};

} // namespace loo
