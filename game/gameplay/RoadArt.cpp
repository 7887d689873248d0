#include "game/gameplay/RoadArt.hpp"

#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

namespace loo {

namespace {

eng::Shape Stroke(std::vector<eng::Vector2> points, float width, eng::Color color) {
    eng::Shape s;
    s.m_kind = eng::ShapeKind::Polyline;
    s.m_points = std::move(points);
    s.m_strokeWidth = width;
    s.m_fill = color;
    return s;
}

void Place(const char* name, eng::Transform* parent, std::vector<eng::Shape> shapes, int order) {
    auto sprite = std::make_shared<eng::VectorSprite>();
    sprite->m_name = name;
    sprite->m_shapes = std::move(shapes);
    sprite->m_bounds = eng::ComputeBounds(sprite->m_shapes);
    eng::GameObject* art = eng::World::Current().CreateGameObject(name, parent);
    auto* renderer = art->AddComponent<eng::SpriteRenderer>();
    renderer->SetSprite(sprite);
    renderer->SetSortingOrder(order);
}

} // namespace

void RoadArt::Start() {
    const ObjectCar* car = m_car.Get();
    if (!car || car->path().size() < 2)
        return;
    std::vector<eng::Vector2> route;
    for (const eng::Vector3& p : car->path())
        route.push_back(p.xy());
    // a shuttle drives its road there and back: the marks are laid once, along the way out
    std::vector<eng::Vector2> road = route;
    if (road.size() == 3 && road.front() == road.back())
        road.pop_back();
    std::vector<eng::Shape> marks;
    for (std::size_t i = 1; i < road.size(); ++i) {
        const eng::Vector2 a = road[i - 1], b = road[i];
        const float length = eng::Vector2::Distance(a, b);
        // the pattern starts again at each corner, so a dash never bends round it
        float at = 0;
        while (at < length) {
            const float from = std::max(at, 0.0f), to = std::min(at + m_dash, length);
            if (to > from + 0.02f)
                marks.push_back(
                    Stroke({eng::Vector2::Lerp(a, b, from / length), eng::Vector2::Lerp(a, b, to / length)},
                           m_markWidth, m_mark));
            at += m_dash + m_gap;
        }
    }
    // the art lives in world units under the level, not under the car (whose object may move or turn)
    eng::Transform* parent = car->GetTransform().GetParent();
    Place("road kerb", parent, {Stroke(route, m_kerbWidth, m_kerb)}, 0);
    Place("lane marks", parent, std::move(marks), 2);
}

} // namespace loo
