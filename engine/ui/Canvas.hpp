#pragma once
// The root of a UI tree, groups that fade and switch off parts of it, and rectangular masks.
//
// A Canvas draws its object's tree after the world, in viewport pixels, through the RenderSystem's overlays
// (the overlay's order is the canvas's sorting order): parents before children, siblings in order, so later
// children lie on top; the graphics of one object draw in component order. Canvases draw by sorting order
// (lower first), equal orders in the order they were awoken (a canvas whose sorting order changes moves to
// the end of its new order). The first Canvas to wake creates the World's UiInputSystem, which hit-tests
// the canvases in exactly the reverse of that order. A Canvas inside another
// canvas's tree draws its own subtree at its own sorting order and is left out of the outer canvas's drawing;
// its layout still follows its parents' rectangles.
//
// Scaling: the canvas is laid out in units of its reference resolution (1080 x 1920 by default), scaled to
// the viewport by one factor for both axes. The default, Expand, takes the smaller of width / 1080 and
// height / 1920, so the whole reference area always fits: a phone taller than 9:16 keeps the reference width
// and gains height (top and bottom bars anchored to the edges move apart), a tablet wider than 9:16 keeps the
// reference height and gains width, and the letterboxed 9:16 window scales exactly. MatchWidth and
// MatchHeight use one axis whatever the other does. The root canvas's rectangle is the whole viewport in
// canvas units; its own RectTransform, if any, is not used.

#include "engine/core/GameObject.hpp"
#include "engine/render/RenderSystem.hpp"

#include <optional>

namespace eng {

enum class CanvasScaleMode {
    Expand,      ///< the smaller of the two factors: the reference area always fits
    MatchWidth,  ///< viewport width / reference width
    MatchHeight, ///< viewport height / reference height
};
} // namespace eng

LOO_ENUM_NAMES(eng::CanvasScaleMode, {"Expand", eng::CanvasScaleMode::Expand},
               {"MatchWidth", eng::CanvasScaleMode::MatchWidth},
               {"MatchHeight", eng::CanvasScaleMode::MatchHeight});

namespace eng {

class Canvas final : public Component {
    LOO_COMPONENT(Canvas, Component)
public:
    static constexpr Vector2 kDefaultReference{1080, 1920};

    int GetSortingOrder() const { return m_sortingOrder; }
    /// Higher orders draw later (on top) and are hit first.
    void SetSortingOrder(int order);
    Vector2 GetReferenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(Vector2 reference) { m_referenceResolution = reference; }
    CanvasScaleMode GetScaleMode() const { return m_scaleMode; }
    void SetScaleMode(CanvasScaleMode mode) { m_scaleMode = mode; }

    /// Viewport pixels per canvas unit for a viewport of `pixels`.
    float ScaleFactorFor(Vector2 pixels) const;
    /// The viewport size that layout queries and hit tests use: the Screen's unless set (tests, shots).
    /// Drawing always lays out for the viewport being drawn.
    Vector2 GetPixelSize() const;
    void SetPixelSize(std::optional<Vector2> pixels) { m_pixelSize = pixels; }

    /// True when no Canvas lies above this one.
    bool IsRootCanvas() const;
    /// The canvas whose scale and rectangle lay this one out: itself for a root canvas.
    const Canvas& RootCanvas() const;

    /// Draws this canvas's tree; the overlay calls it.
    void Draw(RenderContext& context);

    void Awake() override;

    static void Reflect(TypeBuilder<Canvas>& t) {
        t.Field("sortingOrder", &Canvas::m_sortingOrder)
            .Field("referenceResolution", &Canvas::m_referenceResolution)
            .Field("scaleMode", &Canvas::m_scaleMode);
    }

private:
    void AddToSystems();

    int m_sortingOrder = 0;
    Vector2 m_referenceResolution = kDefaultReference;
    CanvasScaleMode m_scaleMode = CanvasScaleMode::Expand;
    std::optional<Vector2> m_pixelSize;
    RenderSystem::OverlayId m_overlay = 0;
};

/// Fades and switches off a part of a UI tree: its alpha multiplies every graphic below it (its own object
/// included), interactable false makes every Selectable below it ignore the pointer, blocksRaycasts false
/// lets the pointer through everything below it. Nested groups multiply and combine.
class CanvasGroup final : public Component {
    LOO_COMPONENT(CanvasGroup, Component)
public:
    float GetAlpha() const { return m_alpha; }
    /// Tween hook; values outside 0..1 are taken as the nearest end.
    void SetAlpha(float alpha);
    bool IsInteractable() const { return m_interactable; }
    void SetInteractable(bool interactable) { m_interactable = interactable; }
    bool GetBlocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool blocks) { m_blocksRaycasts = blocks; }

    static void Reflect(TypeBuilder<CanvasGroup>& t) {
        t.Field("alpha", &CanvasGroup::m_alpha)
            .Field("interactable", &CanvasGroup::m_interactable)
            .Field("blocksRaycasts", &CanvasGroup::m_blocksRaycasts)
            .Message("SetAlpha", &CanvasGroup::SetAlpha)
            .Message("SetInteractable", &CanvasGroup::SetInteractable);
    }

private:
    float m_alpha = 1;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
};

/// Clips the drawing and the hit testing of its object's children to its rectangle (the axis-aligned
/// bounds in viewport pixels when rotated).
class RectMask final : public Component {
    LOO_COMPONENT(RectMask, Component)
};

} // namespace eng
