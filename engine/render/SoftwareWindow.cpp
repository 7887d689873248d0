#include "engine/render/SoftwareWindow.hpp"

#include "engine/core/Log.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

namespace eng {

SurfaceUse WindowSurfaceUse(Uint32 format) {
    // XRGB8888 is SDL's RGB888: the same bytes as the raster's ARGB, with a top byte the display ignores
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888)
        return SurfaceUse::InPlace;
    if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_FOURCC(format) ||
        SDL_ISPIXELFORMAT_INDEXED(format))
        return SurfaceUse::Refuse;
    // 16- to 32-bit packed or byte-array RGB: SDL's blitter converts into every one of them
    const int bytes = SDL_BYTESPERPIXEL(format);
    return bytes >= 2 && bytes <= 4 ? SurfaceUse::Convert : SurfaceUse::Refuse;
}

Result<std::unique_ptr<SoftwareWindow>> SoftwareWindow::Create(const WindowDesc& desc, int threads) {
    if (const Result<SdlApi>& sdl = LoadSdl(); !sdl)
        return Fail("cannot open a window: " + sdl.ErrorText());
    // Without this SDL makes a GL context just to ask whether it could present through one, which loads the
    // very driver this window is here to avoid. Set before the first window surface of the process.
    Sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl::Subsystem video(SDL_INIT_VIDEO);
    if (!video.Ok())
        return Fail(std::string("cannot start SDL video: ") + Sdl().GetError());
    Result<sdl::WindowPtr> window = sdl::OpenWindow(desc);
    if (!window)
        return window.AsFailure();
    std::unique_ptr<SoftwareWindow> made(
        new SoftwareWindow(std::move(video), window.TakeValue(), desc.m_gameAspect, threads));
    if (const Status built = made->Rebuild(); !built)
        return built.AsFailure();
    Log::Info("render: window drawn in software (", made->FillThreads(), " fill threads, ",
              Sdl().GetPixelFormatName(made->m_windowSurface->format->format),
              made->m_inPlace ? ", in place)" : ", converted at each frame)");
    return made;
}

SoftwareWindow::SoftwareWindow(sdl::Subsystem video, sdl::WindowPtr window, PixelSize aspect, int threads)
    : m_video(std::move(video)), m_window(std::move(window)), m_aspect(aspect), m_raster(threads) {}

SoftwareWindow::~SoftwareWindow() {
    // SDL's textures belong to its renderer: they go first
    m_textures.clear();
}

Status SoftwareWindow::Rebuild() {
    // what drew on the old surface goes first; the old surface itself is SDL's and may already be gone
    for (Texture& t : m_textures)
        t.m_sdl.reset();
    m_sdl.reset();
    m_canvas.reset();
    m_raster.SetTarget({});
    m_sdlPending = false;
    m_windowSurface = Sdl().GetWindowSurface(m_window.get());
    SDL_Surface* surface = m_windowSurface;
    if (!surface)
        return Fail(std::string("cannot get the window's surface to draw on: ") + Sdl().GetError());
    if (surface->w <= 0 || surface->h <= 0)
        return Fail("the window's surface has no pixels (" + std::to_string(surface->w) + "x" +
                    std::to_string(surface->h) + ")");
    const Uint32 format = surface->format->format;
    const SurfaceUse use = WindowSurfaceUse(format);
    if (use == SurfaceUse::Refuse)
        return Fail(std::string("the window's surface holds ") + Sdl().GetPixelFormatName(format) +
                    " pixels; a window drawn in software needs 16- to 32-bit RGB (try --renderer gpu)");
    m_area = LetterboxedGameArea({surface->w, surface->h}, m_aspect);
    // in place needs pixels at a fixed address without locking, in whole 32-bit steps
    m_inPlace = use == SurfaceUse::InPlace && !SDL_MUSTLOCK(surface) && surface->pitch % 4 == 0;
    if (m_inPlace) {
        auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(m_area.y) * surface->pitch +
                       static_cast<std::ptrdiff_t>(m_area.x) * 4;
        // a view, not a copy: SDL's renderer and the raster both write the window's own pixels
        m_canvas.reset(Sdl().CreateRGBSurfaceWithFormatFrom(origin, m_area.w, m_area.h, 32, surface->pitch,
                                                            SDL_PIXELFORMAT_ARGB8888));
    } else {
        m_canvas.reset(Sdl().CreateRGBSurfaceWithFormat(0, m_area.w, m_area.h, 32, SDL_PIXELFORMAT_ARGB8888));
        if (m_canvas)
            Sdl().SetSurfaceBlendMode(m_canvas.get(), SDL_BLENDMODE_NONE);
    }
    if (!m_canvas)
        return Fail(std::string("cannot make the surface a frame is drawn on: ") + Sdl().GetError());
    m_sdl.reset(Sdl().CreateSoftwareRenderer(m_canvas.get()));
    if (!m_sdl) {
        m_canvas.reset();
        return Fail(std::string("cannot make a software renderer for the window: ") + Sdl().GetError());
    }
    Sdl().SetRenderDrawBlendMode(m_sdl.get(), SDL_BLENDMODE_BLEND);
    m_raster.SetTarget(
        {static_cast<std::uint32_t*>(m_canvas->pixels), m_area.w, m_area.h, m_canvas->pitch / 4});
    std::vector<std::uint8_t> rgba;
    for (Texture& t : m_textures) {
        if (!t.Live())
            continue;
        rgba.resize(t.m_argb.size() * 4);
        for (std::size_t i = 0; i < t.m_argb.size(); ++i) {
            const Rgba8 p = UnpackArgb(t.m_argb[i]);
            rgba[4 * i] = p.r;
            rgba[4 * i + 1] = p.g;
            rgba[4 * i + 2] = p.b;
            rgba[4 * i + 3] = p.a;
        }
        // the raster still copies its texels; only scaled or turned quads of it would go missing
        if (!MakeSdlTexture(t, rgba))
            Log::Error("render: a ", t.m_width, "x", t.m_height,
                       " texture was lost with the old window surface");
    }
    return Success();
}

void SoftwareWindow::RefreshViewport() {
    if (const Status built = Rebuild(); !built) {
        if (!m_reportedFailure)
            Log::Error("render: ", built.ErrorText());
        m_reportedFailure = true;
        return;
    }
    m_reportedFailure = false;
}

Vector2 SoftwareWindow::WindowToViewport(Vector2 windowPoint) const {
    int ww = 0, wh = 0;
    Sdl().GetWindowSize(m_window.get(), &ww, &wh);
    const int ow = m_windowSurface ? m_windowSurface->w : ww, oh = m_windowSurface ? m_windowSurface->h : wh;
    // the surface is in pixels, the window's events in points: they differ on high-DPI screens
    const float sx = ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(oh) / static_cast<float>(wh) : 1.0f;
    const float px = windowPoint.x * sx - static_cast<float>(m_area.x);
    const float py = windowPoint.y * sy - static_cast<float>(m_area.y);
    return {px, static_cast<float>(m_area.h) - py};
}

Vector2 SoftwareWindow::NormalizedToViewport(Vector2 normalized) const {
    const int ow = m_windowSurface ? m_windowSurface->w : 0, oh = m_windowSurface ? m_windowSurface->h : 0;
    const float px = normalized.x * static_cast<float>(ow) - static_cast<float>(m_area.x);
    const float py = normalized.y * static_cast<float>(oh) - static_cast<float>(m_area.y);
    return {px, static_cast<float>(m_area.h) - py};
}

int SoftwareWindow::DisplayRefreshRate() const {
    const int display = Sdl().GetWindowDisplayIndex(m_window.get());
    SDL_DisplayMode mode{};
    if (display < 0 || Sdl().GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

void SoftwareWindow::FlushSdl() {
    if (!m_sdlPending)
        return;
    Sdl().RenderFlush(m_sdl.get());
    m_sdlPending = false;
}

void SoftwareWindow::DoBeginFrame(Color clear) {
    if (!Ready())
        return;
    FlushSdl();
    // the letterbox bars, in the window's own format: the game area is cleared by the raster
    SDL_Surface* s = m_windowSurface;
    const Uint32 black = Sdl().MapRGB(s->format, 0, 0, 0);
    const SDL_Rect bars[4] = {{0, 0, s->w, m_area.y},
                              {0, m_area.y + m_area.h, s->w, s->h - m_area.y - m_area.h},
                              {0, m_area.y, m_area.x, m_area.h},
                              {m_area.x + m_area.w, m_area.y, s->w - m_area.x - m_area.w, m_area.h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0)
            Sdl().FillRect(s, &bar, black);
    m_raster.Clear(PackArgb(ToRgba8(clear)));
}

void SoftwareWindow::DoDrawMesh(const Mesh& mesh) {
    if (!Ready())
        return;
    FlushSdl();
    m_raster.FillMesh(mesh);
}

void SoftwareWindow::DoDrawTexture(std::uint32_t slot, const TextureQuad& quad, Color tint) {
    if (!Ready())
        return;
    const Texture& texture = m_textures[slot];
    const std::optional<TexelBlit> blit = AsTexelBlit(texture.m_width, texture.m_height, quad, m_area.h);
    if (!blit) {
        if (!texture.m_sdl)
            return;
        // scaled or turned: SDL's software renderer samples it, as it does for the PNG shots
        m_sdlPending = true;
        sdl::DrawTextureQuad(m_sdl.get(), texture.m_sdl.get(), quad, tint, m_area.h);
        return;
    }
    FlushSdl();
    m_raster.DrawBlit(texture.m_argb.data(), texture.m_width, *blit, PackArgb(ToRgba8(tint)));
}

void SoftwareWindow::DoSetClip(const std::optional<Rect>& rect) {
    if (!Ready())
        return;
    if (!rect) {
        Sdl().RenderSetClipRect(m_sdl.get(), nullptr);
        m_raster.SetClip(std::nullopt);
        return;
    }
    const RasterRect r = ClipToRows(*rect, m_area.h);
    const SDL_Rect clip{r.m_x0, r.m_y0, r.m_x1 - r.m_x0, r.m_y1 - r.m_y0};
    Sdl().RenderSetClipRect(m_sdl.get(), &clip);
    m_raster.SetClip(r);
}

void SoftwareWindow::DoEndFrame() {
    if (Ready())
        FlushSdl();
}

void SoftwareWindow::DoPresent() {
    if (!Ready())
        return;
    FlushSdl();
    if (!m_inPlace) {
        SDL_Rect target = m_area;
        if (Sdl().UpperBlit(m_canvas.get(), nullptr, m_windowSurface, &target) != 0)
            Log::Error("render: cannot copy the frame into the window: ", Sdl().GetError());
    }
    if (Sdl().UpdateWindowSurface(m_window.get()) != 0) {
        // the surface went with a size change whose event is still to come: fetch the new one now
        RefreshViewport();
    }
}

bool SoftwareWindow::MakeSdlTexture(Texture& texture, std::span<const std::uint8_t> rgba) {
    // the same texture as the PNG shots' renderer makes, so that SDL samples it to the same pixels
    texture.m_sdl = sdl::MakeTexture(m_sdl.get(), texture.m_width, texture.m_height, rgba);
    return texture.m_sdl != nullptr;
}

bool SoftwareWindow::DoCreateTexture(std::uint32_t slot, int width, int height,
                                     std::span<const std::uint8_t> rgba) {
    if (m_textures.size() <= slot)
        m_textures.resize(slot + 1);
    Texture& texture = m_textures[slot];
    texture = {};
    texture.m_width = width;
    texture.m_height = height;
    RgbaToArgb(rgba, texture.m_argb);
    // with no surface at the moment (a failed resize) SDL's copy is made when there is one again
    if (Ready() && !MakeSdlTexture(texture, rgba)) {
        texture = {};
        return false;
    }
    return true;
}

bool SoftwareWindow::DoUpdateTexture(std::uint32_t slot, std::span<const std::uint8_t> rgba) {
    Texture& texture = m_textures[slot];
    RgbaToArgb(rgba, texture.m_argb);
    if (texture.m_sdl &&
        Sdl().UpdateTexture(texture.m_sdl.get(), nullptr, rgba.data(), texture.m_width * 4) != 0) {
        Log::Error("render: cannot update a texture: ", Sdl().GetError());
        return false;
    }
    return true;
}

void SoftwareWindow::DoDestroyTexture(std::uint32_t slot) {
    m_textures[slot] = {};
}

Image SoftwareWindow::ReadPixels() {
    Image image;
    if (!Ready())
        return image;
    FlushSdl();
    image.m_width = m_area.w;
    image.m_height = m_area.h;
    image.m_rgba.resize(static_cast<std::size_t>(image.m_width) * static_cast<std::size_t>(image.m_height) *
                        4);
    if (Sdl().ConvertPixels(m_area.w, m_area.h, SDL_PIXELFORMAT_ARGB8888, m_canvas->pixels, m_canvas->pitch,
                            SDL_PIXELFORMAT_RGBA32, image.m_rgba.data(), image.m_width * 4) != 0) {
        Log::Error("render: cannot read pixels back: ", Sdl().GetError());
        return {};
    }
    return image;
}

} // namespace eng
