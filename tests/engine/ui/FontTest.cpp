// Font: the numbers the game's layouts were made with, where the glyphs land, outlines, bad files and the
// glyph bitmap cache.

#include "UiTestSupport.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace eng;

namespace {

std::string ReadFontFile(const std::string& file) {
    std::ifstream in(std::string(test::kFontFolder) + "/" + file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// A Font of its own: bytes equal to a live Font's would give that Font, with whatever its cache holds, so
/// the file gets a few bytes more at its end (which a font's reader never looks at).
std::shared_ptr<const Font> LoadFontFile(const std::string& file) {
    static int s_loads = 0;
    auto loaded =
        Font::FromBytes(ReadFontFile(file) + std::string(static_cast<std::size_t>(++s_loads), '\0'), file);
    EXPECT_TRUE(loaded) << loaded.ErrorText();
    return loaded ? loaded.Value() : nullptr;
}

/// A line drawn alone into an image of its own box.
struct Drawn {
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_alpha;
    std::uint8_t At(int x, int y) const {
        return m_alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                       static_cast<std::size_t>(x)];
    }
};

/// Draws `text` (with `outline`, at (x, y)) into a `width` x `height` image.
Drawn DrawInto(const Font& font, int px, int outline, const std::string& text, int width, int height,
               int x = 0, int y = 0) {
    Drawn d{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 0)};
    EXPECT_TRUE(font.DrawLine(px, outline, text, AlphaImage{d.m_alpha, width, height}, x, y)) << text;
    return d;
}

/// Columns and rows that hold any ink: {left, right, top, bottom}, inclusive; all -1 for none.
struct Ink {
    int m_left = -1, m_right = -1, m_top = -1, m_bottom = -1;
    bool operator==(const Ink&) const = default;
};
Ink InkOf(const Drawn& d) {
    Ink ink;
    for (int y = 0; y < d.m_height; ++y)
        for (int x = 0; x < d.m_width; ++x)
            if (d.At(x, y) > 0) {
                ink.m_left = ink.m_left < 0 ? x : std::min(ink.m_left, x);
                ink.m_right = std::max(ink.m_right, x);
                ink.m_top = ink.m_top < 0 ? y : ink.m_top;
                ink.m_bottom = y;
            }
    return ink;
}
std::ostream& operator<<(std::ostream& os, const Ink& ink) {
    return os << "x " << ink.m_left << ".." << ink.m_right << ", y " << ink.m_top << ".." << ink.m_bottom;
}

} // namespace

// What the game's layouts, wrapping and hit areas were made with (the text library the game drew with
// before), recorded at the sizes its labels use. Neither font's pairs are kerned: "AV" is "A" plus "V".
TEST(FontMetrics, LineMetricsAndWidthsAreTheOnesTheLayoutsWereMadeWith) {
    struct Row {
        const char* m_file;
        int m_px, m_ascent, m_height, m_skip;
        int m_hello, m_level, m_jy, m_space, m_av, m_a, m_v, m_ete, m_snowman;
    };
    const Row rows[] = {
        {"DejaVuSans-Bold.ttf", 12, 12, 14, 14, 86, 56, 13, 4, 19, 10, 10, 22, 11},
        {"DejaVuSans-Bold.ttf", 16, 15, 19, 19, 114, 75, 17, 6, 25, 13, 13, 30, 14},
        {"DejaVuSans-Bold.ttf", 24, 23, 28, 28, 171, 113, 25, 8, 38, 19, 19, 43, 22},
        {"DejaVuSans-Bold.ttf", 48, 45, 56, 56, 346, 227, 49, 17, 74, 37, 37, 89, 43},
        {"DejaVuSans-Bold.ttf", 53, 50, 62, 62, 381, 251, 55, 18, 82, 41, 41, 97, 48},
        {"DejaVuSans-Bold.ttf", 96, 90, 112, 112, 694, 454, 100, 33, 148, 74, 74, 177, 86},
        {"DejaVuSans.ttf", 12, 12, 14, 14, 75, 51, 11, 4, 17, 9, 9, 20, 11},
        {"DejaVuSans.ttf", 16, 15, 19, 19, 100, 67, 14, 5, 22, 11, 11, 26, 14},
        {"DejaVuSans.ttf", 24, 23, 28, 28, 155, 102, 22, 8, 33, 17, 17, 39, 22},
        {"DejaVuSans.ttf", 48, 45, 56, 56, 301, 205, 42, 15, 66, 33, 33, 79, 43},
        {"DejaVuSans.ttf", 53, 50, 62, 62, 336, 227, 47, 17, 72, 36, 36, 87, 48},
        {"DejaVuSans.ttf", 96, 90, 112, 112, 609, 408, 86, 31, 132, 66, 66, 158, 86},
    };
    std::map<std::string, std::shared_ptr<const Font>> fonts;
    for (const Row& r : rows) {
        std::shared_ptr<const Font>& font = fonts[r.m_file];
        if (!font)
            font = LoadFontFile(r.m_file);
        ASSERT_TRUE(font);
        SCOPED_TRACE(std::string(r.m_file) + " at " + std::to_string(r.m_px) + " px");
        EXPECT_EQ(font->Ascent(r.m_px), r.m_ascent);
        EXPECT_EQ(font->LineHeight(r.m_px), r.m_height);
        EXPECT_EQ(font->LineSkip(r.m_px), r.m_skip);
        EXPECT_EQ(font->MeasureWidth(r.m_px, "Hello, world!"), r.m_hello);
        EXPECT_EQ(font->MeasureWidth(r.m_px, "Level 12"), r.m_level);
        EXPECT_EQ(font->MeasureWidth(r.m_px, "jy"), r.m_jy) << "ink left of the pen widens the line";
        EXPECT_EQ(font->MeasureWidth(r.m_px, " "), r.m_space) << "a space has no ink but its advance";
        EXPECT_EQ(font->MeasureWidth(r.m_px, "AV"), r.m_av);
        EXPECT_EQ(font->MeasureWidth(r.m_px, "A"), r.m_a);
        EXPECT_EQ(font->MeasureWidth(r.m_px, "V"), r.m_v);
        EXPECT_EQ(font->MeasureWidth(r.m_px, "\xc3\x89t\xc3\xa9"), r.m_ete) << "UTF-8 is decoded";
        EXPECT_EQ(font->MeasureWidth(r.m_px, "\xe2\x98\x83"), r.m_snowman);
    }
}

// Where the old renderer put the ink of a line drawn alone in its box (DejaVu Sans Bold): the baseline
// `Ascent` below the top, bearings kept, and the stroke's box grown by the outline on every side with the
// stroke placed so that drawn at (-outline, -outline) it rings the fill.
TEST(FontDrawing, GlyphsLandWhereTheLayoutsExpectThem) {
    struct Case {
        int m_px;
        const char* m_text;
        int m_outline;
        Ink m_ink;
    };
    const Case cases[] = {
        {16, "A", 0, {0, 12, 3, 14}},        {16, "A", 3, {0, 18, 3, 20}},
        {48, "A", 0, {0, 36, 10, 44}},       {48, "A", 3, {0, 42, 10, 50}},
        {48, "Hg", 0, {4, 70, 10, 54}},      {48, "jy", 0, {0, 48, 9, 54}},
        {48, "\xc3\x89", 0, {4, 29, 0, 44}}, {48, "Level 12", 3, {4, 229, 9, 51}},
        {96, "To", 0, {0, 126, 20, 90}},
    };
    std::shared_ptr<const Font> font = LoadFontFile("DejaVuSans-Bold.ttf");
    ASSERT_TRUE(font);
    for (const Case& c : cases) {
        const int o = c.m_outline;
        const Drawn d = DrawInto(*font, c.m_px, o, c.m_text, font->MeasureWidth(c.m_px, c.m_text) + 2 * o,
                                 font->LineHeight(c.m_px) + 2 * o);
        EXPECT_EQ(InkOf(d), c.m_ink) << c.m_text << " at " << c.m_px << " px, outline " << o;
    }
}

TEST(FontDrawing, AnOutlineRingsTheFillByItsWidthOnEverySide) {
    std::shared_ptr<const Font> font = LoadFontFile("DejaVuSans-Bold.ttf");
    ASSERT_TRUE(font);
    constexpr int kPx = 48, kMargin = 12;
    const std::string text = "Win!";
    const int w = font->MeasureWidth(kPx, text) + 2 * kMargin, h = font->LineHeight(kPx) + 2 * kMargin;
    const Ink fill = InkOf(DrawInto(*font, kPx, 0, text, w, h, kMargin, kMargin));
    for (int o : {1, 2, 4, 8}) {
        const Ink stroke = InkOf(DrawInto(*font, kPx, o, text, w, h, kMargin - o, kMargin - o));
        // anti-aliasing may leave the outermost row of the round stroke empty
        EXPECT_NEAR(fill.m_left - stroke.m_left, o, 1) << o;
        EXPECT_NEAR(stroke.m_right - fill.m_right, o, 1) << o;
        EXPECT_NEAR(fill.m_top - stroke.m_top, o, 1) << o;
        EXPECT_NEAR(stroke.m_bottom - fill.m_bottom, o, 1) << o;
    }
}

TEST(FontDrawing, ACharacterTheFontLacksIsItsNotdefBoxAndBadBytesTheReplacementCharacter) {
    std::shared_ptr<const Font> font = LoadFontFile("DejaVuSans.ttf");
    ASSERT_TRUE(font);
    // two characters DejaVu lacks (a CJK ideograph, a private-use one) are both glyph 0
    const int notdef = font->MeasureWidth(48, "\xe6\xbc\xa2");
    EXPECT_GT(notdef, 0);
    EXPECT_EQ(font->MeasureWidth(48, "\xee\x80\x80"), notdef);
    // a stray byte and a cut-off sequence read as U+FFFD, which the font has
    EXPECT_EQ(font->MeasureWidth(48, "\xff"), font->MeasureWidth(48, "\xef\xbf\xbd"));
    EXPECT_EQ(font->MeasureWidth(48, "\xe2\x98"), 2 * font->MeasureWidth(48, "\xef\xbf\xbd"));
    for (const char* text : {"\xe6\xbc\xa2", "\xff"}) {
        const Drawn d = DrawInto(*font, 48, 0, text, font->MeasureWidth(48, text), font->LineHeight(48));
        EXPECT_NE(InkOf(d), Ink{}) << "nothing drawn for " << text;
    }
}

TEST(FontDrawing, ALineIsCutAtTheImageEdgesAndABadImageIsRefused) {
    std::shared_ptr<const Font> font = LoadFontFile("DejaVuSans.ttf");
    ASSERT_TRUE(font);
    // far outside on every side: nothing drawn, nothing written out of bounds (the sanitizer build checks)
    const std::pair<int, int> places[] = {{-500, 0}, {500, 0}, {0, -500}, {0, 500}, {-20, -20}};
    for (auto [x, y] : places) {
        const Drawn d = DrawInto(*font, 48, 2, "Cut", 40, 30, x, y);
        if (x == -20)
            EXPECT_NE(InkOf(d), Ink{});
        else
            EXPECT_EQ(InkOf(d), Ink{}) << x << "," << y;
    }
    std::vector<std::uint8_t> small(10);
    EXPECT_FALSE(font->DrawLine(48, 0, "A", AlphaImage{small, 10, 10}, 0, 0)) << "10 bytes are not 10 x 10";
}

TEST(FontAsset, ADamagedFontFileIsRefusedWithItsNameAndFreeTypesReason) {
    const std::string good = ReadFontFile("DejaVuSans.ttf");
    ASSERT_GT(good.size(), 4096u) << "the test font is missing";
    std::string zeroedTables = good;
    // the table directory stays, the tables it points at are gone
    std::fill(zeroedTables.begin() + 512, zeroedTables.end(), '\0');
    const struct {
        const char* m_what;
        std::string m_bytes;
    } cases[] = {
        {"text", "this is not a font"},
        {"a cut-off file", good.substr(0, 2000)},
        {"zeroed tables", zeroedTables},
    };
    for (const auto& c : cases) {
        auto loaded = Font::FromBytes(c.m_bytes, "fonts/damaged.ttf");
        ASSERT_FALSE(loaded) << c.m_what;
        EXPECT_EQ(loaded.ErrorText().rfind("fonts/damaged.ttf: not a font that can be read (FreeType", 0), 0u)
            << c.m_what << ": " << loaded.ErrorText();
    }
}

TEST(FontCache, MeasuringRasterisesNothingAndDrawingTheSameLabelAgainRasterisesNothingNew) {
    std::shared_ptr<const Font> font = LoadFontFile("DejaVuSans.ttf");
    ASSERT_TRUE(font);
    const std::string label = "Level 27 Complete";
    ASSERT_GT(font->MeasureWidth(40, label), 0);
    EXPECT_EQ(font->CachedGlyphCount(), 0u);

    const int w = font->MeasureWidth(40, label), h = font->LineHeight(40);
    const Drawn first = DrawInto(*font, 40, 0, label, w, h);
    const std::size_t glyphs = font->CachedGlyphCount();
    EXPECT_EQ(glyphs, 12u) << "one bitmap for each distinct character";
    const Drawn again = DrawInto(*font, 40, 0, label, w, h);
    EXPECT_EQ(font->CachedGlyphCount(), glyphs);
    EXPECT_EQ(again.m_alpha, first.m_alpha);
    // the outline is its own bitmap per glyph
    DrawInto(*font, 40, 2, label, w + 4, h + 4);
    EXPECT_EQ(font->CachedGlyphCount(), 2 * glyphs);
}

TEST(FontCache, TheGlyphBitmapsStayWithinTheirBudget) {
    std::shared_ptr<const Font> font = LoadFontFile("DejaVuSans-Bold.ttf");
    ASSERT_TRUE(font);
    // every printable ASCII character at sizes a title uses, filled and outlined: several times the budget
    std::string ascii;
    for (char c = '!'; c <= '~'; ++c)
        ascii += c;
    std::size_t most = 0;
    for (int px : {120, 140, 160, 180})
        for (int o : {0, 4}) {
            const int w = font->MeasureWidth(px, ascii) + 2 * o, h = font->LineHeight(px) + 2 * o;
            DrawInto(*font, px, o, ascii, w, h);
            most = std::max(most, font->CachedGlyphBytes());
            EXPECT_LE(font->CachedGlyphBytes(), Font::kGlyphCacheBytes) << px << " px, outline " << o;
        }
    EXPECT_GT(most, Font::kGlyphCacheBytes / 2) << "the budget was never reached: the test proves nothing";
    // what was evicted draws the same when it comes back
    const int w = font->MeasureWidth(120, "Boss"), h = font->LineHeight(120);
    const Drawn before = DrawInto(*font, 120, 0, "Boss", w, h);
    for (int px : {150, 170})
        DrawInto(*font, px, 0, ascii, font->MeasureWidth(px, ascii), font->LineHeight(px));
    EXPECT_EQ(DrawInto(*font, 120, 0, "Boss", w, h).m_alpha, before.m_alpha);
}
