/*
 * Feeds pointer events to a headless app and checks what a component sees through Input on each
 * frame. Events are queued between frames, and a component writes them to a log as it updates.
 */
#include "engine/app/HeadlessApp.hpp"

#include <gtest/gtest.h>

using namespace eng;

namespace {
struct PointerLog : Component {
    LOO_COMPONENT(PointerLog, Component)
public:
    std::vector<std::string> log;
    void Update() override {
        if (Input::PointerDown())
            log.push_back("down");
        if (Input::PointerUp())
            log.push_back("up");
        // A held pointer is logged only from the frame after the press, so each frame of a plain
        // press adds one word.
        if (Input::PointerHeld() && !Input::PointerDown())
            log.push_back("held");
    }
};
} // namespace

TEST(Input, AClickShorterThanAFrameStillShowsADownAndAnUp) {
    HeadlessApp app;
    auto* p = app.GetWorld().CreateGameObject("p")->AddComponent<PointerLog>();
    // Press and release both arrive before the first frame runs, and neither may be lost or
    // repeated over the three frames.
    app.PointerDownScreen({10, 10});
    app.PointerUpScreen({10, 10});
    app.Frames(3);
    EXPECT_EQ(p->log, (std::vector<std::string>{"down", "up"}));
}

TEST(Input, AHeldPointerReportsHeldEveryFrameAndFollowsMoves) {
    HeadlessApp app;
    // Positions are given in world units and read back through Camera::Main(), so the scene needs
    // a camera.
    auto* cam = app.GetWorld().CreateGameObject("cam")->AddComponent<Camera>();
    (void)cam;
    auto* p = app.GetWorld().CreateGameObject("p")->AddComponent<PointerLog>();
    app.PointerDownWorld({0, 0});
    app.Frame();
    app.PointerMoveWorld({2, 3});
    app.Frames(2);
    Vector3 world = Camera::Main()->ScreenToWorldPoint(Input::PointerPosition());
    EXPECT_NEAR(world.x, 2, 1e-3f);
    EXPECT_NEAR(world.y, 3, 1e-3f);
    app.PointerUpWorld({2, 3});
    app.Frame();
    EXPECT_EQ(p->log, (std::vector<std::string>{"down", "held", "held", "up"}));
}
