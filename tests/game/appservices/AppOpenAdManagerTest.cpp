// The app-open ads component against scripted consent and ad services: the test decides what each step
// answers; the answers reach the component through the hand-over queue, as a real service's would.

#include "support/GameFixture.hpp"
#include "support/LogCapture.hpp"

#include "game/appservices/AdsManager.hpp"
#include "game/appservices/AppOpenAdManager.hpp"
#include "game/core/MainController.hpp"
#include "game/services/RemoteConfig.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/World.hpp"
#include "platform/appopen/AppOpenAds.hpp"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace test {
namespace {

using Clock = loo::AppOpenAdManager::Clock;

// Consent service whose answers are posted to the main-thread queue, so a callback runs in a later
// step and not inside the request. The error fields are read when the answer is delivered, which
// lets a test set them before it runs frames.
class ScriptedConsent final : public plat::ConsentService {
public:
    void RequestConsentInfoUpdate(bool underAge, plat::ConsentCallback done) override {
        m_underAge.push_back(underAge);
        // The posted task holds a plain pointer to this object, so the queue has to be emptied
        // before the service is destroyed; TearDown does so.
        eng::MainThreadQueue::Post([this, done] {
            done(m_updateError ? std::optional<plat::AppOpenError>(plat::AppOpenError{1, m_updateError})
                               : std::nullopt);
        });
    }
    void LoadAndShowConsentFormIfRequired(plat::ConsentCallback dismissed) override {
        ++m_forms;
        eng::MainThreadQueue::Post([this, dismissed] {
            dismissed(m_formError ? std::optional<plat::AppOpenError>(plat::AppOpenError{2, m_formError})
                                  : std::nullopt);
        });
    }
    bool CanRequestAds() const override { return m_canRequestAds; }

    // Null means that the step succeeds; otherwise the text becomes the message of the error.
    const char* m_updateError = nullptr;
    const char* m_formError = nullptr;
    bool m_canRequestAds = true;
    std::vector<bool> m_underAge;
    int m_forms = 0;
};

// Counts its shows and raises no events: a test raises opened, closed or failed through Events()
// itself.
class ScriptedAd final : public plat::AppOpenAd {
public:
    using plat::AppOpenAd::AppOpenAd;
    void Show() override { ++m_shows; }
    int m_shows = 0;
};

// Ad service that answers like the consent service, through the queue, and keeps a log of the
// units it was asked for.
class ScriptedAds final : public plat::AppOpenAdService {
public:
    void Initialize(std::function<void()> done) override {
        ++m_initializes;
        eng::MainThreadQueue::Post(std::move(done));
    }
    void SetIOSAppPauseOnBackground(bool pause) override { m_pause = pause; }
    /// Each load takes the next answer: true brings an ad, false "no fill"; with none left, no fill.
    void Load(const std::string& unit, LoadCallback done) override {
        m_loads.push_back(unit);
        // The answer is taken at the time of the request, so answers match loads in the order of
        // asking, even if several are waiting.
        const bool fill = !m_fills.empty() && m_fills.front();
        if (!m_fills.empty())
            m_fills.pop_front();
        eng::MainThreadQueue::Post([this, unit, fill, done] {
            if (!fill) {
                done(nullptr, plat::AppOpenError{3, "no fill"});
                return;
            }
            auto ad = std::make_shared<ScriptedAd>(unit);
            m_ads.push_back(ad);
            done(ad, std::nullopt);
        });
    }

    std::deque<bool> m_fills;
    std::vector<std::string> m_loads;
    // Weak, so that this list does not keep alive an ad that the manager has dropped.
    std::vector<std::weak_ptr<ScriptedAd>> m_ads;
    int m_initializes = 0;
    bool m_pause = false;
};

// Fixture with both scripted services, a clock that a test moves by hand, and the component under
// test in a headless world. Nothing starts until Start() or Resume() is called.
class AppOpen : public GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        // Tasks left by an earlier test would otherwise run in this one's first frames.
        eng::MainThreadQueue::Clear();
        auto c = std::make_unique<ScriptedConsent>();
        auto a = std::make_unique<ScriptedAds>();
        consent = c.get();
        ads = a.get();
        plat::AppOpenServices::SetConsent(std::move(c));
        plat::AppOpenServices::SetAds(std::move(a));
        // A fixed start of ten hours, read as 10:00, so the results do not depend on the real
        // time.
        now = Clock::time_point{} + std::chrono::hours(10);
        // The hook is static and captures this fixture, so it must be reset before the fixture is
        // gone.
        loo::AppOpenAdManager::s_now = [this] { return now; };
        initAds = 0;
        // Counts how often the consent step starts the ads mediation; there is no ads manager in
        // this world to react to it.
        loo::SystemController::initAdsEvent.Add([this] { ++initAds; });
        app = std::make_unique<eng::HeadlessApp>();
        manager = app->GetWorld().CreateGameObject("app open")->AddComponent<loo::AppOpenAdManager>();
    }
    void TearDown() override {
        app->GetWorld().Clear();
        app.reset();
        // Comes before the services are replaced, because waiting tasks point into them.
        eng::MainThreadQueue::Clear();
        loo::AppOpenAdManager::s_now = nullptr;
        plat::AppOpenServices::SetConsent(nullptr);
        plat::AppOpenServices::SetAds(nullptr);
        GameState::TearDown();
    }
    /// The start-up step, then enough frames for every scripted answer to arrive.
    void Start() {
        loo::SystemController::InitAppOpen();
        // The longest chain has six answers: consent update, form, start of the service and three
        // loads. Ten frames suffice even if each answer needs a frame of its own.
        app->Frames(10);
    }
    /// What the ads manager does on a return to the foreground outside its own ads.
    bool Resume() {
        // The hook may be empty, as it is after the component is destroyed; then the return counts
        // as not taken.
        const bool taken = loo::AdsManager::s_appOpenResume && loo::AdsManager::s_appOpenResume();
        app->Frames(10);
        return taken;
    }
    // Borrowed from the manager and null when it holds no ad. A close or a failed show replaces
    // the ad, so ask again after such an event instead of keeping the pointer.
    ScriptedAd* Shown() const {
        auto* ad = dynamic_cast<ScriptedAd*>(manager->ad.get());
        return ad;
    }

    ScriptedConsent* consent = nullptr;
    ScriptedAds* ads = nullptr;
    Clock::time_point now;
    int initAds = 0;
    std::unique_ptr<eng::HeadlessApp> app;
    loo::AppOpenAdManager* manager = nullptr;
};

// Each row scripts the answers and lists the units that must be asked for: the chain stops at the
// first fill and ends after the third tier.
TEST_F(AppOpen, TheThreeTiersAreTriedInOrderAndTheNextLoadStartsAtTheFirstAgain) {
    struct Case {
        const char* m_name;
        std::deque<bool> m_fills;
        std::vector<std::string> m_loads;
        const char* m_adFrom; ///< nullptr: no ad
    };
    const std::string t1 = loo::AppOpenAdManager::ID_TIER_1, t2 = loo::AppOpenAdManager::ID_TIER_2,
                      t3 = loo::AppOpenAdManager::ID_TIER_3;
    const Case cases[] = {
        {"tier 1 fills", {true}, {t1}, "1"},
        {"tier 2 fills", {false, true}, {t1, t2}, "2"},
        {"tier 3 fills", {false, false, true}, {t1, t2, t3}, "3"},
        {"none fills", {false, false, false}, {t1, t2, t3}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        // The framework has already set up once. Taking that down and setting up again gives each
        // row a new component and new services, and the last row is left for the final TearDown.
        TearDown();
        SetUp();
        RemoteValues().showAppOpen = true;
        // Keeps the loaded ad from being shown at once, so that loading is looked at alone.
        manager->configOpenApp = false;
        ads->m_fills = c.m_fills;
        LogCapture log(eng::LogLevel::Info);
        Start();
        EXPECT_EQ(ads->m_loads, c.m_loads);
        // The tier is back at 1 after a fill as well as after three failures.
        EXPECT_EQ(manager->tierIndex, 1);
        const int tried = static_cast<int>(c.m_loads.size());
        for (int tier = 1; tier <= tried; ++tier)
            EXPECT_EQ(log.Count({"Start request Open App Ads Tier " + std::to_string(tier)}), 1) << tier;
        // When one tier fills, the ones before it failed: with tier 2 filling, two are tried and
        // one fails.
        const int failed = c.m_adFrom ? tried - 1 : tried;
        for (int tier = 1; tier <= failed; ++tier)
            EXPECT_EQ(log.Count({"Failed to load the ad. (reason: no fill), tier " + std::to_string(tier)}),
                      1)
                << tier;
        // Counts the failure lines without their tier, so an extra failure for a tier outside the
        // loop would be noticed.
        EXPECT_EQ(log.Count({"Failed to load the ad."}), failed);
        if (c.m_adFrom) {
            ASSERT_TRUE(manager->ad);
            EXPECT_EQ(manager->ad->AdUnitId(), "local-app-open-tier-" + std::string(c.m_adFrom));
        } else {
            EXPECT_FALSE(manager->ad);
            // Waits well beyond the chain to show that a full round of failures is not retried by
            // itself.
            app->Frames(30);
            EXPECT_EQ(ads->m_loads.size(), 3u) << "after the third tier nothing more is requested";
        }
    }
}

// Follows the first ad from load to close, then the second. The first is shown on loading; the
// second has to wait for a return to the foreground.
TEST_F(AppOpen, TheFirstAdIsShownAsSoonAsItLoadsAndOnlyThatOnce) {
    RemoteValues().showAppOpen = true;
    // One answer for the first load and one for the load that the close starts.
    ads->m_fills = {true, true};
    Start();
    EXPECT_EQ(consent->m_underAge, std::vector<bool>{false});
    EXPECT_EQ(ads->m_initializes, 1);
    EXPECT_TRUE(ads->m_pause) << "the iOS pause is asked for";
    EXPECT_EQ(initAds, 1) << "the consent step starts the ads mediation";
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Shown()->m_shows, 1);
    EXPECT_TRUE(manager->showFirstOpen);

    // The scripted Show only counts, so the opening has to be announced here for the manager to
    // know that the ad is up.
    Shown()->Events().fullScreenContentOpened.Raise();
    EXPECT_TRUE(manager->isShowingAd);
    // The component takes the return even though it shows nothing, which keeps the ads manager
    // from putting its own ad over the open one.
    EXPECT_TRUE(Resume()) << "the resume is the app-open component's";
    EXPECT_EQ(Shown()->m_shows, 1) << "a return while the ad is open does nothing";

    LogCapture log(eng::LogLevel::Info);
    Shown()->Events().fullScreenContentClosed.Raise();
    EXPECT_FALSE(manager->isShowingAd);
    EXPECT_TRUE(log.Contains("App open ad full screen content closed."));
    app->Frames(10);
    ASSERT_EQ(ads->m_loads.size(), 2u) << "a close loads the next ad";
    EXPECT_EQ(ads->m_loads[1], loo::AppOpenAdManager::ID_TIER_1);
    // This is a different ad from the one closed above, with its own count starting at 0.
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Shown()->m_shows, 0) << "the first-open chance is used up: the next ad waits for a return";
    Resume();
    EXPECT_EQ(Shown()->m_shows, 1);
}

// A failed show is handled like a close: the ad is given up, the showing state ends and the next
// load begins.
TEST_F(AppOpen, AShowThatFailsDropsTheAdAndLoadsAgain) {
    RemoteValues().showAppOpen = true;
    ads->m_fills = {true, true};
    Start();
    ASSERT_TRUE(Shown());
    LogCapture log(eng::LogLevel::Error);
    Shown()->Events().fullScreenContentFailed.Raise(plat::AppOpenError{7, "covered"});
    EXPECT_TRUE(log.Contains("App open ad failed to open full screen content with error : covered"));
    EXPECT_FALSE(manager->isShowingAd);
    app->Frames(10);
    EXPECT_EQ(ads->m_loads.size(), 2u);
    EXPECT_TRUE(manager->ad) << "the new ad";
}

// The limit is exclusive: at 239 minutes the ad is still shown, at 240, exactly four hours, it is
// not.
TEST_F(AppOpen, AnAdIsGoodForFourHoursAfterItLoaded) {
    struct Case {
        int m_minutesLater;
        bool m_shown;
    };
    for (const Case c : {Case{0, true}, Case{239, true}, Case{240, false}, Case{600, false}}) {
        SCOPED_TRACE(c.m_minutesLater);
        TearDown();
        SetUp();
        RemoteValues().showAppOpen = true;
        manager->configOpenApp = false;
        ads->m_fills = {true};
        Start();
        ASSERT_TRUE(Shown()) << "loaded at 10:00 and kept for a return";
        EXPECT_EQ(Shown()->m_shows, 0) << "configOpenApp off: not shown on load";
        // Moves just the scripted clock; no frames pass, so age is the one thing that differs
        // between the rows.
        now += std::chrono::minutes(c.m_minutesLater);
        Resume();
        EXPECT_EQ(Shown()->m_shows, c.m_shown ? 1 : 0);
        EXPECT_EQ(manager->IsAdAvailable(), c.m_shown);
        EXPECT_EQ(ads->m_loads.size(), 1u) << "an expired ad is not replaced";
    }
}

// With the switch off, the consent step still runs but goes no further. Since the service stays
// unstarted, each return tries again, until a changed value lets it through.
TEST_F(AppOpen, WithAppOpenAdsSwitchedOffTheServiceIsNotStartedAndEveryReturnAsksAgain) {
    RemoteValues().showAppOpen = false;
    Start();
    EXPECT_EQ(consent->m_forms, 1) << "the consent form is asked for all the same";
    EXPECT_EQ(ads->m_initializes, 0);
    EXPECT_EQ(initAds, 0) << "the mediation is not started from here";
    // The first-open chance is spent although no ad was shown, which is why the ad loaded later in
    // this test waits for a return.
    EXPECT_TRUE(manager->showFirstOpen);
    EXPECT_FALSE(manager->InitStatus());
    Resume();
    Resume();
    // One request from the start and one from each of the two returns.
    EXPECT_EQ(consent->m_underAge.size(), 3u) << "each return reruns the consent step";
    EXPECT_EQ(ads->m_initializes, 0);

    // a fetch during the run switched it on: the next return starts the service, whose first ad waits
    RemoteValues().showAppOpen = true;
    ads->m_fills = {true};
    // This return is used up by starting the service and loading; the ad it brings is shown by the
    // next one.
    Resume();
    EXPECT_EQ(ads->m_initializes, 1);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Shown()->m_shows, 0) << "the first-open chance is gone";
    Resume();
    EXPECT_EQ(Shown()->m_shows, 1);
}

// One row fails at the consent update, the other at the form. Both must stop before the ad service
// and the mediation start, and leave a later return free to repeat the step.
TEST_F(AppOpen, TheConsentStepStopsAtAnErrorAndTriesAgainOnTheNextReturn) {
    RemoteValues().showAppOpen = true;
    struct Case {
        const char* m_update;
        const char* m_form;
        const char* m_line;
    };
    for (const Case c : {Case{"offline", nullptr, "AppOpenAdManager: Consent error - offline"},
                         Case{nullptr, "no form", "AppOpenAdManager: Consent form error - no form"}}) {
        SCOPED_TRACE(c.m_line);
        TearDown();
        SetUp();
        RemoteValues().showAppOpen = true;
        consent->m_updateError = c.m_update;
        consent->m_formError = c.m_form;
        LogCapture log(eng::LogLevel::Info);
        Start();
        EXPECT_TRUE(log.Contains(c.m_line));
        EXPECT_EQ(ads->m_initializes, 0);
        EXPECT_EQ(initAds, 0);
        // Still unspent, unlike with the switch off, so the ad that loads after the retry is shown
        // at once.
        EXPECT_FALSE(manager->showFirstOpen);

        consent->m_updateError = consent->m_formError = nullptr;
        ads->m_fills = {true};
        Resume();
        EXPECT_EQ(ads->m_initializes, 1) << "the return after the error starts the service";
        ASSERT_TRUE(Shown());
        EXPECT_EQ(Shown()->m_shows, 1) << "the first-open chance was never used";
    }
}

// Without permission to request ads, the consent step still completes and starts the mediation,
// but the app-open service is left alone.
TEST_F(AppOpen, WhenAdsMayNotBeRequestedTheMediationStartsAndNoAppOpenAdIsLoaded) {
    RemoteValues().showAppOpen = true;
    consent->m_canRequestAds = false;
    Start();
    EXPECT_EQ(initAds, 1);
    EXPECT_TRUE(manager->showFirstOpen);
    EXPECT_EQ(ads->m_initializes, 0);
    EXPECT_TRUE(ads->m_loads.empty());
}

// No frame runs between the start and the return, so the first consent request is still
// unanswered. The second must be dropped, or two chains would start the service and load ads side
// by side.
TEST_F(AppOpen, ASecondConsentStepWhileTheFirstWaitsStartsNothingTwice) {
    RemoteValues().showAppOpen = true;
    ads->m_fills = {true};
    loo::SystemController::InitAppOpen();
    Resume(); // before the first consent step has answered
    app->Frames(10);
    EXPECT_EQ(consent->m_underAge.size(), 1u);
    EXPECT_EQ(ads->m_initializes, 1);
    EXPECT_EQ(ads->m_loads.size(), 1u) << "one load chain";
}

// The consent answer is already in the queue when the component is destroyed, so its callback must
// notice that and stop.
TEST_F(AppOpen, AnAnswerThatArrivesAfterTheComponentIsGoneDoesNothing) {
    RemoteValues().showAppOpen = true;
    ads->m_fills = {true};
    loo::SystemController::InitAppOpen();
    eng::Destroy(&manager->GetGameObject());
    app->Frames(10);
    EXPECT_EQ(ads->m_initializes, 0);
    // Both static links to the component have to be cleared on destruction, or other code would
    // call into a dead object.
    EXPECT_FALSE(loo::AppOpenAdManager::instance);
    EXPECT_FALSE(loo::AdsManager::s_appOpenResume) << "the ads manager no longer asks it";
}

// The hook answers false when the switch is off, which leaves the return to the ads manager's own
// handling.
TEST_F(AppOpen, WithTheResumeSwitchOffTheReturnIsTheAdsManagers) {
    manager->ConfigResumeApp = false;
    EXPECT_FALSE(Resume());
}

} // namespace
} // namespace test
