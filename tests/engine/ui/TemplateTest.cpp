// UI objects from templates: every widget's declared fields, references between them and the font asset.

#include "UiTestSupport.hpp"

#include <fstream>
#include <sstream>

using namespace eng;

namespace {

// Builds a UI screen from a JSON template held in memory and checks that the declared values reach
// live components, then that a faulty template is refused with errors that locate the bad values.
// The fixture puts the font and the screen into a memory file source, and an AssetStore over that
// source finds them by path. The checks go on from reading fields to using them, with a tap, typed
// text and a scroll, so references between objects have to be resolved too.
constexpr const char* kScreen = R"({
  "name": "NameScreen",
  "components": [{"type": "Canvas", "fields": {"sortingOrder": 5, "scaleMode": "MatchWidth"}},
                 {"type": "CanvasGroup", "fields": {"alpha": 0.5, "interactable": true}}],
  "children": [
    {"name": "Title", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                           "anchoredPosition": [0, -40], "sizeDelta": [-80, 160]}},
      {"type": "Text", "fields": {"font": {"asset": "fonts/DejaVuSans.ttf"}, "text": "What is your name?",
                                  "fontSize": 64, "alignment": "UpperCenter", "outlineWidth": 4,
                                  "outlineColor": "#7a3300", "shadowColor": "#00000055"}}]},
    {"name": "Field", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [700, 120]}},
      {"type": "UiImage", "fields": {"color": "#ffffff", "cornerRadius": 30, "outlineWidth": 5}},
      {"type": "InputField", "fields": {"textComponent": {"ref": "Field/Text"}, "placeholder": {"ref": "Field/Hint"},
                                        "contentType": "IntegerNumber", "characterLimit": 3}}],
     "children": [
       {"name": "Text", "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                                       {"type": "Text", "fields": {"font": {"asset": "fonts/DejaVuSans.ttf"}}}]},
       {"name": "Hint", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Age"}}]}]},
    {"name": "List", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [0, -500], "sizeDelta": [600, 400]}},
      {"type": "RectMask"},
      {"type": "ScrollRect", "fields": {"content": {"ref": "List/Content"}, "horizontal": true, "vertical": false,
                                        "inertia": false, "decelerationRate": 0.2}}],
     "children": [{"name": "Content", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [1200, 400]}}]}]},
    {"name": "Timer", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [300, 400]}},
      {"type": "UiImage", "fields": {"type": "Filled", "fillMethod": "Radial360", "fillAmount": 0.25,
                                     "preserveAspect": true, "shadowColor": "#00000040", "shadowOffset": [0, -8]}}]}
  ]
})";

// Keeps the files in memory, so a test can add another beside them, as the bad template does after
// the store is made.
class UiTemplateTest : public test::UiWorld {
protected:
    UiTemplateTest() {
        std::ifstream in(std::string(test::kFontFolder) + "/" + test::kFontFile, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // A constructor cannot use the ASSERT_ macros, which return from the function, so a failed
        // add is reported and the setup carries on.
        EXPECT_TRUE(m_files->Add("fonts/DejaVuSans.ttf", bytes.str()));
        EXPECT_TRUE(m_files->Add("screens/name.json", kScreen));
        m_store = std::make_unique<AssetStore>(m_files);
    }
    // Initialised here, so the constructor's body finds it ready to fill.
    std::shared_ptr<MemoryFileSource> m_files = std::make_shared<MemoryFileSource>("content");
    std::unique_ptr<AssetStore> m_store;
};

} // namespace

TEST_F(UiTemplateTest, BuildsAWorkingScreenFromItsDeclaredFields) {
    // The path goes without its extension; the file was added as screens/name.json.
    auto r = m_store->Instantiate("screens/name");
    ASSERT_TRUE(r.Ok()) << r.ErrorText();
    // Find takes paths below this root, in the same form as the template's refs, such as
    // Field/Text.
    Transform& root = r.Value()->GetTransform();
    auto* canvas = r.Value()->GetComponent<Canvas>();
    EXPECT_EQ(canvas->GetSortingOrder(), 5);
    EXPECT_EQ(canvas->GetScaleMode(), CanvasScaleMode::MatchWidth);
    EXPECT_FLOAT_EQ(r.Value()->GetComponent<CanvasGroup>()->GetAlpha(), 0.5f);

    auto* title = root.Find("Title")->GetComponent<Text>();
    ASSERT_NE(title->GetFont(), nullptr);
    EXPECT_EQ(title->GetAlignment(), TextAnchor::UpperCenter);
    EXPECT_EQ(title->GetLines(), std::vector<std::string>{"What is your name?"});
    // Stretched along the top edge: the width is 1080 - 80 = 1000, starting at x = 40. The top
    // lies 40 below 1920, at 1880, so a height of 160 puts the bottom at 1720.
    EXPECT_EQ(root.Find("Title")->GetComponent<RectTransform>()->GetCanvasRect(),
              (Rect{40, 1720, 1000, 160}));

    auto* field = root.Find("Field")->GetComponent<InputField>();
    EXPECT_EQ(field->GetContentType(), InputContentType::IntegerNumber);
    // Compares pointers: the ref must lead to the Text built in this same tree.
    EXPECT_EQ(field->GetTextComponent(), root.Find("Field/Text")->GetComponent<Text>());
    // Field declares no anchors or position and sits at the centre of the 1080 x 1920 screen. The
    // tap there comes before the typing so that the field is the one to receive it.
    Tap({540, 960});
    Input::FeedText("12a34");
    m_app.Frame();
    // The a is refused without using up one of the 3 places, so 1, 2 and 3 fit and the 4 does not.
    EXPECT_EQ(field->GetTextComponent()->GetText(), "123");
    EXPECT_FALSE(root.Find("Field/Hint")->GetComponent<Text>()->IsEnabled());

    auto* scroll = root.Find("List")->GetComponent<ScrollRect>();
    EXPECT_TRUE(scroll->GetHorizontal());
    EXPECT_FALSE(scroll->GetVertical());
    EXPECT_EQ(scroll->GetContent(), root.Find("List/Content")->GetComponent<RectTransform>());
    scroll->SetHorizontalNormalizedPosition(1);
    // Content 1200 wide in a view of 600 hides 600. Both are centred, so the offset runs from 300
    // at position 0 to -300 at position 1.
    EXPECT_NEAR(scroll->GetContent()->GetAnchoredPosition().x, -300, 1e-3f);

    auto* timer = root.Find("Timer")->GetComponent<UiImage>();
    EXPECT_EQ(timer->GetImageType(), ImageType::Filled);
    EXPECT_EQ(timer->GetFillMethod(), FillMethod::Radial360);
    EXPECT_FLOAT_EQ(timer->GetFillAmount(), 0.25f);
}

// Loads a template with two faults, an unknown enum name and a font that is not there. One error
// text must carry both, so loading has to go on past the first fault.
TEST_F(UiTemplateTest, NamesTheFileAndPlaceOfABadWidgetValue) {
    EXPECT_TRUE(m_files->Add("screens/bad.json",
                             R"({"components": [{"type": "UiImage", "fields": {"fillMethod": "Spiral"}},
      {"type": "Text", "fields": {"font": {"asset": "fonts/missing.ttf"}}}]})"));
    auto r = m_store->LoadTemplate("screens/bad");
    ASSERT_FALSE(r.Ok());
    const std::string errors = r.ErrorText();
    // The place is the source's name, the file, then the path inside the JSON, where components
    // count from 0.
    EXPECT_NE(
        errors.find("content/screens/bad.json: /components/0/fields/fillMethod: unknown value \"Spiral\""),
        std::string::npos)
        << errors;
    EXPECT_NE(errors.find("/components/1/fields/font"), std::string::npos) << errors;
    EXPECT_NE(errors.find("fonts/missing.ttf"), std::string::npos) << errors;
}
