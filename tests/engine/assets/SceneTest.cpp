/*
 * Runs scene loads against a World: a background load held back before activation, several loads
 * that fail, and one immediate load. The tests register the component types, open a store over the
 * fixture files and hand SceneManager a source made from that store. StepUntil then drives frames
 * until the returned operation reports the awaited state. Refs to objects made beforehand show
 * what a load destroyed and what it spared.
 */
#include "TestTypes.hpp"

#include <chrono>
#include <thread>

using namespace eng;
using namespace assets_test;

namespace {

constexpr float kStep = 1.0f / 60.0f;

// Tests the condition before each step, so a state already reached costs no frame. The sleep gives
// background work real time to finish: 5000 rounds last at least 5 seconds, while the World
// advances about 83 seconds. False means the condition still failed after the last step.
bool StepUntil(World& world, const std::function<bool()>& condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition())
            return true;
        world.Step(kStep);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

} // namespace

TEST(SceneFiles, LoadInTheBackgroundAndWaitForActivation) {
    RegisterTestTypes();
    AssetStore store{std::filesystem::path(FixtureRoot())};
    World world;
    GameObject* kept = world.CreateGameObject("kept");
    DontDestroyOnLoad(kept);
    Ref<GameObject> keptRef(kept);
    Ref<GameObject> old(world.CreateGameObject("old"));

    auto op = SceneManager::LoadSceneAsync(MakeSceneSource(store, "scenes/town"));
    // Cleared before the first Step, so the load cannot activate while StepUntil is still driving
    // frames.
    op->m_allowSceneActivation = false;
    ASSERT_TRUE(StepUntil(world, [&] { return op->Progress() >= 0.9f; }));
    const std::size_t objectsWhileWaiting = ObjectRegistry::LiveCount();
    for (int i = 0; i < 5; ++i) {
        world.Step(kStep);
        EXPECT_FALSE(op->IsDone());
        EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    }
    // preparing made no objects: they are built at activation only
    EXPECT_EQ(ObjectRegistry::LiveCount(), objectsWhileWaiting);
    EXPECT_EQ(world.FindByName("Board"), nullptr);
    EXPECT_TRUE(old);

    op->m_allowSceneActivation = true;
    // One step must do it all: build the new scene, destroy "old" and finish the operation. "kept"
    // survives because of DontDestroyOnLoad.
    world.Step(kStep);
    ASSERT_TRUE(op->IsDone());
    EXPECT_EQ(op->Error(), "");
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "scenes/town");
    EXPECT_FALSE(old);
    EXPECT_TRUE(keptRef);

    GameObject* board = world.FindByName("Board");
    GameObject* player = world.FindByName("Player");
    ASSERT_TRUE(board && player);
    const Walker& boardWalker = *board->GetComponent<Walker>();
    // scene references start at a root's name and may cross roots
    EXPECT_EQ(boardWalker.m_home.Get(), world.FindByName("label"));
    EXPECT_EQ(boardWalker.m_effect.Get(), store.LoadTemplate("effects/fight").Value());
    EXPECT_EQ(boardWalker.m_awakes, 1);
    EXPECT_EQ(player->GetComponent<Walker>()->m_home.Get(), player);
    EXPECT_EQ(player->GetComponent<Walker>()->m_awakes, 1);
}

TEST(SceneFiles, ABrokenSceneKeepsTheLoadedOneAndSaysWhereItIsBroken) {
    RegisterTestTypes();
    auto files = FixtureCopy();
    // Root "A" is valid and precedes the broken root, so building roots while reading them would
    // leave an "A" in the World.
    files->Add("scenes/bad.json", R"({"roots": [{"name": "A"}, {"components": [{"type": "Nope"}]}]})");
    // These 11 characters end too early, so the error is expected at column 12, just past the end.
    files->Add("scenes/garbled.json", "{\"roots\": [");
    files->Add(
        "scenes/crossed.json",
        R"({"roots": [{"name": "A", "components": [{"type": "Walker", "fields": {"m_home": {"ref": "B"}}}]}]})");
    AssetStore store(files);
    World world;
    Ref<GameObject> old(world.CreateGameObject("old"));

    struct Expect {
        const char* m_scene;
        const char* m_error;
    };
    const Expect cases[] = {
        {"scenes/bad", "game/scenes/bad.json: /roots/1/components/0/type: unknown component type \"Nope\""},
        {"scenes/garbled", "game/scenes/garbled.json: line 1, column 12: not valid JSON"},
        {"scenes/crossed", "game/scenes/crossed.json: /roots/0/components/0/fields/m_home: dangling "
                           "reference: no root called \"B\""},
        {"scenes/none", "game/scenes/none.json: no such scene"},
        {"../scenes/bad", "scene \"../scenes/bad\": a content path cannot contain \"..\""},
    };
    for (const Expect& c : cases) {
        auto op = SceneManager::LoadSceneAsync(MakeSceneSource(store, c.m_scene));
        ASSERT_TRUE(StepUntil(world, [&] { return op->IsDone(); })) << c.m_scene;
        // Searching backwards from position 0 makes this a prefix test, so further detail may
        // follow the expected text.
        EXPECT_EQ(op->Error().rfind(c.m_error, 0), 0u) << c.m_scene << ": " << op->Error();
        EXPECT_TRUE(old) << c.m_scene;
        EXPECT_EQ(world.FindByName("A"), nullptr);
    }
}

TEST(SceneFiles, LoadAtOnceOnTheFrameThread) {
    RegisterTestTypes();
    AssetStore store{std::filesystem::path(FixtureRoot())};
    World world;
    // No Step follows: the scene's objects must be there when the call returns.
    const Status loaded = SceneManager::LoadScene(MakeSceneSource(store, "scenes/town"));
    EXPECT_TRUE(loaded) << loaded.ErrorText();
    EXPECT_NE(world.FindByName("Hud"), nullptr);
}
