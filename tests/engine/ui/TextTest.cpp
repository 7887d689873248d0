// Text: the font asset kind, line breaking and the texture cache.

#include "UiTestSupport.hpp"

#include "engine/render/Renderer.hpp"

#include <fstream>
#include <sstream>

using namespace eng;

namespace {

// Checks how a Text splits its string into lines, how it holds and releases textures, and how
// fonts are loaded and shared. The layout tests compare a Text's lines with widths measured by the
// same font at the same size. The texture test puts a NullRenderer into the world's RenderSystem
// and counts textures and draws as the text changes. The FontAsset tests need no world and work on
// stores and font bytes directly. The sentence has single spaces between its words, so lines
// joined with one space can be compared with it.
constexpr const char* kSentence = "The quick brown fox jumps over the lazy dog while the toilet queue grows";

class TextTest : public test::UiWorld {
protected:
    TextTest() {
        m_canvas = MakeCanvas("UI");
        m_font = LoadFont();
    }
    // Centres a rectangle of the given size on the canvas and gives its Text the shared font at
    // size 48. Wrapping is left at its default, which the wrapping tests rely on being on.
    Text* MakeText(const char* name, float width, const std::string& text, float height = 400) {
        RectTransform* rt =
            MakeRect(name, *m_canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {width, height}});
        auto* t = rt->GetGameObject().AddComponent<Text>();
        t->SetFont(m_font);
        t->SetFontSize(48);
        t->SetText(text);
        return t;
    }
    // Measures at 48, the size MakeText sets; the two must change together, or the width checks
    // would compare different sizes.
    int LineWidth(const std::string& line) const { return m_font->MeasureWidth(48, line); }

    Canvas* m_canvas = nullptr;
    std::shared_ptr<const Font> m_font;
};

// Puts one space between lines, so "a" and "b" give "a b". This rebuilds a wrapped text exactly
// when each break took the place of one space; a space left at a line's end would show up doubled.
// Empty lines at the start add nothing.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += (out.empty() ? "" : " ") + line;
    return out;
}

} // namespace

TEST_F(TextTest, WrapsIntoMoreLinesWhenNarrower) {
    Text* wide = MakeText("wide", 900, kSentence);
    Text* narrow = MakeText("narrow", 300, kSentence);
    const std::vector<std::string> wideLines = wide->GetLines();
    const std::vector<std::string> narrowLines = narrow->GetLines();
    // The wide text must wrap as well, so that two wrapped layouts are compared.
    EXPECT_GE(wideLines.size(), 2u);
    EXPECT_GT(narrowLines.size(), wideLines.size());
    // every line fits its width, and no word was lost or split
    for (const std::string& line : narrowLines)
        EXPECT_LE(LineWidth(line), 300) << line;
    EXPECT_EQ(Join(narrowLines), kSentence);
    EXPECT_EQ(Join(wideLines), kSentence);
    EXPECT_GT(narrow->GetPreferredSize().y, wide->GetPreferredSize().y);
}

TEST_F(TextTest, BreaksAtNewlinesAndKeepsOneLineWithoutWrap) {
    Text* text = MakeText("text", 300, "Level\n\nComplete");
    // Two newlines in a row leave an empty line between the words.
    EXPECT_EQ(text->GetLines(), (std::vector<std::string>{"Level", "", "Complete"}));
    text->SetText(kSentence);
    text->SetWrap(false);
    // No frame runs after the setters, so the lines must already follow the new text and the new
    // wrap setting.
    EXPECT_EQ(text->GetLines(), std::vector<std::string>{kSentence});
}

TEST_F(TextTest, BreaksAWordWiderThanTheRectBetweenCharacters) {
    Text* text = MakeText("text", 200, "Supercalifragilistic");
    const std::vector<std::string> lines = text->GetLines();
    ASSERT_GE(lines.size(), 2u);
    // Joined with nothing between the pieces, unlike Join, because a break inside a word replaces
    // no space.
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(LineWidth(line), 200) << line;
        joined += line;
    }
    EXPECT_EQ(joined, "Supercalifragilistic");
}

TEST_F(TextTest, KeepsItsTextureUntilTheTextChangesAndReleasesItWhenDestroyed) {
    NullRenderer renderer({1080, 1920});
    World().GetSystem<RenderSystem>().SetRenderer(&renderer);
    Text* text = MakeText("score", 600, "Score 120");
    // Draws the text once, which the draw count below relies on.
    m_app.Frame();
    const TextureId first = text->FillTextureFor(renderer);
    ASSERT_TRUE(first);
    EXPECT_TRUE(renderer.HasTexture(first));
    EXPECT_EQ(renderer.FrameStats().m_textureDraws, 1);

    // colour and alpha are a tint: same texture
    text->SetColor(Color::FromRgb(0xff8800));
    text->SetAlpha(0.5f);
    // Several frames give a needless rebuild the chance to show up as a changed id.
    m_app.Frames(3);
    EXPECT_EQ(text->FillTextureFor(renderer), first);

    // new text: a new texture, the old one freed
    text->SetText("Score 130");
    m_app.Frame();
    const TextureId second = text->FillTextureFor(renderer);
    EXPECT_NE(second, first);
    EXPECT_FALSE(renderer.HasTexture(first));
    // A count of one shows that the new texture replaced the old one and was not added to it.
    EXPECT_EQ(renderer.LiveTextureCount(), 1u);

    // an outline is a second texture drawn under the first
    text->SetOutlineWidth(4);
    m_app.Frame();
    EXPECT_EQ(text->TextureCount(), 2u);
    EXPECT_EQ(renderer.FrameStats().m_textureDraws, 2);

    Destroy(&text->GetGameObject());
    m_app.Frame();
    // With the outline there were two textures, and both must be gone after the frame that follows
    // Destroy.
    EXPECT_EQ(renderer.LiveTextureCount(), 0u);
    // The renderer is a local of this test, while the world lives on in the fixture, so the system
    // has to let go of the pointer before the renderer goes out of scope.
    World().GetSystem<RenderSystem>().SetRenderer(nullptr);
}

TEST(FontAsset, ReportsAMissingFileAndBytesThatAreNoFont) {
    // There is no fixture here to register the font kind, so the test does it before a store loads
    // one.
    RegisterUiAssets();
    auto files = std::make_shared<MemoryFileSource>("content");
    ASSERT_TRUE(files->Add("fonts/broken.ttf", "this is not a font"));
    AssetStore store(files);
    auto missing = store.LoadAsset<Font>("fonts/none.ttf");
    EXPECT_FALSE(missing.Ok());
    EXPECT_NE(missing.ErrorText().find("content/fonts/none.ttf"), std::string::npos) << missing.ErrorText();
    // This file exists, so the failure comes from its bytes, and the error must still name the
    // source and the path.
    auto broken = store.LoadAsset<Font>("fonts/broken.ttf");
    EXPECT_FALSE(broken.Ok());
    EXPECT_NE(broken.ErrorText().find("content/fonts/broken.ttf: not a font"), std::string::npos)
        << broken.ErrorText();
}

TEST(FontAsset, LoadsFromMemoryAndMeasures) {
    std::ifstream in(std::string(test::kFontFolder) + "/" + test::kFontFile, std::ios::binary);
    ASSERT_TRUE(in) << "the test font is missing";
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Goes from bytes to a font without a store, so no asset kind is registered first.
    auto loaded = Font::FromBytes(bytes.str(), "DejaVuSans.ttf");
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    std::shared_ptr<const Font> font = loaded.Value();
    EXPECT_GT(font->MeasureWidth(48, "WWW"), font->MeasureWidth(48, "iii"));
    EXPECT_GT(font->MeasureWidth(96, "Hello"), font->MeasureWidth(48, "Hello"));
    EXPECT_GT(font->LineSkip(48), 0);
    EXPECT_EQ(font->MeasureWidth(48, ""), 0);
}

TEST(FontAsset, TheSameFileLoadedByTwoStoresIsOneFontAndADifferentFileIsAnother) {
    // the game's stores each load the font: one copy of the file and one set of open sizes, not three
    RegisterUiAssets();
    std::ifstream in(std::string(test::kFontFolder) + "/" + test::kFontFile, std::ios::binary);
    ASSERT_TRUE(in) << "the test font is missing";
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string changed = bytes.str();
    // A match by length alone would take this for the same font, so the contents have to count.
    changed.back() = static_cast<char>(changed.back() ^ 1); // the same length, one bit apart
    auto plain = std::make_shared<MemoryFileSource>("content");
    auto bundled = std::make_shared<MemoryFileSource>("game");
    ASSERT_TRUE(plain->Add("fonts/game.ttf", bytes.str()));
    // The same bytes and path under another source name, so the full name cannot be what makes the
    // two loads match.
    ASSERT_TRUE(bundled->Add("fonts/game.ttf", bytes.str()));
    ASSERT_TRUE(bundled->Add("fonts/other.ttf", changed));
    AssetStore first(plain);
    AssetStore second(bundled);
    // The order of the loads matters: the name checked below comes from this one.
    auto a = first.LoadAsset<Font>("fonts/game.ttf");
    auto b = second.LoadAsset<Font>("fonts/game.ttf");
    auto c = second.LoadAsset<Font>("fonts/other.ttf");
    ASSERT_TRUE(a && b && c) << a.ErrorText() << b.ErrorText() << c.ErrorText();
    // Compares pointers: both stores must hand out the same Font object.
    EXPECT_EQ(a.Value(), b.Value());
    EXPECT_EQ(b.Value()->Name(), "content/fonts/game.ttf") << "the first one loaded names it";
    EXPECT_NE(c.Value(), a.Value());
    EXPECT_GT(b.Value()->MeasureWidth(48, "WWW"), 0);
}
