#pragma once
// The game in a window: an SDL window with its renderer, a World stepped on real time at a capped frame rate,
// and SDL's events turned into the runtime's input and application notifications.
//
// Input: the left mouse button and the first finger on a touch screen drive the primary pointer, in game
// viewport pixels with the origin at the lower-left corner (the letterbox bars are outside 0..size, and a
// press that starts there is ignored). SDL's mouse events made up from touches are ignored, so a tap counts
// once. Key presses (not auto-repeats) feed Input::FeedKey with SDL's key names; typed text feeds
// Input::FeedText.
//
// Application state: minimising the window or losing focus sends SendApplicationPause(true), getting both
// back sends SendApplicationPause(false); while minimised no frames run. Closing the window (or RequestQuit,
// or the last of max frames) sends SendApplicationQuit and ends the loop. Screen's size is the game area's
// size in drawable pixels and follows window resizes; Screen::RefreshRate is the display's rate.
//
// Drawing: on the GPU through SDL's renderer (SdlWindowRenderer), or on the CPU into the window's own surface
// (SoftwareWindow). By default the GPU is used when the machine has one; without one, SDL's "accelerated" GL
// is a software renderer too, and a much heavier one for a 2D game (a shader compiler and its JIT), so the
// window is drawn by our own raster instead. The picture and the input mapping are the same either way.

#include "engine/core/Application.hpp"
#include "engine/core/Core.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/SdlRenderer.hpp"
#include "engine/render/SoftwareWindow.hpp"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace eng {

class WindowApp;

/// Which renderer draws the window: `--renderer auto|gpu|software`.
enum class RendererOption { Auto, Gpu, Software };
/// What a window is drawn with.
enum class WindowRendererKind { Gpu, Software };

/// The GPU devices a machine shows: what tells a real GPU from GL drawing in software.
struct GpuDevices {
    /// The first DRM render node found (e.g. "/dev/dri/renderD128"), or empty.
    std::string m_renderNode;
    /// NVIDIA's proprietary driver shows no render node, only its control device.
    std::string m_nvidiaControl;
    /// Not a Linux machine: there is nothing under /dev to ask, and SDL's renderer is taken as accelerated.
    bool m_unknownPlatform = false;
};
/// Looks for GPU devices under `dev` (a DRM render node dri/renderD*, or nvidiactl).
GpuDevices ProbeGpuDevices(const std::filesystem::path& dev = "/dev");

/// The renderer a window gets and why, in a line for the log.
struct RendererChoice {
    WindowRendererKind m_kind = WindowRendererKind::Gpu;
    std::string m_reason;
};
RendererChoice ChooseWindowRenderer(RendererOption option, const GpuDevices& devices);

/// Frame times of a run, summed up at its end: a histogram, so an endless run keeps a fixed size.
class FrameTimes {
public:
    /// `seconds` is the frame's work: stepping the world, drawing and showing it, without the frame cap's
    /// sleep.
    void Add(double seconds);
    std::int64_t Count() const { return m_count; }
    /// The smallest frame time that `fraction` of the frames stay within, in milliseconds (the histogram's
    /// upper bucket edge, 0.1 ms steps; frames over a second count as a second).
    double PercentileMs(double fraction) const;
    double WorstMs() const { return m_worstMs; }

private:
    static constexpr int kBuckets = 10'000; // 0.1 ms each, up to a second
    std::array<std::int64_t, kBuckets> m_buckets{};
    std::int64_t m_count = 0;
    double m_worstMs = 0;
};

struct WindowAppOptions {
    /// Title, window size in points (portrait 540x960 by default), fullscreen, the game's aspect.
    WindowDesc m_window;
    /// Frames per second at most; 0 takes what the game asks for (Application::TargetFrameRate), else the
    /// display's refresh rate (Screen::RefreshRate).
    int m_frameCap = 0;
    /// Frames to run before quitting; 0 runs until the window closes.
    std::int64_t m_maxFrames = 0;
    /// Frames (counted from 1) whose picture is saved as PNG, for scripted checks.
    struct Screenshot {
        std::int64_t m_frame = 0;
        std::string m_path;
    };
    std::vector<Screenshot> m_screenshots;
    /// Which renderer draws the window (auto: the GPU when the machine has one, else software).
    RendererOption m_renderer = RendererOption::Auto;
    /// Threads that share the software window's big fills (0: a few, from the machine's cores).
    int m_fillThreads = 0;
    /// At the end, a line in the log with the frames a second and the frame times.
    bool m_frameStats = false;
    /// Called after every frame has been drawn and before it is shown.
    std::function<void(WindowApp&)> m_onFrame;
};

/// Reads the window options out of command-line arguments and leaves every other argument in `rest`, in
/// order:
///   --window WxH            window size in points
///   --fullscreen
///   --frame-cap N           frames per second at most (0: the display's rate)
///   --max-frames N          quit after N frames
///   --screenshot-after N P  save frame N as the PNG file P (may repeat)
///   --renderer auto|gpu|software   what draws the window (auto: the GPU when there is one)
///   --fill-threads N        threads sharing the software window's fills (0: a few, by the cores)
///   --frame-stats           log the frames a second and the frame times at the end
/// Fails with a message naming the argument when one of these is malformed.
Status ParseWindowAppArgs(std::span<const std::string> args, WindowAppOptions& options,
                          std::vector<std::string>& rest);

class WindowApp {
public:
    explicit WindowApp(WindowAppOptions options = {});
    ~WindowApp();
    WindowApp(const WindowApp&) = delete;
    WindowApp& operator=(const WindowApp&) = delete;

    /// Opens the window with the renderer ChooseWindowRenderer picks (one log line says which and why) and
    /// attaches it to the World. When the GPU renderer cannot be made, the window is drawn in software
    /// instead (with a log line); when a window chosen to be drawn in software cannot be made, the GPU
    /// renderer is tried. Fails with the reasons when there is no display or SDL refuses every way; the World
    /// stays usable headless then.
    Status Open();
    /// Runs frames until the window closes, RequestQuit, or the frame limit. Returns 0, or 1 when a requested
    /// screenshot could not be written. Open must have succeeded.
    int Run();
    /// Ends the loop after the current frame (with SendApplicationQuit).
    void RequestQuit() { m_quitRequested = true; }

    World& GetWorld() { return m_world; }
    /// The window's renderer; null before Open.
    Renderer* GetRenderer() const { return m_renderer.get(); }
    /// What draws the window; meaningful after a successful Open.
    WindowRendererKind GetRendererKind() const { return m_kind; }
    const WindowAppOptions& GetOptions() const { return m_options; }
    /// Frames run so far.
    std::int64_t FrameCount() const { return m_frames; }
    bool IsPaused() const { return m_paused; }
    /// Saves the frame drawn last as a PNG file; call it from the frame callback (before the frame is shown).
    Status SaveScreenshot(const std::string& path);

private:
    void PumpEvents();
    void HandleEvent(const SDL_Event& e);
    void UpdatePause();
    void UpdateScreen();
    bool InGameArea(Vector2 viewportPoint) const;
    void ReleasePointer();
    int FrameCap() const;
    void UpdateSleep();
    Status OpenGpu();
    Status OpenSoftware();
    /// Takes a window renderer that `made` holds as the one this app draws with.
    template <class W> Status Adopt(Result<std::unique_ptr<W>> made, WindowRendererKind kind);
    void LogFrameStats(double seconds) const;

    /// What the loop asks of a window, whichever renderer draws it.
    class Surface {
    public:
        virtual ~Surface() = default;
        virtual void RefreshViewport() = 0;
        virtual Vector2 WindowToViewport(Vector2 windowPoint) const = 0;
        virtual Vector2 NormalizedToViewport(Vector2 normalized) const = 0;
        virtual int DisplayRefreshRate() const = 0;
    };
    template <class W> class SurfaceOf;

    WindowAppOptions m_options;
    // the renderer outlives the World, whose components may still free textures while it is destroyed
    std::unique_ptr<Renderer> m_renderer;
    std::unique_ptr<Surface> m_surface;
    WindowRendererKind m_kind = WindowRendererKind::Gpu;
    FrameTimes m_frameTimes;
    World m_world;
    std::int64_t m_frames = 0;
    bool m_quitRequested = false;
    bool m_minimised = false;
    bool m_focused = true;
    bool m_paused = false;
    bool m_failed = false;
    bool m_mouseHeld = false;
    bool m_screenSaverOff = false;
    std::optional<SDL_FingerID> m_finger;
    Vector2 m_lastPointer{};
};

} // namespace eng
