// The software backend fills meshes itself and leaves textures to SDL: the two must land in draw order, be
// cut by the same clip, and a texture copied pixel for pixel must look as its triangles would.

#include "tests/engine/render/SoftwareSurface.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace eng;
using test::MakeSurface;
using test::RectMesh;

// The clear colour. Its channels, 32, 64 and 96, all differ, so swapped channels or background
// showing through cannot pass unnoticed.
constexpr Color kSlate = Color::FromRgb(0x204060);

// Texels as CreateTexture and UpdateTexture are given them here: four bytes each in r, g, b, a
// order with no padding between rows, so 8 by 8 makes 256 bytes.
std::vector<std::uint8_t> Solid(int width, int height, Rgba8 c) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < width * height; ++i)
        out.insert(out.end(), {c.r, c.g, c.b, c.a});
    return out;
}

// The largest difference in any one channel. The operands are promoted to int first, so 0 - 255
// gives -255 instead of wrapping round.
int Distance(Rgba8 a, Rgba8 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

TEST(SoftwareRendererDrawing, LandsMeshesAndTexturesInTheOrderTheyWereDrawn) {
    auto surface = MakeSurface({60, 40});
    ASSERT_TRUE(surface);
    const TextureId white = surface->CreateTexture(8, 8, Solid(8, 8, {255, 255, 255, 255}));
    ASSERT_TRUE(white);
    // The second frame draws the same scene on a surface already drawn to and read back, so
    // nothing carried over from the first may change the order.
    for (int frame = 0; frame < 2; ++frame) {
        surface->BeginFrame(kSlate);
        surface->DrawMesh(RectMesh({0, 0, 60, 40}, Color(1, 0, 0)));
        // copied pixel for pixel, then stretched (drawn as triangles): both kinds of SDL drawing
        surface->DrawTexture(white, TextureQuad::FromRect({4, 4, 8, 8}), Color(0, 1, 0));
        surface->DrawTexture(white, TextureQuad::FromRect({30, 10, 16, 16}), Color(0, 0, 1));
        // Spans x 8 to 38, so it hides the right half of the copy (x 4 to 12) and the left half of
        // the stretched texture (x 30 to 46). The probes below sit on either side of those edges.
        surface->DrawMesh(RectMesh({8, 0, 30, 40}, Color(1, 1, 0)));
        surface->DrawTexture(white, TextureQuad::FromRect({20, 30, 8, 8}), Color(1, 1, 1, 0.5f));
        surface->EndFrame();
        const Image image = surface->ReadPixels();
        EXPECT_EQ(image.At(6, 6), (Rgba8{0, 255, 0, 255})) << "the copy over the first mesh";
        EXPECT_EQ(image.At(10, 6), (Rgba8{255, 255, 0, 255})) << "the second mesh over the copy";
        EXPECT_EQ(image.At(34, 14), (Rgba8{255, 255, 0, 255}))
            << "the second mesh over the stretched texture";
        EXPECT_EQ(image.At(42, 14), (Rgba8{0, 0, 255, 255}))
            << "the stretched texture beside the second mesh";
        // Blue goes from 0 half way to 255, which is 127.5; the tolerance of 2 leaves room for how
        // the blend rounds.
        EXPECT_LE(Distance(image.At(24, 34), {255, 255, 128, 255}), 2) << "half white over the second mesh";
        EXPECT_EQ(image.At(50, 35), (Rgba8{255, 0, 0, 255})) << "the first mesh alone";
    }
}

TEST(SoftwareRendererDrawing, CopiesTexturesAtTheirOwnSizeOntoTheNearestPixels) {
    auto surface = MakeSurface({64, 32});
    ASSERT_TRUE(surface);
    // an anti-aliased glyph in miniature: white, alpha rising across and down
    const int size = 12;
    // Alpha peaks at 20 * 11 + 3 * 11 = 253, so the cap at 255 is not reached and the ramp has no
    // flat part. A sideways shift of one pixel or a vertical flip therefore breaks the comparison
    // below.
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            texels.insert(texels.end(),
                          {255, 255, 255, static_cast<std::uint8_t>(std::min(255, 20 * x + 3 * y))});
    const TextureId glyph = surface->CreateTexture(size, size, texels);
    ASSERT_TRUE(glyph);
    const Color tint(1, 0.5f, 0.25f, 0.8f);
    surface->BeginFrame(kSlate);
    surface->DrawTexture(glyph, TextureQuad::FromRect({4, 10, size, size}), tint);
    // off the pixel grid by less than half a pixel: lands where the one above does, 30 pixels over
    surface->DrawTexture(glyph, TextureQuad::FromRect({34.3f, 9.8f, size, size}), tint);
    surface->EndFrame();
    const Image image = surface->ReadPixels();
    const Rgba8 slate = ToRgba8(kSlate);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // 34.3 rounds to 34 and 9.8 to 10, so both copies must match exactly, without any
            // resampling.
            const Rgba8 a = image.At(4 + x, 10 + y), b = image.At(34 + x, 10 + y);
            ASSERT_EQ(a, b) << x << ", " << y;
            // the texel (row 0 at the top) tinted, over the slate
            const int row = size - 1 - y;
            // Worked for x = 5, row = 0: alpha is 0.8 * 100 / 255 = 0.314, so red is 255 * 0.314 +
            // 32 * 0.686, about 102. The tint's 0.5 and 0.25 appear below as 128 and 64.
            const double alpha = 0.8 * std::min(255, 20 * x + 3 * row) / 255.0;
            const Rgba8 want{static_cast<std::uint8_t>(std::lround(255 * alpha + slate.r * (1 - alpha))),
                             static_cast<std::uint8_t>(std::lround(128 * alpha + slate.g * (1 - alpha))),
                             static_cast<std::uint8_t>(std::lround(64 * alpha + slate.b * (1 - alpha))), 255};
            ASSERT_LE(Distance(a, want), 3) << x << ", " << y;
        }
    }
    // The copy fills columns 4 to 15, so 3 and 16 are the first columns outside it and must still
    // be background.
    EXPECT_EQ(image.At(3, 15), slate);
    EXPECT_EQ(image.At(16, 15), slate);

    // new pixels reach the copy too
    ASSERT_TRUE(surface->UpdateTexture(glyph, Solid(size, size, {0, 255, 0, 255})));
    surface->BeginFrame(kSlate);
    surface->DrawTexture(glyph, TextureQuad::FromRect({4, 10, size, size}));
    surface->EndFrame();
    EXPECT_EQ(surface->ReadPixels().At(9, 15), (Rgba8{0, 255, 0, 255}));
}

TEST(SoftwareRendererDrawing, ClipsMeshesAndTexturesAtTheSamePixels) {
    auto surface = MakeSurface({48, 40});
    ASSERT_TRUE(surface);
    const TextureId white = surface->CreateTexture(48, 40, Solid(48, 40, {255, 255, 255, 255}));
    ASSERT_TRUE(white);
    // Fractional edges round to the nearest pixel. The first clip runs from 10 to 31 and from 9 to
    // 24, 315 pixels; the second hangs off two sides of the surface and leaves 15 * 9 = 135; the
    // third has both its side edges round to 4 and shows nothing.
    const Rect clips[] = {{10.4f, 8.6f, 20.2f, 15.5f}, {-5, 30.5f, 20, 30}, {3.5f, 3.5f, 0.4f, 20}};
    for (const Rect& clip : clips) {
        surface->BeginFrame(Color::Black());
        surface->PushClipRect(clip);
        surface->DrawMesh(RectMesh({-10, -10, 80, 80}, Color::White()));
        surface->PopClipRect();
        surface->EndFrame();
        const Image mesh = surface->ReadPixels();
        surface->BeginFrame(Color::Black());
        surface->PushClipRect(clip);
        surface->DrawTexture(white, TextureQuad::FromRect({0, 0, 48, 40}));
        surface->PopClipRect();
        surface->EndFrame();
        const Image texture = surface->ReadPixels();
        int differ = 0, shown = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 48; ++x) {
                differ += mesh.At(x, y) != texture.At(x, y);
                shown += mesh.At(x, y).r == 255;
            }
        }
        EXPECT_EQ(differ, 0) << "clip at " << clip.x << ", " << clip.y;
        // Only the left edge and the far y edge are held to the surface, because no clip in the
        // table crosses the other two. A new clip that does needs those limits added here.
        const long width = std::lround(clip.x + clip.width) - std::max(0L, std::lround(clip.x));
        const long height = std::min(40L, std::lround(clip.y + clip.height)) - std::lround(clip.y);
        EXPECT_EQ(shown, std::max(0L, width) * std::max(0L, height))
            << "clip at " << clip.x << ", " << clip.y;
    }
}

} // namespace
