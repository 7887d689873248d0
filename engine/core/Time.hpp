#pragma once
// The frame clocks. Set by the World at the start of every frame; read anywhere on the frame thread.

#include <cstdint>

namespace eng {

class Time {
public:
    /// Seconds of game time since the previous frame (real time × time scale).
    static float DeltaTime() { return s_deltaTime; }
    /// Seconds of game time since the World started.
    static double GetTime() { return s_time; }
    static float UnscaledDeltaTime() { return s_unscaledDeltaTime; }
    static double UnscaledTime() { return s_unscaledTime; }
    static float TimeScale() { return s_timeScale; }
    /// 0 freezes game time (routines on game time, scaled tweens); real-time work goes on.
    static void SetTimeScale(float scale) { s_timeScale = scale < 0 ? 0 : scale; }
    /// Frames begun since the World started; the first frame is 1.
    static std::int64_t FrameCount() { return s_frameCount; }
    /// Longest frame step that game time takes, so that a stall does not teleport the game (seconds).
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

private:
    friend class World;
    static inline float s_deltaTime = 0;
    static inline double s_time = 0;
    static inline float s_unscaledDeltaTime = 0;
    static inline double s_unscaledTime = 0;
    static inline float s_timeScale = 1;
    static inline std::int64_t s_frameCount = 0;
};

} // namespace eng
