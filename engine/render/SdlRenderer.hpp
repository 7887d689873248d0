#pragma once
// The SDL backends: a window (SdlWindowRenderer) and a software surface (SoftwareRenderer). The window draws
// meshes with SDL_RenderGeometry on the GPU; the surface fills them itself (SoftwareRaster), far faster than
// SDL's software triangles, and leaves SDL only the texture quads it cannot copy texel for pixel. Both
// alpha-blend and own their SDL objects through RAII holders.

#include "engine/core/Result.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SoftwareRaster.hpp"
#include "engine/sdl/SdlLibrary.hpp"

#include <memory>
#include <string>
#include <vector>

namespace eng {

namespace sdl {
struct WindowDeleter {
    void operator()(SDL_Window* w) const { Sdl().DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { Sdl().DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { Sdl().DestroyTexture(t); }
};
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { Sdl().FreeSurface(s); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

/// One reference to an SDL subsystem (SDL counts them): initialised on construction, released on destruction.
class Subsystem {
public:
    Subsystem() = default;
    /// Ok() tells whether SDL_InitSubSystem succeeded.
    explicit Subsystem(Uint32 flags);
    ~Subsystem();
    Subsystem(Subsystem&& o) noexcept : m_flags(o.m_flags) { o.m_flags = 0; }
    Subsystem& operator=(Subsystem&& o) noexcept;
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;
    bool Ok() const { return m_flags != 0; }

private:
    Uint32 m_flags = 0;
};
} // namespace sdl

/// Writes RGBA pixels as a PNG file, or says why it cannot.
Status SavePng(const Image& image, const std::string& path);

/// What both SDL backends share: drawing through an SDL_Renderer into a viewport.
class SdlRendererBase : public Renderer {
public:
    SDL_Renderer* GetSdlRenderer() const { return m_renderer.get(); }
    PixelSize GetViewportSize() const override { return m_viewport; }
    Image ReadPixels() override;

protected:
    /// Takes over the window (may be null), the surface (may be null) and the renderer drawing onto one of
    /// them.
    SdlRendererBase(sdl::Subsystem video, sdl::WindowPtr window, sdl::SurfacePtr surface,
                    sdl::RendererPtr renderer);
    ~SdlRendererBase() override;

    /// The game area inside the target in SDL pixels (top-left origin); everything draws relative to it.
    void SetViewport(SDL_Rect viewport);
    SDL_Rect GetViewportRect() const { return m_viewportRect; }
    SDL_Window* GetWindow() const { return m_window.get(); }
    SDL_Surface* GetSurface() const { return m_surface.get(); }
    /// A clip in viewport pixels (lower-left origin) as SDL's rows from the top, its edges rounded; a clip
    /// thinner than half a pixel comes out as a pixel outside the viewport.
    SDL_Rect ToSdlClip(const Rect& rect) const;

    void DoBeginFrame(Color clear) override;
    void DoDrawMesh(const Mesh& mesh) override;
    void DoDrawTexture(std::uint32_t slot, const TextureQuad& quad, Color tint) override;
    void DoSetClip(const std::optional<Rect>& rect) override;
    void DoEndFrame() override;
    bool DoCreateTexture(std::uint32_t slot, int width, int height,
                         std::span<const std::uint8_t> rgba) override;
    bool DoUpdateTexture(std::uint32_t slot, std::span<const std::uint8_t> rgba) override;
    void DoDestroyTexture(std::uint32_t slot) override;

private:
    SDL_FPoint ToSdl(Vector2 p) const { return {p.x, static_cast<float>(m_viewport.m_height) - p.y}; }

    // Declaration order is destruction order backwards: textures go before the renderer, the renderer before
    // its window or surface, and the video subsystem last.
    sdl::Subsystem m_video;
    sdl::WindowPtr m_window;
    sdl::SurfacePtr m_surface;
    sdl::RendererPtr m_renderer;
    std::vector<sdl::TexturePtr> m_textures;
    std::vector<SDL_Vertex> m_scratch;
    SDL_Rect m_viewportRect{};
    PixelSize m_viewport;
};

/// How a window is made.
struct WindowDesc {
    std::string m_title = "Loo Line";
    /// Window size in screen points; portrait by default.
    int m_width = 540;
    int m_height = 960;
    /// Desktop-sized borderless fullscreen.
    bool m_fullscreen = false;
    /// The game's reference resolution: only its aspect is used, for the letterboxed game area.
    PixelSize m_gameAspect{1080, 1920};
};

namespace sdl {
/// Opens the game's window as `desc` asks (resizable, high-DPI aware, at least 90x160 points); SDL video must
/// be started. Fails on sizes that are not positive and with SDL's reason.
Result<WindowPtr> OpenWindow(const WindowDesc& desc);
/// A texture of RGBA bytes, alpha-blended and scaled linearly, as every backend samples its textures; null
/// (and logged) when SDL cannot make or fill it.
TexturePtr MakeTexture(SDL_Renderer* renderer, int width, int height, std::span<const std::uint8_t> rgba);
/// Draws `texture` tinted over `quad`, whose corners are viewport pixels from the lower left; logs a failure.
void DrawTextureQuad(SDL_Renderer* renderer, SDL_Texture* texture, const TextureQuad& quad, Color tint,
                     int viewportHeight);
} // namespace sdl

/// The game area in a drawable of the given size: the largest rectangle of the game's aspect that fits,
/// centred (SDL's top-left origin), at least a pixel a side.
SDL_Rect LetterboxedGameArea(PixelSize drawable, PixelSize aspect);

/// A resizable, high-DPI aware SDL window. The game area is the largest rectangle of the game's aspect that
/// fits the drawable, centred, with black bars around it. Vsync is off: the application's loop caps the rate.
class SdlWindowRenderer final : public SdlRendererBase {
public:
    /// Initialises SDL video (one counted reference held by the renderer) and opens the window; fails with
    /// the reason when there is no display or SDL refuses.
    static Result<std::unique_ptr<SdlWindowRenderer>> Create(const WindowDesc& desc);

    SDL_Window* Window() const { return GetWindow(); }
    /// Re-reads the drawable size and lays out the game area again; call after the window changed size.
    void RefreshViewport();
    /// The game area in drawable pixels, SDL's top-left origin.
    SDL_Rect GameArea() const { return GetViewportRect(); }
    /// A point in window coordinates (SDL mouse events) as a game viewport pixel, lower-left origin. Points
    /// in the letterbox bars map outside 0..size.
    Vector2 WindowToViewport(Vector2 windowPoint) const;
    /// A point given as 0..1 fractions of the window (SDL touch events) as a game viewport pixel.
    Vector2 NormalizedToViewport(Vector2 normalized) const;
    /// The refresh rate of the window's display in Hz, or 0 when SDL does not know it.
    int DisplayRefreshRate() const;

protected:
    void DoPresent() override;

private:
    SdlWindowRenderer(sdl::Subsystem video, sdl::WindowPtr window, sdl::RendererPtr renderer,
                      PixelSize aspect);
    PixelSize m_aspect;
};

/// Draws onto an SDL surface in memory (ARGB8888). Needs no display and no SDL_Init, so it works in headless
/// tools and tests (with SDL_VIDEODRIVER=dummy or no video driver at all).
///
/// Meshes, the clear and textures shown texel for pixel (upright, at their own size: text) are drawn straight
/// into the surface by a SoftwareRaster (see there for coverage and blending); other texture quads go through
/// SDL's software renderer. SDL's pending commands are flushed before every write of the raster's, so the
/// two kinds of drawing land in draw order. The raster keeps its own copy of every texture's pixels.
class SoftwareRenderer final : public SdlRendererBase {
public:
    /// The largest side of a surface, in pixels: 8192 x 8192 is 256 MB of pixels, and the raster's pixel
    /// arithmetic stays far inside 32 bits.
    static constexpr int kMaxSide = 8192;

    /// Fails with the reason when a side is not from 1 to kMaxSide, or SDL cannot make the surface or the
    /// renderer. `threads` is how many threads may share a big fill (0: a few, from the machine's cores; 1:
    /// the caller's only); the pixels are the same for every count.
    static Result<std::unique_ptr<SoftwareRenderer>> Create(PixelSize size = {1080, 1920}, int threads = 0);

    /// Writes what was drawn as a PNG file.
    Status SavePng(const std::string& path);
    /// How many threads share a big fill, the caller's included.
    int FillThreads() const { return m_raster.ThreadCount(); }

protected:
    void DoBeginFrame(Color clear) override;
    void DoDrawMesh(const Mesh& mesh) override;
    void DoDrawTexture(std::uint32_t slot, const TextureQuad& quad, Color tint) override;
    void DoSetClip(const std::optional<Rect>& rect) override;
    bool DoCreateTexture(std::uint32_t slot, int width, int height,
                         std::span<const std::uint8_t> rgba) override;
    bool DoUpdateTexture(std::uint32_t slot, std::span<const std::uint8_t> rgba) override;
    void DoDestroyTexture(std::uint32_t slot) override;

private:
    /// A texture's pixels as the raster reads them (ARGB8888, straight alpha).
    struct Texels {
        std::vector<std::uint32_t> m_argb;
        int m_width = 0, m_height = 0;
    };

    SoftwareRenderer(sdl::SurfacePtr surface, sdl::RendererPtr renderer, int threads);
    /// Runs SDL's queued commands, so that the raster writes over what they draw and not under it.
    void FlushSdl();

    SoftwareRaster m_raster;
    std::vector<Texels> m_texels; ///< by texture slot
    bool m_sdlPending = false;
};

} // namespace eng
