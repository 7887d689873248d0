/*
 * Checks how shapes, sprites and colours are read from JSON and written back. Text goes through
 * json::parse into a FromJson function, whose Result holds either a value or a list of error
 * strings. Tests of good input compare the value, field by field or whole; tests of bad input look
 * for a JSON pointer and part of a message in those strings. The writing tests close the loop:
 * they compare the written JSON with what was read, or feed it to the reader again.
 */
#include "engine/render/ShapeJson.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eng {
namespace {

using nlohmann::json;

TEST(ShapeJson, ReadsEveryKindWithItsKeys) {
    auto read = [](const char* text) {
        Result<Shape> r = ShapeFromJson(json::parse(text));
        EXPECT_TRUE(r.Ok()) << text << "\n" << r.ErrorText();
        // A failed read gives back a default Shape, so the checks below report plain mismatches
        // and the value of a failed Result is never touched.
        return r ? r.Value() : Shape{};
    };
    Shape circle = read(R"({"kind":"circle","center":[0,1],"radius":0.5,"fill":"#ff8800"})");
    EXPECT_EQ(circle.m_kind, ShapeKind::Circle);
    EXPECT_EQ(circle.m_center, (Vector2{0, 1}));
    EXPECT_EQ(circle.m_radius, 0.5f);
    EXPECT_EQ(circle.m_fill, Color::FromRgb(0xff8800));

    Shape poly =
        read(R"({"kind":"polygon","points":[[0,0],[1,0],[0,1]],"outline":"#222222","outlineWidth":0.05,
                          "fill":[0.1,0.2,0.3,0.4],"filled":false})");
    EXPECT_EQ(poly.m_points, (std::vector<Vector2>{{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(poly.m_outline, Color::FromRgb(0x222222));
    EXPECT_EQ(poly.m_outlineWidth, 0.05f);
    EXPECT_EQ(poly.m_fill, (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_FALSE(poly.m_filled);

    Shape box = read(R"({"kind":"roundrect","size":[2,1],"corner":0.2,"fill":"#FF880080"})");
    EXPECT_EQ(box.m_size, (Vector2{2, 1}));
    EXPECT_EQ(box.m_cornerRadius, 0.2f);
    // The text has no center, so this pins the default to the origin.
    EXPECT_EQ(box.m_center, (Vector2{0, 0}));
    // Upper-case hex digits are accepted, and a fourth pair is the alpha: 0x80 is 128, giving 128
    // / 255, about 0.502.
    EXPECT_EQ(box.m_fill, Color::FromRgb(0xff8800, 128 / 255.0f));

    Shape line = read(R"({"kind":"polyline","points":[[0,0],[1,1]],"width":0.1,"fill":[1,0,0]})");
    EXPECT_EQ(line.m_points.size(), 2u);
    EXPECT_EQ(line.m_strokeWidth, 0.1f);
    // Three numbers leave out the alpha, which must then be 1.
    EXPECT_EQ(line.m_fill, (Color{1, 0, 0, 1}));

    Shape ellipse = read(R"({"kind":"ellipse","radii":[1,0.5]})");
    EXPECT_EQ(ellipse.m_radii, (Vector2{1, 0.5f}));
    EXPECT_EQ(ellipse.m_fill, Color::White());
}

// One faulty shape and the error it must cause. m_path is a pointer into the shape, with "/" for
// the shape itself, as when a key is absent and there is nothing deeper to point at.
struct ErrorCase {
    const char* m_json;
    const char* m_path;
    const char* m_words; ///< part of the message
};

class ShapeJsonErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ShapeJsonErrors, NameThePlace) {
    const ErrorCase& c = GetParam();
    Result<Shape> r = ShapeFromJson(json::parse(c.m_json), "art.json");
    ASSERT_FALSE(r.Ok()) << c.m_json;
    const std::string place = std::string("art.json: ") + c.m_path + ": ";
    bool found = false;
    // The place ends in ": ", so an error at /radii/1 cannot pass for one at /radii. The search
    // for the words starts behind the place, so a word found only in the pointer does not count.
    // Other errors may stand beside the wanted one.
    for (const std::string& e : r.Errors())
        if (e.starts_with(place) && e.find(c.m_words, place.size()) != std::string::npos)
            found = true;
    EXPECT_TRUE(found) << c.m_json << "\nwanted " << c.m_path << ": ..." << c.m_words << "...\ngot\n"
                       << r.ErrorText();
}

// Some cases rest on numbers. The key a/b~c turns into a~1b~0c because a pointer escapes "~" as ~0
// and "/" as ~1. The four-point polygon crosses itself at (4/3, 4/3). A corner of 0.6 is over half
// the shorter side of [2, 1], which is 0.5. With size [0.1, 1] that limit drops to 0.05 and the
// default corner no longer fits; there is no corner key to point at, so the error lands on "/".
// 1e39 is a valid double but exceeds the largest float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeJsonErrors,
    testing::Values(
        ErrorCase{R"([1,2])", "/", "object"}, ErrorCase{R"({"radius":1})", "/", "missing \"kind\""},
        ErrorCase{R"({"kind":"square"})", "/kind", "unknown kind \"square\""},
        ErrorCase{R"({"kind":3})", "/kind", "expected a string"},
        ErrorCase{R"({"kind":"circle","radiu":1,"radius":1})", "/radiu", "unknown key \"radiu\""},
        ErrorCase{R"({"kind":"circle","a/b~c":1,"radius":1})", "/a~1b~0c", "unknown key"},
        ErrorCase{R"({"kind":"circle"})", "/", "needs \"radius\""},
        ErrorCase{R"({"kind":"circle","radius":"big"})", "/radius", "expected a number"},
        ErrorCase{R"({"kind":"circle","radius":-1})", "/radius", "above 0"},
        ErrorCase{R"({"kind":"circle","radius":1,"center":[1]})", "/center", "[x, y]"},
        ErrorCase{R"({"kind":"circle","radius":1,"center":[1,"2"]})", "/center/1", "number"},
        ErrorCase{R"({"kind":"ellipse","radii":[1,0]})", "/radii/1", "above 0"},
        ErrorCase{R"({"kind":"polygon","points":[[0,0],[1,0]]})", "/points", "at least 3"},
        ErrorCase{R"({"kind":"polygon","points":[[0,0],5,[0,1]]})", "/points/1", "[x, y]"},
        ErrorCase{R"({"kind":"polygon","points":{"a":1}})", "/points", "array"},
        ErrorCase{R"({"kind":"polygon","points":[[0,0],[4,4],[4,0],[0,2]]})", "/points", "crosses"},
        ErrorCase{R"({"kind":"polygon","points":[[0,0],[1,1],[2,2]]})", "/points", "no area"},
        ErrorCase{R"({"kind":"polygon","points":[[0,0],[1,0],[0,1]],"fill":"#ff88"})", "/fill", "#rrggbb"},
        ErrorCase{R"({"kind":"polygon","points":[[0,0],[1,0],[0,1]],"fill":"#gg8800"})", "/fill", "#rrggbb"},
        ErrorCase{R"({"kind":"polygon","points":[[0,0],[1,0],[0,1]],"fill":[1,0,1.5]})", "/fill/2", "0 to 1"},
        ErrorCase{R"({"kind":"polygon","points":[[0,0],[1,0],[0,1]],"fill":[1,0]})", "/fill", "[r, g, b]"},
        ErrorCase{R"({"kind":"polygon","points":[[0,0],[1,0],[0,1]],"fill":true})", "/fill", "colour"},
        ErrorCase{R"({"kind":"polygon","points":[[0,0],[1,0],[0,1]],"filled":1})", "/filled",
                  "true or false"},
        ErrorCase{R"({"kind":"polygon","points":[[0,0],[1,0],[0,1]],"outlineWidth":-0.1})", "/outlineWidth",
                  "0 or more"},
        ErrorCase{R"({"kind":"polyline","points":[[0,0]],"outline":"#000000"})", "/outline",
                  "unknown key \"outline\" for a polyline"},
        ErrorCase{R"({"kind":"polyline","points":[],"width":1})", "/points", "at least 1 point"},
        ErrorCase{R"({"kind":"polyline","points":[[0,0]],"width":0})", "/width", "above 0"},
        ErrorCase{R"({"kind":"roundrect","size":[-2,1]})", "/size/0", "above 0"},
        ErrorCase{R"({"kind":"roundrect","size":[2,1],"corner":0.6})", "/corner", "half the shorter side"},
        ErrorCase{R"({"kind":"roundrect","size":[2,1],"corner":-0.1})", "/corner", "0 or more"},
        ErrorCase{R"({"kind":"roundrect","size":[0.1,1]})", "/", "default \"corner\""},
        ErrorCase{R"({"kind":"circle","radius":1e39})", "/radius", "out of range"}));

TEST(ShapeJson, ReportsEveryErrorNotJustTheFirst) {
    Result<Shape> r = ShapeFromJson(json::parse(R"({"kind":"circle","radius":-1,"fill":"red","extra":0})"));
    // The three faults are the radius, the fill and the unknown key. No source name is passed
    // here, so each message starts directly with its pointer. The unknown key is reported first
    // although it comes last in the text.
    ASSERT_EQ(r.Errors().size(), 3u) << r.ErrorText();
    EXPECT_EQ(r.Errors()[0], "/extra: unknown key \"extra\" for a circle (it takes center, radius, fill, "
                             "filled, outline, outlineWidth)");
}

TEST(ShapeJson, SpriteErrorsPointIntoTheShapeList) {
    struct Case {
        const char* m_json;
        std::vector<std::string> m_paths;
    };
    // Expected pointers must be listed in sorted order, because the found ones are sorted before
    // the comparison. Indices count from 0, so /shapes/1/radius is the second circle.
    const Case cases[] = {
        {R"({"name":"door"})", {"/"}},
        {R"({"name":"door","shapes":[]})", {"/shapes"}},
        {R"({"name":7,"shapes":[{"kind":"circle","radius":1}]})", {"/name"}},
        {R"({"shapes":[{"kind":"circle","radius":1},{"kind":"circle","radius":0}],"size":1})",
         {"/shapes/1/radius", "/size"}},
        {R"("door")", {"/"}},
    };
    for (const Case& c : cases) {
        Result<VectorSprite> r = VectorSpriteFromJson(json::parse(c.m_json), "sprites/door.json");
        std::vector<std::string> paths;
        for (const std::string& e : r.Errors()) {
            // "sprites/door.json: /pointer: message"
            const std::size_t start = e.find(": ") + 2;
            // Cuts out the text between the first and second ": ". For "sprites/door.json: /size:
            // ..." the pointer starts at 19 and the next ": " is at 24, which leaves the five
            // characters "/size".
            paths.push_back(e.substr(start, e.find(": ", start) - start));
        }
        std::sort(paths.begin(), paths.end());
        // Comparing whole lists also catches a surplus or repeated error, which a search for the
        // expected ones would miss.
        EXPECT_EQ(paths, c.m_paths) << c.m_json << "\n" << r.ErrorText();
    }
}

TEST(ShapeJson, SpriteBoundsComeFromItsShapes) {
    Result<VectorSprite> r = VectorSpriteFromJson(json::parse(R"({"name":"door","shapes":[
        {"kind":"roundrect","center":[0,1],"size":[1,2],"corner":0.1,"outline":"#000000","outlineWidth":0.2},
        {"kind":"circle","center":[0.3,1],"radius":0.05}]})"));
    ASSERT_TRUE(r.Ok()) << r.ErrorText();
    EXPECT_EQ(r.Value().m_name, "door");
    ASSERT_EQ(r.Value().m_shapes.size(), 2u);
    // The box spans -0.5 to 0.5 by 0 to 2, and half of its 0.2 outline adds 0.1 on each side: x
    // from -0.6 to 0.6, y from -0.1 to 2.1. The circle lies inside and changes nothing.
    Rect b = r.Value().m_bounds;
    EXPECT_NEAR(b.x, -0.6f, 1e-6f);
    EXPECT_NEAR(b.y, -0.1f, 1e-6f);
    EXPECT_NEAR(b.width, 1.2f, 1e-6f);
    EXPECT_NEAR(b.height, 2.2f, 1e-6f);
}

TEST(ShapeJson, WritesWhatItReadsKeyForKey) {
    // the written form of every kind, as a level tool would save it
    const char* canonical = R"({"name":"lamp","shapes":[
        {"kind":"polygon","points":[[0.0,0.0],[1.5,0.0],[0.25,1.0]],"fill":"#ff8800"},
        {"kind":"polygon","points":[[0.0,0.0],[1.0,0.0],[0.0,1.0]],"fill":[0.1,0.2,0.3,0.4],"filled":false,
         "outline":"#22222280","outlineWidth":0.05},
        {"kind":"circle","center":[0.0,1.0],"radius":0.5,"fill":"#ffffff","outline":"#ff0000"},
        {"kind":"ellipse","center":[-1.0,2.0],"radii":[1.0,0.3],"fill":"#00000000"},
        {"kind":"roundrect","center":[0.0,0.0],"size":[2.0,1.0],"corner":0.2,"fill":"#123456"},
        {"kind":"polyline","points":[[0.0,0.0]],"width":0.1,"fill":"#abcdef"}]})";
    json in = json::parse(canonical);
    Result<VectorSprite> r = VectorSpriteFromJson(in);
    ASSERT_TRUE(r.Ok()) << r.ErrorText();
    json out = VectorSpriteToJson(r.Value());
    // Key order does not matter to this comparison, but the set of keys does: defaults the text
    // leaves out, such as "filled":true, must not be written. Numbers must come back as short
    // decimals too, since 0.1f widened to double is about 0.1000000015 and differs from 0.1.
    EXPECT_EQ(out, in) << out.dump(1);
}

TEST(ShapeJson, ShapesMadeInCodeSurviveARoundTrip) {
    std::vector<Shape> shapes;
    // Each shape sets only fields that its kind has keys for. An outline on the polyline, say,
    // could not come back, because the reader refuses that key there.
    Shape a;
    a.m_kind = ShapeKind::Polygon;
    a.m_points = {{0.1f, -3.3333333f}, {7.77f, 0.0001f}, {1e-6f, 12345.678f}};
    a.m_fill = {0.3f, 1.0f / 3.0f, 0.9999f, 0.5f};
    // An alpha of 0.25 is 63.75 steps of 255, so two hex digits cannot hold it and the colour has
    // to be written in a form that keeps the exact value.
    a.m_outline = Color::FromRgb(0x102030, 0.25f);
    a.m_outlineWidth = 0.123456789f;
    shapes.push_back(a);
    Shape b;
    b.m_kind = ShapeKind::RoundRect;
    b.m_center = {-2.5f, 1e5f};
    b.m_size = {3.14159f, 2.71828f};
    b.m_cornerRadius = 0.7f;
    b.m_filled = false;
    shapes.push_back(b);
    Shape c;
    c.m_kind = ShapeKind::Polyline;
    c.m_points = {{0, 0}, {0.3f, 0.7f}};
    c.m_strokeWidth = 0.015625f;
    c.m_fill = Color::FromRgb(0x0a0b0c);
    shapes.push_back(c);
    Shape d;
    d.m_kind = ShapeKind::Ellipse;
    d.m_radii = {0.2f, 0.9f};
    shapes.push_back(d);

    json written = ShapesToJson(shapes);
    // a round trip through text, as a file would make it
    Result<std::vector<Shape>> back = ShapesFromJson(json::parse(written.dump()));
    ASSERT_TRUE(back.Ok()) << back.ErrorText();
    // Exact equality, with no tolerance: each float must be written with enough digits to read
    // back as the same float, 1.0f / 3.0f included.
    EXPECT_EQ(back.Value(), shapes);
    // short numbers stay short on disk
    EXPECT_NE(written.dump().find("0.7,"), std::string::npos) << written.dump();
}

TEST(ShapeJson, ColoursReadInEveryForm) {
    struct Case {
        json m_json;
        Color m_expected;
    };
    const Case cases[] = {
        {"#000000", Color::Black()},
        {"#FFFFFF", Color::White()},
        {"#ff000080", {1, 0, 0, 128 / 255.0f}},
        {json::array({0.5, 0.25, 0}), {0.5f, 0.25f, 0, 1}},
        {json::array({0.5, 0.25, 0, 0.75}), {0.5f, 0.25f, 0, 0.75f}},
    };
    for (const Case& c : cases) {
        Result<Color> r = ColorFromJson(c.m_json);
        ASSERT_TRUE(r.Ok()) << c.m_json.dump() << r.ErrorText();
        EXPECT_EQ(r.Value(), c.m_expected) << c.m_json.dump();
        // Writing and reading again must reproduce the colour exactly, whichever form the writer
        // picks.
        Result<Color> again = ColorFromJson(ColorToJson(r.Value()));
        EXPECT_EQ(again.Value(), c.m_expected) << ColorToJson(r.Value()).dump();
    }
    EXPECT_EQ(ColorToJson(Color::FromRgb(0xff8800)), json("#ff8800"));
    // Half of 255 is 127.5, which is no whole hex step, so this colour is written as numbers while
    // the one above fits in hex.
    EXPECT_EQ(ColorToJson({1, 0, 0, 0.5f}), json::array({1.0, 0.0, 0.0, 0.5}));
}

} // namespace
} // namespace eng
