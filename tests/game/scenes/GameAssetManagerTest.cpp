/*
 * Writes encrypted bundle files into a test directory and runs the bundle manager over them,
 * checking that the main scene gets ready, waits for ActiveScene and then replaces the loading
 * scene, or that a bad bundle fails once. A case calls WriteBundle, then Start, which raises
 * InitBundle, then FramesUntil, which runs frames while worker threads decrypt. Handlers on the
 * static complete and fail events record into the fixture, where the tests read the outcome. The
 * identifier determines the IV, so writer and manager have to agree on it; the last test checks
 * that derivation alone.
 */
#include "support/GameFixture.hpp"
#include "support/LogCapture.hpp"

#include "game/Game.hpp"
#include "game/core/MainController.hpp"
#include "game/scenes/GameAssetManager.hpp"
#include "game/scenes/GameUtils.hpp"
#include "game/types/GameTypes.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/bundle/Bundle.hpp"
#include "engine/crypto/Aes.hpp"

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

// Default for both WriteBundle and Start, so writer and manager agree unless a case passes another
// identifier to one of them.
constexpr const char* kAppId = "com.looline.game";

// Maps each regular file's path to its bytes, so comparing two snapshots shows a file added,
// removed or changed. Directories are skipped, so an empty one leaves no trace.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& dir) {
    std::map<std::string, std::string> out;
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out[entry.path().string()] = bytes.str();
    }
    return out;
}

/// A loading scene with the bundle manager, over plain content, and a bundle file to feed it.
class BundleManagerTest : public test::GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        loo::RegisterEverything();
        app = std::make_unique<eng::HeadlessApp>();
        // Tells the app about the manager's worker threads; without it RunUntil could use up its
        // frames before they finish.
        app->SetBackgroundWork(&loo::GameAssetManager::AnyBackgroundWorkPending);
        world = &app->GetWorld();
        plain = std::make_shared<eng::MemoryFileSource>("content");
        plain->Add("prototypes/thing.json", R"({"name": "PlainThing"})");
        // The store reads through this mount source, the same one the manager gets, so a mounted
        // bundle can cover the plain prototype with its own file of that path.
        files = std::make_shared<eng::MountFileSource>(plain);
        store = std::make_unique<eng::AssetStore>(files);
        bundlePath = m_dir / "game";
        loading = world->CreateGameObject("loading");
        loadingRef = eng::Ref<eng::GameObject>(loading);
        // Runs inside the raise, so it records the thread and whether the loading scene is already
        // gone at that very moment.
        subs.Add(loo::GameAssetManager::completeEvent, [this] {
            ++completes;
            completeOnFrameThread = std::this_thread::get_id() == frameThread;
            activatedAtComplete = !loadingRef;
        });
        subs.Add(loo::GameAssetManager::failEvent,
                 [this](const std::string& reason) { failures.push_back(reason); });
    }
    // Handlers go first, so emptying the world can't write into the fixture. The configuration is
    // static and was given a raw pointer to the store, so it is emptied before the store dies with
    // the fixture.
    void TearDown() override {
        subs.Clear();
        world->Clear();
        app.reset();
        loo::GameAssetManager::Configure({});
        GameState::TearDown();
    }

    /// The usual main scene: a root of its own and one made from a prototype that the bundle holds.
    static eng::BundleWriter MainBundle() {
        eng::BundleWriter w;
        EXPECT_TRUE(w.Add("scenes/main.json",
                          R"({"roots": [{"name": "Main"}, {"prototype": "prototypes/thing"}]})", true));
        EXPECT_TRUE(w.Add("prototypes/thing.json", R"({"name": "BundledThing"})"));
        return w;
    }
    // Encrypts the bundle in place under the identifier's IV and replaces the file. cut takes
    // bytes off the end after encryption and must not exceed the size, as the subtraction is
    // unsigned. A failed ASSERT leaves only this helper, not the calling test.
    void WriteBundle(const eng::BundleWriter& w, std::string_view appId = kAppId, std::size_t cut = 0) {
        eng::ByteBuffer bytes = w.Write();
        ASSERT_TRUE(eng::crypto::EncryptCbc(bytes.Span(), loo::GameConstant::ENCRYPT_KEY(),
                                            loo::GameUtils::BundleIv(appId)));
        std::ofstream out(bundlePath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.Data()),
                  static_cast<std::streamsize>(bytes.Size() - cut));
    }
    // Needs the bundle file in its final state. The settings go in before the manager exists, and
    // a frame passes before InitBundle is raised, which starts the reading. The world owns the
    // manager returned.
    loo::GameAssetManager* Start(std::string appId = kAppId) {
        loo::GameAssetManager::Configure({bundlePath, std::move(appId), store.get(), files});
        auto* manager = world->CreateGameObject("bundle")->AddComponent<loo::GameAssetManager>();
        app->Frame();
        loo::SystemController::InitBundle();
        return manager;
    }
    /// Frames until `condition` holds. Each frame waits for the decryption and the scene's preparation
    /// (the app's background work), so a loaded machine takes longer but never more frames.
    bool FramesUntil(const std::function<bool()>& condition, int maxFrames = 600) {
        return app->RunUntil(condition, maxFrames);
    }

    std::unique_ptr<eng::HeadlessApp> app;
    eng::World* world = nullptr;
    std::shared_ptr<eng::MemoryFileSource> plain;
    std::shared_ptr<eng::MountFileSource> files;
    std::unique_ptr<eng::AssetStore> store;
    std::filesystem::path bundlePath;
    eng::GameObject* loading = nullptr;
    eng::Ref<eng::GameObject> loadingRef;
    eng::Subscriptions subs;
    std::thread::id frameThread = std::this_thread::get_id();
    int completes = 0;
    bool completeOnFrameThread = false;
    bool activatedAtComplete = false;
    std::vector<std::string> failures;
};

} // namespace

TEST_F(BundleManagerTest, LoadsTheMainSceneFromTheBundleAndHoldsItUntilActiveScene) {
    WriteBundle(MainBundle());
    loo::GameAssetManager* manager = Start();
    EXPECT_EQ(loo::GameAssetManager::api.Get(), manager);
    // the raise only starts the work: the frame thread goes on while worker threads decrypt
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(manager->m_bundle);

    const int startFrame = eng::Time::FrameCount();
    // Failure also ends the wait, so the next check can print its reason instead of a timeout.
    ASSERT_TRUE(FramesUntil([&] { return manager->IsReady() || manager->HasFailed(); }))
        << "the main scene never got ready";
    ASSERT_FALSE(manager->HasFailed()) << manager->FailureReason();
    EXPECT_GE(eng::Time::FrameCount() - startFrame, 2) << "the scene load waits a frame after the bundle";
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(completeOnFrameThread);
    // the plaintext went into the bundle; the bundle stays
    EXPECT_FALSE(manager->m_bundleData);
    ASSERT_TRUE(manager->m_bundle);

    // held at its activation point for as long as the loading screen wants
    app->Frames(30);
    EXPECT_TRUE(loadingRef);
    EXPECT_FALSE(manager->SceneLoad()->IsDone());

    eng::Ref<loo::GameAssetManager> managerRef(manager);
    manager->ActiveScene();
    ASSERT_TRUE(FramesUntil([&] { return manager->SceneLoad()->IsDone(); }, 10));
    EXPECT_EQ(manager->SceneLoad()->Error(), "");
    EXPECT_EQ(eng::SceneManager::ActiveSceneName(), "main");
    EXPECT_FALSE(loadingRef) << "the loading scene is replaced";
    EXPECT_TRUE(managerRef) << "the bundle manager lives on";
    EXPECT_NE(world->FindByName("Main"), nullptr);
    // the prototype came from the bundle, not from the plain file of the same name
    EXPECT_NE(world->FindByName("BundledThing"), nullptr);
    EXPECT_EQ(world->FindByName("PlainThing"), nullptr);
    app->Frames(5);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(failures.empty());
}

TEST_F(BundleManagerTest, AnEarlyActiveSceneStillLetsCompleteEventComeFirst) {
    WriteBundle(MainBundle());
    loo::GameAssetManager* manager = Start();
    manager->ActiveScene();
    // SceneLoad can be null until the scene load begins, so it is tested before IsDone. The
    // request made above has to be remembered until then.
    ASSERT_TRUE(FramesUntil([&] { return manager->SceneLoad() && manager->SceneLoad()->IsDone(); }));
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(activatedAtComplete);
    EXPECT_EQ(eng::SceneManager::ActiveSceneName(), "main");
    EXPECT_FALSE(loadingRef);
}

// a bad bundle never gets the main scene ready: the reason names the failed check, and the player's
// stored data is left exactly as it was
TEST_F(BundleManagerTest, ABadBundleFailsOnceWithItsCheckAndTouchesNoPlayerData) {
    eng::Prefs::Store().SetInt(loo::DataKey::POINT, 40);
    ASSERT_TRUE(static_cast<bool>(eng::Prefs::Store().Flush()));
    // Taken before a bundle exists, so the final comparison has to drop the bundle file first.
    const auto stored = FilesBelow(m_dir);

    struct Case {
        const char* what;
        std::function<void()> make;
        std::string appId;
        const char* reason;
    };
    // The first two cases differ only in which side has the other identifier. A wrong IV in CBC
    // spoils just the first 16 bytes, so the rest still decrypts and the failure can be told from
    // other damage. The truncated case drops 16 bytes, one AES block, which leaves whole blocks,
    // so the size check has to catch it.
    const Case cases[] = {
        {"made for another identifier", [&] { WriteBundle(MainBundle(), "com.other.game"); }, kAppId,
         "another application identifier"},
        {"run under another identifier", [&] { WriteBundle(MainBundle()); }, "com.other.game",
         "another application identifier"},
        {"truncated", [&] { WriteBundle(MainBundle(), kAppId, 16); }, kAppId, "\"size\" check failed"},
        {"missing", [&] { std::filesystem::remove(bundlePath); }, kAppId, "cannot open the bundle"},
        {"holding no scene",
         [&] {
             eng::BundleWriter w;
             ASSERT_TRUE(w.Add("levels/level-01.json", "{}"));
             WriteBundle(w);
         },
         kAppId, "holds no scene"},
        {"with a broken scene",
         [&] {
             eng::BundleWriter w;
             ASSERT_TRUE(w.Add("scenes/main.json", "{\"roots\": [", true));
             WriteBundle(w);
         },
         kAppId, "scenes/main.json"},
    };
    for (const Case& c : cases) {
        failures.clear();
        completes = 0;
        c.make();
        test::LogCapture log(eng::LogLevel::Error);
        loo::GameAssetManager* manager = Start(c.appId);
        // Asking for the scene early makes sure that the failure, and not a missing request, keeps
        // the loading scene in place.
        manager->ActiveScene();
        EXPECT_TRUE(FramesUntil([&] { return manager->HasFailed(); })) << c.what;
        app->Frames(10);
        ASSERT_EQ(failures.size(), 1u) << c.what;
        EXPECT_NE(failures[0].find(c.reason), std::string::npos) << c.what << ": " << failures[0];
        EXPECT_EQ(manager->FailureReason(), failures[0]);
        EXPECT_TRUE(log.Contains(c.reason)) << c.what;
        EXPECT_EQ(completes, 0) << c.what;
        EXPECT_TRUE(loadingRef) << c.what << ": the loading scene must stay";
        EXPECT_EQ(FilesBelow(m_dir).count(m_dir.string() + "/prefs.json"), 1u);
        // Destruction takes effect with the frame, so the next case starts with no older manager
        // around.
        eng::Destroy(&manager->GetGameObject());
        app->Frame();
    }
    auto after = FilesBelow(m_dir);
    after.erase(bundlePath.string());
    EXPECT_EQ(after, stored);
}

// the IV is the first 16 upper-case hexadecimal characters of the identifier's MD5 digest
TEST(GameUtils, TheBundleIvComesFromTheIdentifiersDigest) {
    // MD5("abc") is 900150983cd24fb0d6963f7d28e17f72
    const auto abc = loo::GameUtils::BundleIv("abc");
    // The characters themselves are the IV, 16 of them for AES's 16-byte block, not the eight
    // bytes they spell.
    EXPECT_EQ(std::string(abc.begin(), abc.end()), "900150983CD24FB0");
    // outside ASCII each character counts as '?'
    EXPECT_EQ(loo::GameUtils::BundleIv("caf\xc3\xa9"), loo::GameUtils::BundleIv("caf?"));
    EXPECT_NE(loo::GameUtils::BundleIv("com.other.game"), loo::GameUtils::BundleIv(kAppId));
}
