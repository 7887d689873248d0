/*
 * Drives a headless engine app frame by frame and compares the order of component callbacks with
 * an expected list. Recorder components append label-and-callback strings to one shared log, which
 * the tests clear between steps so that an expectation covers only what happened since. Objects
 * are built through the World, changed directly or from inside a callback, and then app.Frame()
 * lets deferred work such as Start and destruction take place. PauseProbe keeps a log of its own,
 * because Recorder does not override the pause and quit hooks.
 */
#include "Recorder.hpp"

#include "engine/app/HeadlessApp.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace eng;
using test::Calls;
using test::Recorder;

namespace {

class Lifecycle : public ::testing::Test {
protected:
    // The log is a function-local static that outlives the fixture, so entries from an earlier
    // test would otherwise leak into the next expectation.
    void SetUp() override { Calls().clear(); }
    HeadlessApp app;
    // Must stay below app: members are initialised in declaration order, and this reference is
    // taken from app.
    World& world = app.GetWorld();
};

// Labels that start with the default "r." are rewritten in place, so with label "a" the entry
// "r.Awake" becomes "a" + ".Awake". On an inactive object there is nothing to rename yet, and
// later callbacks use the new m_label directly. The rename covers the whole log, so add recorders
// one at a time through this helper.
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
    // Awake and OnEnable are logged here, before any frame runs; the two frames below add one
    // Start and two Update/LateUpdate pairs.
    AddRecorder(world.CreateGameObject("a"), "a");
    app.Frames(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update",
                                                 "a.LateUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, StartsAComponentCreatedDuringAFrameOnTheNextFrame) {
    auto* spawner = AddRecorder(world.CreateGameObject("spawner"), "s");
    bool spawned = false;
    spawner->m_onUpdate = [&](Recorder&) {
        // The callback runs on every Update of the spawner, so without this guard the second frame
        // would create another child and change the expected list.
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
    // The child's Start comes before the spawner's Update: pending starts run ahead of the
    // updates, and both Updates finish before the first LateUpdate.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"c.Start", "s.Update", "c.Update", "s.LateUpdate", "c.LateUpdate"}));
}

TEST_F(Lifecycle, DefersAwakeOfAnInactiveObjectUntilItIsActivated) {
    GameObject* parent = world.CreateGameObject("parent");
    parent->SetActive(false);
    // The child's own active flag is never touched. It is inactive only through its parent, which
    // is why no Awake is logged when the recorder is added.
    GameObject* child = world.CreateGameObject("child", &parent->GetTransform());
    AddRecorder(child, "c");
    app.Frame();
    EXPECT_TRUE(Calls().empty());
    parent->SetActive(true);
    // No frame has run since SetActive, so the callbacks must come from inside that call. Start is
    // absent for the same reason.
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
    // The repeated call changes no state and must not log a second OnDisable.
    r->SetEnabled(false);
    app.Frame();
    r->SetEnabled(true);
    // The frame run while disabled leaves no entry, and Start does not come again on re-enabling.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(Lifecycle, EveryFrameUpdatesWhatTheTreeHoldsAfterEachKindOfChange) {
    // the list of what updates is kept from frame to frame, so each change of the tree must renew it
    struct Tree {
        GameObject *a, *b, *c;
        Recorder* cRecorder;
    };
    struct Case {
        const char* what;
        std::function<void(Tree&, World&)> change;
        // Labels in the order expected for both Update and LateUpdate, in the second frame after
        // the change.
        std::vector<std::string> secondFrame;
    };
    // The unchanged tree has roots a and b, with c under a. Updates go depth first with a parent
    // ahead of its children, which gives a, c, b. Moving c under b therefore gives a, b, c, and
    // switching off or destroying a also removes c. Keeping a across loads puts it behind b.
    const Case cases[] = {
        {"nothing changes", [](Tree&, World&) {}, {"a", "c", "b"}},
        {"a root moves to the front",
         [](Tree& t, World&) { t.b->GetTransform().SetAsFirstSibling(); },
         {"b", "a", "c"}},
        {"a child moves to another parent",
         [](Tree& t, World&) { t.c->GetTransform().SetParent(&t.b->GetTransform()); },
         {"a", "b", "c"}},
        {"an object is switched off", [](Tree& t, World&) { t.a->SetActive(false); }, {"b"}},
        {"a component is switched off", [](Tree& t, World&) { t.cRecorder->SetEnabled(false); }, {"a", "b"}},
        {"a component is added", [](Tree& t, World&) { AddRecorder(t.b, "d"); }, {"a", "c", "b", "d"}},
        {"an object is added",
         [](Tree& t, World& world) { AddRecorder(world.CreateGameObject("e", &t.a->GetTransform()), "e"); },
         {"a", "c", "e", "b"}},
        {"an object is destroyed", [](Tree& t, World&) { Destroy(t.a); }, {"b"}},
        {"a component is destroyed", [](Tree& t, World&) { Destroy(t.cRecorder); }, {"a", "b"}},
        {"a root is kept across loads", [](Tree& t, World&) { DontDestroyOnLoad(t.a); }, {"b", "a", "c"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Every case starts from an empty world, so objects left by the previous case cannot
        // appear in its lists.
        world.Clear();
        Tree t;
        t.a = world.CreateGameObject("a");
        t.b = world.CreateGameObject("b");
        t.c = world.CreateGameObject("c", &t.a->GetTransform());
        AddRecorder(t.a, "a");
        AddRecorder(t.b, "b");
        t.cRecorder = AddRecorder(t.c, "c");
        // Two frames let the components start and the update list settle, so the change hits a
        // list already in use.
        app.Frames(2);
        k.change(t, world);
        // This frame absorbs one-time effects: a Destroy takes effect only at its end, and an
        // added component gets its Start. Its log is thrown away and only the next frame is
        // compared.
        app.Frame();
        Calls().clear();
        app.Frame();
        std::vector<std::string> updated, lateUpdated;
        for (const std::string& call : Calls()) {
            const std::string label = call.substr(0, call.find('.'));
            // The leading dot matters: "a.LateUpdate" ends with "Update" but not with ".Update",
            // so it falls through to the second branch.
            if (call.ends_with(".Update"))
                updated.push_back(label);
            else if (call.ends_with(".LateUpdate"))
                lateUpdated.push_back(label);
        }
        EXPECT_EQ(updated, k.secondFrame);
        EXPECT_EQ(lateUpdated, k.secondFrame);
    }
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndCallsOnDestroyOnce) {
    GameObject* parent = world.CreateGameObject("parent");
    AddRecorder(parent, "p");
    GameObject* child = world.CreateGameObject("child", &parent->GetTransform());
    auto* c = AddRecorder(child, "c");
    // Refs are taken up front because the raw pointers dangle once the objects are gone, while a
    // Ref can still be tested.
    Ref<GameObject> parentRef(parent), childRef(child);
    Ref<Recorder> childComponent(c);
    app.Frame();
    Calls().clear();

    c->m_onUpdate = [&](Recorder&) {
        // Three requests cover two objects: the parent is named twice, and the child is named
        // although it would go with its parent anyway.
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
    // One OnDestroy for p and one for c; a count of 3 or more would mean a repeated request was
    // carried out twice.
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
    // Runs while a is already being destroyed, so the request for b arrives in the middle of the
    // pass. That pass has to go on until no requests are left, or b would survive into the next
    // frame.
    ra->m_onDestroy = [&](Recorder&) { Destroy(bRef.Get()); };
    Destroy(a);
    app.Frame();
    EXPECT_FALSE(bRef);
}

TEST_F(Lifecycle, AComponentDestroyedAloneLeavesItsObject) {
    GameObject* a = world.CreateGameObject("a");
    auto* r = AddRecorder(a, "a");
    Ref<Recorder> ref(r);
    // From the next frame on r dangles, so the checks use the Ref, the owning object and the log
    // instead.
    Destroy(r);
    app.Frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(a->GetComponent<Recorder>(), nullptr);
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "a.OnDestroy"), Calls().end());
}

TEST_F(Lifecycle, ADestroyedInactiveObjectThatNeverWokeGetsNoOnDestroy) {
    GameObject* a = world.CreateGameObject("a");
    // Deactivated before the recorder is added, so Awake never runs; OnDestroy is owed only to a
    // component that has been awoken.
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
        // Set only after AddComponent returns, so callbacks that run inside AddComponent must not
        // use it.
        std::vector<std::string>* log = nullptr;
        void OnApplicationPause(bool p) override { log->push_back(p ? "pause" : "resume"); }
        void OnApplicationQuit() override { log->push_back("quit"); }
    };
    std::vector<std::string> log;
    world.CreateGameObject("a")->AddComponent<PauseProbe>()->log = &log;
    // No frame has run, so the component is awake but not started, and it must still receive these
    // calls.
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    world.SendApplicationQuit();
    EXPECT_EQ(log, (std::vector<std::string>{"pause", "resume", "quit"}));
}
