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

#include "engine/core/Application.hpp"
#include "engine/core/Core.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/SdlRenderer.hpp"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace eng {

class WindowApp;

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
/// Fails with a message naming the argument when one of these is malformed.
Status ParseWindowAppArgs(std::span<const std::string> args, WindowAppOptions& options,
                          std::vector<std::string>& rest);

class WindowApp {
public:
    explicit WindowApp(WindowAppOptions options = {});
    ~WindowApp();
    WindowApp(const WindowApp&) = delete;
    WindowApp& operator=(const WindowApp&) = delete;

    /// Opens the window and attaches its renderer to the World. Fails with the reason when there is no
    /// display or SDL refuses; the World stays usable headless then.
    Status Open();
    /// Runs frames until the window closes, RequestQuit, or the frame limit. Returns 0, or 1 when a requested
    /// screenshot could not be written. Open must have succeeded.
    int Run();
    /// Ends the loop after the current frame (with SendApplicationQuit).
    void RequestQuit() { m_quitRequested = true; }

    World& GetWorld() { return m_world; }
    /// The window's renderer; null before Open.
    SdlWindowRenderer* GetRenderer() const { return m_renderer.get(); }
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

    WindowAppOptions m_options;
    // the renderer outlives the World, whose components may still free textures while it is destroyed
    std::unique_ptr<SdlWindowRenderer> m_renderer;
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
