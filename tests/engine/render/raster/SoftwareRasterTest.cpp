/*
 * Draws meshes with the software raster and judges the pixels, mostly against the slow reference
 * fill in RasterReference.hpp, otherwise against colours worked out by hand or a second drawing by
 * the raster itself. The usual path builds a Mesh, fills a Canvas and a plain pixel vector from
 * the same background, then compares them channel by channel. Coverage tests use opaque white and
 * no tolerance, so a difference there means a wrongly covered pixel; colour tests allow a step or
 * two for rounding. Meshes are given with y up while Canvas rows count from the top, so pixel y
 * lies in row height - 1 - y.
 */
#include "tests/engine/render/raster/RasterReference.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace eng;
using test::AddTriangle;
using test::Canvas;
using test::ChannelDistance;
using test::Corner;
using test::Covers;
using test::ReferenceFill;

// Colours are packed with alpha in the top byte, then red, green and blue. These three are opaque,
// so the alpha of a pixel drawn over them has to stay 255.
constexpr std::uint32_t kBlack = 0xff000000u;
constexpr std::uint32_t kWhite = 0xffffffffu;
// Its red, green and blue differ (0x20, 0x40, 0x60), so swapped channels would show in a
// comparison.
constexpr std::uint32_t kSlate = 0xff204060u;

/// Pixels farther apart than `tolerance` in some channel, counted, the first few described.
std::string Compare(const Canvas& canvas, const std::vector<std::uint32_t>& expected, int tolerance,
                    int& mismatches) {
    std::ostringstream out;
    mismatches = 0;
    for (int row = 0; row < canvas.m_height; ++row) {
        for (int x = 0; x < canvas.m_width; ++x) {
            const std::uint32_t got = canvas.At(x, row);
            const std::uint32_t want =
                expected[static_cast<std::size_t>(row) * static_cast<std::size_t>(canvas.m_width) +
                         static_cast<std::size_t>(x)];
            // The short circuit makes the counter rise only for pixels beyond the tolerance. All
            // of those are counted, but just the first eight are written out, which keeps a badly
            // broken image readable.
            if (ChannelDistance(got, want) > tolerance && mismatches++ < 8)
                out << std::hex << " (" << std::dec << x << ", row " << row << "): 0x" << std::hex << got
                    << " not 0x" << want << std::dec << ";";
        }
    }
    return out.str();
}

/// The raster's pixels against the reference's, drawn over the same background.
::testing::AssertionResult MatchesReference(const Mesh& mesh, int width, int height, std::uint32_t background,
                                            int tolerance, int threads = 1) {
    Canvas canvas(width, height, background, threads);
    canvas.m_raster.FillMesh(mesh);
    // The reference must start from the same background as the canvas, since both fills blend over
    // what is already there.
    std::vector<std::uint32_t> expected(canvas.m_pixels.size(), background);
    ReferenceFill(mesh, width, height, expected);
    int mismatches = 0;
    const std::string where = Compare(canvas, expected, tolerance, mismatches);
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " pixels differ:" << where;
}

// One colour at all three corners makes interpolation irrelevant. In the default opaque white a
// covered pixel becomes exactly white, whatever lay under it.
Mesh Triangle(Vector2 a, Vector2 b, Vector2 c, Color colour = Color::White()) {
    Mesh mesh;
    AddTriangle(mesh, a, b, c, colour);
    return mesh;
}

// ---- coverage --------------------------------------------------------------------------------------------

struct CoverageCase {
    const char* m_name;
    // Corners have y up. On a surface 16 high, y = 2.5 becomes 13.5 from the top, so a half stays
    // a half and still meets pixel centres. In the first case below, the vertical edge at x = 2.5
    // has the triangle on its right and owns its centres, while the horizontal edge at 13.5 has it
    // above and the diagonal has it on the left, so centres on those two stay uncovered.
    std::array<Vector2, 3> m_corners;
};

// a 16 x 16 surface; many edges and corners land exactly on pixel centres, where the fill rule decides
const CoverageCase kCoverageCases[] = {
    {"edges through pixel centres", {{{2.5f, 2.5f}, {12.5f, 2.5f}, {2.5f, 12.5f}}}},
    {"a right angle on pixel corners", {{{2, 2}, {12, 2}, {12, 12}}}},
    {"a horizontal top edge through centres", {{{3.5f, 13.5f}, {13.5f, 13.5f}, {8.5f, 1.5f}}}},
    {"a horizontal bottom edge through centres", {{{3.5f, 2.5f}, {13.5f, 2.5f}, {8.5f, 14.5f}}}},
    {"a vertical edge through centres", {{{5.5f, 1}, {5.5f, 15}, {14, 8}}}},
    {"diagonals through centres", {{{0.5f, 8.5f}, {8.5f, 0.5f}, {15.5f, 8.5f}}}},
    {"a corner on a pixel centre", {{{8.5f, 8.5f}, {1.25f, 3}, {15, 2.75f}}}},
    {"a long sliver", {{{1, 1}, {15, 14}, {15.125f, 14.5f}}}},
    {"a steep sliver on centres", {{{7.5f, 0.5f}, {7.625f, 15.5f}, {7.5f, 15.5f}}}},
    {"thinner than a pixel everywhere", {{{0, 7.75f}, {16, 7.875f}, {16, 8.0f}}}},
    {"a corner right of everything", {{{0.25f, 0.25f}, {15.75f, 8.5f}, {0.25f, 15.75f}}}},
    {"partly off the surface", {{{-5, -3}, {20, 4.5f}, {6.5f, 21}}}},
    {"entirely off the surface", {{{-9, 2}, {-1, 4}, {-3, 14}}}},
};

TEST(SoftwareRaster, CoversThePixelsWhoseCentresAreInsideByTheTopLeftRule) {
    for (const CoverageCase& c : kCoverageCases) {
        // every order and both windings of the corners must cover the same pixels
        const std::array<std::array<int, 3>, 6> orders = {
            {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}}};
        // The first three orders are rotations of one winding and the last three reverse it. The
        // reference directs each edge by its coordinates, so its answer doesn't depend on the
        // order, and the raster is held to the same.
        for (const auto& o : orders) {
            const Mesh mesh = Triangle(c.m_corners[static_cast<std::size_t>(o[0])],
                                       c.m_corners[static_cast<std::size_t>(o[1])],
                                       c.m_corners[static_cast<std::size_t>(o[2])]);
            EXPECT_TRUE(MatchesReference(mesh, 16, 16, kBlack, 0))
                << c.m_name << ", corners in order " << o[0] << o[1] << o[2];
        }
    }
}

TEST(SoftwareRaster, CoversRandomTrianglesLikeTheReference) {
    // The fixed seed repeats the same triangles on every run of a build, so the index in a failure
    // message is enough to find one again.
    std::mt19937 random(7);
    // eighths of a pixel: exact for both, and often exactly on a centre
    std::uniform_int_distribution<int> coordinate(-40, 8 * 24);
    for (int i = 0; i < 400; ++i) {
        auto point = [&] {
            // Coordinates run from -5 to 24 on a surface 20 wide and high, so triangles also cross
            // or miss its borders. An eighth is 32/256, which the reference's snapping leaves
            // unmoved.
            return Vector2{static_cast<float>(coordinate(random)) / 8,
                           static_cast<float>(coordinate(random)) / 8};
        };
        const Mesh mesh = Triangle(point(), point(), point());
        ASSERT_TRUE(MatchesReference(mesh, 20, 20, kBlack, 0)) << "triangle " << i;
    }
}

// ---- shared edges ----------------------------------------------------------------------------------------

/// A fan of slivers around a centre that sits on a pixel centre.
Mesh Fan(Color colour) {
    Mesh mesh;
    const Vector2 centre{24.5f, 24.5f};
    const int spokes = 37;
    // The wrap by i % spokes gives the last triangle the very same corner as the first one:
    // rim(37) is rim(0). Without it, rounding in the cosine could leave a gap or an overlap at the
    // seam. Rounding to eighths puts the rim where snapping to 1/256 doesn't shift it.
    auto rim = [&](int i) {
        const float a = 2 * kPi * static_cast<float>(i % spokes) / spokes;
        return Vector2{std::round((centre.x + 21 * std::cos(a)) * 8) / 8,
                       std::round((centre.y + 21 * std::sin(a)) * 8) / 8};
    };
    for (int i = 0; i < spokes; ++i)
        AddTriangle(mesh, centre, rim(i), rim(i + 1), colour);
    return mesh;
}

/// A grid of cells with jittered corners, each cut along one diagonal or the other.
Mesh JitteredGrid(Color colour) {
    Mesh mesh;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> jitter(-10, 10);
    const int cells = 7;
    std::vector<Vector2> corners;
    for (int y = 0; y <= cells; ++y) {
        for (int x = 0; x <= cells; ++x) {
            // Corners on the outline stay put, so the grid keeps a straight border from 1.5 to 47
            // inside the 48-pixel surface. Inner ones move at most 2.5 each way; two neighbours
            // 6.5 apart therefore stay at least 1.5 apart along that axis.
            const bool inner = x > 0 && y > 0 && x < cells && y < cells;
            const float dx = inner ? static_cast<float>(jitter(random)) / 4 : 0;
            const float dy = inner ? static_cast<float>(jitter(random)) / 4 : 0;
            corners.push_back(
                {1.5f + 6.5f * static_cast<float>(x) + dx, 1.5f + 6.5f * static_cast<float>(y) + dy});
        }
    }
    // Corners are stored row by row with cells + 1 to a row, one more than there are cells. at(2,
    // 3) is entry 3 * 8 + 2 = 26.
    auto at = [&](int x, int y) { return corners[static_cast<std::size_t>(y * (cells + 1) + x)]; };
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            // Alternating the diagonal like a chessboard puts shared edges of both slants into one
            // mesh. Within each branch the two triangles use the same two corners for the cut, so
            // they meet without a gap.
            if ((x + y) % 2 == 0) {
                AddTriangle(mesh, at(x, y), at(x + 1, y), at(x + 1, y + 1), colour);
                AddTriangle(mesh, at(x, y), at(x + 1, y + 1), at(x, y + 1), colour);
            } else {
                AddTriangle(mesh, at(x, y), at(x + 1, y), at(x, y + 1), colour);
                AddTriangle(mesh, at(x + 1, y), at(x + 1, y + 1), at(x, y + 1), colour);
            }
        }
    }
    return mesh;
}

/// A strip of slivers between two close, slanted lines, drawn in alternating windings.
Mesh SliverStrip(Color colour) {
    Mesh mesh;
    for (int i = 0; i < 30; ++i) {
        // The steps are exact in float, so this round's b equals the next round's a, and d equals
        // the next c: x + 2.125 is (x + 1.5) + 0.625. Neighbouring pairs thus share their cross
        // edge exactly.
        const float x = 2 + 1.5f * static_cast<float>(i);
        const Vector2 a{x, 3 + 1.25f * static_cast<float>(i)},
            b{x + 1.5f, 3 + 1.25f * static_cast<float>(i + 1)};
        const Vector2 c{x + 0.625f, 5.5f + 1.25f * static_cast<float>(i)},
            d{x + 2.125f, 5.5f + 1.25f * static_cast<float>(i + 1)};
        AddTriangle(mesh, a, b, c, colour);
        AddTriangle(mesh, b, d, c, colour);
    }
    return mesh;
}

/// Triangles with corners far beyond the surface (walked in double precision) sharing edges with ordinary
/// ones (walked in integers).
Mesh FarAndNear(Color colour) {
    Mesh mesh;
    // These corners are multiples of a quarter, so snapping leaves them in place. That matters
    // because the reference snaps the near triangles but not the ones reaching past 2^20 pixels;
    // the shared edges would otherwise come apart.
    const Vector2 a{3.5f, 2.5f}, b{30.25f, 44.5f}, c{46, 6.5f};
    AddTriangle(mesh, a, b, c, colour);
    AddTriangle(mesh, a, b, {-3.0e6f, 20}, colour);
    AddTriangle(mesh, b, c, {25, 2.0e6f}, colour);
    AddTriangle(mesh, a, c, {20, -40}, colour);
    return mesh;
}

/// Two triangles from far away sharing a diagonal that runs through pixel centres.
Mesh FarPair(Color colour) {
    Mesh mesh;
    // The pair forms a square that contains the whole surface, so each pixel belongs to one of the
    // two. The second triangle lists the diagonal in the opposite direction, and centres on it
    // must still go to one side only.
    AddTriangle(mesh, {-3e6f, -3e6f}, {3e6f, 3e6f}, {-3e6f, 3e6f}, colour);
    AddTriangle(mesh, {3e6f, 3e6f}, {-3e6f, -3e6f}, {3e6f, -3e6f}, colour);
    return mesh;
}

struct SharedEdgeCase {
    const char* m_name;
    // Takes the colour as a parameter so that the test can draw every mesh in the same translucent
    // one.
    Mesh (*m_make)(Color);
};

TEST(SoftwareRaster, BlendsEveryPixelOfAMeshOfAdjacentTrianglesExactlyOnce) {
    const SharedEdgeCase cases[] = {{"fan", Fan},
                                    {"jittered grid", JitteredGrid},
                                    {"sliver strip", SliverStrip},
                                    {"far and near corners", FarAndNear},
                                    {"far pair", FarPair}};
    // Translucency is what makes a double blend visible; an opaque colour would look the same
    // after one layer or two. With alpha 128 over a red of 32, one layer gives 144 and a second
    // would give 200.
    const Color half = Color(1, 0.25f, 0, 0.5f);
    // what one layer of the colour over the background gives, as the raster rounds it
    Canvas single(4, 4, kSlate);
    single.m_raster.FillMesh(Triangle({-10, -10}, {30, -10}, {-10, 30}, half));
    // The expected value comes from the raster itself, so this test judges only how often a pixel
    // is blended, not how the blend is rounded. The triangle reaches well past all four sides of
    // the small canvas, so any pixel would serve.
    const std::uint32_t once = single.At(1, 1);
    // If one layer left the background unchanged, missed pixels couldn't be told from drawn ones.
    ASSERT_NE(once, kSlate);

    for (const SharedEdgeCase& c : cases) {
        const Mesh mesh = c.m_make(half);
        for (int threads : {1, 4}) {
            Canvas canvas(48, 48, kSlate, threads);
            canvas.m_raster.FillMesh(mesh);
            std::vector<std::uint32_t> reference(canvas.m_pixels.size(), kSlate);
            std::vector<int> covered(canvas.m_pixels.size(), 0);
            // Only the coverage counts are used afterwards; the reference pixels are just the
            // output the function needs.
            ReferenceFill(mesh, 48, 48, reference, &covered);
            int wrong = 0, inside = 0;
            for (std::size_t i = 0; i < covered.size(); ++i) {
                // A precondition on the mesh, not a check of the raster: where triangles really
                // overlap, blending twice would be right and the expected value below would be
                // wrong.
                ASSERT_LE(covered[i], 1) << c.m_name << ": the test's mesh overlaps itself";
                inside += covered[i];
                const std::uint32_t want = covered[i] == 1 ? once : kSlate;
                wrong += canvas.m_pixels[i] != want;
            }
            // Guards against passing on an empty picture, where no pixel is wrong because none is
            // covered.
            EXPECT_GT(inside, 80) << c.m_name;
            EXPECT_EQ(wrong, 0) << c.m_name << " with " << threads
                                << " threads: pixels blended twice or missed";
        }
    }
}

// ---- colours ---------------------------------------------------------------------------------------------

TEST(SoftwareRaster, InterpolatesCornerColoursAcrossTheTriangle) {
    Mesh mesh;
    // corners and centroid on pixel centres
    AddTriangle(mesh, {4.5f, 4.5f}, {58.5f, 4.5f}, {31.5f, 58.5f}, Color(1, 0, 0), Color(0, 1, 0),
                Color(0, 0, 1));
    Canvas canvas(64, 64, kBlack);
    canvas.m_raster.FillMesh(mesh);
    const int height = 64;
    // The centroid is ((4.5 + 58.5 + 31.5) / 3, (4.5 + 4.5 + 58.5) / 3) = (31.5, 22.5), the centre
    // of pixel (31, 22). All three weights are a third there, so each channel is 255 / 3 = 85.
    const Rgba8 centroid = UnpackArgb(canvas.At(31, height - 1 - 22));
    EXPECT_NEAR(centroid.r, 85, 1);
    EXPECT_NEAR(centroid.g, 85, 1);
    EXPECT_NEAR(centroid.b, 85, 1);
    // next to each corner, inside, its colour all but pure
    EXPECT_GE(UnpackArgb(canvas.At(5, height - 1 - 5)).r, 245);
    // At the centre (57.5, 5.5) the blue weight is 1/54 and the green one about 0.972, which gives
    // a green near 248, a little above the limit.
    EXPECT_GE(UnpackArgb(canvas.At(57, height - 1 - 5)).g, 245);
    EXPECT_GE(UnpackArgb(canvas.At(31, height - 1 - 56)).b, 245);
    EXPECT_TRUE(MatchesReference(mesh, 64, 64, kBlack, 1));

    // translucent corners of different colours: the slow general blend
    Mesh translucent;
    AddTriangle(translucent, {2, 3}, {61, 9}, {20, 62}, Color(1, 0.5f, 0, 0.9f), Color(0, 0.2f, 1, 0.1f),
                Color(0.3f, 1, 0.3f, 0.6f));
    EXPECT_TRUE(MatchesReference(translucent, 64, 64, kSlate, 2));
}

TEST(SoftwareRaster, DrawsAntiAliasedShapesAndGradientsLikeTheReference) {
    Mesh mesh;
    Tessellator shapes(mesh);
    shapes.FillCircle({40, 44}, 30.3f, Color::FromRgb(0xffd23c));
    shapes.FillRoundRect({60, 30}, {50, 26}, 9, Color::FromRgb(0x3a7bd5, 0.55f));
    const Vector2 path[] = {{5, 10}, {30, 80}, {60, 20}, {92, 70}};
    shapes.StrokePolyline(path, 7, Color(1, 0.3f, 0.3f, 1), Color(0.3f, 0.3f, 1, 0.35f));
    shapes.StrokeCircle({48, 48}, 40, 2.5f, Color::FromRgb(0x203040, 0.8f));
    // Stops the test if the shapes ever yield too few triangles, since it would then go on passing
    // without reaching the binned path.
    ASSERT_GT(mesh.TriangleCount(), 256u) << "big enough to be filled bin by bin";
    EXPECT_TRUE(MatchesReference(mesh, 96, 96, kSlate, 2, 1));
    EXPECT_TRUE(MatchesReference(mesh, 96, 96, kSlate, 2, 4));
}

TEST(SoftwareRaster, CompositesOverTranslucentPixelsWithoutDarkeningThem) {
    // a row of destinations, opaque and not, wide enough for the four-pixel blends to meet mixed groups
    const std::uint32_t row[] = {0x00000000u, 0x800000ffu, kWhite,     kBlack,      0x00000000u,
                                 0x800000ffu, 0x40ff0000u, kWhite,     0x00000000u, 0x800000ffu,
                                 kWhite,      kBlack,      kWhite,     kWhite,      kWhite,
                                 kWhite,      0x01336699u, 0xfe123456u};
    // The row has 18 pixels, which is four groups of four and two left over, so a full-width span
    // can't be made of whole groups alone.
    const int width = static_cast<int>(std::size(row));
    struct Paint {
        const char* m_name;
        Color m_left, m_right;
    };
    const Paint paints[] = {{"one translucent colour", Color(1, 0, 0, 0.5f), Color(1, 0, 0, 0.5f)},
                            {"a fading colour", Color(1, 0, 0, 1), Color(1, 0, 0, 0)},
                            {"a colour and alpha gradient", Color(1, 0, 0, 0.9f), Color(0, 0, 1, 0.2f)}};
    for (const Paint& p : paints) {
        Mesh mesh;
        const float w = static_cast<float>(width);
        // The two triangles form one rectangle, with the left colour at both left corners and the
        // right colour at both right ones. The colour therefore depends on x alone and runs on
        // smoothly across the diagonal.
        AddTriangle(mesh, {0, 0}, {w, 0}, {w, 4}, p.m_left, p.m_right, p.m_right);
        AddTriangle(mesh, {0, 0}, {w, 4}, {0, 4}, p.m_left, p.m_right, p.m_left);
        Canvas canvas(width, 4, 0);
        for (int y = 0; y < 4; ++y)
            std::copy(std::begin(row), std::end(row), canvas.m_pixels.begin() + y * width);
        // Copied before the raster draws, so that the reference composites over the untouched
        // destinations.
        std::vector<std::uint32_t> expected = canvas.m_pixels;
        canvas.m_raster.FillMesh(mesh);
        ReferenceFill(mesh, width, 4, expected);
        int mismatches = 0;
        const std::string where = Compare(canvas, expected, 2, mismatches);
        EXPECT_EQ(mismatches, 0) << p.m_name << ":" << where;
    }
    // the plain case spelled out: half red over nothing is half-transparent red, not dark red
    Canvas clear(4, 1, 0);
    clear.m_raster.FillMesh(Triangle({-1, -1}, {9, -1}, {-1, 9}, Color(1, 0, 0, 0.5f)));
    // Over an empty pixel the result's alpha is the source's, and dividing by it brings red back
    // to 255. Leaving out that division would store red as 0x80.
    EXPECT_EQ(clear.At(0, 0), 0x80ff0000u);
}

TEST(SoftwareRaster, BlendsOneColourOverOpaquePixelsRoundedToTheNearestStep) {
    // every value of every channel below, once in wide spans (four pixels at a time) and once in spans of
    // a pixel (one at a time): both must give the exactly rounded blend
    const int width = 256;
    for (const int alpha : {1, 2, 64, 127, 128, 129, 200, 253, 254}) {
        const Rgba8 source{255, 3, 128, static_cast<std::uint8_t>(alpha)};
        auto background = [](int x) {
            // x covers 0 to 255, so red takes each value once and green does so in reverse. Blue
            // does too, in scattered order, because 7 and 256 have no common factor.
            return PackArgb(Rgba8{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(255 - x),
                                  static_cast<std::uint8_t>(x * 7 % 256), 255});
        };
        auto expected = [&](int x) {
            const Rgba8 d = UnpackArgb(background(x));
            auto mix = [&](int s, int dc) {
                // Adding 127 before the division rounds to the nearest step; 255 is odd, so there
                // are no ties. For green at x = 0 and alpha 128: 3 * 128 + 255 * 127 = 32769, plus
                // 127 is 32896, and divided by 255 that gives 129, where plain truncation would
                // give 128.
                return static_cast<std::uint8_t>((s * alpha + dc * (255 - alpha) + 127) / 255);
            };
            return PackArgb(Rgba8{mix(source.r, d.r), mix(source.g, d.g), mix(source.b, d.b), 255});
        };
        const Color colour(source.r / 255.0f, source.g / 255.0f, source.b / 255.0f, alpha / 255.0f);
        Mesh wide, narrow;
        AddTriangle(wide, {0, 0}, {width, 0}, {width, 2}, colour);
        AddTriangle(wide, {0, 0}, {width, 2}, {0, 2}, colour);
        for (int x = 0; x < width; ++x) {
            // Each column is a rectangle one pixel wide cut into two triangles, so no span can
            // hold more than one centre. Together the columns cover the same area as the wide mesh
            // and must give the same pixels.
            const float left = static_cast<float>(x), right = left + 1;
            AddTriangle(narrow, {left, 0}, {right, 0}, {right, 2}, colour);
            AddTriangle(narrow, {left, 0}, {right, 2}, {left, 2}, colour);
        }
        for (const Mesh* mesh : {&wide, &narrow}) {
            Canvas canvas(width, 2, 0);
            for (int row = 0; row < 2; ++row)
                for (int x = 0; x < width; ++x)
                    canvas.m_pixels[static_cast<std::size_t>(row * width + x)] = background(x);
            canvas.m_raster.FillMesh(*mesh);
            int wrong = 0;
            for (int row = 0; row < 2; ++row)
                for (int x = 0; x < width; ++x)
                    wrong += canvas.At(x, row) != expected(x);
            EXPECT_EQ(wrong, 0) << "alpha " << alpha
                                << (mesh == &wide ? ", wide spans" : ", one-pixel spans");
        }
    }
}

// ---- clip, degenerate and far-out triangles ---------------------------------------------------------------

/// Triangles in random colours, corners within `spread` of a random point of the area (some of it outside).
Mesh RandomMesh(int triangles, float width, float height, float spread, unsigned seed) {
    // The seed fixes the mesh within one build only, because the order in which the arguments
    // below draw their numbers is up to the compiler. Compare drawings of one mesh with each
    // other, not with stored pixels.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(-0.2f * width, 1.2f * width), y(-0.2f * height, 1.2f * height);
    std::uniform_real_distribution<float> offset(-spread, spread), channel(0, 1);
    Mesh mesh;
    for (int i = 0; i < triangles; ++i) {
        auto colour = [&] {
            return Color(channel(random), channel(random), channel(random), channel(random));
        };
        const Vector2 at{x(random), y(random)};
        auto corner = [&] { return at + Vector2{offset(random), offset(random)}; };
        // some in one colour, some opaque, as shapes are
        const Color c = colour();
        // The two remainders combine: triangle 0 is one opaque colour, 3 is one translucent
        // colour, and 5 has an opaque first corner with two others of random colour and alpha.
        const bool flat = i % 3 == 0;
        const Color first = i % 5 == 0 ? c.WithAlpha(1) : c;
        AddTriangle(mesh, corner(), corner(), corner(), first, flat ? first : colour(),
                    flat ? first : colour());
    }
    return mesh;
}

TEST(SoftwareRaster, FillsOnlyInsideTheClipRectangle) {
    const int width = 40, height = 30;
    const Mesh mesh = RandomMesh(12, width, height, 60, 3);
    Canvas whole(width, height, kSlate);
    whole.m_raster.FillMesh(mesh);
    // Clip rectangles count rows from the top and exclude their right and bottom ends. The set
    // includes ones hanging over a corner, an empty one (10 to 10), the full surface and a single
    // column (7 to 8).
    const RasterRect clips[] = {{5, 4, 35, 24},   {-10, -10, 5, 2},      {35, 25, 100, 100},
                                {10, 10, 10, 20}, {0, 0, width, height}, {7, 0, 8, height}};
    for (const RasterRect& clip : clips) {
        Canvas canvas(width, height, kSlate);
        canvas.m_raster.SetClip(clip);
        canvas.m_raster.FillMesh(mesh);
        int wrong = 0;
        for (int row = 0; row < height; ++row) {
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= clip.m_x0 && x < clip.m_x1 && row >= clip.m_y0 && row < clip.m_y1;
                // Inside the clip the pixels must equal the unclipped drawing exactly, so starting
                // a span at the clip's edge may not shift its colours. Outside, the background
                // must survive.
                wrong += canvas.At(x, row) != (inside ? whole.At(x, row) : kSlate);
            }
        }
        EXPECT_EQ(wrong, 0) << "clip " << clip.m_x0 << "," << clip.m_y0 << " to " << clip.m_x1 << ","
                            << clip.m_y1;
    }
}

TEST(SoftwareRaster, DrawsNothingForDegenerateOrBrokenTriangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Mesh broken;
    AddTriangle(broken, {1, 1}, {5, 5}, {9, 9}, Color::White());      // on one line
    AddTriangle(broken, {3, 4}, {3, 4}, {12, 1}, Color::White());     // two corners in one place
    AddTriangle(broken, {6, 6}, {6, 6}, {6, 6}, Color::White());      // a point
    AddTriangle(broken, {nan, 2}, {10, 3}, {4, 12}, Color::White());  // not a number
    AddTriangle(broken, {1, 2}, {inf, 3}, {4, 12}, Color::White());   // infinitely far
    AddTriangle(broken, {1, 2}, {10, -inf}, {4, 12}, Color::White()); // infinitely far
    AddTriangle(broken, {0, 0}, {16, 0}, {0, 16}, Color(1, 1, 1, 0)); // transparent throughout
    Canvas canvas(16, 16, kSlate);
    canvas.m_raster.FillMesh(broken);
    for (std::uint32_t p : canvas.m_pixels)
        ASSERT_EQ(p, kSlate);

    // among them, a good triangle still draws as it would alone
    AddTriangle(broken, {2, 2}, {14, 3}, {7, 13}, Color(0.2f, 0.9f, 0.4f, 0.7f));
    // Another degenerate triangle follows the good one, so the good one has triangles to be
    // skipped on both sides. The reference skips a zero or non-finite area as well, which is why
    // the whole mesh can be compared.
    AddTriangle(broken, {2, 9}, {2, 9}, {14, 3}, Color::White());
    EXPECT_TRUE(MatchesReference(broken, 16, 16, kSlate, 0));
}

TEST(SoftwareRaster, HandlesCornersFarOutsideTheSurface) {
    // covering everything from very far away, in one colour and in three
    Canvas canvas(24, 24, kBlack);
    // Products of such coordinates reach about 1e60, beyond the range of float but well within
    // that of double.
    canvas.m_raster.FillMesh(Triangle({-1e30f, -1e30f}, {1e30f, -1e30f}, {0, 1e30f}));
    for (std::uint32_t p : canvas.m_pixels)
        ASSERT_EQ(p, kWhite);
    Mesh rainbow;
    AddTriangle(rainbow, {-1e7f, -1e7f}, {1e7f, -1e7f}, {0, 1e7f}, Color(1, 0, 0), Color(0, 1, 0),
                Color(0, 0, 1));
    Canvas colours(24, 24, kBlack);
    colours.m_raster.FillMesh(rainbow);
    for (std::uint32_t p : colours.m_pixels) {
        const Rgba8 c = UnpackArgb(p);
        // Near the origin the weights are about 1/4, 1/4 and 1/2, so rounded channels of 64, 64
        // and 128 add up to 256. The tolerance of 3 leaves room for rounding each channel
        // separately.
        ASSERT_EQ(c.a, 255);
        // the weights of the corners add up to one: a broken plane would not
        ASSERT_NEAR(c.r + c.g + c.b, 255, 3);
    }

    // edges of far triangles crossing the surface, exact in double so the reference can judge them; the
    // ones within a million pixels take the integer walk, the others the double one
    const std::array<Vector2, 3> far[] = {
        {{{-4e6f, 10.5f}, {4e6f, 10.5f}, {0.25f, 4e6f}}}, // a horizontal edge through centres
        {{{-3e6f, -3e6f}, {3e6f, 3e6f}, {-3e6f, 3e6f}}},  // a diagonal through centres
        {{{-3e6f, -3e6f}, {3e6f, -3e6f}, {3e6f, 3e6f}}},  // the other side of it
        {{{-1e6f, 3.5f}, {1e6f, 9.5f}, {11.5f, 1e6f}}},   // within the integer walk's reach
        {{{-1048000.5f, 20.5f}, {20, -1048000}, {23.5f, 23.5f}}}};
    // The reference snaps corners up to 2^20 = 1048576 from the origin. The last triangle stays
    // just within that: its y of -1048000 becomes 24 + 1048000 = 1048024 from the top.
    for (const auto& t : far)
        EXPECT_TRUE(MatchesReference(Triangle(t[0], t[1], t[2]), 24, 24, kBlack, 0))
            << t[0].x << "," << t[0].y << " " << t[1].x << "," << t[1].y << " " << t[2].x << "," << t[2].y;
}

// ---- threads ---------------------------------------------------------------------------------------------

TEST(SoftwareRaster, GivesTheSamePixelsForEveryThreadCountAndMeshSize) {
    const int width = 300, height = 500;
    const Mesh mesh = RandomMesh(1500, width, height, 25, 5);
    Canvas one(width, height, kSlate, 1);
    one.m_raster.FillMesh(mesh);
    for (int threads : {2, 3, 8}) {
        Canvas many(width, height, kSlate, threads);
        many.m_raster.FillMesh(mesh);
        // Compared bit for bit, without tolerance. The triangles overlap and are translucent, so
        // blending them in another order on some thread would also show here.
        EXPECT_TRUE(many.m_pixels == one.m_pixels) << threads << " threads";
    }
    // the same triangles a few at a time, too few to be sorted into bins
    Canvas pieces(width, height, kSlate, 4);
    // The pieces go onto one canvas in mesh order, since the blend depends on what was drawn
    // before. 4500 indices at 120 a piece make 38 pieces, the last with only 20 triangles.
    for (std::size_t first = 0; first < mesh.m_indices.size(); first += 3 * 40) {
        Mesh piece;
        // Each piece carries the full vertex list, so its indices stay valid without being
        // renumbered.
        piece.m_vertices = mesh.m_vertices;
        const std::size_t last = std::min(mesh.m_indices.size(), first + 3 * 40);
        piece.m_indices.assign(mesh.m_indices.begin() + static_cast<std::ptrdiff_t>(first),
                               mesh.m_indices.begin() + static_cast<std::ptrdiff_t>(last));
        pieces.m_raster.FillMesh(piece);
    }
    EXPECT_TRUE(pieces.m_pixels == one.m_pixels);
    // The comparisons above only show that the raster agrees with itself; this smaller mesh ties a
    // threaded fill to the reference too.
    EXPECT_TRUE(MatchesReference(RandomMesh(60, 64, 48, 40, 9), 64, 48, kSlate, 2, 3));
}

TEST(SoftwareRaster, ClearsEveryPixelWhateverTheClip) {
    Canvas canvas(700, 400, kBlack, 4);
    canvas.m_raster.SetClip(RasterRect{10, 10, 20, 20});
    // The value is translucent and must be stored as it is, not blended over the black. The clip
    // set before holds only 100 of the 280000 pixels, so a clear that obeyed it would fail at the
    // first one.
    canvas.m_raster.Clear(0x80123456u);
    for (std::uint32_t p : canvas.m_pixels)
        ASSERT_EQ(p, 0x80123456u);
}

} // namespace
