/*
 * Draws a vector sprite and bounds it in the world through one shared sprite-to-world transform.
 */
#include "engine/render/SpriteRenderer.hpp"

#include "engine/render/RenderSystem.hpp"

namespace eng {

Affine2 SpriteRenderer::SpriteToWorld() const {
    // The right-hand factor acts first: with flipX, local (2, 1) becomes (-2, 1) before the
    // object's transform.
    return LocalToWorld2D() * Affine2::Scale({m_flipX ? -1.0f : 1.0f, m_flipY ? -1.0f : 1.0f});
}

void SpriteRenderer::Draw(RenderContext& context) {
    if (!m_sprite)
        return;
    context.Shapes().DrawSprite(*m_sprite, context.WorldToScreen() * SpriteToWorld(), MakeDrawStyle(m_color));
}

std::optional<Rect> SpriteRenderer::ComputeWorldBounds() const {
    if (!m_sprite || m_sprite->m_shapes.empty())
        return std::nullopt;
    return TransformBounds(SpriteToWorld(), m_sprite->m_bounds);
}

} // namespace eng
