// The window drawn in software, under SDL's dummy video driver (a real window surface with no screen): the
// same pixels as the PNG shots' renderer, before and after a resize, and what it does with each surface
// format.

#include "engine/render/SoftwareWindow.hpp"
#include "tests/engine/render/RenderTestSupport.hpp"
#include "tests/engine/render/SoftwareSurface.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using namespace eng;

TEST(SoftwareWindowSurface, DrawsInPlaceIntoXrgbConvertsOtherRgbAndRefusesTheRest) {
    struct Case {
        Uint32 m_format;
        SurfaceUse m_use;
    };
    const Case cases[] = {
        {SDL_PIXELFORMAT_RGB888, SurfaceUse::InPlace}, // what X11 gives: XRGB8888
        {SDL_PIXELFORMAT_ARGB8888, SurfaceUse::InPlace}, {SDL_PIXELFORMAT_BGR888, SurfaceUse::Convert},
        {SDL_PIXELFORMAT_RGBA8888, SurfaceUse::Convert}, {SDL_PIXELFORMAT_ABGR8888, SurfaceUse::Convert},
        {SDL_PIXELFORMAT_RGB565, SurfaceUse::Convert},   {SDL_PIXELFORMAT_RGB24, SurfaceUse::Convert},
        {SDL_PIXELFORMAT_INDEX8, SurfaceUse::Refuse},    {SDL_PIXELFORMAT_INDEX1LSB, SurfaceUse::Refuse},
        {SDL_PIXELFORMAT_YV12, SurfaceUse::Refuse},      {SDL_PIXELFORMAT_UNKNOWN, SurfaceUse::Refuse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowSurfaceUse(c.m_format), c.m_use) << SDL_GetPixelFormatName(c.m_format);
}

/// RGBA texels with every alpha from clear to opaque, so blending and sampling both show.
std::vector<std::uint8_t> Texels(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
            p[2] = 200;
            p[3] = static_cast<std::uint8_t>((x + y) * 255 / (w + h - 2));
        }
    return rgba;
}

/// What a game frame is made of: a hard-edged and an anti-aliased translucent mesh, text-like texture copies
/// (texel for pixel, drawn by the raster), a scaled and a turned one (sampled by SDL), under nested clips.
void DrawScene(Renderer& r, TextureId texture) {
    r.BeginFrame(test::kBackground);
    r.DrawMesh(test::RectMesh({20, 30, 200, 300}, Color::FromRgb(0xd04020)));
    Mesh soft;
    Tessellator t(soft);
    const Vector2 diamond[] = {{150, 100}, {330, 260}, {150, 420}, {-30, 260}};
    t.FillConvexPolygon(diamond, Color(0.1f, 0.5f, 1.0f, 0.6f));
    t.FillCircle({260, 600}, 90.5f, Color(1, 1, 0.2f, 0.7f));
    r.DrawMesh(soft);
    r.DrawTexture(texture, TextureQuad::FromRect({40, 700, 64, 32}));
    r.PushClipRect({10, 10, 240, 520});
    r.DrawTexture(texture, TextureQuad::FromRect({30.4f, 470.6f, 64, 32}), Color(1, 1, 1, 0.5f));
    r.DrawTexture(texture, TextureQuad::FromRect({100, 150, 160, 80}));
    r.PushClipRect({0, 0, 180.3f, 900});
    TextureQuad turned;
    const float c = std::cos(0.4f), s = std::sin(0.4f);
    const Vector2 local[4] = {{0, 0}, {96, 0}, {96, 48}, {0, 48}};
    for (std::size_t i = 0; i < 4; ++i)
        turned.m_corners[i] = {120 + local[i].x * c - local[i].y * s, 300 + local[i].x * s + local[i].y * c};
    r.DrawTexture(texture, turned, Color(1, 0.8f, 0.8f, 0.9f));
    r.PopClipRect();
    r.PopClipRect();
    r.DrawMesh(test::RectMesh({400, 800, 100, 100}, Color(0, 1, 0, 0.5f)));
    r.EndFrame();
}

/// The first pixel (lower-left origin) where the two pictures differ, or success.
::testing::AssertionResult SamePixels(const Image& a, const Image& b) {
    if (a.m_width != b.m_width || a.m_height != b.m_height)
        return ::testing::AssertionFailure()
               << a.m_width << "x" << a.m_height << " against " << b.m_width << "x" << b.m_height;
    for (int y = 0; y < a.m_height; ++y)
        for (int x = 0; x < a.m_width; ++x)
            if (a.At(x, y) != b.At(x, y))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << ": " << ::testing::PrintToString(a.At(x, y))
                       << " against " << ::testing::PrintToString(b.At(x, y));
    return ::testing::AssertionSuccess();
}

/// The shots' renderer's picture of the scene at `size`.
Image ShotOf(PixelSize size) {
    std::unique_ptr<SoftwareRenderer> shot = test::MakeSurface(size);
    if (!shot)
        return {};
    const TextureId texture = shot->CreateTexture(64, 32, Texels(64, 32));
    DrawScene(*shot, texture);
    return shot->ReadPixels();
}

class SoftwareWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        WindowDesc desc;
        desc.m_width = 1000;
        desc.m_height = 1000;
        auto made = SoftwareWindow::Create(desc);
        ASSERT_TRUE(made) << made.ErrorText();
        m_window = made.TakeValue();
    }

    /// The window surface's pixel at (x, y), rows from the top.
    Rgba8 SurfacePixel(int x, int y) const {
        SDL_Surface* s = SDL_GetWindowSurface(m_window->Window());
        const auto* row =
            static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        Uint32 pixel = 0;
        std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * s->format->BytesPerPixel, 4);
        Rgba8 c;
        SDL_GetRGB(pixel, s->format, &c.r, &c.g, &c.b);
        c.a = 255;
        return c;
    }

    std::unique_ptr<SoftwareWindow> m_window;
};

TEST_F(SoftwareWindowTest, DrawsTheSamePixelsAsTheShotsRendererStraightIntoTheWindow) {
    // 9:16 in a square: full height, 562.5 pixels wide rounded, centred, as the GPU window lays it out
    EXPECT_EQ(m_window->GameArea().x, 218);
    EXPECT_EQ(m_window->GetViewportSize(), (PixelSize{563, 1000}));
    EXPECT_TRUE(m_window->DrawsInPlace()) << "the dummy driver's surface is XRGB8888, as X11's";
    EXPECT_EQ(m_window->WindowToViewport({218, 1000}), (Vector2{0, 0}));
    EXPECT_EQ(m_window->WindowToViewport({500, 250}), (Vector2{282, 750}));
    EXPECT_EQ(m_window->NormalizedToViewport({0.5f, 0.5f}), (Vector2{282, 500}));

    const TextureId texture = m_window->CreateTexture(64, 32, Texels(64, 32));
    DrawScene(*m_window, texture);
    const Image drawn = m_window->ReadPixels();
    EXPECT_TRUE(SamePixels(drawn, ShotOf({563, 1000})));
    m_window->Present();

    // the window's own pixels: bars black, the game area what was drawn (its top row is y = 0 in SDL's rows)
    EXPECT_EQ(SurfacePixel(10, 500), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(SurfacePixel(990, 500), (Rgba8{0, 0, 0, 255}));
    for (const auto& [x, y] : {std::pair{0, 0}, {100, 100}, {150, 260}, {260, 600}, {562, 999}})
        EXPECT_EQ(SurfacePixel(218 + x, 999 - y), drawn.At(x, y)) << x << "," << y;
}

TEST_F(SoftwareWindowTest, AfterAResizeDrawsIntoTheNewSurfaceAndKeepsItsTextures) {
    const TextureId texture = m_window->CreateTexture(64, 32, Texels(64, 32));
    DrawScene(*m_window, texture);
    m_window->Present();

    SDL_SetWindowSize(m_window->Window(), 600, 500);
    m_window->RefreshViewport();
    // now the height limits: 281 x 500, centred across
    EXPECT_EQ(m_window->GetViewportSize(), (PixelSize{281, 500}));
    EXPECT_EQ(m_window->GameArea().x, 159);
    EXPECT_EQ(m_window->WindowToViewport({159, 500}), (Vector2{0, 0}));
    ASSERT_TRUE(m_window->HasTexture(texture));
    DrawScene(*m_window, texture);
    EXPECT_TRUE(SamePixels(m_window->ReadPixels(), ShotOf({281, 500})))
        << "the scaled and turned copies need SDL's texture, made again for the new surface";
    m_window->Present();
    EXPECT_EQ(SurfacePixel(5, 250), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(SurfacePixel(159 + 1, 499 - 1), m_window->ReadPixels().At(1, 1));
}

} // namespace
