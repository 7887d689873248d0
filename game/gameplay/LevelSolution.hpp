#pragma once
// Proven routes for levels without hint objects (the hazard demo levels): one polyline per character,
// from a point on the character to a point in its toilet. The level checker traces them with the pointer
// when a level has no ObjectHint; catalogue levels carry their routes in their hints.

#include "engine/core/GameObject.hpp"

#include <vector>

namespace loo {

struct SolutionRoute {
    std::vector<eng::Vector3> m_points;
    /// Seconds to wait before this route is traced (a route may need a moving hazard to pass first).
    float m_delay = 0;
    static void Reflect(eng::StructBuilder<SolutionRoute>& t) {
        t.Field("m_points", &SolutionRoute::m_points).Field("m_delay", &SolutionRoute::m_delay);
    }
};

class LevelSolution : public eng::Component {
    LOO_COMPONENT(LevelSolution, eng::Component)
public:
    std::vector<SolutionRoute> m_routes;
    static void Reflect(eng::TypeBuilder<LevelSolution>& t) { t.Field("m_routes", &LevelSolution::m_routes); }
};

} // namespace loo
