/*
 * Exercises the drawing backends directly, with no scene: software surfaces whose pixels are read
 * back, and NullRenderers checked through their counters and handles. A drawing test makes a
 * surface, puts its draws between BeginFrame and EndFrame, then compares ReadPixels and FrameStats
 * with what the geometry predicts. Image coordinates start at the lower left, while texture bytes
 * run in rows from the top. MakeSurface returns null on failure, so the ASSERT after it has to
 * come before the pointer is used.
 */
#include "tests/engine/render/RenderTestSupport.hpp"
#include "tests/engine/render/SoftwareSurface.hpp"

#include <cstdlib>

namespace {

using namespace eng;
using test::kBackground;
using test::kBackground8;
using test::kRed8;
using test::MakeSurface;
using test::Near;
using test::RectMesh;

TEST(SoftwareRenderer, WorksWithoutADisplayAndClearsToTheBackground) {
    auto surface = MakeSurface({64, 32});
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->GetViewportSize(), (PixelSize{64, 32}));
    surface->BeginFrame(kBackground);
    surface->EndFrame();
    Image image = surface->ReadPixels();
    ASSERT_EQ(image.m_width, 64);
    ASSERT_EQ(image.m_height, 32);
    // Opposite corners show that the clear reaches the full 64x32 area, and exact equality is fair
    // because nothing is blended.
    EXPECT_EQ(image.At(0, 0), kBackground8);
    EXPECT_EQ(image.At(63, 31), kBackground8);
}

TEST(SoftwareRenderer, RefusesAnEmptySurface) {
    // The width alone is out of range here; a height of 10 lies within 1 to 8192. In the message,
    // "0x10" reads as width by height, not as a hexadecimal number.
    const auto surface = SoftwareRenderer::Create({0, 10});
    ASSERT_FALSE(surface);
    EXPECT_EQ(surface.ErrorText(), "a software surface of 0x10 pixels: each side must be from 1 to 8192");
}

TEST(SoftwareRenderer, DrawsATextureUprightWithItsFirstRowAtTheTop) {
    auto surface = MakeSurface();
    ASSERT_TRUE(surface);
    // quadrants, rows from the top: red green / blue white (SDL's software renderer samples a texture of two
    // pixels across wrongly, so each quadrant is two by two)
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Here y is a texture row counted from the top, so x = 3, y = 0 gives green and x = 0,
            // y = 3 gives blue.
            const Rgba8 c = y < 2 ? (x < 2 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 255, 0, 255})
                                  : (x < 2 ? Rgba8{0, 0, 255, 255} : Rgba8{255, 255, 255, 255});
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    }
    TextureId texture = surface->CreateTexture(4, 4, pixels);
    ASSERT_TRUE(texture);
    EXPECT_EQ(surface->GetTextureSize(texture), (PixelSize{4, 4}));
    surface->BeginFrame(kBackground);
    surface->DrawTexture(texture, TextureQuad::FromRect({10, 10, 40, 40}));
    surface->EndFrame();
    Image image = surface->ReadPixels();
    // The quad spans 10 to 50 on both axes, so the quadrants meet at 30 and y = 40 lies in the
    // upper half. A texel covers 10 pixels, which puts samples at 20 and 40 between two texels of
    // one colour, clear of the seam.
    EXPECT_TRUE(Near(image.At(20, 40), {255, 0, 0, 255})) << "upper left";
    EXPECT_TRUE(Near(image.At(40, 40), {0, 255, 0, 255})) << "upper right";
    EXPECT_TRUE(Near(image.At(20, 20), {0, 0, 255, 255})) << "lower left";
    EXPECT_TRUE(Near(image.At(40, 20), {255, 255, 255, 255})) << "lower right";
    EXPECT_EQ(image.At(60, 30), kBackground8) << "outside the quad";
    EXPECT_EQ(surface->FrameStats().m_textureDraws, 1);
}

TEST(SoftwareRenderer, TintsUpdatesAndForgetsTextures) {
    auto surface = MakeSurface();
    ASSERT_TRUE(surface);
    std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    TextureId texture = surface->CreateTexture(4, 4, white);
    ASSERT_TRUE(texture);
    surface->BeginFrame(kBackground);
    // The tint multiplies the texels: white times (1, 0, 0, 1) leaves pure red.
    surface->DrawTexture(texture, TextureQuad::FromRect({0, 0, 50, 50}), Color(1, 0, 0, 1));
    surface->EndFrame();
    EXPECT_TRUE(Near(surface->ReadPixels().At(25, 25), kRed8));

    std::vector<std::uint8_t> blue(4 * 4 * 4, 0);
    // Steps one RGBA texel at a time, setting blue at offset 2 and alpha at offset 3. The buffer
    // starts at zero, so without the alpha the texels would be fully transparent.
    for (std::size_t i = 0; i < blue.size(); i += 4)
        blue[i + 2] = blue[i + 3] = 255;
    EXPECT_TRUE(surface->UpdateTexture(texture, blue));
    surface->BeginFrame(kBackground);
    surface->DrawTexture(texture, TextureQuad::FromRect({0, 0, 50, 50}));
    surface->EndFrame();
    EXPECT_TRUE(Near(surface->ReadPixels().At(25, 25), {0, 0, 255, 255}));

    surface->DestroyTexture(texture);
    EXPECT_FALSE(surface->HasTexture(texture));
    EXPECT_EQ(surface->LiveTextureCount(), 0u);
    // A dead handle must be refused without side effects: the update returns false, and the later
    // draw leaves the background untouched and is not counted.
    EXPECT_FALSE(surface->UpdateTexture(texture, blue));
    surface->DestroyTexture(texture); // harmless twice
    surface->BeginFrame(kBackground);
    surface->DrawTexture(texture, TextureQuad::FromRect({0, 0, 50, 50}));
    surface->EndFrame();
    EXPECT_EQ(surface->ReadPixels().At(25, 25), kBackground8);
    EXPECT_EQ(surface->FrameStats().m_textureDraws, 0);
}

TEST(SoftwareRenderer, MakesTexturesFromSurfacesOfAnyFormat) {
    auto surface = MakeSurface();
    ASSERT_TRUE(surface);
    sdl::SurfacePtr source(SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(source);
    // Red and blue differ by 20, well beyond Near's default tolerance of 6, so swapping them
    // during the format conversion would fail the test.
    SDL_FillRect(source.get(), nullptr, SDL_MapRGBA(source->format, 10, 200, 30, 255));
    TextureId texture = surface->CreateTextureFromSurface(*source);
    ASSERT_TRUE(texture);
    EXPECT_EQ(surface->GetTextureSize(texture), (PixelSize{8, 4}));
    surface->BeginFrame(kBackground);
    surface->DrawTexture(texture, TextureQuad::FromRect({0, 0, 80, 40}));
    surface->EndFrame();
    EXPECT_TRUE(Near(surface->ReadPixels().At(40, 20), {10, 200, 30, 255}));
}

TEST(Renderer, TextureHandlesNeverNameAnotherTexture) {
    NullRenderer a, b;
    const std::vector<std::uint8_t> pixel = {1, 2, 3, 4};
    TextureId inA = a.CreateTexture(1, 1, pixel);
    TextureId inB = b.CreateTexture(1, 1, pixel);
    ASSERT_TRUE(inA && inB);
    // Equal indices make the next check meaningful: the index alone cannot tell the two handles
    // apart, so the rest of the handle must.
    EXPECT_EQ(inA.m_index, inB.m_index) << "both use their first slot";
    EXPECT_FALSE(b.HasTexture(inA)) << "a handle of another renderer";
    a.DestroyTexture(inA);
    TextureId again = a.CreateTexture(1, 1, pixel);
    EXPECT_EQ(again.m_index, inA.m_index) << "the slot is reused";
    EXPECT_FALSE(a.HasTexture(inA)) << "the old handle stays gone";
    EXPECT_TRUE(a.HasTexture(again));
    EXPECT_FALSE(a.HasTexture(TextureId{}));
}

TEST(SoftwareRenderer, ClipsToNestedRectanglesAndDropsDrawsUnderAnEmptyOne) {
    auto surface = MakeSurface();
    ASSERT_TRUE(surface);
    const Mesh everything = RectMesh({0, 0, 100, 100}, Color::FromRgb(0xff0000));
    surface->BeginFrame(kBackground);
    surface->PushClipRect({0, 0, 60, 100});
    surface->PushClipRect({30, 20, 60, 100});
    // The active clip is the intersection of the stack: x 0..60 with 30..90 gives 30..60, and y
    // 0..100 with 20..120, cut at 100, gives 20..100.
    EXPECT_EQ(surface->CurrentClipRect(), (Rect{30, 20, 30, 80}));
    surface->DrawMesh(everything);
    surface->PopClipRect();
    surface->PopClipRect();
    EXPECT_FALSE(surface->CurrentClipRect());
    surface->EndFrame();
    Image image = surface->ReadPixels();
    EXPECT_EQ(image.At(45, 50), kRed8);
    EXPECT_EQ(image.At(25, 50), kBackground8) << "left of the inner clip";
    EXPECT_EQ(image.At(65, 50), kBackground8) << "right of the outer clip";
    EXPECT_EQ(image.At(45, 10), kBackground8) << "below the inner clip";

    surface->BeginFrame(kBackground);
    surface->PushClipRect({0, 0, 10, 10});
    // This rectangle shares no area with the one before it, so the draw counts as clipped rather
    // than as a mesh. The pixel at (5, 5) lies inside the outer clip and would turn red if the
    // inner one were ignored.
    surface->PushClipRect({50, 50, 10, 10});
    surface->DrawMesh(everything);
    surface->PopClipRect();
    surface->PopClipRect();
    surface->EndFrame();
    EXPECT_EQ(surface->FrameStats().m_meshes, 0);
    EXPECT_EQ(surface->FrameStats().m_clippedDraws, 1);
    EXPECT_EQ(surface->ReadPixels().At(5, 5), kBackground8);
}

TEST(NullRenderer, CountsWhatItIsAskedToDraw) {
    NullRenderer null({20, 20});
    const Mesh mesh = RectMesh({0, 0, 5, 5}, Color::White());
    null.BeginFrame(Color::Black());
    null.DrawMesh(mesh);
    null.DrawMesh(mesh);
    null.DrawMesh(Mesh{}); // empty meshes are not draws
    null.EndFrame();
    EXPECT_EQ(null.FrameStats().m_meshes, 2);
    EXPECT_EQ(null.FrameStats().m_triangles, 2 * mesh.TriangleCount());
    // Beginning a frame clears the frame counters but not the totals, and it is the begin that
    // FramesBegun counts: it reads 2 before the second EndFrame.
    null.BeginFrame(Color::Black());
    EXPECT_EQ(null.FrameStats().m_meshes, 0) << "frame counts restart";
    EXPECT_EQ(null.TotalStats().m_meshes, 2);
    EXPECT_EQ(null.FramesBegun(), 2);
    null.EndFrame();
    EXPECT_TRUE(null.ReadPixels().Empty());
}

} // namespace
