/*
 * Runs coroutines owned by a component and checks in which frame they resume and what ends them.
 * StartRoutine runs the body up to its first wait, and later frames resume it when that wait is
 * over. The routines log the frame number or a word on resuming, so the expected strings give the
 * exact timing. RoutineCount shows whether an ended routine has also been released by the world.
 */
#include "engine/app/HeadlessApp.hpp"

#include <gtest/gtest.h>

using namespace eng;

namespace {

class Runner : public Component {
    LOO_COMPONENT(Runner, Component)
public:
    std::vector<std::string> m_log;

    Routine WaitGame(float s) {
        m_log.push_back("begin");
        co_await Seconds{s};
        m_log.push_back("game@" + std::to_string(Time::FrameCount()));
    }
    Routine WaitReal(float s) {
        co_await RealSeconds{s};
        m_log.push_back("real@" + std::to_string(Time::FrameCount()));
    }
    Routine TwoFrames() {
        co_await NextFrame{};
        m_log.push_back("one@" + std::to_string(Time::FrameCount()));
        co_await NextFrame{};
        m_log.push_back("two@" + std::to_string(Time::FrameCount()));
    }
    Routine Inner() {
        co_await NextFrame{};
        m_log.push_back("inner");
    }
    Routine Outer() {
        co_await Inner();
        m_log.push_back("outer");
    }
    // Has no end of its own, so it suits the tests in which something else must stop it.
    Routine Forever() {
        for (;;) {
            co_await NextFrame{};
            m_log.push_back("tick");
        }
    }
    Routine StopsItself() {
        co_await NextFrame{};
        // The routine is still executing here, so it cannot be torn down on the spot: it runs on
        // to the next co_await, logs "after-stop" on the way, and is never resumed.
        StopAllRoutines();
        m_log.push_back("after-stop");
        co_await NextFrame{};
        m_log.push_back("never");
    }
};

class Routines : public ::testing::Test {
protected:
    HeadlessApp app; // 1/60 s frames
    World& world = app.GetWorld();
    // Relies on the order of the members above, since app and world must exist before the
    // component can be created.
    Runner* runner = world.CreateGameObject("r")->AddComponent<Runner>();
};

} // namespace

TEST_F(Routines, RunsToTheFirstWaitAtOnce) {
    runner->StartRoutine(runner->WaitGame(1));
    EXPECT_EQ(runner->m_log, (std::vector<std::string>{"begin"}));
}

TEST_F(Routines, NextFrameResumesInTheFollowingFrames) {
    app.Frame(); // frame 1
    runner->StartRoutine(runner->TwoFrames());
    app.Frames(3);
    // Started after frame 1, so the two waits end in frames 2 and 3. The third frame run here
    // finds the routine finished and adds nothing.
    EXPECT_EQ(runner->m_log, (std::vector<std::string>{"one@2", "two@3"}));
}

TEST_F(Routines, GameTimeWaitsFreezeAtTimeScaleZeroWhileRealTimeWaitsGoOn) {
    runner->StartRoutine(runner->WaitGame(0.5f));
    runner->StartRoutine(runner->WaitReal(0.5f));
    Time::SetTimeScale(0);
    app.Frames(60);
    // Real time passes at 1/60 s per frame, so 0.5 s is reached in frame 30. Game time has not
    // moved in these 60 frames.
    EXPECT_EQ(runner->m_log, (std::vector<std::string>{"begin", "real@30"}));
    Time::SetTimeScale(1);
    // 60 frozen frames plus 29 running ones make 89, one frame short of the 30 that 0.5 s of game
    // time needs.
    app.Frames(29);
    EXPECT_EQ(runner->m_log.size(), 2u);
    app.Frame();
    EXPECT_EQ(runner->m_log.back(), "game@90");
}

TEST_F(Routines, AGameTimeWaitEndsInTheFirstFrameThatReachesIt) {
    runner->StartRoutine(runner->WaitGame(1.4f));
    // 1.4 s is 84 frames of 1/60 s, so after 83 the wait must still be pending. Rounding in the
    // summed time must not push the end to frame 85.
    app.Frames(83);
    EXPECT_EQ(runner->m_log.size(), 1u);
    app.Frame();
    EXPECT_EQ(runner->m_log.back(), "game@84");
}

TEST_F(Routines, NestedRoutinesRunToTheirEndBeforeTheOuterGoesOn) {
    runner->StartRoutine(runner->Outer());
    app.Frames(2);
    EXPECT_EQ(runner->m_log, (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(Routines, EndWithoutResumingWhenTheOwnerIsDestroyed) {
    runner->StartRoutine(runner->Forever());
    app.Frames(2);
    EXPECT_EQ(runner->m_log.size(), 2u);
    std::vector<std::string>* log = &runner->m_log;
    (void)log;
    // Destroys the whole object, so runner dangles after the next frame and only the world's count
    // can be checked.
    Destroy(&runner->GetGameObject());
    app.Frames(3);
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(Routines, StopAllRoutinesFromInsideARoutineEndsItAfterItSuspends) {
    runner->StartRoutine(runner->StopsItself());
    runner->StartRoutine(runner->Forever());
    app.Frames(3);
    // No "tick" appears: the other routine of the same component was stopped too, before it could
    // log anything.
    EXPECT_EQ(runner->m_log, (std::vector<std::string>{"after-stop"}));
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(Routines, StopRoutineEndsOnlyThatRoutine) {
    RoutineId forever = runner->StartRoutine(runner->Forever());
    runner->StartRoutine(runner->TwoFrames());
    // Stopped before any frame has run, so Forever never logs a tick while the other routine keeps
    // its timing.
    runner->StopRoutine(forever);
    app.Frames(2);
    EXPECT_EQ(runner->m_log, (std::vector<std::string>{"one@1", "two@2"}));
}

TEST_F(Routines, DeactivatingTheObjectEndsItsRoutinesAndAnInactiveObjectStartsNone) {
    runner->StartRoutine(runner->Forever());
    runner->GetGameObject().SetActive(false);
    app.Frames(2);
    EXPECT_TRUE(runner->m_log.empty());
    // An inactive owner gets an id that tests false, and the count below confirms that nothing was
    // kept.
    EXPECT_FALSE(runner->StartRoutine(runner->Forever()));
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(Routines, UntilResumesWhenTheConditionHolds) {
    bool ready = false;
    struct Waiter : Component {
        LOO_COMPONENT(Waiter, Component)
    public:
        bool* ready = nullptr;
        int resumedAt = -1;
        Routine Wait() {
            co_await Until{[this] { return *ready; }};
            resumedAt = static_cast<int>(Time::FrameCount());
        }
    };
    auto* w = world.CreateGameObject("w")->AddComponent<Waiter>();
    // Set before the routine starts, because the condition dereferences this pointer.
    w->ready = &ready;
    w->StartRoutine(w->Wait());
    app.Frames(5);
    EXPECT_EQ(w->resumedAt, -1);
    ready = true;
    app.Frame();
    // The condition is checked again in later frames: five pass while it is false, and the sixth
    // resumes the routine.
    EXPECT_EQ(w->resumedAt, 6);
}
