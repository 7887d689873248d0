/*
 * Checks how skeleton JSON travels through an asset store: direct loads, templates whose
 * components refer to a skeleton by key, and templates that must be refused. The fixture registers
 * the component types and the skeleton asset kind, then a test fills a file source, builds a store
 * over it and asks for an asset, a template or an instance. Keys carry no extension, while source
 * names and error lines show the full file name. Successful loads are judged by component fields
 * and pointer identity, failed ones by the text of their error lines.
 */
#include "SkeletonTestSupport.hpp"

#include "engine/render/RenderSystem.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"
#include "engine/ui/Ui.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using eng::SkeletonAnimation;
using eng::SkeletonData;

// ATemplateInstantiatesASkeletonWithItsFields expects these values, so a change here needs a
// matching one there. The last two digits of m_color are the alpha: 80 hex is 128, read back as
// 128 / 255.
const char* const kHeroTemplate = R"({
  "name": "Hero",
  "transform": {"position": [1, -2]},
  "components": [
    {"type": "SkeletonAnimation", "fields": {
      "m_skeletonData": {"asset": "skeletons/test_character"},
      "m_initialSkin": "blue",
      "m_startingAnimation": "win",
      "m_startingLoop": false,
      "m_timeScale": 0.5,
      "m_unscaledTime": true,
      "m_color": "#ff808080",
      "sortingOrder": 7}}
  ]
})";

// The Canvas is on the root and the skeleton on a child, so the test has to search the children
// for it. The color ends in c0, which is 192 and comes back as an alpha of 192 / 255.
const char* const kPopupTemplate = R"({
  "name": "WinPopup",
  "components": [{"type": "Canvas"}],
  "children": [
    {"name": "character", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [400, 600]}},
      {"type": "SkeletonGraphic", "fields": {
        "m_skeletonData": {"asset": "skeletons/test_character"},
        "m_initialSkin": "red",
        "m_startingAnimation": "win",
        "m_unscaledTime": true,
        "color": "#ffffffc0",
        "raycastTarget": false}}]}
  ]
})";

// All parts must occur in the same line, in whatever order; parts scattered over several lines do
// not count. That ties a file name, a JSON path and a key to one error. An empty list of lines
// gives false.
bool HasLine(const std::vector<std::string>& lines, std::initializer_list<std::string_view> parts) {
    for (const std::string& line : lines) {
        bool all = true;
        for (std::string_view part : parts)
            all = all && line.find(part) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

// Goes into failure messages, so that a missed match shows the whole error text that was searched.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class SkeletonAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Templates name their components and asset kinds by string, so the registrations come
        // before a test reads one. SetUp runs for each test, so the calls repeat when several
        // tests share a process.
        eng::RegisterCoreTypes();
        eng::RegisterRenderTypes();
        eng::RegisterUiTypes();
        eng::RegisterSkeletonTypes();
        eng::RegisterSkeletonAssets();
    }

    /// The real character plus the files of one test, in memory.
    std::shared_ptr<eng::MemoryFileSource> Content() {
        // The name "game" becomes the prefix of paths in error lines, which is why the tests look
        // for "game/prototypes/missing.json".
        auto files = std::make_shared<eng::MemoryFileSource>("game");
        eng::DirectoryFileSource disk(skeleton_test::ContentRoot());
        std::optional<std::string> character = disk.Read("skeletons/test_character.json");
        EXPECT_TRUE(character.has_value());
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. The fallback
        // text avoids reading an absent value once the failure has been recorded.
        EXPECT_TRUE(files->Add("skeletons/test_character.json", character.value_or("")));
        return files;
    }

    // Constructed before SetUp and destroyed after the test body, so the application outlives the
    // stores and instances that are locals of a test.
    eng::HeadlessApp m_app;
};

TEST_F(SkeletonAssetsTest, LoadsTheCharacterFromAContentFolderOncePerStore) {
    eng::AssetStore store(std::make_shared<eng::DirectoryFileSource>(skeleton_test::ContentRoot()));
    auto first = store.LoadAsset<SkeletonData>("skeletons/test_character");
    ASSERT_TRUE(first.Ok()) << first.ErrorText();
    EXPECT_NE(first.Value()->FindSkin("red"), nullptr);
    EXPECT_NE(first.Value()->FindAnimation("run"), nullptr);
    EXPECT_NE(first.Value()->SourceName().find("skeletons/test_character.json"), std::string::npos);

    auto again = store.LoadAsset<SkeletonData>("skeletons/test_character");
    // Compares the shared pointers, not the contents: the second load must hand back the very
    // object of the first.
    EXPECT_EQ(again.Value(), first.Value());
}

TEST_F(SkeletonAssetsTest, ATemplateInstantiatesASkeletonWithItsFields) {
    auto files = Content();
    ASSERT_TRUE(files->Add("prototypes/hero.json", kHeroTemplate));
    eng::AssetStore store(files);

    auto made = store.Instantiate("prototypes/hero");
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    auto* hero = made.Value()->GetComponent<SkeletonAnimation>();
    ASSERT_NE(hero, nullptr);
    // The template's field and a direct load from the same store must meet in one shared object.
    EXPECT_EQ(hero->m_skeletonData, store.LoadAsset<SkeletonData>("skeletons/test_character").Value());
    EXPECT_EQ(hero->GetSortingOrder(), 7);
    EXPECT_FLOAT_EQ(hero->m_timeScale, 0.5f);
    EXPECT_TRUE(hero->m_unscaledTime);
    EXPECT_FLOAT_EQ(hero->m_color.a, 128 / 255.0f);

    // built at Awake from those fields
    ASSERT_TRUE(hero->HasSkeleton());
    const eng::Skeleton& skeleton = hero->GetSkeleton();
    EXPECT_EQ(skeleton.GetSkin(), skeleton.Data().FindSkin("blue"));
    const eng::TrackEntry* entry = hero->GetAnimationState().GetCurrent();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetAnimation().m_name, "win");
    EXPECT_FALSE(entry->m_loop);
    // The template puts the object at x = 1, so bounds that start left of 1 and end right of it
    // show that the transform was applied. Only the x axis is checked.
    const eng::Rect bounds = hero->GetBounds();
    EXPECT_TRUE(bounds.x < 1 && bounds.x + bounds.width > 1) << "drawn around the template's position";

    // a second copy shares the data but has its own skeleton
    auto other = store.Instantiate("prototypes/hero");
    ASSERT_TRUE(other.Ok()) << other.ErrorText();
    auto* twin = other.Value()->GetComponent<SkeletonAnimation>();
    // Addresses are compared: one SkeletonData serves both copies, while each poses a skeleton of
    // its own.
    EXPECT_EQ(&twin->GetSkeleton().Data(), &skeleton.Data());
    EXPECT_NE(&twin->GetSkeleton(), &hero->GetSkeleton());
}

TEST_F(SkeletonAssetsTest, APopupTemplateInstantiatesAUiSkeleton) {
    auto files = Content();
    ASSERT_TRUE(files->Add("popups/win.json", kPopupTemplate));
    eng::AssetStore store(files);

    auto made = store.Instantiate("popups/win");
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    auto* graphic = made.Value()->GetComponentInChildren<eng::SkeletonGraphic>();
    ASSERT_NE(graphic, nullptr);
    EXPECT_TRUE(graphic->m_unscaledTime);
    EXPECT_FALSE(graphic->IsRaycastTarget());
    EXPECT_NEAR(graphic->GetAlpha(), 192 / 255.0f, 1e-6f);
    ASSERT_TRUE(graphic->HasSkeleton());
    EXPECT_EQ(graphic->GetSkeleton().GetSkin(), graphic->GetSkeleton().Data().FindSkin("red"));
    ASSERT_NE(graphic->GetAnimationState().GetCurrent(), nullptr);
    EXPECT_EQ(graphic->GetAnimationState().GetCurrent()->GetAnimation().m_name, "win");
    // The mapping is optional; a value means that the character could be fitted into this
    // rectangle.
    EXPECT_TRUE(graphic->SkeletonToLocal(graphic->GetComponent<eng::RectTransform>()->GetRect()).has_value());
}

// LoadTemplate is called instead of Instantiate, so a bad skeleton reference has to surface while
// the template is loaded, before an object is made from it.
TEST_F(SkeletonAssetsTest, RefusesTemplatesWhoseSkeletonIsMissingOrBroken) {
    auto files = Content();
    // the second key of the first bone is a typo; the loader names it with its place in the file
    ASSERT_TRUE(files->Add("skeletons/broken.json", R"({"bones": [{"name": "root", "rotaton": 5}]})"));
    ASSERT_TRUE(files->Add("prototypes/missing.json", R"({"components": [{"type": "SkeletonAnimation",
        "fields": {"m_skeletonData": {"asset": "skeletons/nobody"}}}]})"));
    ASSERT_TRUE(files->Add("prototypes/broken.json", R"({"components": [{"type": "SkeletonAnimation",
        "fields": {"m_skeletonData": {"asset": "skeletons/broken"}}}]})"));
    ASSERT_TRUE(files->Add("prototypes/escape.json", R"({"components": [{"type": "SkeletonAnimation",
        "fields": {"m_skeletonData": {"asset": "../secrets"}}}]})"));
    eng::AssetStore store(files);

    auto missing = store.LoadTemplate("prototypes/missing");
    EXPECT_FALSE(missing.Ok());
    // One line must lead from the template file, through the field inside it, to the key and the
    // file that was looked for.
    EXPECT_TRUE(
        HasLine(missing.Errors(), {"game/prototypes/missing.json", "/components/0/fields/m_skeletonData",
                                   "skeleton \"skeletons/nobody\"", "game/skeletons/nobody.json"}))
        << Joined(missing.Errors());

    auto broken = store.LoadTemplate("prototypes/broken");
    EXPECT_FALSE(broken.Ok());
    // Here the skeleton file exists but does not parse, so the line has to carry two places: the
    // field in the template and the bad key inside the skeleton file.
    EXPECT_TRUE(
        HasLine(broken.Errors(), {"game/prototypes/broken.json", "/components/0/fields/m_skeletonData",
                                  "game/skeletons/broken.json", "/bones/0/rotaton"}))
        << Joined(broken.Errors());

    auto escape = store.LoadTemplate("prototypes/escape");
    EXPECT_FALSE(escape.Ok());
    // The key climbs above the root of the file source; the error has to quote it as written in
    // the template.
    EXPECT_TRUE(HasLine(escape.Errors(), {"game/prototypes/escape.json", "skeleton \"../secrets\""}))
        << Joined(escape.Errors());
}

// Calls the loader without a store or template around it, so the file name in the error must come
// from the loader or its file source.
TEST_F(SkeletonAssetsTest, ReportsAMissingSkeletonFileByItsName) {
    eng::DirectoryFileSource files(skeleton_test::ContentRoot());
    eng::Result<std::shared_ptr<const eng::SkeletonData>> result =
        eng::LoadSkeletonAsset(files, "skeletons/nobody");
    EXPECT_FALSE(result.Ok());
    EXPECT_TRUE(HasLine(result.Errors(), {"skeletons/nobody.json"})) << Joined(result.Errors());
}

} // namespace
