/*
 * Loads scenes asynchronously from a fake source and checks progress, activation, failure and the
 * main-thread queue. The prepare step works away from the main thread and hands a payload to the
 * build step, which creates the root objects. An atomic gate lets a test hold preparation open, so
 * the states before and after it can be checked without depending on thread timing.
 */
#include "engine/app/HeadlessApp.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace eng;

namespace {

// A null gate lets preparation run straight through, a non-empty error makes it fail, and reported
// is the progress it announces before waiting.
SceneSource MakeSource(const std::string& name, std::atomic<bool>* gate = nullptr, std::string error = {},
                       float reported = 0.5f) {
    SceneSource s;
    s.m_name = name;
    // Everything is captured by value because the step runs after this function has returned. Only
    // the gate is shared, so it has to outlive the load.
    s.m_prepare = [gate, error, reported](const std::function<void(float)>& progress) -> Result<std::any> {
        progress(reported);
        while (gate && !gate->load())
            std::this_thread::yield();
        if (!error.empty())
            return Fail(error);
        return std::any(std::string("payload"));
    };
    s.m_build = [name](std::any& payload) -> Result<SceneRoots> {
        // Shows that the build step receives the very type and content that the prepare step
        // returned.
        EXPECT_EQ(std::any_cast<std::string>(payload), "payload");
        SceneRoots roots;
        roots.push_back(std::make_unique<GameObject>(name + "-root"));
        return roots;
    };
    return s;
}

bool WaitFor(HeadlessApp& app, const std::function<bool()>& cond) {
    return app.RunUntil(cond, 100000);
}

} // namespace

TEST(Scenes, AsyncLoadStopsAtNineTenthsUntilActivationIsAllowed) {
    HeadlessApp app;
    World& world = app.GetWorld();
    GameObject* kept = world.CreateGameObject("kept");
    DontDestroyOnLoad(kept);
    world.CreateGameObject("old");
    Ref<GameObject> keptRef(kept);

    std::atomic<bool> gate{false};
    auto op = SceneManager::LoadSceneAsync(MakeSource("next", &gate));
    // Set before any frame runs, so the scene cannot be activated before the test has looked at
    // the waiting state.
    op->m_allowSceneActivation = false;
    int completions = 0;
    op->m_completed.Add([&](AsyncOperation&) { ++completions; });
    app.Frames(3);
    EXPECT_LE(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    gate = true;
    // The worker finishes at an unknown moment, so frames are run until the progress shows it
    // instead of counting a fixed number.
    ASSERT_TRUE(WaitFor(app, [&] { return op->Progress() >= 0.9f; }));
    app.Frames(5);
    EXPECT_FALSE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    // The old scene stays in place for as long as activation is held back.
    EXPECT_NE(world.FindByName("old"), nullptr);

    op->m_allowSceneActivation = true;
    // One frame is enough to swap the scenes, because preparation is already complete.
    app.Frame();
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(world.FindByName("old"), nullptr);
    EXPECT_NE(world.FindByName("next-root"), nullptr);
    EXPECT_TRUE(keptRef);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "next");
}

// A prepare step that has reported all its progress is still running: a caller that waits for 0.9 and then
// allows activation must find the scene built on the next frame, however late the worker is scheduled.
TEST(Scenes, NineTenthsMeansPreparedEvenWhenThePrepareStepReportsItselfComplete) {
    HeadlessApp app;
    std::atomic<bool> gate{false};
    // Reports 1.0 while the gate is still shut, so the step claims to be complete although it has
    // not returned.
    auto op = SceneManager::LoadSceneAsync(MakeSource("late", &gate, {}, 1.0f));
    op->m_allowSceneActivation = false;
    // The reported 1.0 must show up as a value above 0.89 yet below 0.9, since 0.9 itself is
    // reserved for a finished preparation.
    ASSERT_TRUE(WaitFor(app, [&] { return op->Progress() > 0.89f; }));
    app.Frames(3);
    EXPECT_LT(op->Progress(), 0.9f);
    gate = true;
    ASSERT_TRUE(WaitFor(app, [&] { return op->Progress() >= 0.9f; }));
    EXPECT_TRUE(op->IsPrepared());
    op->m_allowSceneActivation = true;
    app.Frame();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->Error(), "");
}

TEST(Scenes, AFailedPreparationKeepsTheLoadedSceneAndReportsTheError) {
    HeadlessApp app;
    app.GetWorld().CreateGameObject("old");
    auto op = SceneManager::LoadSceneAsync(MakeSource("broken", nullptr, "bundle damaged"));
    ASSERT_TRUE(WaitFor(app, [&] { return op->IsDone(); }));
    EXPECT_EQ(op->Error(), "bundle damaged");
    // The error ends the operation before anything is replaced, so the old object can still be
    // found.
    EXPECT_NE(app.GetWorld().FindByName("old"), nullptr);
}

TEST(Scenes, MainThreadQueueRunsPostedWorkAtTheStartOfTheNextFrame) {
    HeadlessApp app;
    std::atomic<int> ran{0};
    std::thread worker([&] { MainThreadQueue::Post([&] { ran = static_cast<int>(Time::FrameCount()); }); });
    // Joining first guarantees that the work is queued before the frame; the check for 0 then
    // shows that the worker did not run it itself.
    worker.join();
    EXPECT_EQ(ran.load(), 0);
    app.Frame();
    // The posted work stores the frame count, so 1 means that it ran within the first frame, after
    // the counter had advanced.
    EXPECT_EQ(ran.load(), 1);
}
