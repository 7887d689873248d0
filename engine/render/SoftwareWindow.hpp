#pragma once
// The game in a window drawn on the CPU: for machines without a GPU, where "accelerated" GL is itself a
// software renderer (a much heavier one, with a shader compiler, for a 2D game).
//
// Every frame is drawn the way the SoftwareRenderer draws a PNG shot: meshes, the clear and texel-for-pixel
// texture quads (text) by our SoftwareRaster, other texture quads by SDL's software renderer, in draw order.
// The pixels land straight in the window's own surface (SDL_GetWindowSurface; SDL_UpdateWindowSurface shows
// them), so a frame is one pass over memory and no GL library is ever loaded. So the picture is the same,
// pixel for pixel, as the SoftwareRenderer's of the same scene at the game area's size.
//
// Surface formats: 32-bit XRGB or ARGB (what X11 gives) is drawn in place: the raster's ARGB pixels are the
// window's, the top byte unseen. Other formats SDL can convert into are drawn into a surface of our own and
// copied (converted) into the window at Present; indexed and packed-YUV formats are refused with a message.
//
// Resizes: the window's surface is replaced after a size change, so RefreshViewport fetches it again and
// remakes what draws into it; textures survive (their texels are kept here).

#include "engine/core/Result.hpp"
#include "engine/render/SdlRenderer.hpp"
#include "engine/render/SoftwareRaster.hpp"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace eng {

/// What the software window does with a window surface of a given SDL pixel format.
enum class SurfaceUse {
    InPlace, ///< 32-bit, alpha/unused byte on top then red, green, blue: the raster's own layout
    Convert, ///< another RGB layout: draw into our own surface, convert while copying at Present
    Refuse,  ///< indexed, packed YUV or unknown: nothing to draw into
};
SurfaceUse WindowSurfaceUse(Uint32 sdlPixelFormat);

class SoftwareWindow final : public Renderer {
public:
    /// Initialises SDL video (one counted reference held by the window) and opens a window drawn in
    /// software; fails with the reason when there is no display, SDL refuses, or the window's surface has a
    /// format nothing can be drawn into. `threads` as for SoftwareRaster (0: a few from the machine's cores).
    static Result<std::unique_ptr<SoftwareWindow>> Create(const WindowDesc& desc, int threads = 0);
    ~SoftwareWindow() override;

    SDL_Window* Window() const { return m_window.get(); }
    /// Fetches the window's surface again and lays out the game area; call after the window changed size.
    /// Logs (once per failure) and draws nothing while the surface cannot be had.
    void RefreshViewport();
    /// The game area in window surface pixels, SDL's top-left origin.
    SDL_Rect GameArea() const { return m_area; }
    /// A point in window coordinates (SDL mouse events) as a game viewport pixel, lower-left origin. Points
    /// in the letterbox bars map outside 0..size.
    Vector2 WindowToViewport(Vector2 windowPoint) const;
    /// A point given as 0..1 fractions of the window (SDL touch events) as a game viewport pixel.
    Vector2 NormalizedToViewport(Vector2 normalized) const;
    /// The refresh rate of the window's display in Hz, or 0 when SDL does not know it.
    int DisplayRefreshRate() const;
    /// True when the frame is drawn straight into the window's surface (no copy at Present).
    bool DrawsInPlace() const { return m_inPlace; }
    /// How many threads share a big fill, the caller's included.
    int FillThreads() const { return m_raster.ThreadCount(); }

    PixelSize GetViewportSize() const override { return {m_area.w, m_area.h}; }
    Image ReadPixels() override;

protected:
    void DoBeginFrame(Color clear) override;
    void DoDrawMesh(const Mesh& mesh) override;
    void DoDrawTexture(std::uint32_t slot, const TextureQuad& quad, Color tint) override;
    void DoSetClip(const std::optional<Rect>& rect) override;
    void DoEndFrame() override;
    void DoPresent() override;
    bool DoCreateTexture(std::uint32_t slot, int width, int height,
                         std::span<const std::uint8_t> rgba) override;
    bool DoUpdateTexture(std::uint32_t slot, std::span<const std::uint8_t> rgba) override;
    void DoDestroyTexture(std::uint32_t slot) override;

private:
    /// A texture's pixels as the raster reads them (ARGB8888, straight alpha), and SDL's copy for the quads
    /// the raster does not copy.
    struct Texture {
        std::vector<std::uint32_t> m_argb;
        int m_width = 0, m_height = 0;
        sdl::TexturePtr m_sdl;
        bool Live() const { return m_width > 0; }
    };

    SoftwareWindow(sdl::Subsystem video, sdl::WindowPtr window, PixelSize aspect, int threads);
    /// (Re)makes the canvas over the current window surface, SDL's renderer on it and its textures.
    Status Rebuild();
    bool MakeSdlTexture(Texture& texture, std::span<const std::uint8_t> rgba);
    /// Runs SDL's queued commands, so that the raster writes over what they draw and not under it.
    void FlushSdl();
    bool Ready() const { return m_canvas && m_sdl; }

    // Declaration order is destruction order backwards: SDL's textures (in m_textures) before its renderer,
    // the renderer before the canvas it draws on, all of them before the window and the video subsystem.
    sdl::Subsystem m_video;
    sdl::WindowPtr m_window;
    PixelSize m_aspect;
    /// The window's surface (SDL owns it; replaced after a resize).
    SDL_Surface* m_windowSurface = nullptr;
    /// What the frame is drawn on, ARGB8888 at the game area's size: a view of the window surface's game
    /// area when drawing in place, else a surface of our own.
    sdl::SurfacePtr m_canvas;
    sdl::RendererPtr m_sdl;
    std::vector<Texture> m_textures; ///< by texture slot
    SoftwareRaster m_raster;
    SDL_Rect m_area{0, 0, 1, 1};
    bool m_inPlace = false;
    bool m_sdlPending = false;
    bool m_reportedFailure = false;
};

} // namespace eng
