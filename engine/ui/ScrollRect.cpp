/*
 * Moves a content rectangle inside a viewport and keeps it within bounds. Drags, glides and the
 * position setters all end in MoveContent, which shifts the content's anchored position, clamps it
 * and raises the change event. ComputeBounds feeds that path with both rectangles in the
 * viewport's local space, measured afresh at each call. While m_dragging is set, LateUpdate only
 * samples the content's speed into m_velocity; after the release the same field drives the glide.
 */
#include "engine/ui/ScrollRect.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// In viewport units: smaller differences count as none, so rounding neither shifts resting content
// nor stops a glide.
constexpr float kEpsilon = 1e-3f;
// below this speed (viewport units a second) a glide has ended
constexpr float kStopSpeed = 1.0f;

/// The linear part of `m` undone on a direction; nothing for a squashed mapping.
std::optional<Vector2> UndoLinear(const Affine2& m, Vector2 v) {
    Affine2 linear = m;
    // A drag is a difference of two points, so the mapping's offset must not enter.
    linear.tx = linear.ty = 0;
    const std::optional<Affine2> inverse = linear.Inverse();
    if (!inverse)
        return std::nullopt;
    return inverse->TransformVector(v);
}
} // namespace

RectTransform* ScrollRect::GetViewport() const {
    if (RectTransform* v = m_viewport.Get())
        return v;
    return GetComponent<RectTransform>();
}

bool ScrollRect::IsViewport(const GameObject& object) const {
    const RectTransform* v = GetViewport();
    return v && &v->GetGameObject() == &object;
}

void ScrollRect::Start() {
    if (const RectTransform* v = m_viewport.Get()) {
        const GameObject& vo = v->GetGameObject();
        if (&vo != &GetGameObject() && vo.GetParent() != &GetGameObject())
            Log::Warning("ui: ", GetGameObject().GetName(), ": ScrollRect viewport ", vo.GetName(),
                         " is neither its own object nor a child of it, so nothing is clipped");
    }
    if (!m_content)
        Log::Warning("ui: ", GetGameObject().GetName(), ": ScrollRect has no content to scroll");
}

bool ScrollRect::ComputeBounds(Bounds& out) const {
    const RectTransform* viewport = GetViewport();
    const RectTransform* content = m_content.Get();
    if (!viewport || !content)
        return false;
    const std::optional<UiLayout> view = ComputeUiLayout(viewport->GetGameObject());
    const std::optional<UiLayout> inside = ComputeUiLayout(content->GetGameObject());
    if (!view || !inside)
        return false;
    // Canvas units are the common ground of the two layouts, so viewport and content must share a
    // root canvas.
    const std::optional<Affine2> canvasToView = view->m_localToCanvas.Inverse();
    if (!canvasToView)
        return false;
    out.m_view = view->m_rect;
    out.m_content = TransformBounds(*canvasToView * inside->m_localToCanvas, inside->m_rect);
    return true;
}

Vector2 ScrollRect::ClampOffset(const Bounds& b) const {
    Vector2 offset{};
    auto axis = [](float viewMin, float viewSize, float contentMin, float contentSize, bool alignMax) {
        const float viewMax = viewMin + viewSize, contentMax = contentMin + contentSize;
        if (contentSize <= viewSize + kEpsilon)
            return alignMax ? viewMax - contentMax : viewMin - contentMin;
        if (contentMin > viewMin)
            return viewMin - contentMin;
        if (contentMax < viewMax)
            return viewMax - contentMax;
        return 0.0f;
    };
    if (m_horizontal)
        offset.x = axis(b.m_view.x, b.m_view.width, b.m_content.x, b.m_content.width, false);
    if (m_vertical)
        offset.y = axis(b.m_view.y, b.m_view.height, b.m_content.y, b.m_content.height, true);
    return offset;
}

Vector2 ScrollRect::ContentPositionInView() const {
    Bounds b;
    return ComputeBounds(b) ? b.m_content.Min() : Vector2{};
}

// A zero delta is valid and only clamps, which LateUpdate relies on.
void ScrollRect::MoveContent(Vector2 delta) {
    RectTransform* content = m_content.Get();
    const RectTransform* viewport = GetViewport();
    if (!content || !viewport)
        return;
    const GameObject* parent = content->GetGameObject().GetParent();
    const std::optional<UiLayout> view = ComputeUiLayout(viewport->GetGameObject());
    const std::optional<UiLayout> holder = parent ? ComputeUiLayout(*parent) : std::nullopt;
    if (!view || !holder)
        return;
    const std::optional<Affine2> canvasToView = view->m_localToCanvas.Inverse();
    if (!canvasToView)
        return;
    // the content's anchored position is in its parent's units, the drag in the viewport's
    const Affine2 parentToView = *canvasToView * holder->m_localToCanvas;
    auto shift = [&](Vector2 inView) {
        if (std::optional<Vector2> inParent = UndoLinear(parentToView, inView))
            content->SetAnchoredPosition(content->GetAnchoredPosition() + *inParent);
    };

    // Read before the first shift, so a correction by the clamp alone is reported too. An axis
    // whose content fits the view reads the same before and after, so aligning it raises nothing.
    const Vector2 before = GetNormalizedPosition();
    if (!m_horizontal)
        delta.x = 0;
    if (!m_vertical)
        delta.y = 0;
    if (delta.x != 0 || delta.y != 0)
        shift(delta);
    Bounds b;
    if (ComputeBounds(b)) {
        const Vector2 offset = ClampOffset(b);
        if (std::fabs(offset.x) > kEpsilon || std::fabs(offset.y) > kEpsilon) {
            shift(offset);
            // a glide that hits an end stops on that axis
            if (std::fabs(offset.x) > kEpsilon)
                m_velocity.x = 0;
            if (std::fabs(offset.y) > kEpsilon)
                m_velocity.y = 0;
        }
    }
    const Vector2 after = GetNormalizedPosition();
    if (std::fabs(after.x - before.x) > 1e-6f || std::fabs(after.y - before.y) > 1e-6f)
        m_valueChanged.Raise(after);
}

// With a view of 0..100 and content at -50..250, 200 units are hidden and 50 of them lie below the
// view, which reads 0.25. The hidden size is the divisor, so content that fits returns a fixed
// value instead.
Vector2 ScrollRect::GetNormalizedPosition() const {
    Bounds b;
    if (!ComputeBounds(b))
        return {0, 1};
    auto axis = [](float viewMin, float viewSize, float contentMin, float contentSize, float whenSmall) {
        const float hidden = contentSize - viewSize;
        if (hidden <= kEpsilon)
            return whenSmall;
        return (viewMin - contentMin) / hidden;
    };
    return {axis(b.m_view.x, b.m_view.width, b.m_content.x, b.m_content.width, 0.0f),
            axis(b.m_view.y, b.m_view.height, b.m_content.y, b.m_content.height, 1.0f)};
}

// Inverse of GetNormalizedPosition: for 0.25 with 200 units hidden and a view starting at 0, the
// content's lower edge belongs at -50, so content now at -200 gets a delta of 150. A running glide
// keeps its velocity unless the clamp has to correct the move.
void ScrollRect::SetNormalizedPosition(Vector2 position) {
    Bounds b;
    if (!ComputeBounds(b))
        return;
    Vector2 delta{};
    const float hiddenX = b.m_content.width - b.m_view.width;
    const float hiddenY = b.m_content.height - b.m_view.height;
    if (hiddenX > kEpsilon)
        delta.x = (b.m_view.x - math::Clamp01(position.x) * hiddenX) - b.m_content.x;
    if (hiddenY > kEpsilon)
        delta.y = (b.m_view.y - math::Clamp01(position.y) * hiddenY) - b.m_content.y;
    MoveContent(delta);
}

void ScrollRect::SetVerticalNormalizedPosition(float y) {
    SetNormalizedPosition({GetNormalizedPosition().x, y});
}

void ScrollRect::SetHorizontalNormalizedPosition(float x) {
    SetNormalizedPosition({x, GetNormalizedPosition().y});
}

void ScrollRect::LateUpdate() {
    const float dt = Time::UnscaledDeltaTime();
    if (m_dragging) {
        // the speed follows how the content moved over the last frames, so a finger that rests before
        // lifting does not fling the list
        const Vector2 now = ContentPositionInView();
        if (m_hasPrevious && dt > 0) {
            const Vector2 speed = (now - m_previousContent) / dt;
            // At 1/60 s a frame the new sample weighs 1/6: from rest, content moving at 600 units
            // a second reads 100 after one frame.
            m_velocity = Vector2::Lerp(m_velocity, speed, std::min(dt * 10.0f, 1.0f));
        }
        m_previousContent = now;
        m_hasPrevious = true;
        return;
    }
    if (m_inertia && m_velocity.SqrLength() > kStopSpeed * kStopSpeed && dt > 0) {
        const Vector2 step = m_velocity * dt;
        // Raising the rate to the frame time makes the loss independent of the frame rate: 0.135
        // leaves 13.5 % after one second and about 37 % after half of it. Without the clamp a
        // negative rate could give NaN, and one above 1 would speed the glide up.
        m_velocity *= std::pow(std::clamp(m_decelerationRate, 0.0f, 1.0f), dt);
        MoveContent(step);
        if (m_velocity.SqrLength() <= kStopSpeed * kStopSpeed)
            m_velocity = {};
        return;
    }
    m_velocity = {};
    // content that changed size or was moved by code is brought back inside
    MoveContent({});
}

void ScrollRect::OnDisable() {
    m_dragging = false;
    m_velocity = {};
}

// Catches a gliding list: with the speed at zero, LateUpdate stops moving it on even before
// OnBeginDrag.
void ScrollRect::OnInitializeDrag(const PointerEvent&) {
    m_velocity = {};
}

void ScrollRect::OnBeginDrag(const PointerEvent&) {
    m_dragging = true;
    m_velocity = {};
    m_previousContent = ContentPositionInView();
    m_hasPrevious = true;
}

void ScrollRect::OnDrag(const PointerEvent& event) {
    const RectTransform* viewport = GetViewport();
    if (!m_dragging || !viewport)
        return;
    const std::optional<UiLayout> view = ComputeUiLayout(viewport->GetGameObject());
    if (!view)
        return;
    // The pointer delta is in viewport pixels: at 0.5 pixels per unit, 10 pixels move the content
    // 20 units.
    if (std::optional<Vector2> delta = UndoLinear(view->m_localToScreen, event.m_delta))
        MoveContent(*delta);
}

// m_velocity stays as sampled, since the glide starts from it.
void ScrollRect::OnEndDrag(const PointerEvent&) {
    m_dragging = false;
    m_hasPrevious = false;
}

} // namespace eng
