/*
 * Turns pointer events into clicks and passes them on to the operations and listeners bound to a
 * widget. OnPointerDown opens a press, OnPointerMove may cancel it, OnPointerUp ends only the
 * pressed look, and OnPointerClick then decides from m_cancelled whether OnClicked runs. Button
 * and Toggle override OnClicked, and both run their persistent calls through InvokePersistentCalls
 * before raising their code event. Update eases the press scale and refreshes the tint.
 */
#include "engine/ui/Selectable.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/Canvas.hpp"

#include <cmath>

namespace eng {

// ---- persistent calls -------------------------------------------------------------------------------------

namespace {
// Walks from the type itself up through its bases, so a call that names Selectable also finds a
// Button.
bool IsOfType(const TypeInfo& type, std::string_view name) {
    for (const TypeInfo* t = &type; t; t = t->Base())
        if (t->Name() == name)
            return true;
    return false;
}
} // namespace

int InvokePersistentCalls(const std::vector<PersistentCall>& calls, const std::any& payload,
                          const Component& owner, const char* field) {
    // a call may change the list (or destroy its owner at the end of the frame): walk a copy
    const std::vector<PersistentCall> snapshot = calls;
    const std::string ownerName = owner.GetGameObject().GetName();
    int called = 0;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        const PersistentCall& call = snapshot[i];
        auto where = [&] { return Log::Join("ui: ", ownerName, ": ", field, "[", i, "]"); };
        GameObject* target = call.m_target.Get();
        if (!target) {
            Log::Warning(where(), ": the target object is not set or is gone");
            continue;
        }
        if (call.m_operation.empty()) {
            Log::Warning(where(), ": no operation is named");
            continue;
        }
        std::any argument = payload;
        // The id tells an argument that was never set from one whose object is gone. The second
        // case skips the call, as the operation would otherwise get the widget's payload, such as
        // a Toggle's bool, in place of an object.
        if (call.m_argument.GetId() != ObjectId{}) {
            GameObject* object = call.m_argument.Get();
            if (!object) {
                Log::Warning(where(), ": the argument object is gone; \"", call.m_operation,
                             "\" is not called");
                continue;
            }
            argument = object;
        }
        // collect first: an operation may add or remove components of the target
        std::vector<std::pair<Ref<Component>, const MessageFn*>> receivers;
        // A component of the named type that lacks the operation does not end the search; the
        // first one that offers it does.
        for (const auto& c : target->GetComponents()) {
            if (!call.m_component.empty() && !IsOfType(c->GetType(), call.m_component))
                continue;
            if (const MessageFn* fn = c->GetType().FindMessage(call.m_operation)) {
                receivers.emplace_back(Ref<Component>(c.get()), fn);
                if (!call.m_component.empty())
                    break;
            }
        }
        if (receivers.empty()) {
            Log::Warning(where(), ": ", target->GetName(), " has no component",
                         call.m_component.empty() ? "" : " of type " + call.m_component, " that offers \"",
                         call.m_operation, "\"");
            continue;
        }
        for (auto& [ref, fn] : receivers) {
            // Looked up again right before its call: a receiver that is gone by now is skipped and
            // not counted.
            if (Component* c = ref.Get()) {
                (*fn)(c, argument);
                ++called;
            }
        }
    }
    return called;
}

// ---- Selectable -------------------------------------------------------------------------------------------

void Selectable::SetInteractable(bool interactable) {
    m_interactable = interactable;
    // Switching off in mid-press cancels it for good: switching on again before the release does
    // not bring the click back.
    if (!interactable) {
        m_pressed = false;
        m_cancelled = true;
    }
    ApplyTint();
}

bool Selectable::IsInteractable() const {
    if (!m_interactable)
        return false;
    // The walk starts at the object itself, so a CanvasGroup on the widget counts too; a disabled
    // group is ignored.
    for (const GameObject* go = &GetGameObject(); go; go = go->GetParent())
        if (const CanvasGroup* g = go->GetComponent<CanvasGroup>();
            g && g->IsEnabled() && !g->IsInteractable())
            return false;
    return true;
}

void Selectable::ApplyTint() {
    Graphic* graphic = m_targetGraphic.Get();
    if (!graphic)
        return;
    graphic->SetStateTint(!IsInteractable() ? m_disabledColor : m_pressed ? m_pressedColor : m_normalColor);
}

void Selectable::Awake() {
    if (!m_targetGraphic)
        m_targetGraphic = GetComponent<Graphic>();
    ApplyTint();
}

void Selectable::Update() {
    const float target = m_pressed ? m_pressScale : 1.0f;
    // eases in a few frames whatever the frame rate, on real time so a paused game's buttons still move
    const float k = 1.0f - std::exp(-Time::UnscaledDeltaTime() * 30.0f);
    // At 1/60 s a frame k is about 0.39, so a press moves the scale from 1 to about 0.976 in the
    // first frame and reaches 0.94 in nine, the last bit by the snap below.
    m_visualScale += (target - m_visualScale) * k;
    if (std::fabs(target - m_visualScale) < 1e-3f)
        m_visualScale = target;
    // Repeated each frame because the colour setters only store their value and a CanvasGroup
    // above may have changed.
    ApplyTint();
}

void Selectable::OnDisable() {
    m_pressed = false;
    m_cancelled = true;
    m_visualScale = 1;
    ApplyTint();
}

// Tested in local space, so the margin turns and scales with the widget: a 200 x 100 rect with a
// centred pivot accepts x from -160 to 160 and y from -110 to 110.
bool Selectable::WithinSlop(Vector2 screen) const {
    const std::optional<UiLayout> layout = ComputeUiLayout(GetGameObject());
    if (!layout)
        return false;
    const std::optional<Vector2> local = layout->ScreenToLocal(screen);
    if (!local)
        return false;
    const Rect& r = layout->m_rect;
    const float s = kPressSlopUnits;
    return Rect{r.x - s, r.y - s, r.width + 2 * s, r.height + 2 * s}.Contains(*local);
}

void Selectable::OnPointerDown(const PointerEvent&) {
    // No other method clears m_cancelled, so a cancelled press stays cancelled even if the pointer
    // returns to the rect.
    m_cancelled = !IsInteractable();
    m_pressed = !m_cancelled;
    ApplyTint();
}

void Selectable::OnPointerMove(const PointerEvent& event) {
    if (m_pressed && !WithinSlop(event.m_position)) {
        m_pressed = false;
        m_cancelled = true;
        ApplyTint();
    }
}

void Selectable::OnPointerUp(const PointerEvent&) {
    m_pressed = false;
    ApplyTint();
}

void Selectable::OnPointerClick(const PointerEvent& event) {
    const bool click = !m_cancelled && IsInteractable() && WithinSlop(event.m_position);
    // Set before OnClicked runs, so one press yields at most one click, whatever the handlers do.
    m_cancelled = true;
    if (click)
        OnClicked();
}

// ---- Button -----------------------------------------------------------------------------------------------

void Button::Click() {
    // Ignores m_pressed and m_cancelled, as no pointer is involved.
    if (IsInteractable())
        OnClicked();
}

void Button::OnClicked() {
    InvokePersistentCalls(m_onClick, {}, *this, "onClick");
    m_clicked.Raise();
}

// ---- Toggle -----------------------------------------------------------------------------------------------

void Toggle::Awake() {
    Selectable::Awake();
    // Reflect exposes m_isOn directly, so a value filled in that way has not touched the checkmark
    // yet.
    ShowCheckmark();
}

void Toggle::SetGraphic(Graphic* graphic) {
    m_graphic = graphic;
    ShowCheckmark();
}

void Toggle::ShowCheckmark() {
    if (Graphic* g = m_graphic.Get())
        g->SetEnabled(m_isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    m_isOn = on;
    ShowCheckmark();
}

void Toggle::SetIsOn(bool on) {
    // Also ends recursion: the value is stored before the calls run, so a listener that sets the
    // same value again returns here.
    if (on == m_isOn)
        return;
    SetIsOnWithoutNotify(on);
    InvokePersistentCalls(m_onValueChanged, std::any(on), *this, "onValueChanged");
    m_valueChanged.Raise(on);
}

void Toggle::OnClicked() {
    SetIsOn(!m_isOn);
}

} // namespace eng
