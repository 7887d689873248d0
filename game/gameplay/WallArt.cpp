#include "game/gameplay/WallArt.hpp"

#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <algorithm>

namespace loo {

namespace {

eng::Shape WallRect(eng::Vector2 center, eng::Vector2 size, float corner, eng::Color fill) {
    eng::Shape s;
    s.m_kind = eng::ShapeKind::RoundRect;
    s.m_center = center;
    s.m_size = size;
    s.m_cornerRadius = std::max(0.0f, std::min({corner, size.x / 2, size.y / 2}));
    s.m_fill = fill;
    return s;
}

// Walls are placed by hand in the level files to a hundredth of a unit; closer than this is touching.
constexpr float kTouch = 0.005f;

bool Near(float a, float b) {
    return std::abs(a - b) <= kTouch;
}

/// Whether the corner of `box` in the direction `dir` (each component -1 or 1) must be square: it lies on
/// or in another wall, and is not that wall's own corner of the same side (two walls sharing an outer
/// corner, as at the outside of an L, keep it round).
bool CornerJoined(const std::vector<WallBox>& boxes, std::size_t self, eng::Vector2 dir) {
    const WallBox& box = boxes[self];
    const eng::Vector2 p{box.m_center.x + dir.x * box.m_size.x / 2,
                         box.m_center.y + dir.y * box.m_size.y / 2};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (i == self)
            continue;
        const WallBox& other = boxes[i];
        const eng::Vector2 half = other.m_size / 2;
        if (std::abs(p.x - other.m_center.x) > half.x + kTouch ||
            std::abs(p.y - other.m_center.y) > half.y + kTouch)
            continue;
        const bool sameCorner =
            Near(p.x, other.m_center.x + dir.x * half.x) && Near(p.y, other.m_center.y + dir.y * half.y);
        if (!sameCorner)
            return true;
    }
    return false;
}

/// Two fills whose edges meet exactly each let a little of the outline under them through their soft
/// edge: a faint line across the joint. A fill is drawn this much longer on a side that ends on (or in)
/// another wall, where the strip it gains lies inside that wall.
constexpr float kSeamOverlap = 0.04f;

bool Contains(const WallBox& box, eng::Vector2 min, eng::Vector2 max) {
    const eng::Vector2 half = box.m_size / 2;
    return min.x >= box.m_center.x - half.x - kTouch && max.x <= box.m_center.x + half.x + kTouch &&
           min.y >= box.m_center.y - half.y - kTouch && max.y <= box.m_center.y + half.y + kTouch;
}

/// The fill of box `self`: the box, grown by kSeamOverlap on each side whose strip lies in another wall.
WallBox FillBox(const std::vector<WallBox>& boxes, std::size_t self) {
    const WallBox& box = boxes[self];
    eng::Vector2 min = box.m_center - box.m_size / 2, max = box.m_center + box.m_size / 2;
    const eng::Vector2 boxMin = min, boxMax = max;
    auto covered = [&](eng::Vector2 stripMin, eng::Vector2 stripMax) {
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (i != self && Contains(boxes[i], stripMin, stripMax))
                return true;
        return false;
    };
    if (covered({boxMin.x - kSeamOverlap, boxMin.y}, {boxMin.x, boxMax.y}))
        min.x -= kSeamOverlap;
    if (covered({boxMax.x, boxMin.y}, {boxMax.x + kSeamOverlap, boxMax.y}))
        max.x += kSeamOverlap;
    if (covered({boxMin.x, boxMin.y - kSeamOverlap}, {boxMax.x, boxMin.y}))
        min.y -= kSeamOverlap;
    if (covered({boxMin.x, boxMax.y}, {boxMax.x, boxMax.y + kSeamOverlap}))
        max.y += kSeamOverlap;
    return {(min + max) / 2, max - min};
}

} // namespace

std::vector<eng::Shape> JoinedWallShapes(const std::vector<WallBox>& boxes, eng::Color fill,
                                         eng::Color outline, float outlineWidth, float corner) {
    struct Square {
        std::size_t m_box;
        eng::Vector2 m_dir;
    };
    std::vector<Square> squares;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (const eng::Vector2 dir :
             {eng::Vector2{-1, -1}, eng::Vector2{1, -1}, eng::Vector2{-1, 1}, eng::Vector2{1, 1}})
            if (CornerJoined(boxes, i, dir))
                squares.push_back({i, dir});

    // a square corner is the round one with the quarter that the rounding cut off put back: a square of the
    // corner's radius (at most half the box) in that corner
    auto cornerSquare = [](const WallBox& box, eng::Vector2 grow, eng::Vector2 dir, float radius,
                           eng::Color colour) {
        const eng::Vector2 size{box.m_size.x + 2 * grow.x, box.m_size.y + 2 * grow.y};
        const float side = std::max(0.0f, std::min({radius, size.x / 2, size.y / 2}));
        const eng::Vector2 at{box.m_center.x + dir.x * (size.x - side) / 2,
                              box.m_center.y + dir.y * (size.y - side) / 2};
        return WallRect(at, {side, side}, 0, colour);
    };

    std::vector<eng::Shape> shapes;
    const float ow = outlineWidth;
    for (const WallBox& b : boxes)
        shapes.push_back(
            WallRect(b.m_center, {b.m_size.x + 2 * ow, b.m_size.y + 2 * ow}, corner + ow, outline));
    for (const Square& q : squares)
        shapes.push_back(cornerSquare(boxes[q.m_box], {ow, ow}, q.m_dir, corner + ow, outline));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const WallBox f = FillBox(boxes, i);
        shapes.push_back(WallRect(f.m_center, f.m_size, corner, fill));
    }
    for (const Square& q : squares)
        shapes.push_back(cornerSquare(boxes[q.m_box], {0, 0}, q.m_dir, corner, fill));
    return shapes;
}

void WallArt::Start() {
    if (!m_wallSprite)
        return;
    // the level is the board's parent; its walls are all there by the first frame
    eng::Transform* levelRoot = GetTransform().GetParent();
    if (!levelRoot)
        return;
    std::vector<eng::SpriteRenderer*> renderers;
    levelRoot->GetGameObject().GetComponentsInChildren(renderers);
    std::vector<WallBox> boxes;
    for (eng::SpriteRenderer* r : renderers) {
        if (r->GetSprite() != m_wallSprite)
            continue;
        const eng::Vector3 scale = r->GetTransform().GetLossyScale();
        boxes.push_back({r->GetTransform().GetPosition().xy(), {std::abs(scale.x), std::abs(scale.y)}});
        r->SetEnabled(false);
    }
    if (boxes.empty())
        return;
    auto sprite = std::make_shared<eng::VectorSprite>();
    sprite->m_name = "walls";
    sprite->m_shapes = JoinedWallShapes(boxes, m_fill, m_outline, m_outlineWidth, m_corner);
    sprite->m_bounds = eng::ComputeBounds(sprite->m_shapes);
    eng::GameObject* art = eng::World::Current().CreateGameObject("wall art", levelRoot);
    auto* renderer = art->AddComponent<eng::SpriteRenderer>();
    renderer->SetSprite(sprite);
    renderer->SetSortingOrder(m_sortingOrder);
}

} // namespace loo
