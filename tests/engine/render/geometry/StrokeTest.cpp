/*
 * Checks the meshes the Tessellator builds for strokes: open and closed paths, and circles. The
 * yardstick is plain geometry, because a point belongs to a stroke when its distance to the path
 * is at most half the width. Some tests rasterise the mesh and hold each pixel against that
 * distance, or the summed alpha against the exact area; others look at the vertices directly for
 * position, alpha and colour. Difficult paths, such as reversals, repeated points and hairpins,
 * run through the same checks as ordinary ones.
 */
#include "engine/render/Geometry.hpp"
#include "tests/engine/render/geometry/Raster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace eng {
namespace {

using test::Coverage;
using test::PathDistance;
using test::Rasterise;

// A path in pixel units with its stroke width; m_closed also joins the last point to the first.
// The name becomes part of the test's name, so it has to be unique in the table.
struct StrokeCase {
    std::string m_name;
    std::vector<Vector2> m_points;
    float m_width;
    bool m_closed = false;
};

std::vector<Vector2> Arc(Vector2 center, float radius, float fromDeg, float toDeg, float stepDeg) {
    std::vector<Vector2> pts;
    // Both ends are included: 0 to 180 by 30 gives seven points. The small slack keeps the last
    // one when summed steps land a hair above toDeg. The step must be positive, or the loop would
    // not end.
    for (float a = fromDeg; a <= toDeg + 1e-3f; a += stepDeg)
        pts.push_back(center + Vector2{std::cos(a * kDeg2Rad), std::sin(a * kDeg2Rad)} * radius);
    return pts;
}

std::vector<Vector2> Zigzag() {
    std::vector<Vector2> pts;
    // Neighbouring points are about 1.86 apart, well below the width of 6 this path is stroked
    // with, so each join overlaps several segments.
    for (int i = 0; i < 40; ++i)
        pts.push_back({20.3f + i * 1.1f, 40.2f + (i % 2) * 1.5f});
    return pts;
}

// Turns of 60 degrees every 5 px: each join's inner mitre would reach past the middle of its segments.
std::vector<Vector2> TightZigzag() {
    std::vector<Vector2> pts = {{12.3f, 45.2f}};
    // Each step moves 4.33 to the right, and y swings between 45.2 and 47.7. The path ends near x
    // = 72.9, which leaves room in the image for half the width of 12.
    for (int i = 0; i < 14; ++i) {
        float a = (i % 2 == 0 ? 30.0f : -30.0f) * kDeg2Rad;
        pts.push_back(pts.back() + Vector2{std::cos(a), std::sin(a)} * 5);
    }
    return pts;
}

// Pixel coordinates in a 96 x 96 image, off the pixel grid.
std::vector<StrokeCase> Strokes() {
    // Keep each path at least half its width from the image border: ink outside the 96 x 96 pixels
    // is not rasterised and so goes unchecked.
    return {
        {"two points", {{20.3f, 20.2f}, {70.1f, 60.4f}}, 8},
        {"right angle", {{20.3f, 20.2f}, {70.1f, 20.2f}, {70.1f, 70.4f}}, 8},
        {"sharp turn", {{10.3f, 40.2f}, {80.1f, 45.4f}, {10.3f, 50.6f}}, 6},
        {"turn back on itself", {{20.3f, 48.2f}, {75.1f, 48.2f}, {40.6f, 48.2f}}, 6},
        {"straight through collinear points", {{10.3f, 30.2f}, {40.3f, 30.2f}, {80.3f, 30.2f}}, 5},
        {"repeated points",
         {{20.3f, 20.2f}, {20.3f, 20.2f}, {50.1f, 60.4f}, {50.1f, 60.4f}, {50.1f, 60.4f}, {80.6f, 20.9f}},
         7},
        {"a single point is a dot", {{48.3f, 48.6f}, {48.3f, 48.6f}, {48.3f, 48.6f}}, 10},
        {"segments shorter than the width", Zigzag(), 6},
        {"turns closer together than the width", TightZigzag(), 12},
        {"gentle arc", Arc({48.2f, 20.3f}, 30, 10, 170, 0.5f), 10},
        {"arc tighter than the stroke", Arc({48.2f, 48.3f}, 3, 0, 300, 20), 12},
        {"very wide", {{30.3f, 30.2f}, {60.1f, 35.4f}, {35.3f, 60.6f}}, 30},
        {"thinner than a pixel", {{10.3f, 10.2f}, {80.1f, 70.4f}, {85.3f, 10.6f}}, 0.4f},
        {"closed square outline", {{20.3f, 20.2f}, {70.3f, 20.2f}, {70.3f, 70.2f}, {20.3f, 70.2f}}, 6, true},
        {"closed concave outline",
         {{20.3f, 20.2f}, {70.3f, 20.2f}, {70.3f, 34.2f}, {34.3f, 34.2f}, {34.3f, 76.2f}, {20.3f, 76.2f}},
         6,
         true},
        {"closed outline with a spike",
         {{20.3f, 20.2f}, {80.3f, 20.2f}, {50.3f, 20.2f}, {50.3f, 70.2f}},
         4,
         true},
        {"closed outline of two points", {{20.3f, 20.2f}, {70.3f, 60.2f}}, 5, true},
    };
}

class StrokeShape : public testing::TestWithParam<StrokeCase> {};

// A round-joined, round-capped stroke covers exactly the points within half its width of the line; the
// fringe blurs that by half a pixel (and curves by their allowed error).
TEST_P(StrokeShape, CoversEveryPointWithinHalfTheWidthAndNothingBeyond) {
    const StrokeCase& c = GetParam();
    for (bool antiAlias : {true, false}) {
        Mesh mesh;
        Tessellator tess(mesh);
        tess.SetAntiAlias(antiAlias);
        if (c.m_closed)
            tess.StrokeClosed(c.m_points, c.m_width, Color::White());
        else
            tess.StrokePolyline(c.m_points, c.m_width, Color::White());
        ASSERT_FALSE(mesh.Empty());
        // These must hold before rasterising, since Rasterise uses the indices without a range
        // check and turns positions into ints.
        ASSERT_TRUE(test::MeshIsFinite(mesh));
        ASSERT_TRUE(test::IndicesInRange(mesh));
        Coverage img = Rasterise(mesh, 96, 96);
        float half = c.m_width / 2;
        int holes = 0, smudges = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                float d = PathDistance(c.m_points, {x + 0.5f, y + 0.5f}, c.m_closed);
                float a = img.At(x, y);
                // Pixels near the edge are left out, as their value depends on the fringe or on
                // where the edge cuts them. For a width of 8, smooth strokes must be full up to 3
                // from the line and clear from 5 on; hard ones up to 3.7 and from 4.3. For the 0.4
                // wide stroke the first limit is negative, so only smudges are tested there.
                if (d <= half - (antiAlias ? 1.0f : 0.3f) && a < 0.999f)
                    ++holes;
                if (d >= half + (antiAlias ? 1.0f : 0.3f) && a > 0)
                    ++smudges;
            }
        EXPECT_EQ(holes, 0) << (antiAlias ? "smooth" : "hard") << "\n" << img.Picture();
        EXPECT_EQ(smudges, 0) << (antiAlias ? "smooth" : "hard") << "\n" << img.Picture();
    }
}

INSTANTIATE_TEST_SUITE_P(Strokes, StrokeShape, testing::ValuesIn(Strokes()), [](const auto& info) {
    std::string name;
    // GoogleTest allows only letters, digits and underscores in these names, so "two points"
    // becomes "two_points".
    for (char ch : info.param.m_name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// Mitred joins and caps share vertices instead of overlapping, so a see-through stroke blends every pixel
// once (only joins too sharp to mitre overlap, under their disc).
TEST(Stroke, SeeThroughStrokesBlendEachPixelOnceWhereJoinsMitre) {
    const std::vector<StrokeCase> cases = {
        {"two points", {{20.3f, 20.2f}, {70.1f, 60.4f}}, 8},
        {"right angle", {{20.3f, 20.2f}, {70.1f, 20.2f}, {70.1f, 70.4f}}, 8},
        {"gentle arc", Arc({48.2f, 20.3f}, 30, 10, 170, 0.5f), 10},
        {"polygon arc", Arc({48.2f, 40.3f}, 30, 0, 180, 30), 10},
        {"square outline", {{20.3f, 20.2f}, {70.3f, 20.2f}, {70.3f, 70.2f}, {20.3f, 70.2f}}, 6, true},
    };
    for (const StrokeCase& c : cases) {
        Mesh mesh;
        Tessellator tess(mesh);
        if (c.m_closed)
            tess.StrokeClosed(c.m_points, c.m_width, Color::White().WithAlpha(0.5f));
        else
            tess.StrokePolyline(c.m_points, c.m_width, Color::White().WithAlpha(0.5f));
        Coverage img = Rasterise(mesh, 96, 96);
        float most = *std::max_element(img.m_alpha.begin(), img.m_alpha.end());
        // Two layers of 0.5 would blend to 0.5 + 0.5 * 0.5 = 0.75, so one pixel covered twice is
        // enough to raise the maximum. Gaps would not show here.
        EXPECT_NEAR(most, 0.5f, 1e-5f) << c.m_name;
    }
}

TEST(Stroke, SharpAndDegenerateTurnsStayFiniteAtEveryWidthAndZoom) {
    // In the third path, 1 + 1e-7f rounds to the next float above 1, so the two points are
    // different values and an exact comparison would not merge them.
    const std::vector<std::vector<Vector2>> paths = {
        {{0, 0}, {1, 0}, {0, 1e-6f}},             // all but reversed
        {{0, 0}, {1, 0}, {0, 0}},                 // exactly reversed
        {{0, 0}, {1, 0}, {1 + 1e-7f, 0}, {2, 0}}, // a step below the duplicate threshold
        {{0, 0}, {0, 0}},                         // one point twice
        {{0.5f, 0.5f}},                           // a single point
        {{0, 0}, {1e-3f, 1e-3f}, {0, 2e-3f}, {1e-3f, 3e-3f}},
        {{0, 0}, {1, 0}, {1, 1e-4f}, {0, 1e-4f}}, // a hairpin narrower than the stroke
    };
    for (float width : {0.0001f, 0.05f, 1.0f, 40.0f})
        for (float zoom : {0.01f, 1.0f, 500.0f})
            for (const auto& path : paths)
                for (bool closed : {false, true}) {
                    Mesh mesh;
                    Tessellator tess(mesh);
                    tess.SetPixelsPerUnit(zoom);
                    // The turn of 33 degrees takes the axis-aligned paths off the axes, so their
                    // directions no longer have exact zeros.
                    tess.SetTransform(Affine2::FromTrs({3, 4}, 33, {1, 1}));
                    if (closed)
                        tess.StrokeClosed(path, width, Color::White());
                    else
                        tess.StrokePolyline(path, width, Color::White());
                    // Even a stroke far thinner than a pixel has to produce triangles: 0.0001 at a
                    // zoom of 0.01 is a millionth of a pixel. The checks do not stop the test, so
                    // one run shows each failing combination.
                    EXPECT_FALSE(mesh.Empty()) << width << " " << zoom << " " << path.size();
                    EXPECT_TRUE(test::MeshIsFinite(mesh)) << width << " " << zoom << " " << path.size();
                    EXPECT_TRUE(test::IndicesInRange(mesh)) << width << " " << zoom << " " << path.size();
                }
}

TEST(Stroke, FringeLiesHalfAPixelEachSideOfTheStrokeEdge) {
    // a capsule: every full-alpha vertex is on the line or half a pixel inside its edge, every clear one
    // half a pixel outside
    for (float zoom : {1.0f, 16.0f}) {
        Mesh mesh;
        Tessellator tess(mesh);
        tess.SetPixelsPerUnit(zoom);
        const std::vector<Vector2> line = {{1, 1}, {4, 3}};
        float width = 0.5f;
        Color color{1, 0, 0, 0.5f};
        tess.StrokePolyline(line, width, color);
        float px = 1 / zoom;
        bool thin = width * zoom < 1;
        // A stroke under a pixel wide is drawn as a ridge that fades to nothing one pixel to each
        // side. Its cross-section is a triangle two pixels wide, so a peak of alpha times width
        // gives the same ink as the true stroke. At zoom 1 the width is half a pixel and the peak
        // is 0.25; at zoom 16 it is 8 pixels and alpha stays 0.5.
        float alpha = thin ? color.a * width * zoom : color.a;
        for (const Vertex& v : mesh.m_vertices) {
            float d = PathDistance(line, v.m_pos, false);
            if (v.m_color.a == 0) {
                EXPECT_NEAR(d, thin ? px : width / 2 + px / 2, 1e-4f) << zoom;
            } else {
                EXPECT_NEAR(v.m_color.a, alpha, 1e-6f) << zoom;
                // At zoom 16 the inner vertices lie 0.25 - 0.03125 = 0.21875 from the line. At
                // zoom 1 that term is negative and cannot match a distance, which leaves only
                // vertices on the line itself.
                EXPECT_TRUE(std::fabs(d) < 1e-4f || std::fabs(d - (width / 2 - px / 2)) < 1e-4f)
                    << d << " " << zoom;
            }
        }
    }
}

TEST(Stroke, InkAddsUpToTheStrokeAreaEvenBelowAPixel) {
    Vector2 a{10.3f, 20.2f}, b{80.7f, 50.1f};
    float length = (b - a).Length();
    for (float width : {0.3f, 1.0f, 6.0f}) {
        Mesh mesh;
        Tessellator tess(mesh);
        tess.StrokePolyline(std::vector<Vector2>{a, b}, width, Color::White());
        // A rectangle plus two half discs for the caps. The line is about 76.5 long, so a width of
        // 6 gives roughly 459 + 28 = 487. The fringe adds outside the edge what it takes away
        // inside, so the sum should hold.
        double expected = width * length + kPi * width * width / 4;
        EXPECT_NEAR(Rasterise(mesh, 96, 96).Sum(), expected, 0.02 * expected) << width;
    }
}

TEST(Stroke, ColourRunsFromStartToEndAlongTheLength) {
    Mesh mesh;
    Tessellator tess(mesh);
    // the bend sits at a quarter of the length
    const std::vector<Vector2> pts = {{0, 0}, {10, 0}, {10, 30}};
    Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    tess.StrokePolyline(pts, 2, red, blue);
    for (const Vertex& v : mesh.m_vertices) {
        // The path starts at x = 0 and does not go left of it, so only the start cap has vertices
        // here.
        if (v.m_pos.x < 0) {
            EXPECT_NEAR(v.m_color.r, 1, 1e-5f); // start cap
        }
        if (v.m_pos.y > 30) {
            EXPECT_NEAR(v.m_color.b, 1, 1e-5f); // end cap
        }
        // A right-angled mitre puts its tip at 1.41 times the half width of 1, which the radius of
        // 1.6 takes in. A blend by point number instead of length would give 0.5 here.
        if ((v.m_pos - Vector2{10, 0}).Length() < 1.6f) {
            EXPECT_NEAR(v.m_color.b, 0.25f, 1e-5f); // the bend
        }
        // Each colour is a mix of pure red and pure blue, so the two shares add up to 1 wherever
        // the vertex lies.
        EXPECT_NEAR(v.m_color.r + v.m_color.b, 1, 1e-5f);
    }
}

TEST(Stroke, WidthFollowsTheTransformsAreaScale) {
    // Both transforms have a determinant of 9, so the half width is 3 in each case. The second
    // stretches its axes unequally, yet the stroke must keep one even width and not turn into an
    // ellipse at the caps.
    for (Affine2 t : {Affine2::Scale({3, 3}), Affine2::FromTrs({40, 40}, 30, {6, 1.5f})}) {
        Mesh mesh;
        Tessellator tess(mesh);
        tess.SetTransform(t);
        tess.SetAntiAlias(false);
        const std::vector<Vector2> line = {{0, 0}, {5, 0}};
        tess.StrokePolyline(line, 2, Color::White());
        float expectedHalf =
            std::sqrt(std::fabs(t.Determinant())); // half of 2 units, times sqrt(3 * 3 | 6 * 1.5)
        // Distances are taken after the transform, because the vertices are stored in transformed
        // space.
        std::vector<Vector2> mapped = {t.TransformPoint(line[0]), t.TransformPoint(line[1])};
        float farthest = 0;
        for (const Vertex& v : mesh.m_vertices)
            farthest = std::max(farthest, PathDistance(mapped, v.m_pos, false));
        EXPECT_NEAR(farthest, expectedHalf, 1e-3f);
    }
}

TEST(Stroke, OutlineOfACircleIsARingCentredOnTheRadius) {
    Mesh mesh;
    Tessellator tess(mesh);
    Vector2 c{48.3f, 48.1f};
    float radius = 30, width = 6;
    tess.StrokeCircle(c, radius, width, Color::White());
    Coverage img = Rasterise(mesh, 96, 96);
    int wrong = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            float d = std::fabs((Vector2{x + 0.5f, y + 0.5f} - c).Length() - radius);
            // With half the width at 3, pixels up to 2 from the circle must be full and those from
            // 4 on must be clear, inside the ring as well as outside.
            if ((d <= width / 2 - 1 && img.At(x, y) < 0.999f) || (d >= width / 2 + 1 && img.At(x, y) > 0))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << img.Picture();
    // The ring lies between radii 27 and 33: 33 * 33 - 27 * 27 = 360, times pi is about 1131, with
    // 1 percent allowed for the flattened curve and the sampling.
    double ring = kPi * ((radius + 3) * (radius + 3) - (radius - 3) * (radius - 3));
    EXPECT_NEAR(img.Sum(), ring, 0.01 * ring);
}

} // namespace
} // namespace eng
