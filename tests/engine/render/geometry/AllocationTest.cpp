// Counts heap allocations to check that a steady frame draws without any.

#include "engine/render/Geometry.hpp"
#include "tests/support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace eng {
namespace {

// Every shape gets all the fields, whichever of the five kinds it is, so no kind is drawn from
// defaults. The outline is left out on two shapes in three, and the points form a polygon with a
// notch, so the concave fill is exercised too.
std::vector<Shape> BusyScene() {
    std::vector<Shape> shapes;
    for (int i = 0; i < 40; ++i) {
        Shape s;
        s.m_kind = static_cast<ShapeKind>(i % 5);
        float x = static_cast<float>(i % 8), y = static_cast<float>(i / 8);
        s.m_center = {x, y};
        s.m_radius = 0.3f + 0.01f * i;
        s.m_radii = {0.4f, 0.2f};
        s.m_size = {0.8f, 0.5f};
        s.m_cornerRadius = 0.1f;
        s.m_outlineWidth = i % 3 == 0 ? 0.05f : 0;
        s.m_points = {{x, y}, {x + 0.9f, y}, {x + 0.9f, y + 0.8f}, {x + 0.5f, y + 0.3f}, {x, y + 0.8f}};
        s.m_strokeWidth = 0.08f;
        shapes.push_back(s);
    }
    return shapes;
}

TEST(Tessellator, DrawsASteadyFrameWithoutAllocating) {
    std::vector<Shape> scene = BusyScene();
    Mesh mesh;
    Tessellator tess(mesh);
    tess.SetPixelsPerUnit(96);
    auto frame = [&] {
        mesh.Clear();
        for (std::size_t i = 0; i < scene.size(); ++i)
            tess.DrawShape(scene[i], Affine2::FromTrs({0.5f, 1}, static_cast<float>(i) * 7, {1, 1}),
                           {Color::White(), Color::White(), i % 2 == 0 ? 0.5f : 0.0f});
    };
    frame(); // the buffers grow here
    std::size_t triangles = mesh.TriangleCount();
    // Counting starts after the first frame, once the buffers have reached their size.
    const ::test::AllocationCounter allocations;
    frame();
    EXPECT_EQ(allocations.Count(), 0);
    // An equal triangle count shows that the second frame drew as much as the first and did not
    // avoid allocating by drawing less.
    EXPECT_EQ(mesh.TriangleCount(), triangles);
}

} // namespace
} // namespace eng
