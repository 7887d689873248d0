#pragma once
// A scrolled list: a content rectangle moved by dragging inside a viewport that clips it.
//
// The viewport is the ScrollRect's own object unless set; it must be that object or one of its children.
// Everything below the viewport is clipped to the viewport's rect, drawing and hit testing alike. The
// content is kept inside the viewport on the scrolled axes (clamped): its edges never come inside the
// viewport's, and content smaller than the viewport sits at the viewport's top (vertical) or left
// (horizontal). Dragging moves the content with the pointer; with inertia it glides on after the release
// and slows by the deceleration rate (the part of the speed left after one second). Time is real time, so
// a list scrolls while the game is paused.
//
// The normalised position is 0 at the bottom (left) and 1 at the top (right) of the content; when the
// content is not larger than the viewport it reads 1 vertically and 0 horizontally.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiInput.hpp"

namespace eng {

class ScrollRect final : public Component, public IDragHandler {
    LOO_COMPONENT(ScrollRect, Component)
public:
    RectTransform* GetContent() const { return m_content.Get(); }
    void SetContent(RectTransform* content) { m_content = content; }
    /// The viewport, or the ScrollRect's own RectTransform when none is set.
    RectTransform* GetViewport() const;
    void SetViewport(RectTransform* viewport) { m_viewport = viewport; }
    bool GetHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool on) { m_horizontal = on; }
    bool GetVertical() const { return m_vertical; }
    void SetVertical(bool on) { m_vertical = on; }
    bool GetInertia() const { return m_inertia; }
    void SetInertia(bool on) { m_inertia = on; }
    float GetDecelerationRate() const { return m_decelerationRate; }
    void SetDecelerationRate(float rate) { m_decelerationRate = rate; }

    /// x: 0 left .. 1 right, y: 0 bottom .. 1 top (see above).
    Vector2 GetNormalizedPosition() const;
    /// Moves the content there on the scrolled axes; values outside 0..1 stop at the nearest end.
    void SetNormalizedPosition(Vector2 position);
    float GetVerticalNormalizedPosition() const { return GetNormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float y);
    float GetHorizontalNormalizedPosition() const { return GetNormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float x);
    /// Content speed in viewport units per second (gliding).
    Vector2 GetVelocity() const { return m_velocity; }
    void StopMovement() { m_velocity = {}; }
    bool IsDragging() const { return m_dragging; }
    /// Raised with the normalised position whenever the content moved.
    Event<Vector2>& ValueChanged() { return m_valueChanged; }

    /// Whether `object` is this ScrollRect's viewport (so that it clips).
    bool IsViewport(const GameObject& object) const;

    /// Checks the setup once it is complete (code fills it in after AddComponent).
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnInitializeDrag(const PointerEvent& event) override;
    void OnBeginDrag(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event) override;
    void OnEndDrag(const PointerEvent& event) override;

    static void Reflect(TypeBuilder<ScrollRect>& t) {
        t.Field("content", &ScrollRect::m_content)
            .Field("viewport", &ScrollRect::m_viewport)
            .Field("horizontal", &ScrollRect::m_horizontal)
            .Field("vertical", &ScrollRect::m_vertical)
            .Field("inertia", &ScrollRect::m_inertia)
            .Field("decelerationRate", &ScrollRect::m_decelerationRate)
            .Message("SetVerticalNormalizedPosition", &ScrollRect::SetVerticalNormalizedPosition);
    }

private:
    struct Bounds {
        Rect m_view;
        Rect m_content;
    };
    /// View and content bounds in the viewport's local space; false when they cannot be laid out.
    bool ComputeBounds(Bounds& out) const;
    /// Moves the content by `delta` viewport units (only on the scrolled axes), then keeps it inside.
    void MoveContent(Vector2 delta);
    /// The offset that brings the content back inside the viewport.
    Vector2 ClampOffset(const Bounds& b) const;
    Vector2 ContentPositionInView() const;

    Ref<RectTransform> m_content;
    Ref<RectTransform> m_viewport;
    bool m_horizontal = false;
    bool m_vertical = true;
    bool m_inertia = true;
    float m_decelerationRate = 0.135f;
    Vector2 m_velocity{};
    bool m_dragging = false;
    Vector2 m_previousContent{};
    bool m_hasPrevious = false;
    Event<Vector2> m_valueChanged;
};

} // namespace eng
