#pragma once
// A one-field text entry: a click gives it the keyboard, typing adds at the end, Backspace takes the last
// character away, Return (or the keypad's Enter) submits and ends the edit, Escape ends it, and a press
// anywhere else ends it too. The text shows in the text component; the placeholder graphic shows while the
// text is empty. A caret blinks after the text while the field has the keyboard (real time).
//
// Content types: Standard takes any text; IntegerNumber takes digits and one leading minus. Characters that
// the content type or the character limit (in characters, 0 for none) refuse are not added.
//
// Switching the field off (or destroying it) takes the keyboard away quietly, with no end of edit: it may be
// leaving with its popup or with the whole World, when handlers must not run.

#include "engine/core/Event.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <string_view>

namespace eng {

enum class InputContentType { Standard, IntegerNumber };
} // namespace eng

LOO_ENUM_NAMES(eng::InputContentType, {"Standard", eng::InputContentType::Standard},
               {"IntegerNumber", eng::InputContentType::IntegerNumber});

namespace eng {

class InputField final : public Selectable {
    LOO_COMPONENT(InputField, Selectable)
public:
    const std::string& GetText() const { return m_text; }
    /// Replaces the text when the content type and the limit accept all of it; false (and no change)
    /// otherwise.
    bool SetText(std::string_view text);
    InputContentType GetContentType() const { return m_contentType; }
    void SetContentType(InputContentType type) { m_contentType = type; }
    int GetCharacterLimit() const { return m_characterLimit; }
    void SetCharacterLimit(int limit) { m_characterLimit = limit; }
    Text* GetTextComponent() const { return m_textComponent.Get(); }
    void SetTextComponent(Text* text) { m_textComponent = text; }
    Graphic* GetPlaceholder() const { return m_placeholder.Get(); }
    void SetPlaceholder(Graphic* placeholder) { m_placeholder = placeholder; }

    bool IsFocused() const { return m_focused; }
    /// Takes the keyboard (as a click does).
    void Focus();
    /// Gives the keyboard up and raises the end of edit; nothing when not focused.
    void EndEdit();

    /// Raised with the text after every change, at the end of an edit, and at a submit (before the end).
    Event<const std::string&>& ValueChanged() { return m_valueChanged; }
    Event<const std::string&>& EditEnded() { return m_editEnded; }
    Event<const std::string&>& Submitted() { return m_submitted; }

    /// Whether `text` may be appended to `current` under `type` and `limit`.
    static bool Accepts(InputContentType type, int limit, std::string_view current, std::string_view text);

    void Awake() override;
    void Update() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<InputField>& t) {
        t.Field("text", &InputField::m_text)
            .Field("textComponent", &InputField::m_textComponent)
            .Field("placeholder", &InputField::m_placeholder)
            .Field("contentType", &InputField::m_contentType)
            .Field("characterLimit", &InputField::m_characterLimit)
            .Field("caretColor", &InputField::m_caretColor)
            .Field("onEndEdit", &InputField::m_onEndEdit);
    }

protected:
    void OnClicked() override;

private:
    friend class UiInputSystem;
    /// The keyboard went elsewhere.
    void LoseFocus();
    void TypeText(std::string_view text);
    void Backspace();
    void ShowText();

    std::string m_text;
    Ref<Text> m_textComponent;
    Ref<Graphic> m_placeholder;
    InputContentType m_contentType = InputContentType::Standard;
    int m_characterLimit = 0;
    Color m_caretColor = Color::FromRgb(0x333344);
    std::vector<PersistentCall> m_onEndEdit;
    bool m_focused = false;
    double m_focusTime = 0;
    Event<const std::string&> m_valueChanged;
    Event<const std::string&> m_editEnded;
    Event<const std::string&> m_submitted;
};

} // namespace eng
