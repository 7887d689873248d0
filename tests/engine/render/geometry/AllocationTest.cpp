// Counts heap allocations to check that a steady frame draws without any.

#include "engine/render/Geometry.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace eng {
namespace {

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
    g_allocations = 0;
    g_counting = true;
    frame();
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(mesh.TriangleCount(), triangles);
}

} // namespace
} // namespace eng
