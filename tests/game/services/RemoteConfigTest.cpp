// The game's remote configuration against a real server on the loopback: the three stages of its values,
// the cache for the next run, the test-level table, and every way the fetch can go wrong.

#include "support/GameFixture.hpp"
#include "support/LoopbackServer.hpp"

#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/RemoteConfig.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/World.hpp"
#include "engine/prefs/Prefs.hpp"
#include "platform/remoteconfig/RemoteConfig.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace test {
namespace {

using loo::RemoteConfig;
using Table = std::map<std::string, std::string>;

// Runs the parser alone, without a server or a component. The list is cut at its commas, each
// piece is looked up as it stands, and the piece without its "LEVEL_TEST_" parts becomes the
// level's key in the table.
TEST(RemoteTestLevels, TheListNamesKeysWhoseValuesSubstituteLevels) {
    // The lookup table plays the part of the fetched configuration; the expected table maps a
    // level to the one that takes its place.
    struct Case {
        const char* what;
        std::string list;
        Table values;
        Table expected;
    };
    // Two rules are easy to mix up. A list that is blank as a whole gives nothing, even if a value
    // exists under that very key, while an empty piece inside a longer list is looked up and can
    // add an entry with an empty key.
    const Case cases[] = {
        {"a blank listed value is skipped",
         "LEVEL_TEST_12,LEVEL_TEST_15",
         {{"LEVEL_TEST_12", "40"}, {"LEVEL_TEST_15", "  "}},
         {{"12", "40"}}},
        {"a list of spaces is empty", "   ", {{"   ", "40"}}, {}},
        {"an empty list is empty", "", {{"", "40"}}, {}},
        {"a leading space is looked up and kept",
         "LEVEL_TEST_3, LEVEL_TEST_7",
         {{"LEVEL_TEST_3", "30"}, {" LEVEL_TEST_7", "70"}, {"LEVEL_TEST_7", "wrong"}},
         {{"3", "30"}, {" 7", "70"}}},
        {"both occurrences go",
         "LEVEL_TEST_LEVEL_TEST_5",
         {{"LEVEL_TEST_LEVEL_TEST_5", "50"}},
         {{"5", "50"}}},
        {"a missing key is skipped", "LEVEL_TEST_1,LEVEL_TEST_2", {{"LEVEL_TEST_2", "20"}}, {{"2", "20"}}},
        {"the value is kept untrimmed", "LEVEL_TEST_4", {{"LEVEL_TEST_4", " 44 "}}, {{"4", " 44 "}}},
        {"empty pieces are looked up too",
         "LEVEL_TEST_4,,",
         {{"LEVEL_TEST_4", "44"}, {"", "0"}},
         {{"4", "44"}, {"", "0"}}},
        {"the first of two keys for one level stays",
         "LEVEL_TEST_6,LEVEL_TEST_LEVEL_TEST_6",
         {{"LEVEL_TEST_6", "60"}, {"LEVEL_TEST_LEVEL_TEST_6", "66"}},
         {{"6", "60"}}},
    };
    for (const Case& c : cases) {
        // A key that is not there gives an empty string, which the parser skips just like a blank
        // value.
        const Table table = RemoteConfig::ParseTestLevels(c.list, [&](const std::string& key) {
            auto it = c.values.find(key);
            return it == c.values.end() ? std::string() : it->second;
        });
        EXPECT_EQ(table, c.expected) << c.what;
    }
}

// Plays whole runs of the game on one data folder: create the service and its component, fetch,
// then restart and create again. What a second run still knows must have come through the store or
// the service's own data.
class RemoteConfigRun : public GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        // A skip here leaves the function before the app exists, yet the teardown still runs.
        if (!LoopbackServer::Available())
            GTEST_SKIP() << "cpp-httplib is not installed (scripts/bootstrap installs it)";
        // The queue outlives a test, so work left in it by an earlier one must not run in this
        // one's frames.
        eng::MainThreadQueue::Clear();
        app = std::make_unique<eng::HeadlessApp>();
        // Added once for the whole test. A restart does not add it again, so one report raises the
        // count by exactly one.
        loo::SystemController::configLoadedEvt.Add([this] { ++loaded; });
    }
    void TearDown() override {
        // Null after a skipped set-up. Otherwise the world is emptied first, so the component is
        // gone before its service is configured away.
        if (app)
            app->GetWorld().Clear();
        app.reset();
        // the service's fetch ends (cancelled) before the queue and the folder go
        plat::RemoteConfigService::Configure({});
        eng::MainThreadQueue::Clear();
        GameState::TearDown();
    }
    /// A run of the game up to the component's creation: the service over `url`, then the component.
    void Create(const std::string& url, int timeoutMs = 3000) {
        plat::RemoteConfigOptions options;
        options.m_url = url;
        // The same folder on every call, which lets a later run find the values that an earlier
        // one activated.
        options.m_dataDir = m_dir;
        options.m_limits.m_timeoutMs = timeoutMs;
        // Has to come before the component is added, so that a fetch started through the component
        // meets the service for this address and time-out.
        plat::RemoteConfigService::Configure(options);
        config = app->GetWorld().CreateGameObject("Services")->AddComponent<RemoteConfig>();
    }
    /// The process ends and starts again on the same data folder: the store read again, and nothing of
    /// the component's values left but what it cached.
    void Restart() {
        // Removes the component, so from here until the next creation the config pointer must not
        // be used.
        app->GetWorld().Clear();
        app = std::make_unique<eng::HeadlessApp>();
        plat::RemoteConfigService::Configure({});
        eng::MainThreadQueue::Clear();
        // Closing and opening again makes the model read from disk, so a value that was set but
        // never written would be missing in the next run.
        loo::MainModel::CloseStore();
        loo::MainModel::OpenStore(m_dir);
        loo::MainModel::Load();
        // Without this the next wait would end at once on the report of the previous run.
        loaded = 0;
    }
    /// Frames, as the game runs them, until `done` holds or a few seconds of real time have passed.
    bool RunUntil(const std::function<bool()>& done, int maxMs = 5000) {
        // Measured in real time, since the fetch waits on a real socket and not on the game's
        // clock.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (!done() && std::chrono::steady_clock::now() < end) {
            app->Frame();
            // Leaves the processor to the fetch and the server between frames; without it the loop
            // would spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asks once more after the loop, so the condition is evaluated again even when it already
        // held and must not change anything itself.
        return done();
    }
    /// The start-up step, then frames until the configuration is loaded.
    bool FetchAndWait() {
        // The count must be zero on entry. A test that fetches twice resets it in between, or the
        // wait returns before the second fetch has ended.
        loo::SystemController::InitRemoteConfig();
        return RunUntil([this] { return loaded > 0; });
    }
    // The server lives only until the return, so the address names a port that was just given up
    // and the fetch fails instead of hanging.
    static std::string ClosedPortUrl() {
        SilentServer gone;
        return gone.Url("/config.json");
    }
    // The fallback lies outside the values used here, so a missing key is not taken for a stored
    // 0, which is how false is cached.
    static int Cached(const char* key) { return eng::Prefs::Store().GetInt(key, -999); }

    // Outlives the teardown, so the server is still there while the service's fetch is being
    // cancelled.
    LoopbackServer server;
    std::unique_ptr<eng::HeadlessApp> app;
    // Owned by the world; it is valid until the world is cleared.
    RemoteConfig* config = nullptr;
    // Reports since the last reset. Tests compare it with 1 to catch a chain that reports twice.
    int loaded = 0;
};

TEST_F(RemoteConfigRun, AFirstRunWithoutNetworkUsesTheBuiltInDefaultsAndStillReportsLoaded) {
    Create(ClosedPortUrl());
    ASSERT_TRUE(FetchAndWait());
    // A failed fetch still has to report, and only once, because the start-up goes on from this
    // event.
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(RemoteConfig::Current().showAppOpen);
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitial, 1);
    EXPECT_EQ(RemoteConfig::Current().levelShowPopupRateUs, 10);
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitialResume, 5);
    EXPECT_TRUE(RemoteConfig::Current().showAdBanner);
    EXPECT_TRUE(RemoteConfig::Current().showNoInternet);
    EXPECT_TRUE(RemoteConfig::Current().testLevels.empty());
    // interstitials from highest completed level 2 on
    loo::MainModel::SetMapLevel(1);
    // The threshold is 1 and must be exceeded: 1 > 1 is false, 2 > 1 is true.
    EXPECT_FALSE(loo::MainModel::CanShowInterstitial());
    loo::MainModel::SetMapLevel(2);
    EXPECT_TRUE(loo::MainModel::CanShowInterstitial());
    // the defaults are cached like fetched values
    EXPECT_EQ(Cached("SHOW_INTER_AT_LEVEL"), 1);
    EXPECT_EQ(Cached("SHOW_APP_OPEN"), 0);
    EXPECT_EQ(Cached("SHOW_ADS_BANNER"), 1);
}

TEST_F(RemoteConfigRun, FetchedValuesAreInForceAtOnceAndFromTheNextCreationOn) {
    server.Set("/config.json", R"({"SHOW_INTER_AT_LEVEL": 3, "LEVEL_SHOW_POPUP_RATE_US": 4294967303,
        "SHOW_INTER_ON_RESUME_AT_LEVEL": 9, "SHOW_ADS_BANNER": false, "SHOW_NO_INTERNET": false,
        "SHOW_APP_OPEN": true, "LEVEL_TEST_LIST": "LEVEL_TEST_12,LEVEL_TEST_15",
        "LEVEL_TEST_12": "40", "LEVEL_TEST_15": " "})");
    Create(server.Url("/config.json"));
    // Creating the component starts no change by itself: before the fetch the built-in value is
    // still the one in force.
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitial, 1);
    ASSERT_TRUE(FetchAndWait());
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitial, 3);
    EXPECT_EQ(RemoteConfig::Current().levelShowPopupRateUs, 7) << "the low 32 bits of 2^32 + 7";
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitialResume, 9);
    EXPECT_FALSE(RemoteConfig::Current().showAdBanner);
    EXPECT_FALSE(RemoteConfig::Current().showNoInternet);
    EXPECT_TRUE(RemoteConfig::Current().showAppOpen);
    EXPECT_EQ(RemoteConfig::Current().testLevels, (Table{{"12", "40"}}));
    // Progress 3 would pass the built-in threshold of 1 but does not exceed the fetched 3, so a
    // refusal here proves that the new value is used.
    loo::MainModel::SetMapLevel(3);
    EXPECT_FALSE(loo::MainModel::CanShowInterstitial()) << "in force at once";

    // the values went with the component: readers are back on the built-in ones
    Restart();
    // The readers do not need a component: without one they get the built-in values, and the
    // cached ones wait for the next creation.
    EXPECT_EQ(RemoteConfig::instance.Get(), nullptr);
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitial, 1);
    EXPECT_TRUE(RemoteConfig::Current().showAdBanner);
    EXPECT_TRUE(RemoteConfig::Current().testLevels.empty());
    // the next run: the cached values apply on creation, before any fetch; the server now hangs
    SilentServer silent;
    Create(silent.Url("/config.json"));
    // No fetch was started in this run, so the 3 can only come from the cache.
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitial, 3);
    EXPECT_EQ(RemoteConfig::Current().levelShowPopupRateUs, 7);
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitialResume, 9);
    EXPECT_FALSE(RemoteConfig::Current().showAdBanner);
    EXPECT_FALSE(RemoteConfig::Current().showNoInternet);
    EXPECT_TRUE(RemoteConfig::Current().showAppOpen);
    EXPECT_TRUE(RemoteConfig::Current().testLevels.empty()) << "the table is not cached";
}

// The test-level table tells the two sources apart. The component does not cache it, so finding it
// after a failed fetch shows that the values came from what the service had activated and kept.
TEST_F(RemoteConfigRun, AFailedFetchParsesTheValuesActivatedInAnEarlierRun) {
    server.Set("/config.json", R"({"SHOW_INTER_AT_LEVEL": 6, "LEVEL_TEST_LIST": "LEVEL_TEST_2",
        "LEVEL_TEST_2": "8"})");
    Create(server.Url("/config.json"));
    ASSERT_TRUE(FetchAndWait());
    Restart();
    Create(ClosedPortUrl());
    ASSERT_TRUE(FetchAndWait());
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitial, 6);
    EXPECT_EQ(RemoteConfig::Current().testLevels, (Table{{"2", "8"}}));
}

TEST_F(RemoteConfigRun, ABadDocumentLeavesTheCachedValuesAndTheGameGoesOn) {
    struct Case {
        const char* what;
        const char* body;
    };
    // Each body pairs the bad part with a good value that differs from the one in force. Taking
    // over only the good part would give a threshold of 2 or a hidden banner, so the checks show
    // that a document is refused whole.
    const Case cases[] = {
        {"malformed", R"({"SHOW_INTER_AT_LEVEL": 2, "SHOW_ADS_BANNER": fals})"},
        {"a wrong type", R"({"SHOW_INTER_AT_LEVEL": "2", "SHOW_ADS_BANNER": false})"},
        {"a fraction", R"({"SHOW_INTER_AT_LEVEL": 2.5, "SHOW_ADS_BANNER": false})"},
    };
    // The server counts over the whole test, so the expected hits grow from 1 to 3 and show that
    // each case really asked it.
    int fetches = 0;
    for (const Case& c : cases) {
        // what an earlier run cached
        loo::MainModel::SetRemoteValue("SHOW_INTER_AT_LEVEL", 4);
        loo::MainModel::FlushRemoteValues();
        server.Set("/config.json", c.body);
        Create(server.Url("/config.json"));
        ASSERT_TRUE(FetchAndWait()) << c.what;
        EXPECT_EQ(RemoteConfig::Current().levelShowInterstitial, 4) << c.what;
        EXPECT_TRUE(RemoteConfig::Current().showAdBanner) << c.what;
        EXPECT_EQ(Cached("SHOW_INTER_AT_LEVEL"), 4) << c.what;
        EXPECT_EQ(server.Hits("/config.json"), ++fetches) << c.what;
        // The old component has to go before the next round, or the new one would be refused as a
        // second.
        app->GetWorld().Clear();
        loaded = 0;
    }
}

TEST_F(RemoteConfigRun, AServerThatNeverAnswersLeavesTheCachedValuesWhileTheGameGoesOn) {
    loo::MainModel::SetRemoteValue("SHOW_INTER_AT_LEVEL", 4);
    loo::MainModel::FlushRemoteValues();
    SilentServer silent;
    // Makes sure the server really has a port; without one the fetch could fail at once instead of
    // waiting.
    ASSERT_NE(silent.Port(), 0);
    Create(silent.Url("/config.json"), 600);
    loo::SystemController::InitRemoteConfig();
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t frameBefore = eng::Time::FrameCount();
    // well inside the time-out the fetch cannot have ended, whatever the load on the machine
    RunUntil([] { return false; }, 150);
    // The frames were asked to run for 150 ms against a time-out of 600 ms. This bound ties the
    // checks below to the time when the fetch is still waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    EXPECT_GT(eng::Time::FrameCount(), frameBefore) << "frames keep coming while the fetch waits";
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitial, 4);
    // at the time-out the fetch has failed: the chain goes on with the values the service holds
    ASSERT_TRUE(RunUntil([this] { return loaded > 0; }));
    // The time-out ends in one report, just like an answer would, and neither the value in force
    // nor the cached one has moved.
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitial, 4);
    EXPECT_EQ(Cached("SHOW_INTER_AT_LEVEL"), 4);
}

TEST_F(RemoteConfigRun, ASecondComponentIsRefusedAndTheFirstKeepsFetchingAlone) {
    server.Set("/config.json", R"({"SHOW_INTER_AT_LEVEL": 3})");
    Create(server.Url("/config.json"));
    ASSERT_TRUE(FetchAndWait());
    RemoteConfig* second = app->GetWorld().CreateGameObject("More services")->AddComponent<RemoteConfig>();
    EXPECT_EQ(RemoteConfig::instance.Get(), config);
    // The cache holds 3 by now, so the built-in 1 shows that the refused component did not even
    // load the cached values.
    EXPECT_EQ(second->m_values.levelShowInterstitial, 1) << "it read nothing";
    loaded = 0;
    ASSERT_TRUE(FetchAndWait());
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(server.Hits("/config.json"), 2) << "one fetch a start-up step, not one a component";
    // the second going takes nothing with it
    eng::Destroy(&second->GetGameObject());
    // The destruction is carried out by the frame. Only then can the check below show that the
    // second one leaves the shared instance alone.
    app->Frame();
    EXPECT_EQ(RemoteConfig::instance.Get(), config);
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitial, 3);
}

// The same runs, with the player data left unread by the set-up.
class RemoteConfigBeforeLoad : public RemoteConfigRun {
protected:
    // Set in the constructor because the test framework calls the set-up after it, which is too
    // late for a test body to change.
    RemoteConfigBeforeLoad() { m_loadPlayerData = false; }
};

// Writing the cache at this point could put a model that has read nothing over the progress on
// disk, so the fetched values may be used but not stored.
TEST_F(RemoteConfigBeforeLoad, NothingIsWrittenToTheStoreBeforeThePlayerDataIsLoaded) {
    // an earlier run's progress, on disk but not yet read by the model
    eng::Prefs::Store().SetInt("point", 50);
    ASSERT_TRUE(eng::Prefs::Store().Flush());
    server.Set("/config.json", R"({"SHOW_INTER_AT_LEVEL": 3})");
    Create(server.Url("/config.json"));
    ASSERT_TRUE(FetchAndWait());
    EXPECT_EQ(RemoteConfig::Current().levelShowInterstitial, 3) << "in force, only not cached";
    // Opens the folder afresh, so the checks see what is on disk and not what the running store
    // holds in memory.
    const eng::PrefStore onDisk = eng::PrefStore::Open(m_dir);
    EXPECT_FALSE(onDisk.HasKey("SHOW_INTER_AT_LEVEL"));
    EXPECT_EQ(onDisk.GetInt("point"), 50);
}

} // namespace
} // namespace test
