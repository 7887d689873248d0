#pragma once
// A headless application: a World stepped at a fixed step, with the primary pointer driven by code.
// The base of every gameplay test and of the headless tools; deterministic by construction (fixed step,
// no wall clock). Work on other threads is the one thing the clock decides; SetBackgroundWork makes each
// frame wait for it, so that a run reads the same however loaded the machine is.

#include "engine/core/Core.hpp"

#include <chrono>
#include <functional>

namespace eng {

class HeadlessApp {
public:
    /// `step` is the real duration of one frame; the screen defaults to the 1080x1920 portrait reference.
    explicit HeadlessApp(float step = 1.0f / 60.0f, int screenWidth = 1080, int screenHeight = 1920);
    ~HeadlessApp();

    World& GetWorld() { return m_world; }
    float StepSeconds() const { return m_step; }

    /// Runs one frame / n frames.
    void Frame();
    void Frames(int n);
    /// Runs frames until at least `seconds` of game time have passed (time scale applies; at time scale 0
    /// it gives up after the same number of frames as at scale 1 and reports false).
    bool AdvanceGameTime(float seconds);
    /// Runs frames until at least `seconds` of real time have passed.
    void AdvanceRealTime(float seconds);
    /// Runs frames until the condition holds or `maxFrames` ran; returns whether it held.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 6000);

    /// Work on other threads that game time must not outrun (a decryption, a scene's prepare step): while
    /// `pending()` holds, each frame first waits for it on the clock. Fixed-step game time runs far faster
    /// than the clock, so without the wait a loaded machine would see timeouts that a player never meets.
    /// The wait gives up after `limit`, so that work that never ends fails the run instead of hanging it.
    void SetBackgroundWork(std::function<bool()> pending,
                           std::chrono::steady_clock::duration limit = std::chrono::seconds(120));

    // The pointer: fed now, seen by the next frame. Screen points are pixels (lower-left origin).
    void PointerDownScreen(Vector2 screen) { Input::FeedPointerDown(screen); }
    void PointerMoveScreen(Vector2 screen) { Input::FeedPointerMove(screen); }
    void PointerUpScreen(Vector2 screen) { Input::FeedPointerUp(screen); }
    /// World points go through the main camera (asserts that there is one).
    void PointerDownWorld(Vector2 world);
    void PointerMoveWorld(Vector2 world);
    void PointerUpWorld(Vector2 world);
    Vector2 WorldToScreen(Vector2 world) const;

private:
    World m_world;
    float m_step;
    std::function<bool()> m_backgroundPending;
    std::chrono::steady_clock::duration m_backgroundLimit{};
};

} // namespace eng
