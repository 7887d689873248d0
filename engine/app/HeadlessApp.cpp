/*
 * Steps a World by a fixed step and moves clock time into it only by running whole frames. The
 * Advance and RunUntil methods all go through Frame, which first holds the step back while
 * background work is pending. Screen, Time, Input and the main-thread queue are shared by the
 * whole process, so the queue is emptied at both ends of an app's life to keep one run's callbacks
 * out of the next.
 */
#include "engine/app/HeadlessApp.hpp"

#include <cmath>
#include <thread>

namespace eng {

HeadlessApp::HeadlessApp(float step, int screenWidth, int screenHeight) : m_step(step) {
    Screen::SetSize(screenWidth, screenHeight);
    Screen::SetSafeArea({});
    MainThreadQueue::Clear();
}

HeadlessApp::~HeadlessApp() {
    MainThreadQueue::Clear();
}

void HeadlessApp::Frame() {
    if (m_backgroundPending) {
        const auto start = std::chrono::steady_clock::now();
        while (m_backgroundPending() && std::chrono::steady_clock::now() - start < m_backgroundLimit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    m_world.Step(m_step);
}

void HeadlessApp::SetBackgroundWork(std::function<bool()> pending,
                                    std::chrono::steady_clock::duration limit) {
    m_backgroundPending = std::move(pending);
    m_backgroundLimit = limit;
}

void HeadlessApp::Frames(int n) {
    for (int i = 0; i < n; ++i)
        Frame();
}

bool HeadlessApp::AdvanceGameTime(float seconds) {
    // The microsecond of slack keeps rounding in the summed steps from costing one frame more.
    const double target = Time::GetTime() + seconds - 1e-6;
    // At scale 1, 0.5 s in steps of 1/60 s needs 30 frames, so 32 may run; the two spare ones
    // absorb rounding.
    const int limit = static_cast<int>(std::ceil(seconds / m_step)) + 2;
    for (int i = 0; i < limit; ++i) {
        if (Time::GetTime() >= target)
            return true;
        Frame();
    }
    return Time::GetTime() >= target;
}

void HeadlessApp::AdvanceRealTime(float seconds) {
    const double target = Time::UnscaledTime() + seconds - 1e-6;
    while (Time::UnscaledTime() < target)
        Frame();
}

bool HeadlessApp::RunUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition())
            return true;
        Frame();
    }
    // Looks once more, since the last frame may have met the condition.
    return condition();
}

Vector2 HeadlessApp::WorldToScreen(Vector2 world) const {
    Camera* cam = Camera::Main();
    ENGINE_ASSERT(cam, "a world point needs a main camera");
    return cam->WorldToScreenPoint(Vector3(world)).xy();
}

void HeadlessApp::PointerDownWorld(Vector2 world) {
    Input::FeedPointerDown(WorldToScreen(world));
}
void HeadlessApp::PointerMoveWorld(Vector2 world) {
    Input::FeedPointerMove(WorldToScreen(world));
}
void HeadlessApp::PointerUpWorld(Vector2 world) {
    Input::FeedPointerUp(WorldToScreen(world));
}

} // namespace eng
