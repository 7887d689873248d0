// The ads manager against a scripted mediation: the test decides what is ready and raises the service's
// notifications itself, as a backend would at the start of a frame.

#include "support/GameFixture.hpp"

#include "game/appservices/AdsManager.hpp"
#include "game/core/MainController.hpp"
#include "game/data/ConfigLoader.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/core/World.hpp"
#include "platform/ads/AdsMediation.hpp"

#include <memory>
#include <string>
#include <vector>

namespace test {
namespace {

// Checks how the ads manager decides to show, skip or retry advertisements and which callback it
// runs afterwards. The scripted mediation records the manager's requests and answers readiness
// from plain flags, but raises no notification by itself. The fixture installs it, creates the
// manager and starts it; each test then sets flags, makes a request and raises notifications by
// hand, so their order is under its control. Progress set through ConfigLoader and the remote
// values decide whether the manager may show anything at all.
class ScriptedMediation final : public plat::AdsMediation {
public:
    std::string Name() const override { return "scripted"; }
    void SetTrackNetworkState(bool) override {}
    void SetMetaData(const std::string& key, const std::string& value) override {
        // Stored as one string per call, so a repeated start would show as more entries.
        m_meta.push_back(key + "=" + value);
    }
    void Init(const std::string& appKey, const std::vector<plat::AdFormat>&) override {
        m_inits.push_back(appKey);
    }
    void OnApplicationPause(bool) override {}
    void LoadBanner(plat::BannerSize, plat::BannerPosition) override { ++m_bannerLoads; }
    void DisplayBanner() override { ++m_bannerShows; }
    void HideBanner() override { ++m_bannerHides; }
    void LoadInterstitial() override { ++m_interstitialLoads; }
    bool IsInterstitialReady() const override { return m_interstitialReady; }
    void ShowInterstitial(const std::string& placement) override { m_shown.push_back(placement); }
    bool IsRewardedVideoAvailable() const override { return m_videoAvailable; }
    void ShowRewardedVideo() override { m_shown.push_back("video"); }

    bool m_interstitialReady = false;
    bool m_videoAvailable = false;
    // m_shown keeps one order for both formats: an interstitial adds its placement, a rewarded
    // video adds "video".
    std::vector<std::string> m_meta, m_inits, m_shown;
    int m_bannerLoads = 0, m_bannerShows = 0, m_bannerHides = 0, m_interstitialLoads = 0;
};

class Ads : public GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        auto backend = std::make_unique<ScriptedMediation>();
        // The mediation takes over ownership in the next line, so this pointer is borrowed and
        // must not be used once TearDown has replaced the service.
        sdk = backend.get();
        // The scripted service has to be in place before InitAds, or the manager would start with
        // another one.
        plat::AdsMediation::SetCurrent(std::move(backend));
        app = std::make_unique<eng::HeadlessApp>();
        config = app->GetWorld().CreateGameObject("config")->AddComponent<loo::ConfigLoader>();
        ads = app->GetWorld().CreateGameObject("ads")->AddComponent<loo::AdsManager>();
        loo::MainController::noticeEvent.Add([this](const std::string& m) { notices.push_back(m); });
        loo::MainController::activeLoadingEvent.Add([this](bool on) { loading.push_back(on); });
        // The start reaches the manager through an event, so the component must exist by now. It
        // leaves initComplete to the tests, so no banner has been requested yet.
        loo::SystemController::InitAds();
    }
    void TearDown() override {
        // The components go first, while the mediation they work with still exists; the service is
        // dropped after them.
        app->GetWorld().Clear();
        app.reset();
        plat::AdsMediation::SetCurrent(nullptr);
        GameState::TearDown();
    }
    plat::AdsNotifications& Sdk() { return sdk->Notifications(); }

    std::unique_ptr<eng::HeadlessApp> app;
    ScriptedMediation* sdk = nullptr;
    loo::ConfigLoader* config = nullptr;
    loo::AdsManager* ads = nullptr;
    std::vector<std::string> notices;
    std::vector<bool> loading;
};

// The step waits for the close. A second close notification must not run it again, and a request
// made while the advertisement is up must not replace it.
TEST_F(Ads, AnInterstitialRunsItsStepOnceWhenItCloses) {
    // Above the built-in threshold of 1, so the gate lets the interstitial through.
    loo::ConfigLoader::SetMapLevel(2);
    sdk->m_interstitialReady = true;
    int steps = 0;
    ads->ShowInterstitial("REPLAY", [&] { ++steps; });
    EXPECT_EQ(sdk->m_shown, std::vector<std::string>{"REPLAY"});
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(loading, std::vector<bool>{true});
    // another request meanwhile runs its own step at once and leaves the first alone
    int other = 0;
    ads->ShowInterstitial("NEXT", [&] { ++other; });
    EXPECT_EQ(other, 1);
    Sdk().interstitialOpened.Raise();
    Sdk().interstitialClosed.Raise();
    Sdk().interstitialClosed.Raise();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ((std::vector<bool>{true, false, false}), loading);
    const std::vector<std::string> reported{"INTERSTITIAL_REPLAY", "interstial_show",
                                            "interstial_show_completed"};
    const std::vector<std::string> names = AnalyticsNames();
    // Only the first three events are compared; the comparison leaves room for more after them.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3), reported);
}

// The step must run even when no advertisement comes, or the game would wait for a close that
// never happens. The first two cases are stopped by progress and the third, with progress 5, by
// nothing being ready.
TEST_F(Ads, TheInterstitialGateRunsTheStepAtOnce) {
    struct Case {
        int mapLevel;
        bool ready;
    };
    // the built-in threshold is 1: progress 1 or less never shows one, even when one is ready
    for (Case c : {Case{-1, true}, Case{1, true}, Case{5, false}}) {
        loo::ConfigLoader::SetMapLevel(c.mapLevel);
        sdk->m_interstitialReady = c.ready;
        int steps = 0;
        ads->ShowInterstitial("BACK_HOME", [&] { ++steps; });
        EXPECT_EQ(steps, 1) << c.mapLevel;
    }
    EXPECT_TRUE(sdk->m_shown.empty());
    EXPECT_TRUE(loading.empty());
    EXPECT_TRUE(AnalyticsNames().empty());
}

// The order of the reward and the close decides: a reward before the close is granted once, while
// one that comes after it, or not at all, counts as refused.
TEST_F(Ads, ARewardIsGrantedOnlyWhenEarnedBeforeTheClose) {
    sdk->m_videoAvailable = true;
    struct Case {
        bool rewardFirst;
        bool rewardAfter;
        int grants;
    };
    for (Case c : {Case{true, false, 1}, Case{false, true, 0}, Case{false, false, 0}}) {
        int grants = 0, refused = 0;
        ads->ShowVideoReward([&] { ++grants; }, [&] { ++refused; });
        if (c.rewardFirst)
            Sdk().rewardedVideoRewarded.Raise("DefaultRewardedVideo");
        Sdk().rewardedVideoClosed.Raise();
        if (c.rewardAfter)
            Sdk().rewardedVideoRewarded.Raise("DefaultRewardedVideo");
        // a later interstitial's close does not run a dropped reward either
        Sdk().interstitialClosed.Raise();
        EXPECT_EQ(grants, c.grants);
        // Each show must end in exactly one of the two callbacks, so the refusals are whatever the
        // grants leave of 1.
        EXPECT_EQ(refused, 1 - c.grants);
    }
    EXPECT_TRUE(notices.empty());
}

// Two ways to fail: the first request finds no video, the second finds one whose show fails. Each
// refuses once and gives the same notice, hence two of both.
TEST_F(Ads, NoVideoOrAFailedShowGivesTheNoticeAndNoReward) {
    int grants = 0, refused = 0;
    ads->ShowVideoReward([&] { ++grants; }, [&] { ++refused; });
    sdk->m_videoAvailable = true;
    ads->ShowVideoReward([&] { ++grants; }, [&] { ++refused; });
    Sdk().rewardedVideoShowFailed.Raise(plat::AdError{3, "no fill"});
    EXPECT_EQ(grants, 0);
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(notices, (std::vector<std::string>(2, "No Video ads are available at the moment")));
}

// No opened notification is raised here, so the watchdog is left to end the wait. The steps
// bracket its limit: 2.9 seconds is still waiting, 3.1 is over.
TEST_F(Ads, TheIOSWatchdogGivesUpAfterThreeSecondsWithoutAnOpenedVideo) {
    // Set before the request, because the watchdog belongs to the iOS platform.
    plat::AppFacts::SetSimulatedPlatform(plat::Platform::IOS);
    sdk->m_videoAvailable = true;
    int grants = 0, refused = 0;
    ads->ShowVideoReward([&] { ++grants; }, [&] { ++refused; });
    app->AdvanceGameTime(2.9f);
    EXPECT_EQ(refused, 0);
    app->AdvanceGameTime(0.2f);
    EXPECT_EQ(refused, 1);
    EXPECT_FALSE(ads->m_adsShowing);
    EXPECT_TRUE(ads->m_resumeFromAds) << "a resume right after shows nothing";
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(Ads, TheKeyFollowsThePlatformAndAnEmptyAndroidKeyTakesTheBuildSetting) {
    ads->m_iOSAppKey = "ios-key";
    struct Case {
        plat::Platform platform;
        std::string androidKey;
        std::string key;
    };
    // The last row sets both keys to show that iOS ignores the Android one; the second shows the
    // build setting filling in for an empty Android key.
    for (const Case& c :
         {Case{plat::Platform::Desktop, "", ""}, Case{plat::Platform::Android, "", "local-ads-key"},
          Case{plat::Platform::Android, "editor-key", "editor-key"},
          Case{plat::Platform::IOS, "editor-key", "ios-key"}}) {
        plat::AppFacts::SetSimulatedPlatform(c.platform);
        ads->m_androidAppKey = c.androidKey;
        EXPECT_EQ(ads->AppKey(), c.key) << plat::PlatformName(c.platform);
    }
}

// Starting twice must neither reset a running show nor subscribe again. A doubled subscription
// would show below as two banner loads for one initComplete or two reloads for one close.
TEST_F(Ads, ASecondStartChangesNothing) {
    loo::ConfigLoader::SetMapLevel(4);
    sdk->m_interstitialReady = true;
    int steps = 0;
    ads->ShowInterstitial("NEXT", [&] { ++steps; });
    // the consent step raises the start again while the interstitial shows
    loo::SystemController::InitAds();
    EXPECT_EQ(sdk->m_inits.size(), 1u);
    EXPECT_EQ(sdk->m_meta.size(), 5u);
    EXPECT_TRUE(ads->m_adsShowing) << "the showing advertisement is not forgotten";
    Sdk().initComplete.Raise();
    EXPECT_EQ(sdk->m_bannerLoads, 1);
    const int loadsBefore = sdk->m_interstitialLoads;
    Sdk().interstitialOpened.Raise();
    Sdk().interstitialClosed.Raise();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(sdk->m_interstitialLoads, loadsBefore + 1) << "one reload per close";
    EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"INTERSTITIAL_NEXT", "interstial_show",
                                                          "interstial_show_completed"}));
}

TEST_F(Ads, AFailedBannerRetriesEveryHalfSecondWhileBannersAreOn) {
    Sdk().bannerLoadFailed.Raise(plat::AdError{1, "offline"});
    // Just past one retry interval of half a second. Nothing has loaded a banner before, so the
    // single load counted is the retry.
    app->AdvanceGameTime(0.55f);
    EXPECT_EQ(sdk->m_bannerLoads, 1);
    Sdk().bannerLoaded.Raise();
    EXPECT_EQ(sdk->m_bannerShows, 1);
    RemoteValues().showAdBanner = false;
    // Announces the changed values, which makes the manager hide the banner now and ignore later
    // requests to hide it.
    loo::SystemController::LoadConfigSuccess();
    EXPECT_EQ(sdk->m_bannerHides, 1);
    ads->HideBanner();
    loo::MainController::RemoveAds();
    EXPECT_EQ(sdk->m_bannerHides, 1) << "with banners off, hiding does nothing";
}

TEST_F(Ads, AResumeWithinFiveFramesOfACloseShowsNothingAndALaterOneGoesThroughTheGate) {
    loo::ConfigLoader::SetMapLevel(4);
    sdk->m_interstitialReady = true;
    // A null step is allowed: the close then has nothing to run.
    ads->ShowInterstitial("NEXT", nullptr);
    Sdk().interstitialClosed.Raise();
    // Three frames after the close is inside the window of five, so the resume is taken as the end
    // of the advertisement. Three more make six, and the next resume shows one under the placement
    // "resume".
    app->Frames(3);
    app->GetWorld().SendApplicationPause(false);
    EXPECT_EQ(sdk->m_shown, std::vector<std::string>{"NEXT"});
    app->Frames(3);
    app->GetWorld().SendApplicationPause(false);
    EXPECT_EQ(sdk->m_shown, (std::vector<std::string>{"NEXT", "resume"}));
}

} // namespace
} // namespace test
