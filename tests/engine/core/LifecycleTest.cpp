#include "Recorder.hpp"

#include "engine/app/HeadlessApp.hpp"

#include <gtest/gtest.h>

using namespace eng;
using test::Calls;
using test::Recorder;

namespace {

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { Calls().clear(); }
    HeadlessApp app;
    World& world = app.GetWorld();
};

Recorder* AddRecorder(GameObject* go, const std::string& label) {
    auto* r = go->AddComponent<Recorder>();
    r->m_label = label;
    // Awake / OnEnable already ran inside AddComponent, under the default label: rename them
    for (auto& c : Calls())
        if (c.rfind("r.", 0) == 0)
            c = label + c.substr(1);
    return r;
}

} // namespace

TEST_F(Lifecycle, RunsAwakeEnableStartUpdateLateUpdateInOrder) {
    AddRecorder(world.CreateGameObject("a"), "a");
    app.Frames(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update",
                                                 "a.LateUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, StartsAComponentCreatedDuringAFrameOnTheNextFrame) {
    auto* spawner = AddRecorder(world.CreateGameObject("spawner"), "s");
    bool spawned = false;
    spawner->m_onUpdate = [&](Recorder&) {
        if (spawned)
            return;
        spawned = true;
        AddRecorder(world.CreateGameObject("child"), "c");
    };
    app.Frame();
    // created in Update: awoken and enabled at once, but no Start, Update or LateUpdate this frame
    EXPECT_EQ(Calls(), (std::vector<std::string>{"s.Awake", "s.OnEnable", "s.Start", "s.Update", "c.Awake",
                                                 "c.OnEnable", "s.LateUpdate"}));
    Calls().clear();
    app.Frame();
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"c.Start", "s.Update", "c.Update", "s.LateUpdate", "c.LateUpdate"}));
}

TEST_F(Lifecycle, DefersAwakeOfAnInactiveObjectUntilItIsActivated) {
    GameObject* parent = world.CreateGameObject("parent");
    parent->SetActive(false);
    GameObject* child = world.CreateGameObject("child", &parent->GetTransform());
    AddRecorder(child, "c");
    app.Frame();
    EXPECT_TRUE(Calls().empty());
    parent->SetActive(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    Calls().clear();
    parent->SetActive(false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"c.OnDisable"}));
}

TEST_F(Lifecycle, DisablingAComponentStopsItsUpdatesAndPairsEnableWithDisable) {
    auto* r = AddRecorder(world.CreateGameObject("a"), "a");
    app.Frame();
    Calls().clear();
    r->SetEnabled(false);
    r->SetEnabled(false);
    app.Frame();
    r->SetEnabled(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndCallsOnDestroyOnce) {
    GameObject* parent = world.CreateGameObject("parent");
    AddRecorder(parent, "p");
    GameObject* child = world.CreateGameObject("child", &parent->GetTransform());
    auto* c = AddRecorder(child, "c");
    Ref<GameObject> parentRef(parent), childRef(child);
    Ref<Recorder> childComponent(c);
    app.Frame();
    Calls().clear();

    c->m_onUpdate = [&](Recorder&) {
        Destroy(parent);
        Destroy(parent);
        Destroy(child);
        // still there until the end of the frame
        EXPECT_TRUE(parentRef);
    };
    app.Frame();
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(childComponent);
    int destroys = 0;
    for (auto& call : Calls())
        destroys += call.find("OnDestroy") != std::string::npos;
    EXPECT_EQ(destroys, 2);
    // late update still ran in the frame of the Destroy call, before the objects went
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "c.LateUpdate"), Calls().end());
}

TEST_F(Lifecycle, ObjectsDestroyedFromOnDestroyGoInTheSameFrame) {
    GameObject* a = world.CreateGameObject("a");
    GameObject* b = world.CreateGameObject("b");
    auto* ra = AddRecorder(a, "a");
    AddRecorder(b, "b");
    Ref<GameObject> bRef(b);
    ra->m_onDestroy = [&](Recorder&) { Destroy(bRef.Get()); };
    Destroy(a);
    app.Frame();
    EXPECT_FALSE(bRef);
}

TEST_F(Lifecycle, AComponentDestroyedAloneLeavesItsObject) {
    GameObject* a = world.CreateGameObject("a");
    auto* r = AddRecorder(a, "a");
    Ref<Recorder> ref(r);
    Destroy(r);
    app.Frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(a->GetComponent<Recorder>(), nullptr);
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "a.OnDestroy"), Calls().end());
}

TEST_F(Lifecycle, ADestroyedInactiveObjectThatNeverWokeGetsNoOnDestroy) {
    GameObject* a = world.CreateGameObject("a");
    a->SetActive(false);
    AddRecorder(a, "a");
    Destroy(a);
    app.Frame();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Lifecycle, PauseAndQuitReachEveryAwokenComponent) {
    struct PauseProbe : Component {
        LOO_COMPONENT(PauseProbe, Component)
    public:
        std::vector<std::string>* log = nullptr;
        void OnApplicationPause(bool p) override { log->push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { log->push_back("quit"); }
    };
    std::vector<std::string> log;
    world.CreateGameObject("a")->AddComponent<PauseProbe>()->log = &log;
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    world.SendApplicationQuit();
    EXPECT_EQ(log, (std::vector<std::string>{"pause", "resume", "quit"}));
}
