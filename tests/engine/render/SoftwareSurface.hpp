#pragma once
// What the backend tests draw with: a software surface that needs no display, and a hard-edged
// rectangle, so that a pixel is either inside or outside with nothing blended at the edge.

#include "engine/render/Geometry.hpp"
#include "engine/render/SdlRenderer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace test {

/// A software surface of `size`; null (and a failed test) when it cannot be made.
inline std::unique_ptr<eng::SoftwareRenderer> MakeSurface(eng::PixelSize size = {100, 100}) {
    // the dummy driver keeps SDL off any real screen
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto surface = eng::SoftwareRenderer::Create(size);
    EXPECT_TRUE(surface) << surface.ErrorText();
    return surface ? surface.TakeValue() : nullptr;
}

/// Two triangles covering the rectangle, hard edges.
inline eng::Mesh RectMesh(eng::Rect r, eng::Color color) {
    eng::Mesh mesh;
    eng::Tessellator t(mesh);
    t.SetAntiAlias(false);
    const eng::Vector2 corners[] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    t.FillConvexPolygon(corners, color);
    return mesh;
}

} // namespace test
