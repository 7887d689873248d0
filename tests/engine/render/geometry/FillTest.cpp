/*
 * Checks the tessellator's fills by geometry and by picture. Shapes are turned into a mesh, whose
 * triangles are measured directly or rasterised to a coverage image and compared with an
 * independent answer: the shoelace area, a point-in-polygon test or a closed formula. Hard-edged
 * fills must match the polygon itself, while anti-aliased ones may differ only in a fringe around
 * the edge. The polygon cases run in both windings, and the anti-aliased test also mirrors them.
 * The last test covers the affine transforms that the others rely on.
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
using test::PolygonArea;
using test::Rasterise;

// The name becomes part of the test's name with punctuation and spaces turned into underscores, so
// two names must differ in more than those.
struct PolygonCase {
    std::string m_name;
    std::vector<Vector2> m_points;
};

// Ten corners around (5, 5), 36 degrees apart and counter-clockwise, alternate between radius 5
// and radius 2. The first is the tip at (5, 10), and every second corner is concave.
std::vector<Vector2> Star() {
    std::vector<Vector2> pts;
    for (int i = 0; i < 10; ++i) {
        float a = kPi / 2 + static_cast<float>(i) * kPi / 5;
        float r = i % 2 == 0 ? 5.0f : 2.0f;
        pts.push_back({5 + r * std::cos(a), 5 + r * std::sin(a)});
    }
    return pts;
}

std::vector<Vector2> Reversed(std::vector<Vector2> pts) {
    std::reverse(pts.begin(), pts.end());
    return pts;
}

// Outlines in a 10 x 10 box, counter-clockwise; every case is also run clockwise.
std::vector<PolygonCase> Polygons() {
    std::vector<PolygonCase> cases = {
        {"triangle", {{0, 0}, {9, 1}, {3, 8}}},
        {"L", {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 8}, {0, 8}}},
        {"star", Star()},
        {"comb",
         {{0, 0}, {10, 0}, {10, 8}, {8, 8}, {8, 3}, {6, 3}, {6, 8}, {4, 8}, {4, 3}, {2, 3}, {2, 8}, {0, 8}}},
        {"U with collinear points",
         {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {9, 3}, {9, 6}, {6, 6}, {6, 3}, {3, 3}, {3, 6}, {0, 6}, {0, 3}}},
        {"L with repeated points", {{0, 0}, {0, 0}, {6, 0}, {6, 2}, {6, 2}, {2, 2}, {2, 8}, {0, 8}, {0, 0}}},
        {"C with thin arms", {{0, 0}, {8, 0}, {8, 1}, {1, 1}, {1, 7}, {8, 7}, {8, 8}, {0, 8}}},
        {"spike along an edge", {{0, 0}, {9, 0}, {6, 0}, {6, 6}, {0, 6}}},
        {"arrow", {{0, 4}, {4, 0}, {4, 2.5f}, {9, 2.5f}, {9, 5.5f}, {4, 5.5f}, {4, 8}}},
    };
    // The count is taken before the loop because the loop appends to the same vector. Testing
    // against size() would keep finding new cases to reverse and never end.
    std::size_t n = cases.size();
    for (std::size_t i = 0; i < n; ++i)
        cases.push_back({cases[i].m_name + " clockwise", Reversed(cases[i].m_points)});
    return cases;
}

// Into pixels: 7 px per unit, off the pixel grid so that no pixel centre sits on an edge.
const Affine2 kToPixels = Affine2::FromTranslation({10.3f, 12.7f}) * Affine2::Scale({7, 7});
// The same, mirrored left to right: the outline's winding flips on screen.
const Affine2 kToPixelsMirrored = Affine2::FromTranslation({85.3f, 12.7f}) * Affine2::Scale({-7, 7});

// Applies the transform given to the tessellator to the bare outline, so that the reference and
// the mesh are compared in the same pixel coordinates.
std::vector<Vector2> Mapped(const std::vector<Vector2>& pts, const Affine2& t) {
    std::vector<Vector2> out;
    for (Vector2 p : pts)
        out.push_back(t.TransformPoint(p));
    return out;
}

// Area of the spike case is that of the square it sticks out of; duplicates and collinear points change
// nothing. The shoelace formula gives exactly that for every case.
double ExpectedArea(const std::vector<Vector2>& pts) {
    // The sign of the shoelace sum depends on the winding, so it is dropped. For example, the L
    // covers 24 square units, which at 7 pixels per unit makes 24 * 49 = 1176 square pixels.
    return std::fabs(PolygonArea(pts));
}

class PolygonFill : public testing::TestWithParam<PolygonCase> {};

TEST_P(PolygonFill, TrianglesTileThePolygonExactly) {
    const PolygonCase& c = GetParam();
    Mesh mesh;
    Tessellator tess(mesh);
    // Without the fringe, the triangles should cover the polygon and nothing more, which lets the
    // areas be compared almost exactly.
    tess.SetAntiAlias(false);
    tess.SetTransform(kToPixels);
    tess.FillPolygon(c.m_points, Color::White());
    ASSERT_TRUE(test::IndicesInRange(mesh));
    std::vector<Vector2> outline = Mapped(c.m_points, kToPixels);
    double expected = ExpectedArea(outline);
    double signedSum = 0, absSum = 0;
    for (std::size_t t = 0; t < mesh.m_indices.size(); t += 3) {
        Vector2 a = mesh.m_vertices[mesh.m_indices[t]].m_pos,
                b = mesh.m_vertices[mesh.m_indices[t + 1]].m_pos,
                d = mesh.m_vertices[mesh.m_indices[t + 2]].m_pos;
        // Half the cross product is the triangle's area, with a sign that tells its winding.
        // Triangles of 10 and -2 would give a signed sum of 8 but an absolute sum of 12, so a
        // flipped one makes the two sums differ.
        double area = Vector2::Cross(b - a, d - a) / 2.0;
        signedSum += area;
        absSum += std::fabs(area);
    }
    // equal sums of signed and absolute areas: no triangle is flipped, so none overlaps another
    EXPECT_NEAR(std::fabs(signedSum), expected, expected * 1e-5);
    EXPECT_NEAR(absSum, expected, expected * 1e-5);

    // and they cover the inside, not some other region of the same area
    Coverage img = Rasterise(mesh, 96, 96);
    int wrong = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            Vector2 p{x + 0.5f, y + 0.5f};
            // Pixel centres this close to the outline are skipped, since rounding could put them
            // on either side.
            if (PathDistance(outline, p, true) < 0.01f)
                continue;
            bool inside = test::InsidePolygon(outline, p);
            if ((img.At(x, y) > 0.5f) != inside)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << img.Picture();
}

TEST_P(PolygonFill, AntiAliasedEdgesAreOnePixelWideOnBothWindingsOnScreen) {
    // The mirrored transform reverses the winding after the points are handed over. A fringe
    // direction taken from the untransformed points alone would then grow inwards.
    for (const Affine2& toPixels : {kToPixels, kToPixelsMirrored}) {
        const PolygonCase& c = GetParam();
        Mesh mesh;
        Tessellator tess(mesh);
        tess.SetTransform(toPixels);
        tess.FillPolygon(c.m_points, Color::White());
        ASSERT_TRUE(test::MeshIsFinite(mesh));
        ASSERT_TRUE(test::IndicesInRange(mesh));
        std::vector<Vector2> outline = Mapped(c.m_points, toPixels);
        Coverage img = Rasterise(mesh, 96, 96);
        int holes = 0, smudges = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                Vector2 p{x + 0.5f, y + 0.5f};
                // The fringe reaches half a pixel to each side, so a pixel centre at least one
                // pixel inside must be fully covered. Pixels between the two limits are not judged
                // here, only through the sum of ink below.
                float d = PathDistance(outline, p, true);
                bool inside = test::InsidePolygon(outline, p);
                if (inside && d >= 1 && img.At(x, y) < 0.999f)
                    ++holes;
                // corners may reach a little further, up to the mitre limit
                if (!inside && d >= 1.5f && img.At(x, y) > 0)
                    ++smudges;
            }
        EXPECT_EQ(holes, 0) << img.Picture();
        EXPECT_EQ(smudges, 0) << img.Picture();
        // the fringe straddles the edge, so the ink adds up to the area; corners cost a little
        double area = ExpectedArea(outline);
        // For the L with its 1176 square pixels the tolerance is 11.76 + 4, about 16.
        EXPECT_NEAR(img.Sum(), area, 0.01 * area + 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Polygons, PolygonFill, testing::ValuesIn(Polygons()), [](const auto& info) {
    std::string name;
    // Test names may hold only letters, digits and underscores, so "L with repeated points"
    // becomes "L_with_repeated_points". The cast is needed because isalnum is undefined for
    // negative char values.
    for (char ch : info.param.m_name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST(Fill, PolygonsThatEncloseNothingDrawNothing) {
    // No points, one point, a single segment, four points on one line and three equal points. Both
    // fill functions write into the same mesh, so the one check for emptiness covers them
    // together.
    const std::vector<std::vector<Vector2>> cases = {
        {}, {{1, 1}}, {{1, 1}, {4, 2}}, {{0, 0}, {2, 2}, {4, 4}, {1, 1}}, {{3, 3}, {3, 3}, {3, 3}},
    };
    for (const auto& pts : cases) {
        Mesh mesh;
        Tessellator tess(mesh);
        tess.FillPolygon(pts, Color::White());
        tess.FillConvexPolygon(pts, Color::White());
        EXPECT_TRUE(mesh.Empty()) << pts.size() << " points";
    }
}

TEST(Fill, FringeSitsHalfAPixelEachSideOfTheEdgeAtAnyZoom) {
    // a 2 x 2 unit square, seen at three zooms; output units are world units, the fringe is in pixels
    struct Zoom {
        float m_scale, m_pixelsPerUnit;
    };
    for (Zoom z : {Zoom{1, 1}, Zoom{3, 10}, Zoom{0.5f, 200}}) {
        Mesh mesh;
        Tessellator tess(mesh);
        tess.SetTransform(Affine2::Scale({z.m_scale, z.m_scale}));
        tess.SetPixelsPerUnit(z.m_pixelsPerUnit);
        const Vector2 square[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        Color color{0.2f, 0.4f, 0.6f, 0.8f};
        tess.FillConvexPolygon(square, color);
        // half is half the side of the square after the transform, and px is one pixel in output
        // units. With scale 3 and 10 pixels per unit, px is 0.1, so the inner corners belong at
        // 2.95 and the outer ones at 3.05.
        float half = z.m_scale, px = 1 / z.m_pixelsPerUnit;
        int core = 0, fringe = 0;
        for (const Vertex& v : mesh.m_vertices) {
            EXPECT_FLOAT_EQ(v.m_color.r, color.r);
            // Alpha alone tells the two rings apart. The red channel is checked on both, because a
            // fringe that faded its colour as well would show a tinted rim.
            if (v.m_color.a == color.a) {
                ++core;
                EXPECT_NEAR(std::fabs(v.m_pos.x), half - px / 2, 1e-5f * half);
                EXPECT_NEAR(std::fabs(v.m_pos.y), half - px / 2, 1e-5f * half);
            } else {
                ++fringe;
                EXPECT_EQ(v.m_color.a, 0.0f);
                EXPECT_NEAR(std::fabs(v.m_pos.x), half + px / 2, 1e-5f * half);
                EXPECT_NEAR(std::fabs(v.m_pos.y), half + px / 2, 1e-5f * half);
            }
        }
        EXPECT_EQ(core, 4);
        EXPECT_EQ(fringe, 4);
        // the fill uses only full-alpha vertices; every fringe triangle has both kinds
        std::size_t fringeTriangles = 0;
        for (std::size_t t = 0; t < mesh.m_indices.size(); t += 3) {
            int zero = 0;
            for (int k = 0; k < 3; ++k)
                zero += mesh.m_vertices[mesh.m_indices[t + k]].m_color.a == 0;
            if (zero > 0) {
                EXPECT_LT(zero, 3);
                ++fringeTriangles;
            }
        }
        // Each of the four edges gets a strip of two triangles between the inner and the outer
        // ring.
        EXPECT_EQ(fringeTriangles, 8u);
    }
}

TEST(Fill, EdgeRampsFromNothingToFullAcrossOnePixel) {
    Mesh mesh;
    Tessellator tess(mesh);
    const Vector2 box[] = {{10.25f, 10}, {50.25f, 10}, {50.25f, 30}, {10.25f, 30}};
    tess.FillConvexPolygon(box, Color::White());
    Coverage img = Rasterise(mesh, 64, 40);
    // the left edge at x = 10.25: pixel centres 9.5 and 10.5 sit 0.75 out and 0.25 in
    EXPECT_FLOAT_EQ(img.At(8, 20), 0.0f);
    EXPECT_NEAR(img.At(9, 20), 0.0f, 1e-5f);
    // Coverage is 0.5 on the edge and changes by 1 per pixel, so 0.25 pixels inside gives 0.75.
    // The centre at 9.5 lies 0.75 outside, beyond the half-pixel fringe, and the one at 11.5 lies
    // 1.25 inside, where the fill is full.
    EXPECT_NEAR(img.At(10, 20), 0.75f, 1e-5f);
    EXPECT_NEAR(img.At(11, 20), 1.0f, 1e-5f);
}

TEST(Fill, CurvesGetSegmentsFromTheirSizeOnScreen) {
    auto segments = [](float radius, float scale, float pixelsPerUnit) {
        Mesh mesh;
        Tessellator tess(mesh);
        tess.SetAntiAlias(false);
        tess.SetTransform(Affine2::Scale({scale, scale}));
        tess.SetPixelsPerUnit(pixelsPerUnit);
        tess.FillCircle({0, 0}, radius, Color::White());
        float onScreen = radius * scale * pixelsPerUnit;
        // The vertex count serves as the segment count. That holds only if all vertices lie on the
        // rim with none in the centre, which the loop below confirms by comparing their distances.
        std::size_t n = mesh.m_vertices.size();
        // corners and chord middles both within the allowed error of the true circle, on screen
        float corner = mesh.m_vertices[0].m_pos.Length() * pixelsPerUnit;
        for (const Vertex& v : mesh.m_vertices)
            EXPECT_NEAR(v.m_pos.Length() * pixelsPerUnit, corner, 1e-3f);
        // The middle of a chord is the polygon's nearest point to the centre, at cos(pi / n) of
        // the corner distance. With 8 segments and corners at 5 pixels it would be about 4.62. The
        // corners may lie slightly outside the true circle, so the error is bounded in both
        // directions.
        float chordMiddle = corner * std::cos(kPi / static_cast<float>(n));
        EXPECT_LE(corner - onScreen, Tessellator::kMaxCurveErrorPixels) << onScreen;
        EXPECT_LE(onScreen - chordMiddle, Tessellator::kMaxCurveErrorPixels) << onScreen;
        return n;
    };
    std::size_t small = segments(0.1f, 1, 50);   // 5 px
    std::size_t large = segments(2, 1, 50);      // 100 px
    std::size_t zoomed = segments(0.1f, 20, 50); // the small one, zoomed to 100 px
    EXPECT_LT(small, large);
    // A radius of 0.1 scaled by 20 and a radius of 2 are both 100 pixels on screen, so the count
    // must depend on the product and not on the radius in the shape's own units.
    EXPECT_EQ(zoomed, large);
    EXPECT_GE(small, 8u);
}

TEST(Fill, StyleTintsThenOverlaysTheFillColourKeepingAlpha) {
    struct Case {
        DrawStyle m_style;
        Color m_expected;
    };
    Color shapeColor{1, 0.5f, 0, 0.8f};
    // The tint multiplies all four channels: (1, 0.5, 0, 0.8) by (0.5, 1, 1, 0.5) gives (0.5, 0.5,
    // 0, 0.4). The phase then mixes red, green and blue towards the overlay colour and leaves
    // alpha alone, so phase 1 with white gives (1, 1, 1, 0.4), and phase 0.5 with blue goes
    // halfway.
    const Case cases[] = {
        {{}, shapeColor},
        {{{0.5f, 1, 1, 0.5f}, Color::White(), 0}, {0.5f, 0.5f, 0, 0.4f}},
        {{{0.5f, 1, 1, 0.5f}, Color::White(), 1}, {1, 1, 1, 0.4f}},
        {{Color::White(), {0, 0, 1, 1}, 0.5f}, {0.5f, 0.25f, 0.5f, 0.8f}},
    };
    for (const Case& c : cases) {
        Shape shape;
        shape.m_kind = ShapeKind::Circle;
        shape.m_fill = shapeColor;
        Mesh mesh;
        Tessellator tess(mesh);
        tess.DrawShape(shape, Affine2::Scale({40, 40}), c.m_style);
        ASSERT_FALSE(mesh.Empty());
        for (const Vertex& v : mesh.m_vertices) {
            EXPECT_NEAR(v.m_color.r, c.m_expected.r, 1e-6f);
            EXPECT_NEAR(v.m_color.g, c.m_expected.g, 1e-6f);
            EXPECT_NEAR(v.m_color.b, c.m_expected.b, 1e-6f);
            // The outer fringe vertices have alpha 0, so either that or the expected alpha is
            // accepted.
            EXPECT_TRUE(v.m_color.a == 0 || std::fabs(v.m_color.a - c.m_expected.a) < 1e-6f);
        }
        // the call's style does not stick to the tessellator
        EXPECT_EQ(tess.Style().m_fillPhase, 0.0f);
        EXPECT_EQ(tess.Transform(), Affine2::Identity());
    }
}

TEST(Fill, FullyTransparentShapesAddNoTriangles) {
    Mesh mesh;
    Tessellator tess(mesh);
    // The phase is set to full overlay to show that an opaque overlay colour does not bring back
    // alpha removed by the tint.
    tess.SetStyle({Color::White().WithAlpha(0), Color::White(), 1});
    tess.FillCircle({0, 0}, 10, Color::White());
    tess.StrokePolyline(std::vector<Vector2>{{0, 0}, {10, 0}}, 2, Color::White());
    EXPECT_TRUE(mesh.Empty());
}

TEST(Fill, CurvedShapesCoverTheirAreaWithinTheCurveError) {
    struct Case {
        std::string m_name;
        Shape m_shape;
        double m_area, m_curvedLength;
    };
    // Rounding cuts (4 - pi) * r * r from the rectangle: four corner squares less the full circle
    // that fills them. A corner of 15 is half the height of 30, so the short sides become half
    // circles.
    auto roundRect = [](float corner) {
        Shape s;
        s.m_kind = ShapeKind::RoundRect;
        s.m_center = {40.3f, 30.6f};
        s.m_size = {60, 30};
        s.m_cornerRadius = corner;
        return s;
    };
    Shape circle;
    circle.m_kind = ShapeKind::Circle;
    circle.m_center = {40.3f, 30.6f};
    circle.m_radius = 20;
    Shape ellipse = circle;
    ellipse.m_kind = ShapeKind::Ellipse;
    ellipse.m_radii = {30, 12};
    // The last number is the length of curved edge, which scales the tolerance because straight
    // edges have no chord error. For the ellipse, 22 is the radius of a circle with about the same
    // perimeter.
    const Case cases[] = {
        {"square corners", roundRect(0), 60.0 * 30, 0},
        {"round corners", roundRect(10), 60.0 * 30 - (4 - kPi) * 100, 2 * kPi * 10},
        {"capsule", roundRect(15), 60.0 * 30 - (4 - kPi) * 225, 2 * kPi * 15},
        {"circle", circle, kPi * 400, 2 * kPi * 20},
        {"ellipse", ellipse, kPi * 30 * 12, 2 * kPi * 22},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        Tessellator tess(mesh);
        tess.DrawShape(c.m_shape);
        Coverage img = Rasterise(mesh, 80, 64);
        // sampling at pixel centres costs a little; chords cost at most the curve error along the curve
        double tolerance = 0.002 * c.m_area + Tessellator::kMaxCurveErrorPixels * c.m_curvedLength;
        EXPECT_NEAR(img.Sum(), c.m_area, tolerance) << c.m_name;
        EXPECT_GE(img.At(40, 30), 0.999f) << c.m_name;
    }
    // the corner pixel of the bounding box is filled only with square corners
    for (float corner : {0.0f, 10.0f}) {
        Mesh mesh;
        Tessellator tess(mesh);
        tess.DrawShape(roundRect(corner));
        Coverage img = Rasterise(mesh, 80, 64);
        // The rectangle's corner is at (10.3, 15.6), so this pixel's centre, (11.5, 16.5), is well
        // inside a square corner. With radius 10 the arc is centred on (20.3, 25.6), about 12.7
        // away, which leaves the pixel outside.
        EXPECT_EQ(img.At(11, 16) > 0.5f, corner == 0) << img.Picture();
    }
}

TEST(Affine, ComposesInvertsAndMapsInTheOrderItSays) {
    Affine2 a = Affine2::FromTrs({3, -2}, 30, {2, 0.5f});
    Affine2 b = Affine2::FromTrs({-1, 4}, -75, {-1, 3});
    Vector2 p{0.7f, -1.3f};
    // The product applies its right-hand factor first, so b acts before a.
    Vector2 viaBoth = (a * b).TransformPoint(p), stepwise = a.TransformPoint(b.TransformPoint(p));
    EXPECT_NEAR(viaBoth.x, stepwise.x, 1e-5f);
    EXPECT_NEAR(viaBoth.y, stepwise.y, 1e-5f);

    // scale first, then rotate, then move
    Affine2 trs = Affine2::FromTrs({10, 0}, 90, {2, 1});
    // The point (1, 0) is scaled to (2, 0), turned by 90 degrees to (0, 2) and moved to (10, 2).
    // Rotating before scaling would end at (10, 1) instead.
    Vector2 q = trs.TransformPoint({1, 0});
    EXPECT_NEAR(q.x, 10, 1e-5f);
    EXPECT_NEAR(q.y, 2, 1e-5f);
    Affine2 composed = Affine2::FromTranslation({10, 0}) * Affine2::FromRotation(90) * Affine2::Scale({2, 1});
    Vector2 r = composed.TransformPoint({0.3f, 0.4f}), s = trs.TransformPoint({0.3f, 0.4f});
    EXPECT_NEAR(r.x, s.x, 1e-5f);
    EXPECT_NEAR(r.y, s.y, 1e-5f);

    std::optional<Affine2> inv = (a * b).Inverse();
    ASSERT_TRUE(inv.has_value());
    Vector2 back = inv->TransformPoint(viaBoth);
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.y, p.y, 1e-4f);
    // A zero scale flattens the plane onto a line and cannot be undone, so the result is empty and
    // callers have to check it.
    EXPECT_FALSE(Affine2::Scale({0, 2}).Inverse().has_value());

    // The largest stretch counts by size, whatever the rotation or sign, so a scale of -3 gives 3.
    EXPECT_NEAR(a.MaxScale(), 2, 1e-5f);
    EXPECT_NEAR((Affine2::FromRotation(40) * Affine2::Scale({0.5f, -3})).MaxScale(), 3, 1e-5f);
}

} // namespace
} // namespace eng
