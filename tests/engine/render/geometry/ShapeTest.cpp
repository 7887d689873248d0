/*
 * Checks the bounding boxes of shapes and the drawing of whole sprites. Bounds are first compared
 * with boxes worked out by hand, then with the vertices the Tessellator emits for the same shapes,
 * so that the two cannot drift apart. The sprite test draws two overlapping shapes through a
 * transform, reads the drawing order from the mesh's indices and samples a few pixels with the
 * rasteriser from Raster.hpp.
 */
#include "engine/render/Shape.hpp"
#include "engine/render/Geometry.hpp"
#include "tests/engine/render/geometry/Raster.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eng {
namespace {

// Fields other than the kind keep their defaults, so each test sets just what it is about.
Shape Make(ShapeKind kind) {
    Shape s;
    s.m_kind = kind;
    return s;
}

TEST(ShapeBounds, IncludeHalfTheOutlineAndHalfTheStroke) {
    struct Case {
        std::string m_name;
        Shape m_shape;
        Rect m_expected;
    };
    std::vector<Case> cases;
    {
        Shape s = Make(ShapeKind::Polygon);
        s.m_points = {{0, 0}, {4, 1}, {1, 3}};
        cases.push_back({"polygon", s, {0, 0, 4, 3}});
        // The list holds copies, so changing s here leaves the case already added as it was. The
        // outline is centred on the edge: a width of 0.5 moves each side out by 0.25 and grows the
        // box by 0.5 in both directions.
        s.m_outlineWidth = 0.5f;
        cases.push_back({"polygon with outline", s, {-0.25f, -0.25f, 4.5f, 3.5f}});
    }
    {
        Shape s = Make(ShapeKind::Circle);
        s.m_center = {1, 2};
        s.m_radius = 0.5f;
        cases.push_back({"circle", s, {0.5f, 1.5f, 1, 1}});
        s.m_outlineWidth = 0.2f;
        // The reach is 0.5 plus half of 0.2, so 0.6: the box starts at (1 - 0.6, 2 - 0.6) and is
        // 1.2 wide.
        cases.push_back({"circle with outline", s, {0.4f, 1.4f, 1.2f, 1.2f}});
    }
    {
        Shape s = Make(ShapeKind::Ellipse);
        s.m_center = {-1, 0};
        s.m_radii = {2, 0.5f};
        s.m_outlineWidth = 0.1f;
        cases.push_back({"ellipse with outline", s, {-3.05f, -0.55f, 4.1f, 1.1f}});
    }
    {
        Shape s = Make(ShapeKind::RoundRect);
        s.m_center = {0, 1};
        s.m_size = {2, 1};
        s.m_cornerRadius = 0.3f;
        cases.push_back({"roundrect", s, {-1, 0.5f, 2, 1}});
        // Turning the fill off must not shrink the box, since the outline still reaches 0.2 beyond
        // the edge.
        s.m_filled = false;
        s.m_outlineWidth = 0.4f;
        cases.push_back({"unfilled roundrect with outline", s, {-1.2f, 0.3f, 2.4f, 1.4f}});
    }
    {
        Shape s = Make(ShapeKind::Polyline);
        s.m_points = {{0, 0}, {3, 0}, {3, 2}};
        s.m_strokeWidth = 0.2f;
        s.m_outlineWidth = 5; // a polyline has no outline: this must not count
        cases.push_back({"polyline", s, {-0.1f, -0.1f, 3.2f, 2.2f}});
        s.m_points = {{1, 1}};
        // A lone point still draws a dot, so its box is a square as wide as the stroke, not an
        // empty one.
        cases.push_back({"one-point polyline", s, {0.9f, 0.9f, 0.2f, 0.2f}});
    }
    for (const Case& c : cases) {
        Rect r = ShapeBounds(c.m_shape);
        EXPECT_NEAR(r.x, c.m_expected.x, 1e-5f) << c.m_name;
        EXPECT_NEAR(r.y, c.m_expected.y, 1e-5f) << c.m_name;
        EXPECT_NEAR(r.width, c.m_expected.width, 1e-5f) << c.m_name;
        EXPECT_NEAR(r.height, c.m_expected.height, 1e-5f) << c.m_name;
    }
}

TEST(ShapeBounds, UnionSkipsShapesWithoutPointsAndIsEmptyForNone) {
    EXPECT_EQ(ComputeBounds({}), Rect{});
    Shape empty = Make(ShapeKind::Polygon);
    EXPECT_EQ(ShapeBounds(empty), Rect{});
    EXPECT_EQ(ComputeBounds({empty}), Rect{});

    Shape a = Make(ShapeKind::Circle);
    a.m_center = {5, 5};
    a.m_radius = 1;
    Shape b = Make(ShapeKind::RoundRect);
    b.m_center = {8, 4};
    b.m_size = {2, 4};
    // The circle covers 4 to 6 both ways and the box 7 to 9 by 2 to 6, which together give (4, 2)
    // to (9, 6). If the empty polygon's zero Rect were merged in, the result would wrongly start
    // at the origin.
    Rect r = ComputeBounds({a, empty, b});
    EXPECT_EQ(r, (Rect{4, 2, 5, 4}));
}

// The bounds are what layout leans on, so the drawn ink must stay inside them.
TEST(ShapeBounds, HoldEverythingTheShapeDraws) {
    // The set mixes the hard spots: a concave corner, a sharp turn in a thick line, and outlined
    // curves.
    std::vector<Shape> shapes;
    Shape poly = Make(ShapeKind::Polygon);
    poly.m_points = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    poly.m_outlineWidth = 0.3f;
    shapes.push_back(poly);
    Shape line = Make(ShapeKind::Polyline);
    line.m_points = {{0, 0}, {3, 2}, {0, 2.5f}};
    line.m_strokeWidth = 0.6f;
    shapes.push_back(line);
    Shape ring = Make(ShapeKind::Ellipse);
    ring.m_radii = {1.5f, 0.7f};
    ring.m_center = {1, 1};
    ring.m_outlineWidth = 0.4f;
    shapes.push_back(ring);
    Shape box = Make(ShapeKind::RoundRect);
    box.m_size = {2, 1};
    box.m_cornerRadius = 0.4f;
    box.m_outlineWidth = 0.2f;
    shapes.push_back(box);
    for (const Shape& s : shapes) {
        Mesh mesh;
        Tessellator tess(mesh);
        // The fringe of anti-aliasing puts clear vertices outside the true edge, and those would
        // fail the check below.
        tess.SetAntiAlias(false);
        tess.SetPixelsPerUnit(100);
        tess.DrawShape(s);
        ASSERT_FALSE(mesh.Empty());
        Rect r = ShapeBounds(s);
        // a curve's vertex and a gentle mitre on top of it may each stand out by up to the curve error
        const float slack = 2 * Tessellator::kMaxCurveErrorPixels / 100;
        for (const Vertex& v : mesh.m_vertices) {
            EXPECT_GE(v.m_pos.x, r.x - slack);
            EXPECT_GE(v.m_pos.y, r.y - slack);
            EXPECT_LE(v.m_pos.x, r.Max().x + slack);
            EXPECT_LE(v.m_pos.y, r.Max().y + slack);
        }
    }
}

TEST(DrawSprite, DrawsEveryShapeInOrderUnderTheSpritesTransform) {
    VectorSprite sprite;
    Shape back = Make(ShapeKind::RoundRect);
    back.m_size = {2, 2};
    back.m_fill = {0, 0, 1, 1};
    Shape front = Make(ShapeKind::Circle);
    front.m_radius = 0.5f;
    front.m_fill = {1, 0, 0, 1};
    sprite.m_shapes = {back, front};
    // A sprite built in code has to be given its bounds by hand.
    sprite.m_bounds = ComputeBounds(sprite.m_shapes);

    Mesh mesh;
    Tessellator tess(mesh);
    tess.SetAntiAlias(false);
    // Scaled by 10 and moved, the square covers 10.3 to 30.3 by 10.1 to 30.1 and the circle has a
    // radius of 5.
    tess.DrawSprite(sprite, Affine2::FromTrs({20.3f, 20.1f}, 0, {10, 10}));
    ASSERT_FALSE(mesh.Empty());
    // the blue square's triangles come before the red circle's
    bool seenRed = false;
    // Coverage keeps alpha alone and cannot tell which colour is on top, so the order is read from
    // the indices, which are drawn from first to last.
    for (int i : mesh.m_indices) {
        Color c = mesh.m_vertices[i].m_color;
        if (c.r == 1)
            seenRed = true;
        else
            EXPECT_FALSE(seenRed) << "blue after red";
    }
    test::Coverage img = test::Rasterise(mesh, 40, 40);
    EXPECT_EQ(img.At(20, 20), 1.0f);
    // The centre (11.5, 11.5) is inside the square but outside the circle, while (9.5, 9.5) below
    // is outside both.
    EXPECT_EQ(img.At(11, 11), 1.0f);
    EXPECT_EQ(img.At(9, 9), 0.0f);
}

} // namespace
} // namespace eng
