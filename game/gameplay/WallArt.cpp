#include "game/gameplay/WallArt.hpp"

#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <algorithm>

namespace loo {

void WallArt::Start() {
    if (!m_wallSprite)
        return;
    // the level is the board's parent; its walls are all there by the first frame
    eng::Transform* levelRoot = GetTransform().GetParent();
    if (!levelRoot)
        return;
    std::vector<eng::SpriteRenderer*> renderers;
    levelRoot->GetGameObject().GetComponentsInChildren(renderers);
    struct Box {
        eng::Vector2 m_center, m_size;
    };
    std::vector<Box> boxes;
    for (eng::SpriteRenderer* r : renderers) {
        if (r->GetSprite() != m_wallSprite)
            continue;
        const eng::Vector3 scale = r->GetTransform().GetLossyScale();
        boxes.push_back({r->GetTransform().GetPosition().xy(), {std::abs(scale.x), std::abs(scale.y)}});
        r->SetEnabled(false);
    }
    if (boxes.empty())
        return;
    auto rect = [](eng::Vector2 center, eng::Vector2 size, float corner, eng::Color fill) {
        eng::Shape s;
        s.m_kind = eng::ShapeKind::RoundRect;
        s.m_center = center;
        s.m_size = size;
        s.m_cornerRadius = std::min({corner, size.x / 2, size.y / 2});
        s.m_fill = fill;
        return s;
    };
    auto sprite = std::make_shared<eng::VectorSprite>();
    sprite->m_name = "walls";
    const float ow = m_outlineWidth;
    for (const Box& b : boxes)
        sprite->m_shapes.push_back(
            rect(b.m_center, {b.m_size.x + 2 * ow, b.m_size.y + 2 * ow}, m_corner + ow, m_outline));
    for (const Box& b : boxes)
        sprite->m_shapes.push_back(rect(b.m_center, b.m_size, m_corner, m_fill));
    sprite->m_bounds = eng::ComputeBounds(sprite->m_shapes);
    eng::GameObject* art = eng::World::Current().CreateGameObject("wall art", levelRoot);
    auto* renderer = art->AddComponent<eng::SpriteRenderer>();
    renderer->SetSprite(sprite);
    renderer->SetSortingOrder(m_sortingOrder);
}

} // namespace loo
