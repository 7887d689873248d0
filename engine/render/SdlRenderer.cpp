/*
 * Draws frames through SDL, into a window or into a surface in memory. A shared base turns
 * viewport positions, clips and textures into SDL calls and owns the SDL objects. The window
 * renderer adds a letterboxed viewport and the conversion of window points into it. The software
 * renderer fills meshes, and the texture quads it can express as blits, with its own raster
 * directly in the surface's pixels, and leaves the remaining quads to SDL. Since both write to the
 * same pixels, pending SDL work is flushed before the raster draws or the surface is saved.
 */
#include "engine/render/SdlRenderer.hpp"

#include "engine/core/Log.hpp"
#include "engine/render/PngWriter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace eng {

namespace sdl {
// Records the flags only after a successful start. SDL counts starts and stops per subsystem, so
// the destructor must quit exactly what was started here and nothing after a failure.
Subsystem::Subsystem(Uint32 flags) {
    if (LoadSdl() && Sdl().InitSubSystem(flags) == 0)
        m_flags = flags;
}

Subsystem::~Subsystem() {
    if (m_flags)
        Sdl().QuitSubSystem(m_flags);
}

// Gives up its own subsystem before taking over the other's, and zeroes the source so that only
// one object quits it. Without the self test, an object assigned to itself would quit its
// subsystem and forget it.
Subsystem& Subsystem::operator=(Subsystem&& o) noexcept {
    if (this != &o) {
        if (m_flags)
            Sdl().QuitSubSystem(m_flags);
        m_flags = o.m_flags;
        o.m_flags = 0;
    }
    return *this;
}
} // namespace sdl

namespace {
SDL_Color ToSdlColor(Color c) {
    Rgba8 p = ToRgba8(c);
    return {p.r, p.g, p.b, p.a};
}

// Writes a surface of any pixel format. WritePngFile receives raw bytes, so other formats are
// first converted into a copy, which `converted` keeps alive until the write is over; the caller's
// surface keeps its format.
Status WritePng(SDL_Surface* surface, const std::string& path) {
    sdl::SurfacePtr converted;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        converted.reset(Sdl().ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
        if (!converted)
            return Fail("cannot write the PNG file " + path + ": " + Sdl().GetError());
        surface = converted.get();
    }
    if (SDL_MUSTLOCK(surface) && Sdl().LockSurface(surface) != 0)
        return Fail("cannot write the PNG file " + path + ": " + Sdl().GetError());
    // The status is held back until the surface is unlocked, so a failed write unlocks it too. The
    // pitch goes along because rows of a surface may end in padding.
    const Status written = WritePngFile({static_cast<const std::uint8_t*>(surface->pixels), surface->w,
                                         surface->h, static_cast<std::size_t>(surface->pitch)},
                                        path);
    if (SDL_MUSTLOCK(surface))
        Sdl().UnlockSurface(surface);
    return written;
}
} // namespace

// The rows of an Image have no padding, hence a pitch of width * 4; m_rgba must hold height times
// that many bytes.
Status SavePng(const Image& image, const std::string& path) {
    if (image.Empty())
        return Fail("cannot write the PNG file " + path + ": the image is empty");
    return WritePngFile(
        {image.m_rgba.data(), image.m_width, image.m_height, static_cast<std::size_t>(image.m_width) * 4},
        path);
}

// ---- shared SDL drawing ----------------------------------------------------------------------------------

SdlRendererBase::SdlRendererBase(sdl::Subsystem video, sdl::WindowPtr window, sdl::SurfacePtr surface,
                                 sdl::RendererPtr renderer)
    : m_video(std::move(video)), m_window(std::move(window)), m_surface(std::move(surface)),
      m_renderer(std::move(renderer)) {
    // Geometry without a texture takes its blending from this renderer-wide mode, so translucent
    // mesh vertices depend on it. Textures carry a mode of their own, set in MakeTexture.
    Sdl().SetRenderDrawBlendMode(m_renderer.get(), SDL_BLENDMODE_BLEND);
}

// SDL_DestroyRenderer also frees the renderer's textures, so the handles must let go of theirs
// first; the body runs before any member is destroyed.
SdlRendererBase::~SdlRendererBase() {
    m_textures.clear();
}

// Keeps the rectangle in output pixels, y down, and its size separately: the size is what draws,
// clips and pixel reads work with, since SDL adds the rectangle's offset itself.
void SdlRendererBase::SetViewport(SDL_Rect viewport) {
    m_viewportRect = viewport;
    m_viewport = {viewport.w, viewport.h};
    Sdl().RenderSetViewport(m_renderer.get(), &m_viewportRect);
}

void SdlRendererBase::DoBeginFrame(Color clear) {
    SDL_Renderer* r = m_renderer.get();
    const Rgba8 c = ToRgba8(clear);
    int outputWidth = 0, outputHeight = 0;
    Sdl().GetRendererOutputSize(r, &outputWidth, &outputHeight);
    // Compares with the current output size, as a window may have been resized since the viewport
    // was stored. A failed size query leaves zeros and falls through to the path with bars.
    if (m_viewportRect.x == 0 && m_viewportRect.y == 0 && m_viewportRect.w == outputWidth &&
        m_viewportRect.h == outputHeight) {
        // no letterbox bars: one clear paints the game area (SDL_RenderClear ignores viewport and clip)
        Sdl().RenderSetViewport(r, &m_viewportRect);
        Sdl().SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        Sdl().RenderClear(r);
        return;
    }
    // the letterbox bars: SDL_RenderClear paints the whole target whatever the viewport
    Sdl().SetRenderDrawColor(r, 0, 0, 0, 255);
    Sdl().RenderClear(r);
    Sdl().RenderSetViewport(r, &m_viewportRect);
    // With blending on, a clear colour of alpha below 255 would mix with the black just painted.
    // Blending is switched back on afterwards because DoDrawMesh relies on it.
    Sdl().SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    Sdl().SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    // A null rect fills the current viewport, so the viewport has to be set before this call and
    // the bars stay black.
    Sdl().RenderFillRect(r, nullptr);
    Sdl().SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

// Rebuilds the vertices in m_scratch, which keeps its capacity from mesh to mesh and so seldom
// allocates. The indices go to SDL unchanged and must refer to vertices of this same mesh.
void SdlRendererBase::DoDrawMesh(const Mesh& mesh) {
    m_scratch.resize(mesh.m_vertices.size());
    for (std::size_t i = 0; i < mesh.m_vertices.size(); ++i) {
        const Vertex& v = mesh.m_vertices[i];
        m_scratch[i] = {ToSdl(v.m_pos), ToSdlColor(v.m_color), {0, 0}};
    }
    if (Sdl().RenderGeometry(m_renderer.get(), nullptr, m_scratch.data(), static_cast<int>(m_scratch.size()),
                             mesh.m_indices.data(), static_cast<int>(mesh.m_indices.size())) != 0)
        Log::Error("render: SDL_RenderGeometry failed: ", Sdl().GetError());
}

void SdlRendererBase::DoDrawTexture(std::uint32_t slot, const TextureQuad& quad, Color tint) {
    sdl::DrawTextureQuad(m_renderer.get(), m_textures[slot].get(), quad, tint, m_viewport.m_height);
}

// Turns the edges from ClipToRows into a corner and a size: x edges 10 and 30 become x = 10, w =
// 20. The software renderer uses it as well, so SDL and the raster clip to the same pixels.
SDL_Rect SdlRendererBase::ToSdlClip(const Rect& rect) const {
    const RasterRect r = ClipToRows(rect, m_viewport.m_height);
    return {r.m_x0, r.m_y0, r.m_x1 - r.m_x0, r.m_y1 - r.m_y0};
}

void SdlRendererBase::DoSetClip(const std::optional<Rect>& rect) {
    if (!rect) {
        Sdl().RenderSetClipRect(m_renderer.get(), nullptr);
        return;
    }
    // SDL takes the clip relative to the viewport, so no letterbox offset is added.
    const SDL_Rect r = ToSdlClip(*rect);
    Sdl().RenderSetClipRect(m_renderer.get(), &r);
}

// SDL may hold draw commands in a queue; flushing sends them to the target before anyone reads it.
void SdlRendererBase::DoEndFrame() {
    Sdl().RenderFlush(m_renderer.get());
}

// Makes the texture before touching the slot list, so a failure changes nothing. Slot 5 in a list
// of 3 grows it to 6, the gaps holding null; a reused slot simply gets the new texture.
bool SdlRendererBase::DoCreateTexture(std::uint32_t slot, int width, int height,
                                      std::span<const std::uint8_t> rgba) {
    sdl::TexturePtr texture = sdl::MakeTexture(m_renderer.get(), width, height, rgba);
    if (!texture)
        return false;
    if (m_textures.size() <= slot)
        m_textures.resize(slot + 1);
    m_textures[slot] = std::move(texture);
    return true;
}

// Only the slot arrives here, so the row length comes from the texture itself: 64 pixels wide
// means 256 bytes a row. SDL cannot see the span's length, so `rgba` must already match the
// texture's size.
bool SdlRendererBase::DoUpdateTexture(std::uint32_t slot, std::span<const std::uint8_t> rgba) {
    SDL_Texture* texture = m_textures[slot].get();
    int width = 0;
    Sdl().QueryTexture(texture, nullptr, nullptr, &width, nullptr);
    if (Sdl().UpdateTexture(texture, nullptr, rgba.data(), width * 4) != 0) {
        Log::Error("render: cannot update a texture: ", Sdl().GetError());
        return false;
    }
    return true;
}

// Empties the slot without shrinking the list, because the other slots are found by index.
void SdlRendererBase::DoDestroyTexture(std::uint32_t slot) {
    m_textures[slot].reset();
}

Image SdlRendererBase::ReadPixels() {
    Image image;
    if (m_viewport.m_width <= 0 || m_viewport.m_height <= 0)
        return image;
    image.m_width = m_viewport.m_width;
    image.m_height = m_viewport.m_height;
    // Widened before multiplying, so that a large viewport cannot overflow int.
    image.m_rgba.resize(static_cast<std::size_t>(image.m_width) * static_cast<std::size_t>(image.m_height) *
                        4);
    // a null rect reads the viewport, which is the game area
    if (Sdl().RenderReadPixels(m_renderer.get(), nullptr, SDL_PIXELFORMAT_RGBA32, image.m_rgba.data(),
                               image.m_width * 4) != 0) {
        Log::Error("render: cannot read pixels back: ", Sdl().GetError());
        // Returns a fresh image, since the one above already has a size and would pass for a valid
        // picture.
        return {};
    }
    return image;
}

// ---- window ----------------------------------------------------------------------------------------------

namespace sdl {
// The aspect is checked along with the window size because SdlWindowRenderer::Create passes it on
// to the letterboxing.
Result<WindowPtr> OpenWindow(const WindowDesc& desc) {
    if (desc.m_width <= 0 || desc.m_height <= 0 || desc.m_gameAspect.m_width <= 0 ||
        desc.m_gameAspect.m_height <= 0)
        return Fail("the window and the game aspect need positive sizes");
    // Resizable means the letterbox can go out of date (see RefreshViewport); high DPI means the
    // output can have more pixels than the window has points (see WindowToViewport).
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.m_fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    WindowPtr window(Sdl().CreateWindow(desc.m_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        desc.m_width, desc.m_height, flags));
    if (!window)
        return Fail(std::string("cannot open a window: ") + Sdl().GetError());
    Sdl().SetWindowMinimumSize(window.get(), 90, 160);
    return window;
}

// RGBA32 means the bytes r, g, b, a in memory order on any machine, which is the layout of `rgba`.
// The span must hold width * height * 4 bytes, as SDL reads that many unchecked. When filling
// fails, the TexturePtr frees the new texture on return.
TexturePtr MakeTexture(SDL_Renderer* renderer, int width, int height, std::span<const std::uint8_t> rgba) {
    TexturePtr texture(
        Sdl().CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height));
    if (!texture) {
        Log::Error("render: cannot make a ", width, "x", height, " texture: ", Sdl().GetError());
        return nullptr;
    }
    if (Sdl().UpdateTexture(texture.get(), nullptr, rgba.data(), width * 4) != 0) {
        Log::Error("render: cannot fill a texture: ", Sdl().GetError());
        return nullptr;
    }
    // SDL_RenderGeometry blends a textured draw by the texture's mode and ignores the renderer's,
    // so transparent pixels need this.
    Sdl().SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    Sdl().SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    return texture;
}

void DrawTextureQuad(SDL_Renderer* renderer, SDL_Texture* texture, const TextureQuad& quad, Color tint,
                     int viewportHeight) {
    const Rect& uv = quad.m_uv;
    // texture rows run from the image's top, so the upper corners take the uv rect's top edge
    const SDL_FPoint tex[4] = {
        {uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}, {uv.x, uv.y}};
    const SDL_Color color = ToSdlColor(tint);
    SDL_Vertex v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const Vector2 p = quad.m_corners[i];
        // Flips y into SDL's downward rows: in a viewport 1920 high, a corner at y = 100 lands at
        // 1820. The tint travels as the vertex colour, which SDL multiplies with the texture.
        v[i] = {{p.x, static_cast<float>(viewportHeight) - p.y}, color, tex[i]};
    }
    // Two triangles sharing the diagonal from lower-left to upper-right: corners 0, 1, 2 make the
    // lower-right half and 0, 2, 3 the upper-left.
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    if (Sdl().RenderGeometry(renderer, texture, v, 4, kIndices, 6) != 0)
        Log::Error("render: drawing a texture failed: ", Sdl().GetError());
}
} // namespace sdl

// Fits the largest area of the given aspect into the drawable and centres it. A 1920x1080 drawable
// with aspect 9x16 gives scale min(213.3, 67.5) = 67.5, so the area is 608x1080 (607.5 rounded up)
// at x = (1920 - 608) / 2 = 656, y = 0. When the spare pixels are odd, the right or bottom bar
// gets the extra one.
SDL_Rect LetterboxedGameArea(PixelSize drawable, PixelSize aspect) {
    const int dw = std::max(drawable.m_width, 1), dh = std::max(drawable.m_height, 1);
    const double scale = std::min(static_cast<double>(dw) / std::max(aspect.m_width, 1),
                                  static_cast<double>(dh) / std::max(aspect.m_height, 1));
    // Rounding could overshoot the drawable or reach 0, so the side is held within 1 to dw. The
    // bounds are valid even for a drawable of size 0, because dw and dh start at 1.
    const int w = std::clamp(static_cast<int>(std::lround(aspect.m_width * scale)), 1, dw);
    const int h = std::clamp(static_cast<int>(std::lround(aspect.m_height * scale)), 1, dh);
    return {(dw - w) / 2, (dh - h) / 2, w, h};
}

// Each step needs the one before it: library, video, window, renderer. The locals are declared in
// that order, so an early return releases them in reverse, the renderer before its window and the
// window before video. The vsync hint is set ahead of the renderer because SDL reads it when one
// is created.
Result<std::unique_ptr<SdlWindowRenderer>> SdlWindowRenderer::Create(const WindowDesc& desc) {
    if (const Result<SdlApi>& sdl = LoadSdl(); !sdl)
        return Fail("cannot open a window: " + sdl.ErrorText());
    sdl::Subsystem video(SDL_INIT_VIDEO);
    if (!video.Ok())
        return Fail(std::string("cannot start SDL video: ") + Sdl().GetError());
    // the application's loop caps the frame rate; vsync would add a second, unsynchronised limit
    Sdl().SetHint(SDL_HINT_RENDER_VSYNC, "0");
    Result<sdl::WindowPtr> opened = sdl::OpenWindow(desc);
    if (!opened)
        return opened.AsFailure();
    sdl::WindowPtr window = opened.TakeValue();
    // The index -1 lets SDL pick the first driver that fits the flags. Without an accelerated one,
    // the window still opens and SDL draws in software.
    sdl::RendererPtr renderer(Sdl().CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED));
    if (!renderer) {
        Log::Warning("render: no accelerated renderer (", Sdl().GetError(), "), drawing in software");
        renderer.reset(Sdl().CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!renderer)
        return Fail(std::string("cannot make a renderer for the window: ") + Sdl().GetError());
    SDL_RendererInfo info{};
    if (Sdl().GetRendererInfo(renderer.get(), &info) == 0)
        Log::Info("render: window renderer ", info.name);
    return std::unique_ptr<SdlWindowRenderer>(
        new SdlWindowRenderer(std::move(video), std::move(window), std::move(renderer), desc.m_gameAspect));
}

SdlWindowRenderer::SdlWindowRenderer(sdl::Subsystem video, sdl::WindowPtr window, sdl::RendererPtr renderer,
                                     PixelSize aspect)
    : SdlRendererBase(std::move(video), std::move(window), nullptr, std::move(renderer)), m_aspect(aspect) {
    // Gives the base a viewport before the first frame, as sizes, flips and clears all depend on
    // it.
    RefreshViewport();
}

// The viewport is stored and not worked out per draw, so this has to run again whenever the output
// size changes.
void SdlWindowRenderer::RefreshViewport() {
    int ow = 0, oh = 0;
    Sdl().GetRendererOutputSize(GetSdlRenderer(), &ow, &oh);
    SetViewport(LetterboxedGameArea({ow, oh}, m_aspect));
}

// Goes from window points to output pixels to a fraction of the output, then lets
// NormalizedToViewport remove the bars. In a 400x800 window with 800x1600 pixels, (100, 200)
// becomes (200, 400) and then (0.25, 0.25). A side of size 0 yields 0 and avoids a division by
// zero.
Vector2 SdlWindowRenderer::WindowToViewport(Vector2 windowPoint) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    Sdl().GetWindowSize(GetWindow(), &ww, &wh);
    Sdl().GetRendererOutputSize(GetSdlRenderer(), &ow, &oh);
    // on high-DPI screens the drawable has more pixels than the window has points
    const float sx = ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(oh) / static_cast<float>(wh) : 1.0f;
    return NormalizedToViewport({ow > 0 ? windowPoint.x * sx / static_cast<float>(ow) : 0,
                                 oh > 0 ? windowPoint.y * sy / static_cast<float>(oh) : 0});
}

// Takes fractions of the whole output, y down. With a 1920x1080 output and the game area at x =
// 656, 608 wide, (0.5, 0.25) gives x = 960 - 656 = 304 and y = 1080 - 270 = 810. Points over the
// bars are not clamped: a fraction of 0 gives x = -656.
Vector2 SdlWindowRenderer::NormalizedToViewport(Vector2 normalized) const {
    int ow = 0, oh = 0;
    Sdl().GetRendererOutputSize(GetSdlRenderer(), &ow, &oh);
    const SDL_Rect area = GameArea();
    const float px = normalized.x * static_cast<float>(ow) - static_cast<float>(area.x);
    const float py = normalized.y * static_cast<float>(oh) - static_cast<float>(area.y);
    return {px, static_cast<float>(area.h) - py};
}

// A result of 0 means the rate is not known; SDL also reports 0 for a display that does not state
// one.
int SdlWindowRenderer::DisplayRefreshRate() const {
    const int display = Sdl().GetWindowDisplayIndex(GetWindow());
    SDL_DisplayMode mode{};
    if (display < 0 || Sdl().GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

void SdlWindowRenderer::DoPresent() {
    Sdl().RenderPresent(GetSdlRenderer());
}

// ---- software surface ------------------------------------------------------------------------------------

Result<std::unique_ptr<SoftwareRenderer>> SoftwareRenderer::Create(PixelSize size, int threads) {
    if (size.m_width <= 0 || size.m_height <= 0 || size.m_width > kMaxSide || size.m_height > kMaxSide)
        return Fail("a software surface of " + std::to_string(size.m_width) + "x" +
                    std::to_string(size.m_height) + " pixels: each side must be from 1 to " +
                    std::to_string(kMaxSide));
    if (const Result<SdlApi>& sdl = LoadSdl(); !sdl)
        return Fail("cannot make a drawing surface: " + sdl.ErrorText());
    // One 32-bit word per pixel, the unit in which the raster and the stored texels work.
    sdl::SurfacePtr surface(
        Sdl().CreateRGBSurfaceWithFormat(0, size.m_width, size.m_height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface)
        return Fail(std::string("cannot make a drawing surface: ") + Sdl().GetError());
    // the raster writes the pixels in place, so they must sit at a fixed address without locking
    if (SDL_MUSTLOCK(surface.get()) || surface->pitch % 4 != 0)
        return Fail("the drawing surface cannot be written in place");
    sdl::RendererPtr renderer(Sdl().CreateSoftwareRenderer(surface.get()));
    if (!renderer)
        return Fail(std::string("cannot make a software renderer: ") + Sdl().GetError());
    return std::unique_ptr<SoftwareRenderer>(
        new SoftwareRenderer(std::move(surface), std::move(renderer), threads));
}

// Passes an empty Subsystem and no window: drawing to a surface needs no video start.
SoftwareRenderer::SoftwareRenderer(sdl::SurfacePtr surface, sdl::RendererPtr renderer, int threads)
    : SdlRendererBase({}, nullptr, std::move(surface), std::move(renderer)), m_raster(threads) {
    SDL_Surface* s = GetSurface();
    SetViewport({0, 0, s->w, s->h});
    // The raster counts rows in pixels, so the byte pitch is divided by 4 (4320 bytes are 1080
    // pixels); Create has refused any pitch that does not divide evenly. The pointer leads into
    // the surface the base owns, which is released after m_raster.
    m_raster.SetTarget({static_cast<std::uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4});
}

void SoftwareRenderer::FlushSdl() {
    // SDL's renderer on a surface runs each command as it comes today (it does not batch); flushing costs
    // nothing then, and keeps the draw order should it ever queue
    if (!m_sdlPending)
        return;
    // Only DoDrawTexture's fallback sets the flag, so a run of meshes costs one test each.
    Sdl().RenderFlush(GetSdlRenderer());
    m_sdlPending = false;
}

// Flushes first, or a quad still queued from earlier could land on top of the cleared pixels.
void SoftwareRenderer::DoBeginFrame(Color clear) {
    // a single pass over the surface, which is the whole viewport: no letterbox bars to paint first
    FlushSdl();
    m_raster.Clear(PackArgb(ToRgba8(clear)));
}

// Flushes first so that texture quads drawn earlier stay underneath this mesh.
void SoftwareRenderer::DoDrawMesh(const Mesh& mesh) {
    FlushSdl();
    m_raster.FillMesh(mesh);
}

void SoftwareRenderer::DoDrawTexture(std::uint32_t slot, const TextureQuad& quad, Color tint) {
    const Texels& texels = m_texels[slot];
    const std::optional<TexelBlit> blit =
        AsTexelBlit(texels.m_width, texels.m_height, quad, GetViewportSize().m_height);
    if (!blit) {
        // Marks SDL as pending so that the next raster draw flushes it. No flush is needed here,
        // since SDL keeps the order of its own quads.
        m_sdlPending = true;
        SdlRendererBase::DoDrawTexture(slot, quad, tint);
        return;
    }
    FlushSdl();
    m_raster.DrawBlit(texels.m_argb.data(), texels.m_width, *blit, PackArgb(ToRgba8(tint)));
}

// Keeps every texture twice: as an SDL texture for quads that fall back to SDL, and as ARGB words
// for the raster's blits. The SDL half comes first, so a failure leaves the raster's copy
// untouched.
bool SoftwareRenderer::DoCreateTexture(std::uint32_t slot, int width, int height,
                                       std::span<const std::uint8_t> rgba) {
    if (!SdlRendererBase::DoCreateTexture(slot, width, height, rgba))
        return false;
    if (m_texels.size() <= slot)
        m_texels.resize(slot + 1);
    Texels& texels = m_texels[slot];
    texels.m_width = width;
    texels.m_height = height;
    RgbaToArgb(rgba, texels.m_argb);
    return true;
}

bool SoftwareRenderer::DoUpdateTexture(std::uint32_t slot, std::span<const std::uint8_t> rgba) {
    if (!SdlRendererBase::DoUpdateTexture(slot, rgba))
        return false;
    // Both copies must change together, or the picture would depend on which path draws the quad.
    // The size stays as it was, so only the words are rebuilt.
    RgbaToArgb(rgba, m_texels[slot].m_argb);
    return true;
}

void SoftwareRenderer::DoDestroyTexture(std::uint32_t slot) {
    SdlRendererBase::DoDestroyTexture(slot);
    m_texels[slot] = {};
}

// Sets the clip on both sides, because any later draw may go through SDL or through the raster.
void SoftwareRenderer::DoSetClip(const std::optional<Rect>& rect) {
    SdlRendererBase::DoSetClip(rect);
    if (!rect) {
        m_raster.SetClip(std::nullopt);
        return;
    }
    // the same pixels as SDL's clip for textures; the viewport is the whole surface
    const SDL_Rect r = ToSdlClip(*rect);
    // Back from size to edges, the right and bottom ones exclusive: x = 10, w = 20 ends at 30.
    m_raster.SetClip(RasterRect{r.x, r.y, r.x + r.w, r.y + r.h});
}

// Flushes first so that quads still queued in SDL appear in the file. WritePng converts a copy,
// and drawing can go on afterwards.
Status SoftwareRenderer::SavePng(const std::string& path) {
    FlushSdl();
    return WritePng(GetSurface(), path);
}

} // namespace eng
