// Buttons with persistent calls bound from a template, toggles and input fields.

#include "UiTestSupport.hpp"

using namespace eng;

namespace ui_test {

/// Records the operations that buttons and toggles call by name.
class CallRecorder : public Component {
    LOO_COMPONENT(CallRecorder, Component)
public:
    // Each operation leaves its trace in one of these fields, so a test can check how often an
    // operation ran, in which order and with which argument.
    int m_opened = 0;
    std::vector<GameObject*> m_shown;
    std::vector<bool> m_flags;
    std::vector<std::string> m_names;

    void Open() { ++m_opened; }
    void Show(GameObject* popup) { m_shown.push_back(popup); }
    void SetFlag(bool on) { m_flags.push_back(on); }
    void SetName(std::string name) { m_names.push_back(std::move(name)); }

    static void Reflect(TypeBuilder<CallRecorder>& t) {
        // The strings registered here are the ones a template gives as "operation"; a persistent
        // call finds its function by that text, so renaming one here without the template turns
        // the call into a logged failure.
        t.Message("Open", &CallRecorder::Open)
            .Message("Show", &CallRecorder::Show)
            .Message("SetFlag", &CallRecorder::SetFlag)
            .Message("SetName", &CallRecorder::SetName);
    }
};

} // namespace ui_test

namespace {

// Popup template for the button and toggle tests. The three onClick entries have the indices 0 to
// 2, and the last names an operation that is not registered, so its message carries onClick[2].
// The receiver is referred to in two ways, by path ("Receiver") and by id ("#receiver"). Ok is 120
// high at the centre and Sound lies 400 below it, also 120 high, so a tap on one cannot hit the
// other.
constexpr const char* kPopup = R"({
  "name": "Popup",
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "Receiver", "components": [{"type": "CallRecorder", "id": "receiver"}]},
    {"name": "Settings", "active": false, "components": [{"type": "RectTransform"}]},
    {"name": "Ok",
     "components": [
       {"type": "RectTransform", "fields": {"sizeDelta": [300, 120]}},
       {"type": "UiImage", "fields": {"color": "#3cc85aff", "cornerRadius": 40}},
       {"type": "Button", "fields": {"onClick": [
         {"target": {"ref": "Receiver"}, "component": "CallRecorder", "operation": "Open"},
         {"target": {"ref": "Receiver"}, "operation": "Show", "argument": {"ref": "Settings"}},
         {"target": {"ref": "Receiver"}, "operation": "NoSuchOperation"}
       ]}}
     ]},
    {"name": "Sound",
     "components": [
       {"type": "RectTransform", "fields": {"anchoredPosition": [0, -400], "sizeDelta": [120, 120]}},
       {"type": "UiImage"},
       {"type": "Toggle", "fields": {"isOn": true, "graphic": {"ref": "Sound/Check", "component": "UiImage"},
         "onValueChanged": [{"target": {"ref": "#receiver"}, "operation": "SetFlag"}]}}
     ],
     "children": [{"name": "Check", "components": [{"type": "RectTransform"}, {"type": "UiImage"}]}]}
  ]
})";

// Fixture that serves the popup from memory, so a test needs no content on disk.
class WidgetTest : public test::UiWorld {
protected:
    WidgetTest() {
        // The template names CallRecorder as a component type, so the type has to be registered
        // before the template is loaded.
        RegisterType<ui_test::CallRecorder>();
        m_files->Add("popups/settings.json", kPopup);
        // The store shares the file source with the fixture, so a file that a test adds later can
        // still be loaded through it.
        m_store = std::make_unique<AssetStore>(m_files);
    }

    GameObject* InstantiatePopup() {
        auto r = m_store->Instantiate("popups/settings");
        // A fatal assertion needs a function returning void, so this one only records the failure
        // and the callers stop at their own null check.
        EXPECT_TRUE(r.Ok()) << r.ErrorText();
        return r.Value();
    }

    std::shared_ptr<MemoryFileSource> m_files = std::make_shared<MemoryFileSource>("content");
    std::unique_ptr<AssetStore> m_store;
    // Where a tap hits Ok, which has no offset. Offsets in the template count in the same units as
    // taps: Sound at (0, -400) is hit at (540, 560).
    static constexpr Vector2 kCentre{540, 960};
};

} // namespace

// One tap has to run the template's calls and the listener added in code. The call that cannot be
// resolved comes last in the template and must not keep the code listener from running.
TEST_F(WidgetTest, AButtonCallsItsTemplatesNamedOperationsWithAndWithoutAnArgument) {
    GameObject* popup = InstantiatePopup();
    ASSERT_NE(popup, nullptr);
    auto* receiver = popup->GetTransform().Find("Receiver")->GetComponent<ui_test::CallRecorder>();
    GameObject& settings = popup->GetTransform().Find("Settings")->GetGameObject();
    int codeListener = 0;
    popup->GetTransform().Find("Ok")->GetComponent<Button>()->Clicked().Add([&] { ++codeListener; });

    // Capturing starts before the tap because the bad call is reported when the click runs it.
    test::LogCapture log;
    Tap(kCentre);
    EXPECT_EQ(receiver->m_opened, 1);
    // the argument points into this copy of the template, not into the template itself
    ASSERT_EQ(receiver->m_shown.size(), 1u);
    EXPECT_EQ(receiver->m_shown.front(), &settings);
    EXPECT_EQ(codeListener, 1);
    EXPECT_TRUE(log.Contains("Ok: onClick[2]: Receiver has no component that offers \"NoSuchOperation\""));
}

// Follows one toggle through two taps and two direct setters, comparing the call bound in the
// template with the listener added in code: both must hear the same values.
TEST_F(WidgetTest, ATogglesClickFlipsItShowsTheCheckmarkAndPassesTheValue) {
    GameObject* popup = InstantiatePopup();
    ASSERT_NE(popup, nullptr);
    auto* receiver = popup->GetTransform().Find("Receiver")->GetComponent<ui_test::CallRecorder>();
    auto* toggle = popup->GetTransform().Find("Sound")->GetComponent<Toggle>();
    // Comes from the template's "graphic" reference to Sound/Check; its enabled state is the
    // visible side of the toggle's value.
    Graphic* check = toggle->GetGraphic();
    ASSERT_NE(check, nullptr);
    std::vector<bool> heard;
    toggle->ValueChanged().Add([&](bool on) { heard.push_back(on); });
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(check->IsEnabled());

    Tap(kCentre + Vector2{0, -400});
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_FALSE(check->IsEnabled());
    Tap(kCentre + Vector2{0, -400});
    EXPECT_TRUE(toggle->IsOn());
    // The toggle starts on, so the first tap passes false and the second true. The starting value
    // itself is not announced.
    EXPECT_EQ(receiver->m_flags, (std::vector<bool>{false, true}));
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));

    // setting the value it has already is no change
    toggle->SetIsOn(true);
    // Unlike the call above, this is a real change, from true to false: the checkmark follows it,
    // but the count of heard values stays at 2.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_FALSE(check->IsEnabled());
}

// A default PersistentCall has no target. Appended after the three calls of the template it gets
// index 3, which the message must show. Click() runs the calls directly, without pointer input.
TEST_F(WidgetTest, AMissingTargetIsReportedNotDropped) {
    GameObject* popup = InstantiatePopup();
    ASSERT_NE(popup, nullptr);
    auto* button = popup->GetTransform().Find("Ok")->GetComponent<Button>();
    button->OnClickCalls().push_back(PersistentCall{});
    test::LogCapture log;
    button->Click();
    EXPECT_TRUE(log.Contains("Ok: onClick[3]: the target object is not set or is gone"));
}

// A misspelt field name must fail the load and appear in the error text; if it were skipped, the
// button would silently do nothing.
TEST_F(WidgetTest, ATemplateWithAnUnknownButtonFieldIsAnError) {
    m_files->Add("popups/bad.json", R"({"components": [{"type": "Button", "fields": {"onClik": []}}]})");
    auto r = m_store->LoadTemplate("popups/bad");
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.ErrorText().find("onClik"), std::string::npos) << r.ErrorText();
}

namespace {

// Fixture with one input field built in code, with a text, a placeholder and listeners that record
// what the field announces.
class InputFieldTest : public test::UiWorld {
protected:
    InputFieldTest() {
        Canvas* canvas = MakeCanvas("UI");
        // Centred and 600 by 120, so it covers x 240 to 840 and y 900 to 1020: kCentre hits it and
        // (100, 100) misses.
        RectTransform* rt =
            MakeRect("field", *canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {600, 120}});
        rt->GetGameObject().AddComponent<UiImage>();
        m_field = rt->GetGameObject().AddComponent<InputField>();
        // The anchors (0, 0) to (1, 1) with no extra size stretch this child, and the hint below,
        // over the whole field.
        m_text = MakeRect("text", *rt, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}})
                     ->GetGameObject()
                     .AddComponent<Text>();
        m_placeholder = MakeRect("hint", *rt, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}})
                            ->GetGameObject()
                            .AddComponent<Text>();
        m_field->SetTextComponent(m_text);
        m_field->SetPlaceholder(m_placeholder);
        // Ending and submitting are recorded apart, because an edit can end without being
        // submitted.
        m_field->EditEnded().Add([this](const std::string& text) { m_ended.push_back(text); });
        m_field->Submitted().Add([this](const std::string& text) { m_submitted.push_back(text); });
    }
    // Feeding is followed by a frame, so the field has handled the text by the time the helper
    // returns. Press does the same for a key.
    void Type(const std::string& text) {
        Input::FeedText(text);
        m_app.Frame();
    }
    void Press(const std::string& key) {
        Input::FeedKey(key);
        m_app.Frame();
    }

    InputField* m_field = nullptr;
    Text* m_text = nullptr;
    Text* m_placeholder = nullptr;
    std::vector<std::string> m_ended, m_submitted;
    static constexpr Vector2 kCentre{540, 960};
};

} // namespace

// Typing counts just between the click that gives the focus and the Return that takes it; text fed
// before or after is dropped.
TEST_F(InputFieldTest, TakesTheKeyboardOnAClickAndTypesIntoTheText) {
    Type("ignored");
    EXPECT_EQ(m_field->GetText(), "");
    Tap(kCentre);
    EXPECT_TRUE(m_field->IsFocused());
    EXPECT_TRUE(UiInput::WantsTextInput());
    // Five characters but six bytes in UTF-8. The three Backspaces below remove "7", the space and
    // the whole "ë", leaving "Zo"; deleting by bytes would leave a broken character.
    Type("Zoë 7");
    EXPECT_EQ(m_field->GetText(), "Zoë 7");
    EXPECT_EQ(m_text->GetText(), "Zoë 7");
    EXPECT_FALSE(m_placeholder->IsEnabled());
    Press("Backspace");
    Press("Backspace");
    Press("Backspace");
    EXPECT_EQ(m_field->GetText(), "Zo");
    // Return raises both events with the final text and gives up the focus.
    Press("Return");
    EXPECT_FALSE(m_field->IsFocused());
    EXPECT_EQ(m_submitted, std::vector<std::string>{"Zo"});
    EXPECT_EQ(m_ended, std::vector<std::string>{"Zo"});
    Type("more");
    EXPECT_EQ(m_field->GetText(), "Zo");
}

TEST_F(InputFieldTest, AnIntegerFieldTakesDigitsAndOneLeadingMinusOnly) {
    m_field->SetContentType(InputContentType::IntegerNumber);
    Tap(kCentre);
    // Typed text is filtered character by character: the first minus is kept, then 1, 2 and 3,
    // while "a", the second minus and "b" are dropped.
    Type("-1a2-b3");
    EXPECT_EQ(m_field->GetText(), "-123");
    Type("x");
    EXPECT_EQ(m_field->GetText(), "-123");
    // Setting text from code is all or nothing: one bad character refuses the string and the old
    // value stays.
    EXPECT_FALSE(m_field->SetText("12e3"));
    EXPECT_EQ(m_field->GetText(), "-123");
    EXPECT_TRUE(m_field->SetText("42"));
    EXPECT_EQ(m_text->GetText(), "42");

    struct Case {
        const char* m_current;
        const char* m_typed;
        bool m_accepted;
    };
    // Each row asks whether the typed text may follow the current one. A minus passes as the first
    // character of an empty field, but not after "5" or after another minus; a plus, a point and a
    // space are refused.
    const Case cases[] = {{"", "-", true},    {"", "-5", true},  {"5", "-", false}, {"", "+1", false},
                          {"", "1.5", false}, {"", " 1", false}, {"-", "-", false}, {"", "0", true}};
    for (const Case& c : cases)
        EXPECT_EQ(InputField::Accepts(InputContentType::IntegerNumber, 0, c.m_current, c.m_typed),
                  c.m_accepted)
            << "\"" << c.m_current << "\" + \"" << c.m_typed << "\"";
}

// The limit counts characters, not bytes, and cuts off the excess rather than refusing the input.
// After the Backspace "abc" has room for one more, so one "é" of two fits, although "abcé" takes
// five bytes.
TEST_F(InputFieldTest, StopsAtTheCharacterLimit) {
    m_field->SetCharacterLimit(4);
    Tap(kCentre);
    Type("abcdef");
    EXPECT_EQ(m_field->GetText(), "abcd");
    Press("Backspace");
    Type("éé");
    EXPECT_EQ(m_field->GetText(), "abcé");
}

// Leaving the field by a press outside it ends the edit with the typed text, but does not submit
// it.
TEST_F(InputFieldTest, APressElsewhereEndsTheEdit) {
    Tap(kCentre);
    Type("Sam");
    Tap({100, 100});
    EXPECT_FALSE(m_field->IsFocused());
    EXPECT_FALSE(UiInput::WantsTextInput());
    EXPECT_EQ(m_ended, std::vector<std::string>{"Sam"});
    EXPECT_TRUE(m_submitted.empty());
}

TEST_F(InputFieldTest, ShowsThePlaceholderOnlyWhileEmptyAndBlinksACaretWhileFocused) {
    EXPECT_TRUE(m_placeholder->IsEnabled());
    Tap(kCentre);
    bool caretOn = false, caretOff = false;
    // No exact blink period is checked, just that the caret is seen both on and off within 90
    // frames.
    for (int i = 0; i < 90; ++i) {
        m_app.Frame();
        (m_text->IsCaretVisible() ? caretOn : caretOff) = true;
    }
    EXPECT_TRUE(caretOn);
    EXPECT_TRUE(caretOff);
    Press("Escape");
    EXPECT_FALSE(m_text->IsCaretVisible());
}

// Unlike a press elsewhere, deactivating the object drops the focus without announcing an ended
// edit.
TEST_F(InputFieldTest, SwitchingTheFieldOffTakesTheKeyboardAwayQuietly) {
    Tap(kCentre);
    Type("Sam");
    m_field->GetGameObject().SetActive(false);
    EXPECT_FALSE(m_field->IsFocused());
    EXPECT_FALSE(UiInput::WantsTextInput());
    EXPECT_TRUE(m_ended.empty());
}
