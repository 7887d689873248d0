#pragma once
// Rectangles of the UI: where a UI object sits inside its parent's rectangle.
//
// Canvas units: a root Canvas lays its tree out in units of its reference resolution (1080 x 1920 unless
// set), origin at the lower-left corner of the viewport, y up; the canvas scale maps units to viewport pixels
// (see Canvas). A UI object has a Transform and a RectTransform. The RectTransform places the object in its
// parent's rectangle:
//
//   anchor corners = parent rect min + parent size * anchorMin (and * anchorMax)
//   size           = (anchor corner max - anchor corner min) + sizeDelta
//   pivot point    = lerp(anchor corner min, anchor corner max, pivot) + anchoredPosition
//                    + the Transform's local position (x, y), so position tweens move UI objects too
//   rect           = that size placed so that the pivot point lies at `pivot` inside it (0..1 of the size)
//
// Then the Transform's local scale (x, y) and rotation about z apply about the pivot, to the object and its
// children: a popup scaled by a tween grows from its pivot. The rect's local space has its origin at the
// pivot. An object without a RectTransform inside a canvas fills its parent's rectangle.
//
// Layout is computed when it is asked for (drawing, hit testing, the queries below); nothing is cached, so a
// change shows at once.

#include "engine/core/Affine2.hpp"
#include "engine/core/GameObject.hpp"

#include <array>
#include <optional>

namespace eng {

class Canvas;

/// Where one UI object sits for one viewport size.
struct UiLayout {
    /// The object's rectangle in its local space (canvas units, origin at the pivot).
    Rect m_rect{};
    /// Local space to the root canvas's units.
    Affine2 m_localToCanvas;
    /// Local space to viewport pixels (lower-left origin).
    Affine2 m_localToScreen;
    /// Viewport pixels per canvas unit of the root canvas.
    float m_canvasScale = 1;

    /// The rect's corners in viewport pixels: lower-left, lower-right, upper-right, upper-left.
    std::array<Vector2, 4> ScreenCorners() const;
    /// Axis-aligned bounds of the rect in viewport pixels.
    Rect ScreenBounds() const;
    /// A viewport pixel in local space; nothing when the object is squashed flat (a zero scale).
    std::optional<Vector2> ScreenToLocal(Vector2 screen) const;
};

class RectTransform final : public Component {
    LOO_COMPONENT(RectTransform, Component)
public:
    Vector2 GetAnchorMin() const { return m_anchorMin; }
    void SetAnchorMin(Vector2 v) { m_anchorMin = v; }
    Vector2 GetAnchorMax() const { return m_anchorMax; }
    void SetAnchorMax(Vector2 v) { m_anchorMax = v; }
    /// Both anchor corners at once.
    void SetAnchors(Vector2 min, Vector2 max) { m_anchorMin = min, m_anchorMax = max; }
    Vector2 GetPivot() const { return m_pivot; }
    void SetPivot(Vector2 v) { m_pivot = v; }
    /// Offset of the pivot from its anchor reference point, in the parent's canvas units.
    Vector2 GetAnchoredPosition() const { return m_anchoredPosition; }
    void SetAnchoredPosition(Vector2 v) { m_anchoredPosition = v; }
    /// Size beyond the anchors' span, in canvas units (the whole size when both anchors coincide).
    Vector2 GetSizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(Vector2 v) { m_sizeDelta = v; }

    /// The root canvas this object is laid out in, or nullptr when no canvas lies above it.
    Canvas* GetCanvas() const;
    /// The layout for the root canvas's pixel size (the Screen's unless the canvas says otherwise); nothing
    /// outside a canvas.
    std::optional<UiLayout> GetLayout() const;
    /// The rect in local space (canvas units, origin at the pivot); empty outside a canvas.
    Rect GetRect() const;
    /// Axis-aligned bounds in the root canvas's units; empty outside a canvas.
    Rect GetCanvasRect() const;
    /// Axis-aligned bounds in viewport pixels; empty outside a canvas.
    Rect GetScreenRect() const;
    /// Whether a viewport pixel falls inside the (possibly rotated and scaled) rect.
    bool ContainsScreenPoint(Vector2 screen) const;

    static void Reflect(TypeBuilder<RectTransform>& t) {
        t.Field("anchorMin", &RectTransform::m_anchorMin)
            .Field("anchorMax", &RectTransform::m_anchorMax)
            .Field("pivot", &RectTransform::m_pivot)
            .Field("anchoredPosition", &RectTransform::m_anchoredPosition)
            .Field("sizeDelta", &RectTransform::m_sizeDelta);
    }

private:
    Vector2 m_anchorMin{0.5f, 0.5f};
    Vector2 m_anchorMax{0.5f, 0.5f};
    Vector2 m_pivot{0.5f, 0.5f};
    Vector2 m_anchoredPosition{};
    Vector2 m_sizeDelta{100, 100};
};

/// The layout of any object below a canvas for a viewport of `pixels` (its root canvas's pixel size when not
/// given); nothing when no canvas lies above it (or on it).
std::optional<UiLayout> ComputeUiLayout(const GameObject& object,
                                        std::optional<Vector2> pixels = std::nullopt);

} // namespace eng
