#pragma once
// The primary pointer (mouse button 0 or the first finger) and the keyboard, as seen by one frame.
// The window application or a headless test feeds events; the World applies them at the start of a frame,
// so "went down this frame" holds for exactly one frame.

#include "engine/core/Math.hpp"

#include <string>
#include <vector>

namespace eng {

class Input {
public:
    /// Pointer position in screen pixels, origin at the lower-left corner (y up), depth 0.
    static Vector3 PointerPosition() { return {s_position.x, s_position.y, 0}; }
    static bool PointerDown() { return s_down; } ///< went down this frame
    static bool PointerHeld() { return s_held; } ///< is down now
    static bool PointerUp() { return s_up; }     ///< went up this frame
    /// Keys pressed this frame (SDL key names, e.g. "R", "Left", "Escape") and text typed this frame.
    static bool KeyDown(const std::string& key);
    static const std::string& TextTyped() { return s_text; }
    static bool BackspaceDown() { return KeyDown("Backspace"); }

    // ---- feeding (window loop, tests) ----
    static void FeedPointerDown(Vector2 screen);
    static void FeedPointerMove(Vector2 screen);
    static void FeedPointerUp(Vector2 screen);
    static void FeedKey(const std::string& key);
    static void FeedText(const std::string& text);
    /// Applies everything fed since the last frame; called by the World at the start of a frame.
    static void BeginFrame();
    static void Reset();

private:
    enum class Kind { Down, Move, Up };
    struct Pending {
        Kind kind;
        Vector2 pos;
    };
    static inline Vector2 s_position{};
    static inline bool s_down = false, s_held = false, s_up = false;
    static inline std::vector<Pending> s_pending;
    static inline std::vector<std::string> s_keys, s_pendingKeys;
    static inline std::string s_text, s_pendingText;
};

/// Facts about the screen in pixels; set by the window application (or a test).
class Screen {
public:
    static int Width() { return s_width; }
    static int Height() { return s_height; }
    static void SetSize(int width, int height) { s_width = width, s_height = height; }
    /// Safe area in pixels (lower-left origin); the whole screen unless the platform says otherwise.
    static Rect SafeArea() {
        return s_safeArea.width > 0 ? s_safeArea : Rect{0, 0, float(s_width), float(s_height)};
    }
    static void SetSafeArea(Rect r) { s_safeArea = r; }
    static int RefreshRate() { return s_refreshRate; }
    static void SetRefreshRate(int hz) { s_refreshRate = hz; }

private:
    static inline int s_width = 1080, s_height = 1920, s_refreshRate = 60;
    static inline Rect s_safeArea{};
};

} // namespace eng
