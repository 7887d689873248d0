#pragma once
// A vector sprite placed by its object's transform: position, rotation about z and scale (a negative scale
// mirrors), with a tint and flips about the sprite's own origin.

#include "engine/render/RendererComponent.hpp"

#include <memory>

namespace eng {

class SpriteRenderer final : public RendererComponent {
    LOO_COMPONENT(SpriteRenderer, RendererComponent)
public:
    /// The artwork; shared and immutable. Null draws nothing. Its local bounds are GetSprite()->m_bounds.
    const std::shared_ptr<const VectorSprite>& GetSprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<const VectorSprite> sprite) { m_sprite = std::move(sprite); }
    /// Multiplies every shape's colours.
    Color GetColor() const { return m_color; }
    void SetColor(Color color) { m_color = color; }
    /// Mirror the sprite about its origin's vertical (flipX) or horizontal (flipY) axis.
    bool GetFlipX() const { return m_flipX; }
    void SetFlipX(bool flip) { m_flipX = flip; }
    bool GetFlipY() const { return m_flipY; }
    void SetFlipY(bool flip) { m_flipY = flip; }

    /// Local units of the sprite to world units: flips first, then the object's transform.
    Affine2 SpriteToWorld() const;

    void Draw(RenderContext& context) override;
    std::optional<Rect> ComputeWorldBounds() const override;

    static void Reflect(TypeBuilder<SpriteRenderer>& t) {
        t.Field("sprite", &SpriteRenderer::m_sprite)
            .Field("color", &SpriteRenderer::m_color)
            .Field("flipX", &SpriteRenderer::m_flipX)
            .Field("flipY", &SpriteRenderer::m_flipY);
    }

private:
    std::shared_ptr<const VectorSprite> m_sprite;
    Color m_color = Color::White();
    bool m_flipX = false;
    bool m_flipY = false;
};

} // namespace eng
