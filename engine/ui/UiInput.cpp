/*
 * Turns the frame's pointer state into hit tests, handler calls and text focus. In the Input phase
 * ProcessPointer sends a new press through Raycast, and FindHandler picks the press and drag
 * components for the object that was hit. Those two are kept as Refs from press to release, and
 * Live resolves them again before a call, because an earlier call may have destroyed them. The
 * UiInput functions at the end put their questions to the current world's system and have an
 * answer without one too.
 */
#include "engine/ui/UiInput.hpp"

#include "engine/core/Input.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/UiTree.hpp"

#include <algorithm>

namespace eng {

namespace {

class RaycastVisitor {
public:
    explicit RaycastVisitor(Vector2 point) : m_point(point) {}
    bool Enter(const uitree::Node& node) {
        // clips only shrink down the tree, so nothing below a miss can be hit
        if (!node.m_blocksRaycasts || (node.m_clip && !node.m_clip->Contains(m_point)))
            return false;
        // Worked out once a graphic needs it and shared by the node's others; while ScreenToLocal
        // gives nothing, no graphic here can be hit.
        std::optional<Vector2> local;
        for (const auto& c : node.m_object->GetComponents()) {
            auto* graphic = ComponentAs<Graphic>(c.get());
            if (!graphic || !graphic->IsEnabled() || !graphic->IsRaycastTarget())
                continue;
            if (!local)
                local = node.m_layout.ScreenToLocal(m_point);
            // drawn later means on top: the last hit of the walk wins
            if (local && graphic->Raycast(*local, node.m_layout.m_rect)) {
                m_hit.m_graphic = graphic;
                m_hit.m_layout = node.m_layout;
            }
        }
        return true;
    }
    // Enter tests the node's own clip, so the walk's clip stack is not needed.
    void PushClip(Rect) {}
    void PopClip() {}
    const UiHit& Hit() const { return m_hit; }

private:
    Vector2 m_point;
    UiHit m_hit;
};

/// The first active, enabled component of type H on `object` or above it.
template <class H> Component* FindHandler(const GameObject* object) {
    // A null object skips the loop and gives null. The nearest object wins, so a child's press
    // handler and a parent's drag handler can serve the same press.
    for (const GameObject* go = object; go; go = go->GetParent())
        for (const auto& c : go->GetComponents())
            if (dynamic_cast<H*>(c.get()) && c->IsActiveAndEnabled())
                return c.get();
    return nullptr;
}

template <class H> H* Live(const Ref<Component>& ref) {
    Component* c = ref.Get();
    return c ? dynamic_cast<H*>(c) : nullptr;
}

} // namespace

// ---- canvases and hit testing -----------------------------------------------------------------------------

void UiInputSystem::RegisterCanvas(Canvas& canvas) {
    // Registering again moves a canvas to the end: with A at 0 and B at 1, a second call for A
    // gives it 2, above B when their sorting orders are equal.
    std::erase_if(m_canvases, [&](const Entry& e) { return !e.m_canvas || e.m_canvas.Get() == &canvas; });
    m_canvases.push_back({Ref<Canvas>(&canvas), m_nextSequence++});
}

std::vector<Canvas*> UiInputSystem::CanvasesInDrawOrder() const {
    std::vector<const Entry*> entries;
    for (const Entry& e : m_canvases)
        if (Canvas* c = e.m_canvas.Get(); c && c->IsActiveAndEnabled())
            entries.push_back(&e);
    // the same order as the RenderSystem's overlays: by sorting order, then by when they were added
    std::stable_sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) {
        const int oa = a->m_canvas->GetSortingOrder(), ob = b->m_canvas->GetSortingOrder();
        return oa != ob ? oa < ob : a->m_sequence < b->m_sequence;
    });
    std::vector<Canvas*> out;
    out.reserve(entries.size());
    for (const Entry* e : entries)
        out.push_back(e->m_canvas.Get());
    return out;
}

bool UiInputSystem::PointerOverUi() const {
    // The answer is kept for the rest of the frame, unless ProcessPointer resets m_overUiFrame
    // after it.
    if (m_overUiFrame != Time::FrameCount()) {
        m_pointerOverUi = static_cast<bool>(Raycast(Input::PointerPosition().xy()));
        m_overUiFrame = Time::FrameCount();
    }
    return m_pointerOverUi;
}

UiHit UiInputSystem::Raycast(Vector2 screen) const {
    const std::vector<Canvas*> canvases = CanvasesInDrawOrder();
    // The list is in draw order, so walking it backwards meets the topmost canvas first, and a hit
    // there hides the canvases below.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        const std::optional<uitree::Node> node =
            uitree::Resolve((*it)->GetGameObject(), (*it)->RootCanvas().GetPixelSize());
        if (!node)
            continue;
        RaycastVisitor visitor(screen);
        uitree::Walk(*node, visitor);
        if (visitor.Hit())
            return visitor.Hit();
    }
    return {};
}

// ---- focus ----------------------------------------------------------------------------------------------

InputField* UiInputSystem::GetFocused() const {
    return m_focused.Get();
}

void UiInputSystem::SetFocus(InputField* field) {
    InputField* previous = m_focused.Get();
    if (previous == field)
        return;
    // The new focus is stored before LoseFocus is called, so whatever runs there already sees it
    // in GetFocused.
    m_focused = field;
    if (field) {
        field->m_focused = true;
        field->m_focusTime = Time::UnscaledTime();
        field->ShowText();
    }
    if (previous)
        previous->LoseFocus();
}

// ---- the pointer ----------------------------------------------------------------------------------------

PointerEvent UiInputSystem::MakeEvent(Vector2 position) const {
    PointerEvent e;
    e.m_position = position;
    e.m_pressPosition = m_pressPosition;
    // Measured from the last handled position, so the event must be built before m_lastPosition
    // moves on, or the delta would be 0.
    e.m_delta = position - m_lastPosition;
    e.m_canvasScale = m_pressScale;
    return e;
}

void UiInputSystem::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Input)
        ProcessPointer();
}

void UiInputSystem::ProcessPointer() {
    std::erase_if(m_canvases, [](const Entry& e) { return !e.m_canvas; });
    const Vector2 position = Input::PointerPosition().xy();
    m_downThisFrame = Input::PointerDown();
    // only a press needs to know what lies under the pointer; otherwise PointerOverUi finds out if asked
    m_overUiFrame = -1;

    if (Input::PointerDown()) {
        const UiHit hit = Raycast(position);
        m_pointerOverUi = static_cast<bool>(hit);
        m_overUiFrame = Time::FrameCount();
        m_pressOnUi = static_cast<bool>(hit);
        m_pressPosition = position;
        m_lastPosition = position;
        m_pressScale = hit ? hit.m_layout.m_canvasScale : 1.0f;
        m_dragging = false;
        const GameObject* target = hit ? &hit.m_graphic->GetGameObject() : nullptr;
        Component* press = FindHandler<IPointerPressHandler>(target);
        Component* drag = FindHandler<IDragHandler>(target);
        m_press = press;
        m_drag = drag;
        m_eligibleForClick = press != nullptr;
        // a press anywhere but on the field being edited ends its edit
        if (InputField* focused = m_focused.Get(); focused && focused != press)
            SetFocus(nullptr);
        const PointerEvent event = MakeEvent(position);
        // The drag handler hears of the press first, and the press handler is looked up after that
        // call, since it may be gone by then.
        if (auto* d = Live<IDragHandler>(m_drag))
            d->OnInitializeDrag(event);
        if (auto* p = Live<IPointerPressHandler>(m_press))
            p->OnPointerDown(event);
        return;
    }

    const bool pressing = m_press || m_drag || m_dragging;
    // A move in the release frame is still reported, ahead of the release below. A pointer that
    // stays put sends nothing.
    if ((Input::PointerHeld() || Input::PointerUp()) && pressing && position != m_lastPosition) {
        const PointerEvent event = MakeEvent(position);
        m_lastPosition = position;
        if (auto* p = Live<IPointerPressHandler>(m_press))
            p->OnPointerMove(event);
        if (auto* d = Live<IDragHandler>(m_drag)) {
            // The threshold scales from canvas units to screen pixels, so at press scale 2 the
            // pointer must go twice as many pixels.
            const float threshold = kDragThresholdUnits * m_pressScale;
            const bool began = !m_dragging && Vector2::Distance(position, m_pressPosition) >= threshold;
            if (began) {
                m_dragging = true;
                d->OnBeginDrag(event);
                // a drag on another object takes the press over: no click
                Component* pressComponent = m_press.Get();
                Component* dragComponent = m_drag.Get();
                // When both handlers sit on one object the press is kept, and the release can
                // still click.
                if (pressComponent && dragComponent &&
                    &pressComponent->GetGameObject() != &dragComponent->GetGameObject()) {
                    if (auto* p = Live<IPointerPressHandler>(m_press))
                        p->OnPointerUp(event);
                    m_press.Reset();
                    m_eligibleForClick = false;
                }
            }
            if (m_dragging) {
                // the first drag step covers the way from the press, so the content stays under the finger
                PointerEvent step = event;
                // Pressed at x 100 with a threshold of, say, 10 pixels, moves to 106 and then 112
                // have deltas of 6 each; the drag begins at the second and its step is 12.
                if (began)
                    step.m_delta = position - m_pressPosition;
                if (auto* again = Live<IDragHandler>(m_drag))
                    again->OnDrag(step);
            }
        }
    }

    if (Input::PointerUp()) {
        const PointerEvent event = MakeEvent(position);
        if (auto* p = Live<IPointerPressHandler>(m_press)) {
            // Up comes before click. No hit test is made here, so a handler that cares where the
            // release fell has to read the event's position.
            p->OnPointerUp(event);
            // The component's own OnPointerUp may have destroyed or disabled it, which cancels the
            // click.
            Component* c = m_press.Get();
            if (m_eligibleForClick && c && c->IsActiveAndEnabled())
                if (auto* again = Live<IPointerPressHandler>(m_press))
                    again->OnPointerClick(event);
        }
        // Only a drag that passed the threshold ends here, so OnEndDrag does not come without an
        // OnBeginDrag.
        if (m_dragging)
            if (auto* d = Live<IDragHandler>(m_drag))
                d->OnEndDrag(event);
        // Cleared after the handlers, which still see the press state as it was.
        m_press.Reset();
        m_drag.Reset();
        m_dragging = false;
        m_eligibleForClick = false;
        m_pressOnUi = false;
    }
}

// ---- the facade -----------------------------------------------------------------------------------------

namespace {
const UiInputSystem* CurrentSystem() {
    World* world = World::CurrentOrNull();
    return world ? world->FindSystem<UiInputSystem>() : nullptr;
}
} // namespace

bool UiInput::PointerOverUi() {
    const UiInputSystem* s = CurrentSystem();
    return s && s->PointerOverUi();
}

bool UiInput::PointerDownThisFrameAnywhere() {
    const UiInputSystem* s = CurrentSystem();
    // Whether the pointer went down does not depend on the UI, so without a system the raw input
    // answers, where the other questions give false.
    return s ? s->PointerDownThisFrame() : Input::PointerDown();
}

bool UiInput::PointerDownOverUi() {
    const UiInputSystem* s = CurrentSystem();
    return s && s->PointerDownOverUi();
}

bool UiInput::PressStartedOnUi() {
    const UiInputSystem* s = CurrentSystem();
    return s && s->PressStartedOnUi();
}

bool UiInput::WantsTextInput() {
    const UiInputSystem* s = CurrentSystem();
    return s && s->GetFocused() != nullptr;
}

} // namespace eng
