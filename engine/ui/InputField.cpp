/*
 * Keeps one line of text that is edited only at its end. Typing and SetText both pass through
 * Accepts. A change goes into m_text, then to the components through ShowText, and only then out
 * as an event, so handlers find the display up to date. Focus is handed over and given back
 * through UiInputSystem, and LoseFocus raises the end of an edit.
 */
#include "engine/ui/InputField.hpp"

#include "engine/core/Input.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/Utf8.hpp"

#include <cmath>

namespace eng {

namespace {
// Half a blink cycle: the caret shows for 0.53 s, then hides for 0.53 s.
constexpr double kCaretBlinkSeconds = 0.53;
} // namespace

bool InputField::Accepts(InputContentType type, int limit, std::string_view current, std::string_view text) {
    // Counts characters, not bytes, and a limit of 0 or less switches the check off. With a limit
    // of 5, two characters fit after three, but three do not.
    if (limit > 0 && utf8::Count(current) + utf8::Count(text) > static_cast<std::size_t>(limit))
        return false;
    // Only compared with zero, so a byte count serves here.
    std::size_t position = current.size();
    for (std::size_t i = 0; i < text.size(); i = utf8::Next(text, i), ++position) {
        const auto c = static_cast<unsigned char>(text[i]);
        // one line of text: no control characters, line breaks included
        if (c < 0x20 || c == 0x7f)
            return false;
        if (type == InputContentType::IntegerNumber) {
            const bool digit = c >= '0' && c <= '9';
            // "-5" passes on an empty field and "5-" does not. A lone "-" passes too, since typing
            // has to start somewhere, so readers of the text must expect it.
            const bool leadingMinus = c == '-' && position == 0;
            if (!digit && !leadingMinus)
                return false;
        }
    }
    return true;
}

bool InputField::SetText(std::string_view text) {
    if (!Accepts(m_contentType, m_characterLimit, "", text))
        return false;
    if (m_text != text) {
        m_text = std::string(text);
        ShowText();
        m_valueChanged.Raise(m_text);
    }
    return true;
}

void InputField::Awake() {
    Selectable::Awake();
    // Only warns: the text stays as authored, and Backspace can still shorten it.
    if (!Accepts(m_contentType, m_characterLimit, "", m_text))
        Log::Warning("ui: ", GetGameObject().GetName(), ": InputField text \"", m_text,
                     "\" does not suit its content type or character limit; typing continues from it");
    ShowText();
}

void InputField::Update() {
    Selectable::Update();
    if (m_focused && IsInteractable()) {
        // Typing goes in before Return is looked at, so a frame with both submits the complete
        // text.
        if (const std::string& typed = Input::TextTyped(); !typed.empty())
            TypeText(typed);
        if (Input::BackspaceDown())
            Backspace();
        if (Input::KeyDown("Return") || Input::KeyDown("Keypad Enter")) {
            m_submitted.Raise(m_text);
            EndEdit();
        } else if (Input::KeyDown("Escape")) {
            EndEdit();
        }
    }
    ShowText();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // switched off, perhaps on its way out with its popup or the whole World: no handlers run from here
    if (m_focused) {
        // Cleared before the system is told, so a LoseFocus call coming back returns at once and
        // raises nothing.
        m_focused = false;
        World* world = GetGameObject().GetWorld();
        if (UiInputSystem* input = world ? world->FindSystem<UiInputSystem>() : nullptr)
            input->SetFocus(nullptr);
        ShowText();
    }
}

void InputField::OnClicked() {
    Focus();
}

void InputField::Focus() {
    if (m_focused || !IsActiveAndEnabled())
        return;
    GetGameObject().GetWorld()->GetSystem<UiInputSystem>().SetFocus(this);
}

void InputField::EndEdit() {
    if (!m_focused)
        return;
    if (World* world = GetGameObject().GetWorld())
        world->GetSystem<UiInputSystem>().SetFocus(nullptr);
    else
        LoseFocus();
}

void InputField::LoseFocus() {
    if (!m_focused)
        return;
    // Cleared before the handlers run, so one that calls EndEdit does not raise a second end.
    m_focused = false;
    ShowText();
    InvokePersistentCalls(m_onEndEdit, std::any(m_text), *this, "onEndEdit");
    m_editEnded.Raise(m_text);
}

void InputField::TypeText(std::string_view text) {
    bool changed = false;
    // character by character, so that a refused one does not take the rest of the typing with it
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t next = utf8::Next(text, i);
        const std::string_view ch = text.substr(i, next - i);
        // Checked against the text as it grows: with a limit of 3 and "ab" present, typing "cde"
        // adds only "c".
        if (Accepts(m_contentType, m_characterLimit, m_text, ch)) {
            m_text += ch;
            changed = true;
        }
        i = next;
    }
    if (changed) {
        ShowText();
        m_valueChanged.Raise(m_text);
    }
}

void InputField::Backspace() {
    if (utf8::PopBack(m_text)) {
        ShowText();
        m_valueChanged.Raise(m_text);
    }
}

void InputField::ShowText() {
    if (Text* text = m_textComponent.Get()) {
        if (text->GetText() != m_text)
            text->SetText(m_text);
        // At 0.8 s after focus the caret is hidden; at 1.3 s the remainder is 0.24 s and it shows
        // again.
        const bool blinkOn = m_focused && std::fmod(Time::UnscaledTime() - m_focusTime,
                                                    2 * kCaretBlinkSeconds) < kCaretBlinkSeconds;
        text->SetCaret(blinkOn, m_caretColor);
    }
    if (Graphic* placeholder = m_placeholder.Get())
        placeholder->SetEnabled(m_text.empty());
}

} // namespace eng
