#pragma once
// What the game asks of the application it runs in: how often to draw and whether the screen may sleep.
// The game sets these on the frame thread; the window application reads them every frame. Headless runs
// keep their fixed step and ignore both.

namespace eng {

/// How long the screen may stay idle before the device dims it.
enum class SleepTimeout {
    SystemSetting, ///< the device's own setting
    NeverSleep,    ///< never, while the game runs
};

class Application {
public:
    /// Frames per second the window aims at; 0 leaves it to the window (the display's refresh rate).
    static int TargetFrameRate() { return s_targetFrameRate; }
    static void SetTargetFrameRate(int fps) { s_targetFrameRate = fps < 0 ? 0 : fps; }
    /// Vertical sync: 0 is off (the target frame rate alone paces the frames).
    static int VSyncCount() { return s_vSyncCount; }
    static void SetVSyncCount(int count) { s_vSyncCount = count < 0 ? 0 : count; }
    static SleepTimeout GetSleepTimeout() { return s_sleepTimeout; }
    static void SetSleepTimeout(SleepTimeout timeout) { s_sleepTimeout = timeout; }
    /// Back to the start values (tests, and a new run in the same process).
    static void Reset() {
        s_targetFrameRate = 0;
        s_vSyncCount = 0;
        s_sleepTimeout = SleepTimeout::SystemSetting;
    }

    Application() = delete;

private:
    static inline int s_targetFrameRate = 0;
    static inline int s_vSyncCount = 0;
    static inline SleepTimeout s_sleepTimeout = SleepTimeout::SystemSetting;
};

} // namespace eng
