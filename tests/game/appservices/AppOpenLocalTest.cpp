// The app-open ads component over the local consent form and ads service, drawn from the real
// templates: what a player sees on a first run, what is remembered for the next one, and the tiers as
// the settings fill them. The services answer from worker threads, so the waits are bounded by the clock.

#include "support/GameFixture.hpp"
#include "support/LogCapture.hpp"

#include "game/Game.hpp"
#include "game/appservices/AppOpenAdManager.hpp"
#include "game/core/MainController.hpp"
#include "game/services/RemoteConfig.hpp"
#include "game/types/BuildSettings.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Ui.hpp"
#include "platform/appopen/LocalAppOpen.hpp"
#include "platform/ui/PlatformUi.hpp"

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace test {
namespace {

// Plays whole runs of the game in a headless app and reads the outcome off what the services draw,
// log and store. StartRun installs the consent form and the ads service, adds the component and
// raises the start-up step; EndRun takes it all down again but leaves the files in m_dir, so a
// second StartRun in the same test acts as the next launch. In between, Until and Settle step
// frames while real time passes, and Drawn and Click find and press what is on screen. The manager
// and consent pointers belong to the current run and are good only until EndRun.
class LocalAppOpen : public GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        loo::RegisterEverything();
        eng::MainThreadQueue::Clear();
        assets = std::make_unique<eng::AssetStore>(
            loo::OpenContent(loo::DefaultContentDir(), loo::DefaultGeneratedDir()));
        plat::PlatformUi::SetStore(assets.get());
        initAds = 0;
        loo::SystemController::initAdsEvent.Add([this] { ++initAds; });
    }
    void TearDown() override {
        // A test may have ended its run already; EndRun checks app for null, so a second call does
        // no harm.
        EndRun();
        // PlatformUi holds a plain pointer to the store, so it is taken away before the store is
        // destroyed.
        plat::PlatformUi::SetStore(nullptr);
        assets.reset();
        GameState::TearDown();
    }
    /// A start of the game: the services as the game makes them, and the component.
    void StartRun(plat::AppOpenSettings ads = {}, plat::ConsentSettings consent = {}) {
        // Caps each tier's latency at 0.2 s and keeps a shorter one, so even three tiers tried in
        // turn stay well inside the 5 s of Until. The settings are a copy, so the caller's stay as
        // they were.
        for (auto& tier : ads.m_tiers)
            tier.m_latencySeconds = std::min(tier.m_latencySeconds, 0.2);
        // Tiers are listed from first to last choice. The last number is the amount the ad reports
        // as paid: a tier 1 ad gives the line "App open ad paid 25000 USD."
        std::vector<plat::LocalAdUnit> units = {{loo::build::kAppOpenTier1, ads.m_tiers[0], 25000},
                                                {loo::build::kAppOpenTier2, ads.m_tiers[1], 12000},
                                                {loo::build::kAppOpenTier3, ads.m_tiers[2], 5000}};
        plat::AppOpenServices::SetAds(std::make_unique<plat::LocalAppOpenAds>(units, ads.m_showFails, 7));
        auto local = std::make_unique<plat::LocalConsent>(m_dir, consent);
        // The plain pointer is taken before the move, because the services own the form from then
        // on.
        this->consent = local.get();
        plat::AppOpenServices::SetConsent(std::move(local));
        app = std::make_unique<eng::HeadlessApp>();
        RemoteValues().showAppOpen = true;
        // The services are in place before the component exists, and the component exists before
        // InitAppOpen is raised, so that it is there to react.
        manager = app->GetWorld().CreateGameObject("app open")->AddComponent<loo::AppOpenAdManager>();
        loo::SystemController::InitAppOpen();
    }
    void EndRun() {
        if (app)
            app->GetWorld().Clear();
        // The app goes before the services its component uses. The queue is cleared last, so an
        // answer posted by a worker thread during the shutdown cannot run in the next run.
        app.reset();
        plat::AppOpenServices::SetConsent(nullptr);
        plat::AppOpenServices::SetAds(nullptr);
        eng::MainThreadQueue::Clear();
    }
    /// Frames until `done` holds, at most 5 s of the clock (the services answer from worker threads).
    bool Until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            // The condition is tested before the clock, so one that already holds returns true
            // without running a frame.
            if (std::chrono::steady_clock::now() > end)
                return false;
            app->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    /// Frames for `seconds` of game time and at least as long on the clock, for answers that must not come.
    void Settle(float seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
        // Both limits must be passed: Settle(0.5f) runs at least 30 frames and goes on until half
        // a second has gone by on the clock. The counter may drop below zero while the clock
        // catches up.
        for (int frames = static_cast<int>(seconds * 60);
             frames > 0 || std::chrono::steady_clock::now() < end; --frames) {
            app->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    eng::GameObject* Drawn(const std::string& name) {
        // An object waiting to be destroyed can still be among the roots, so it is skipped and
        // counts as gone.
        for (const auto& root : app->GetWorld().PersistentRoots())
            if (root->GetName() == name && !root->IsPendingDestroy())
                return root.get();
        return nullptr;
    }
    std::string StoredAnswer() const {
        // With no file the stream yields nothing and the result is an empty string.
        std::ifstream in(m_dir / plat::LocalConsent::kFileName);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Click(eng::GameObject* root, const std::string& path) {
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(root);
        eng::Button* button = plat::PlatformUi::ButtonAt(*root, path);
        ASSERT_TRUE(button) << path;
        button->Click();
    }

    std::unique_ptr<eng::AssetStore> assets;
    std::unique_ptr<eng::HeadlessApp> app;
    loo::AppOpenAdManager* manager = nullptr;
    plat::LocalConsent* consent = nullptr;
    int initAds = 0;
};

TEST_F(LocalAppOpen, AFirstRunAsksForConsentShowsTheAdAndTheNextRunAsksNoMore) {
    plat::AppOpenSettings ads;
    ads.m_tiers[0].m_fill = 1;
    // One capture spans both runs, so the count of 1 at the end covers the second run too.
    LogCapture log(eng::LogLevel::Info);
    StartRun(ads);
    ASSERT_TRUE(Until([&] { return Drawn("ConsentForm"); }));
    EXPECT_FALSE(manager->ad) << "nothing is loaded before the answer";
    Click(Drawn("ConsentForm"), "card/accept");
    EXPECT_NE(StoredAnswer().find("\"accepted\""), std::string::npos);
    ASSERT_TRUE(Until([&] { return Drawn("AppOpenAd"); })) << "the first ad shows as soon as it loads";
    EXPECT_FALSE(Drawn("ConsentForm"));
    EXPECT_EQ(initAds, 1);
    eng::Text* badge = plat::PlatformUi::TextAt(*Drawn("AppOpenAd"), "badge/label");
    ASSERT_TRUE(badge);
    EXPECT_NE(badge->GetText().find("Test advertisement"), std::string::npos) << "marked as a test";
    ASSERT_TRUE(Until([&] { return manager->isShowingAd; }));
    EXPECT_TRUE(log.Contains("App open ad paid 25000 USD."));
    EXPECT_TRUE(log.Contains("App open ad recorded an impression."));
    Click(Drawn("AppOpenAd"), "card");
    Click(Drawn("AppOpenAd"), "continue");
    ASSERT_TRUE(Until([&] { return !manager->isShowingAd; }));
    EXPECT_TRUE(log.Contains("App open ad was clicked."));
    EXPECT_TRUE(log.Contains("App open ad full screen content closed."));
    EXPECT_FALSE(Drawn("AppOpenAd"));
    ASSERT_TRUE(Until([&] { return manager->ad != nullptr; })) << "the next ad waits for a return";
    EndRun();

    StartRun(ads);
    ASSERT_TRUE(Until([&] { return Drawn("AppOpenAd"); })) << "the second run goes straight to the ad";
    EXPECT_EQ(consent->Answer(), plat::ConsentAnswer::Accepted);
    EXPECT_EQ(log.Count({"consent: the player accepted ads"}), 1) << "asked once";
}

TEST_F(LocalAppOpen, ADeclinedConsentStartsTheMediationShowsNoAppOpenAdAndIsRemembered) {
    StartRun();
    ASSERT_TRUE(Until([&] { return Drawn("ConsentForm"); }));
    Click(Drawn("ConsentForm"), "card/decline");
    ASSERT_TRUE(Until([&] { return initAds == 1; }));
    EXPECT_NE(StoredAnswer().find("\"declined\""), std::string::npos);
    // Half a second is more than twice the capped latency of 0.2 s, so an ad requested in spite of
    // the refusal would have had time to appear.
    Settle(0.5f);
    EXPECT_FALSE(Drawn("AppOpenAd"));
    EXPECT_FALSE(manager->ad);
    EndRun();

    // StartRun does not reset the counter; left at 1, it would satisfy the wait below before the
    // second run had done anything.
    initAds = 0;
    StartRun();
    ASSERT_TRUE(Until([&] { return initAds == 1; }));
    EXPECT_FALSE(Drawn("ConsentForm")) << "the answer holds";
    EXPECT_FALSE(consent->CanRequestAds());
}

TEST_F(LocalAppOpen, AnAnswerFileThatCannotBeReadIsAskedAgain) {
    // Three kinds of damage: valid JSON with an unknown answer, text that is not JSON, and an
    // answer of the wrong type.
    for (const char* damaged : {"{\"answer\": \"maybe\"}", "not json", "{\"answer\": true}"}) {
        SCOPED_TRACE(damaged);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the run reads it.
        std::ofstream(m_dir / plat::LocalConsent::kFileName) << damaged;
        LogCapture log(eng::LogLevel::Warning);
        StartRun();
        ASSERT_TRUE(Until([&] { return Drawn("ConsentForm"); }));
        EXPECT_TRUE(log.Contains("consent.json"));
        EndRun();
    }
}

TEST_F(LocalAppOpen, TheSettingsFillTheTiersAndAShowFailureIsReported) {
    struct Case {
        double m_fills[3];
        bool m_showFails;
        const char* m_tier; ///< the tier the shown ad came from; nullptr: none
    };
    // The first tier with a fill of 1 should supply the ad: {0, 1, 1} passes over tier 1 and shows
    // tier 2. In the last case tier 1 does load, so the failure comes from showing the ad and not
    // from an empty tier.
    for (const Case c : {Case{{1, 1, 1}, false, "tier 1"}, Case{{0, 1, 1}, false, "tier 2"},
                         Case{{0, 0, 1}, false, "tier 3"}, Case{{1, 0, 0}, true, nullptr}}) {
        SCOPED_TRACE(c.m_tier ? c.m_tier : "show fails");
        plat::AppOpenSettings ads;
        for (int i = 0; i < 3; ++i)
            ads.m_tiers[i].m_fill = c.m_fills[i];
        ads.m_showFails = c.m_showFails;
        // Without a form the run goes to the ads by itself, with no click needed.
        plat::ConsentSettings noForm;
        noForm.m_required = false;
        // A fresh capture for each case keeps an earlier case's lines from satisfying this one's
        // wait.
        LogCapture log(eng::LogLevel::Info);
        StartRun(ads, noForm);
        if (c.m_tier) {
            ASSERT_TRUE(Until([&] { return Drawn("AppOpenAd"); }));
            EXPECT_NE(plat::PlatformUi::TextAt(*Drawn("AppOpenAd"), "badge/label")->GetText().find(c.m_tier),
                      std::string::npos);
        } else {
            ASSERT_TRUE(
                Until([&] { return log.Contains("App open ad failed to open full screen content"); }));
            EXPECT_FALSE(Drawn("AppOpenAd"));
        }
        EndRun();
    }
}

} // namespace
} // namespace test
