#pragma once
// What a canvas draws: the Graphic base and the image widget.
//
// Subclassing Graphic: put LOO_COMPONENT(MyGraphic, eng::Graphic) first, implement Draw() to append what the
// object shows through the context (positions through args.m_layout.m_localToScreen, colour from
// DrawColor(args)), and override Raycast() when the hit area is not the whole rect. A graphic whose
// raycastTarget is on blocks the pointer from everything under it, whether or not anything handles the
// press, and whatever its alpha: a full-screen transparent image is a blocker.

#include "engine/core/GameObject.hpp"
#include "engine/render/Geometry.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/ui/RectTransform.hpp"

#include <memory>

namespace eng {

/// What a graphic draws with, for one object in one frame.
struct UiDrawArgs {
    RenderContext& m_context;
    const UiLayout& m_layout;
    /// Product of the CanvasGroup alphas above (and on) the object.
    float m_groupAlpha = 1;
};

class Graphic : public Component {
    LOO_COMPONENT(Graphic, Component)
public:
    Color GetColor() const { return m_color; }
    void SetColor(Color color) { m_color = color; }
    float GetAlpha() const { return m_color.a; }
    /// Tween hook for fades: the colour's alpha.
    void SetAlpha(float alpha) { m_color.a = alpha; }
    bool IsRaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool target) { m_raycastTarget = target; }

    /// Multiplies the colour while drawing, leaving the authored colour alone; Buttons and Toggles drive it
    /// for their pressed and disabled looks.
    Color GetStateTint() const { return m_stateTint; }
    void SetStateTint(Color tint) { m_stateTint = tint; }
    /// Colour times state tint times the groups' alpha.
    Color DrawColor(const UiDrawArgs& args) const;

    /// Appends this graphic's drawing for the current frame.
    virtual void Draw(const UiDrawArgs& args) = 0;
    /// Whether `local` (the object's local space, canvas units, origin at the pivot) hits this graphic,
    /// whose rect is `rect`. The whole rect by default.
    virtual bool Raycast(Vector2 local, const Rect& rect) const { return rect.Contains(local); }

    static void Reflect(TypeBuilder<Graphic>& t) {
        t.Field("color", &Graphic::m_color)
            .Field("raycastTarget", &Graphic::m_raycastTarget)
            .Message("SetAlpha", &Graphic::SetAlpha);
    }

protected:
    Graphic() = default;

private:
    Color m_color = Color::White();
    bool m_raycastTarget = true;
    Color m_stateTint = Color::White();
};

enum class ImageType {
    Simple, ///< the whole image
    Filled, ///< the part that the fill amount and method say
};
} // namespace eng

LOO_ENUM_NAMES(eng::ImageType, {"Simple", eng::ImageType::Simple}, {"Filled", eng::ImageType::Filled});

namespace eng {

enum class FillMethod {
    Horizontal, ///< from the left edge to the right
    Vertical,   ///< from the bottom edge to the top
    Radial360,  ///< clockwise around the rect's centre, starting straight up
};
} // namespace eng

LOO_ENUM_NAMES(eng::FillMethod, {"Horizontal", eng::FillMethod::Horizontal},
               {"Vertical", eng::FillMethod::Vertical}, {"Radial360", eng::FillMethod::Radial360});

namespace eng {

/// A rectangle or a vector sprite fitted into the object's rect. Without a sprite it fills the rect with its
/// colour, with rounded corners when cornerRadius is above 0 (canvas units), an optional outline and an
/// optional drop shadow (the same shape, offset, drawn first): the panels and buttons of the game. A sprite
/// is stretched over the rect (its bounds onto the rect), or fitted inside and centred with preserveAspect.
/// With type Filled only the fill amount's part shows, cut from the triangles themselves (shadow and outline
/// included) with a one-pixel anti-aliased fringe centred on the cut, so the covered area is exactly the
/// fill's part: progress bars and round timers.
class UiImage final : public Graphic {
    LOO_COMPONENT(UiImage, Graphic)
public:
    const std::shared_ptr<const VectorSprite>& GetSprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<const VectorSprite> sprite) { m_sprite = std::move(sprite); }
    bool GetPreserveAspect() const { return m_preserveAspect; }
    void SetPreserveAspect(bool preserve) { m_preserveAspect = preserve; }
    float GetCornerRadius() const { return m_cornerRadius; }
    void SetCornerRadius(float radius) { m_cornerRadius = radius; }
    Color GetOutlineColor() const { return m_outlineColor; }
    void SetOutlineColor(Color color) { m_outlineColor = color; }
    float GetOutlineWidth() const { return m_outlineWidth; }
    void SetOutlineWidth(float width) { m_outlineWidth = width; }
    Color GetShadowColor() const { return m_shadowColor; }
    void SetShadowColor(Color color) { m_shadowColor = color; }
    Vector2 GetShadowOffset() const { return m_shadowOffset; }
    void SetShadowOffset(Vector2 offset) { m_shadowOffset = offset; }

    ImageType GetImageType() const { return m_type; }
    void SetImageType(ImageType type) { m_type = type; }
    FillMethod GetFillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod method) { m_fillMethod = method; }
    float GetFillAmount() const { return m_fillAmount; }
    /// Tween hook; values outside 0..1 (an overshooting ease) are taken as the nearest end.
    void SetFillAmount(float amount);

    /// Appends the image's triangles for `rect` (local units) placed by `localToScreen` into `out`. `color`
    /// fills the rect (or tints the sprite); the shadow and outline keep their colours and take its alpha.
    /// Drawing passes DrawColor(); tests measure what it produces.
    void AppendGeometry(Mesh& out, const Affine2& localToScreen, const Rect& rect, Color color) const;

    void Draw(const UiDrawArgs& args) override;

    static void Reflect(TypeBuilder<UiImage>& t) {
        t.Field("sprite", &UiImage::m_sprite)
            .Field("preserveAspect", &UiImage::m_preserveAspect)
            .Field("cornerRadius", &UiImage::m_cornerRadius)
            .Field("outlineColor", &UiImage::m_outlineColor)
            .Field("outlineWidth", &UiImage::m_outlineWidth)
            .Field("shadowColor", &UiImage::m_shadowColor)
            .Field("shadowOffset", &UiImage::m_shadowOffset)
            .Field("type", &UiImage::m_type)
            .Field("fillMethod", &UiImage::m_fillMethod)
            .Field("fillAmount", &UiImage::m_fillAmount)
            .Message("SetFillAmount", &UiImage::SetFillAmount);
    }

private:
    /// Sprite local units to the object's local space.
    Affine2 SpriteToLocal(const Rect& rect) const;

    std::shared_ptr<const VectorSprite> m_sprite;
    bool m_preserveAspect = false;
    float m_cornerRadius = 0;
    Color m_outlineColor = Color::Black();
    float m_outlineWidth = 0;
    Color m_shadowColor = Color::Clear();
    Vector2 m_shadowOffset{0, -10};
    ImageType m_type = ImageType::Simple;
    FillMethod m_fillMethod = FillMethod::Horizontal;
    float m_fillAmount = 1;
};

} // namespace eng
