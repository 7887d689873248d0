#pragma once
// Things the player presses: the Selectable base, Button and Toggle, and the persistent calls that templates
// bind to them.
//
// A persistent call names a target object, optionally a component type on it, an operation that the
// component offers by name (TypeBuilder::Message) and optionally an object argument:
//
//   "onClick": [{"target": {"ref": "."}, "component": "PopupManager", "operation": "OpenSettings"},
//               {"target": {"ref": "#popups"}, "operation": "Show", "argument": {"ref": "Settings"}}]
//
// Without a component every component of the target that offers the operation is called (like
// SendMessage); with one, the first component of that type (or of a type derived from it) that offers it.
// The payload is the argument object as a GameObject* when there is one, else what the widget passes
// (nothing for a Button, the new bool for a Toggle, the text for an InputField's end of edit). A call that
// reaches nothing is logged with the widget's object and the entry, never silently dropped.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiInput.hpp"

#include <any>
#include <string>
#include <vector>

namespace eng {

struct PersistentCall {
    Ref<GameObject> m_target;
    /// Type name of the component to call; empty: every component that offers the operation.
    std::string m_component;
    std::string m_operation;
    /// Passed as a GameObject* when set.
    Ref<GameObject> m_argument;

    static void Reflect(StructBuilder<PersistentCall>& b) {
        b.Field("target", &PersistentCall::m_target)
            .Field("component", &PersistentCall::m_component)
            .Field("operation", &PersistentCall::m_operation)
            .Field("argument", &PersistentCall::m_argument);
    }
};

/// Runs every call of the list in order (a copy of it, so calls may change the list). `payload` goes to
/// entries without an argument. `owner` and `field` name the list in log messages. Returns how many
/// operations were called.
int InvokePersistentCalls(const std::vector<PersistentCall>& calls, const std::any& payload,
                          const Component& owner, const char* field);

/// The base of pressable widgets: interactable, the tint of a target graphic (normal, pressed, disabled),
/// and a slight shrink while pressed. The shrink scales the object's drawing and hit area about its pivot
/// on top of the Transform's scale, so it never fights a scale tween. A press stays a click while the
/// pointer keeps within kPressSlopUnits of the rect; going further cancels it.
///
/// Subclassing: override OnClicked() (called for a click while interactable).
class Selectable : public Component, public IPointerPressHandler {
    LOO_COMPONENT(Selectable, Component)
public:
    static constexpr float kPressSlopUnits = 60;

    bool GetInteractable() const { return m_interactable; }
    void SetInteractable(bool interactable);
    /// Interactable here and not switched off by a CanvasGroup above.
    bool IsInteractable() const;
    Graphic* GetTargetGraphic() const { return m_targetGraphic.Get(); }
    void SetTargetGraphic(Graphic* graphic) { m_targetGraphic = graphic; }
    Color GetNormalColor() const { return m_normalColor; }
    void SetNormalColor(Color c) { m_normalColor = c; }
    Color GetPressedColor() const { return m_pressedColor; }
    void SetPressedColor(Color c) { m_pressedColor = c; }
    Color GetDisabledColor() const { return m_disabledColor; }
    void SetDisabledColor(Color c) { m_disabledColor = c; }
    float GetPressScale() const { return m_pressScale; }
    void SetPressScale(float scale) { m_pressScale = scale; }

    /// Held down by the pointer now (and not cancelled).
    bool IsPressed() const { return m_pressed; }
    /// The scale multiplier that layout applies now (eases towards the press scale and back).
    float VisualScale() const { return m_visualScale; }

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerDown(const PointerEvent& event) override;
    void OnPointerMove(const PointerEvent& event) override;
    void OnPointerUp(const PointerEvent& event) override;
    void OnPointerClick(const PointerEvent& event) override;

    static void Reflect(TypeBuilder<Selectable>& t) {
        t.Field("interactable", &Selectable::m_interactable)
            .Field("targetGraphic", &Selectable::m_targetGraphic)
            .Field("normalColor", &Selectable::m_normalColor)
            .Field("pressedColor", &Selectable::m_pressedColor)
            .Field("disabledColor", &Selectable::m_disabledColor)
            .Field("pressScale", &Selectable::m_pressScale)
            .Message("SetInteractable", &Selectable::SetInteractable);
    }

protected:
    Selectable() = default;
    virtual void OnClicked() {}
    /// Pushes the state tint to the target graphic now.
    void ApplyTint();

private:
    bool WithinSlop(Vector2 screen) const;

    bool m_interactable = true;
    Ref<Graphic> m_targetGraphic;
    Color m_normalColor = Color::White();
    Color m_pressedColor = Color(0.82f, 0.82f, 0.82f, 1);
    Color m_disabledColor = Color(0.6f, 0.6f, 0.6f, 0.6f);
    float m_pressScale = 0.94f;
    bool m_pressed = false;
    bool m_cancelled = false;
    float m_visualScale = 1;
};

class Button final : public Selectable {
    LOO_COMPONENT(Button, Selectable)
public:
    /// Code listeners; they run after the persistent calls.
    Event<>& Clicked() { return m_clicked; }
    std::vector<PersistentCall>& OnClickCalls() { return m_onClick; }
    /// Clicks the button from code: does what a click does when it is interactable.
    void Click();

    static void Reflect(TypeBuilder<Button>& t) {
        t.Field("onClick", &Button::m_onClick).Message("Click", &Button::Click);
    }

protected:
    void OnClicked() override;

private:
    std::vector<PersistentCall> m_onClick;
    Event<> m_clicked;
};

/// An on/off switch: a click flips it. The checkmark graphic is enabled while it is on.
class Toggle final : public Selectable {
    LOO_COMPONENT(Toggle, Selectable)
public:
    bool IsOn() const { return m_isOn; }
    /// Changes the value; a change shows the checkmark, then runs the persistent calls (with the bool) and
    /// the code listeners.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Graphic* GetGraphic() const { return m_graphic.Get(); }
    void SetGraphic(Graphic* graphic);
    Event<bool>& ValueChanged() { return m_valueChanged; }
    std::vector<PersistentCall>& OnValueChangedCalls() { return m_onValueChanged; }

    void Awake() override;

    static void Reflect(TypeBuilder<Toggle>& t) {
        t.Field("isOn", &Toggle::m_isOn)
            .Field("graphic", &Toggle::m_graphic)
            .Field("onValueChanged", &Toggle::m_onValueChanged)
            .Message("SetIsOn", &Toggle::SetIsOn);
    }

protected:
    void OnClicked() override;

private:
    void ShowCheckmark();

    bool m_isOn = false;
    Ref<Graphic> m_graphic;
    std::vector<PersistentCall> m_onValueChanged;
    Event<bool> m_valueChanged;
};

} // namespace eng
