// The loading screen's start-up: what it does on creation, the order and waits of the service steps, the
// bar and its label, and when it lets the main scene in. The bundle manager's events are raised by the
// tests, so each case chooses when the main scene is "ready".

#include "game/scenes/LoadingScene.hpp"
#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/scenes/GameAssetManager.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/core/Application.hpp"
#include "engine/core/Time.hpp"
#include "engine/prefs/Prefs.hpp"
#include "engine/ui/Ui.hpp"
#include "tests/support/GameFixture.hpp"

#include <cmath>

namespace {

class Loading : public test::GameState {
protected:
    // Set in the constructor so that it holds before the base SetUp runs: the loading screen
    // itself has to load the player data, and the test of that would prove nothing if the fixture
    // had done it.
    Loading() { m_loadPlayerData = false; }

    void SetUp() override {
        GameState::SetUp();
        // Application settings are process-wide, so they are reset before and after each test.
        eng::Application::Reset();
        eng::RegisterUiTypes();
        // a bundle manager for ActiveScene, but the tests play its part: it must not read a bundle
        eng::GameObject* assets = World().CreateGameObject("GameAssetManager");
        m_assets = assets->AddComponent<loo::GameAssetManager>();
        // Drops the manager's own handler, so raising InitBundle starts no reading. It has to come
        // before the recorders are added below, as it would drop theirs too.
        loo::SystemController::initBundleEvent.Clear();
        using SC = loo::SystemController;
        // Makes a handler that stores its name and the game time of the raise. The name is held as
        // a pointer until then, so it has to be a string literal or live as long as the handler.
        auto record = [this](const char* name) {
            return [this, name] { m_raised.push_back({name, eng::Time::GetTime()}); };
        };
        m_subs.Add(SC::initAppOpenEvent, record("InitAppOpen"))
            .Add(SC::initBundleEvent, record("InitBundle"))
            .Add(SC::initRemoteConfigEvent, record("InitRemoteConfig"))
            .Add(SC::initAdsEvent, record("InitAds"))
            .Add(SC::initAttributionEvent, record("InitAttribution"))
            .Add(SC::initInappUpdateEvent, record("InitInappUpdate"));
    }
    // The world goes first, so components end while the events they subscribed to are still
    // intact; the static events and the refresh rate of 60 are then put back, so they don't carry
    // over into the next test.
    void TearDown() override {
        World().Clear();
        m_subs.Clear();
        loo::GameAssetManager::completeEvent.Clear();
        loo::GameAssetManager::failEvent.Clear();
        eng::Application::Reset();
        eng::Screen::SetRefreshRate(60);
        GameState::TearDown();
    }

    eng::World& World() { return m_app.GetWorld(); }

    /// The loading screen as the loading scene holds it: a canvas with the bar, the label and the
    /// damaged-data panel.
    loo::LoadingScene* MakeLoadingScreen() {
        eng::GameObject* root = World().CreateGameObject("LoadingCanvas");
        // Kept inactive until its fields are set: the screen starts up when it becomes active, and
        // it needs the bar, label and panel then.
        root->SetActive(false);
        root->AddComponent<eng::Canvas>();
        root->AddComponent<eng::RectTransform>();
        eng::GameObject* bar = World().CreateGameObject("fill", &root->GetTransform());
        bar->AddComponent<eng::RectTransform>();
        m_bar = bar->AddComponent<eng::UiImage>();
        m_bar->SetFillAmount(0.7f); // whatever the editor left there, the bar starts empty
        eng::GameObject* label = World().CreateGameObject("label", &root->GetTransform());
        label->AddComponent<eng::RectTransform>();
        m_label = label->AddComponent<eng::Text>();
        eng::GameObject* damaged = World().CreateGameObject("damaged", &root->GetTransform());
        damaged->AddComponent<eng::RectTransform>();
        eng::GameObject* text = World().CreateGameObject("text", &damaged->GetTransform());
        text->AddComponent<eng::RectTransform>();
        m_damagedText = text->AddComponent<eng::Text>();
        auto* loading = root->AddComponent<loo::LoadingScene>();
        loading->m_process = m_bar;
        loading->m_textProgress = m_label;
        loading->m_damaged = damaged;
        root->SetActive(true);
        return loading;
    }

    int Count(const std::string& analyticsName) const {
        int n = 0;
        for (const std::string& name : AnalyticsNames())
            n += name == analyticsName;
        return n;
    }

    struct Raise {
        std::string m_name;
        double m_time;
    };
    eng::HeadlessApp m_app;
    loo::GameAssetManager* m_assets = nullptr;
    eng::UiImage* m_bar = nullptr;
    eng::Text* m_label = nullptr;
    eng::Text* m_damagedText = nullptr;
    std::vector<Raise> m_raised;
    eng::Subscriptions m_subs;
};

TEST_F(Loading, OnCreationItLoadsThePlayerDataFirstStartsTheBarAndReportsLoadingStart) {
    eng::Prefs::Store().SetInt("player-point", 40);
    // 120 Hz shows the cap, as the expected frame rate is still 60.
    eng::Screen::SetRefreshRate(120);
    MakeLoadingScreen();
    EXPECT_TRUE(loo::MainModel::IsLoaded());
    EXPECT_EQ(loo::MainModel::currentPoint, 40);
    EXPECT_EQ(eng::Prefs::Store().GetString("unlock-skins", "?"), "1,2")
        << "the data was written back at once";
    EXPECT_EQ(eng::Application::GetSleepTimeout(), eng::SleepTimeout::NeverSleep);
    EXPECT_EQ(eng::Application::TargetFrameRate(), 60);
    EXPECT_EQ(eng::Application::VSyncCount(), 0);
    EXPECT_EQ(m_bar->GetFillAmount(), 0);
    EXPECT_EQ(AnalyticsNames(), std::vector<std::string>{"LOADING_START"});
    EXPECT_TRUE(m_raised.empty()) << "nothing is raised before every component has subscribed";
}

TEST_F(Loading, TheFrameRateFollowsTheDisplayUpToSixty) {
    for (auto [hz, fps] : {std::pair{50, 50}, {60, 60}, {120, 60}, {144, 60}})
        EXPECT_EQ(loo::LoadingScene::TargetFrameRate(hz), fps) << hz;
}

TEST_F(Loading, TheServicesStartInOrderWithTheirWaits) {
    MakeLoadingScreen();
    m_app.AdvanceGameTime(2);
    // Seconds after the first raise, summed from waits of 0.5, 0.5, 0.25, 0.1 and 0.2.
    const std::vector<std::pair<std::string, double>> expected = {
        {"InitAppOpen", 0}, {"InitBundle", 0.5},       {"InitRemoteConfig", 1.0},
        {"InitAds", 1.25},  {"InitAttribution", 1.35}, {"InitInappUpdate", 1.55}};
    ASSERT_EQ(m_raised.size(), expected.size());
    const double first = m_raised[0].m_time;
    // 1.5 frames is 25 ms: one frame of 16.7 ms fits, two of 33.3 ms don't.
    EXPECT_LE(first, 1.5 / 60) << "the first step waits one frame only";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m_raised[i].m_name, expected[i].first);
        // each wait ends on the first frame at or after it: a frame late at most
        EXPECT_GE(m_raised[i].m_time - first, expected[i].second - 1e-4) << expected[i].first;
        // Lateness adds up, since each wait starts where the last one ended: InitAds, the fourth,
        // may come up to three frames late, at 1.30 instead of 1.25.
        EXPECT_LE(m_raised[i].m_time - first, expected[i].second + i * (1.0 / 60) + 1e-4)
            << expected[i].first;
    }
}

TEST_F(Loading, TheLabelRoundsHalvesToTheEvenNeighbour) {
    struct Case {
        float m_fill;
        const char* m_label;
    };
    // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true halves: the first goes down
    // to 12, the second up to 38.
    for (Case c : {Case{0, "LOADING...0%"},
                   {0.125f, "LOADING...12%"},
                   {0.375f, "LOADING...38%"},
                   {0.5f, "LOADING...50%"},
                   {0.994f, "LOADING...99%"},
                   {1, "LOADING...100%"}})
        EXPECT_EQ(loo::LoadingScene::ProgressLabel(c.m_fill), c.m_label) << c.m_fill;
}

TEST_F(Loading, TheBarFillsInTwoSecondsAndTheLabelFollowsIt) {
    loo::LoadingScene* loading = MakeLoadingScreen();
    m_app.AdvanceGameTime(1.0f);
    // A frame moves the bar by 1/120, about 0.0083, so 0.01 allows for a single frame of
    // difference.
    EXPECT_NEAR(m_bar->GetFillAmount(), 0.5f, 0.01f);
    EXPECT_EQ(m_label->GetText(), loo::LoadingScene::ProgressLabel(m_bar->GetFillAmount()));
    EXPECT_FALSE(loading->m_simulateComplete);
    // The extra 0.02 s is just over one frame, so the bar has passed its two seconds.
    m_app.AdvanceGameTime(1.02f);
    EXPECT_EQ(m_bar->GetFillAmount(), 1);
    EXPECT_EQ(m_label->GetText(), "LOADING...100%");
    EXPECT_TRUE(loading->m_simulateComplete);
}

TEST_F(Loading, TheMainSceneComesInOnlyWhenBothTheBarAndTheSceneAreReady) {
    // ready early: the switch still waits for the full bar; ready late: the bar waits full at 100 %
    for (float readyAt : {1.0f, 5.0f}) {
        SCOPED_TRACE(readyAt);
        MakeLoadingScreen();
        const double start = eng::Time::GetTime();
        double activatedAt = -1;
        bool completeRaised = false;
        // Six seconds cover the later case, ready at 5, with time left to show a second activation
        // report.
        while (eng::Time::GetTime() - start < 6) {
            m_app.Frame();
            const double t = eng::Time::GetTime() - start;
            if (!completeRaised && t >= readyAt) {
                completeRaised = true;
                loo::GameAssetManager::completeEvent.Raise();
            }
            if (activatedAt < 0 && m_assets->m_activeScene) {
                activatedAt = t;
                EXPECT_EQ(Count("LOADING_FINISH"), 1) << "loading-end comes with the activation";
            }
            if (activatedAt < 0) {
                EXPECT_EQ(Count("LOADING_FINISH"), 0);
            }
        }
        // Expected at 2 s for the scene ready at 1 and at 5 s for the one ready at 5, at most
        // three frames (0.05 s) later. If the activation didn't come, activatedAt is still -1 and
        // this fails.
        EXPECT_GE(activatedAt, std::max(2.0, double(readyAt)));
        EXPECT_LE(activatedAt, std::max(2.0, double(readyAt)) + 3.0 / 60);
        EXPECT_EQ(Count("LOADING_FINISH"), 1);
        EXPECT_EQ(m_label->GetText(), "LOADING...100%");
        // The second round needs a fresh screen and manager. Clearing initBundleEvent also drops
        // this fixture's recorder for it, which this test doesn't use; the reports are emptied so
        // that the count starts from 0.
        World().Clear();
        m_assets = World().CreateGameObject("GameAssetManager")->AddComponent<loo::GameAssetManager>();
        loo::SystemController::initBundleEvent.Clear();
        m_analytics->m_events.clear();
    }
}

TEST_F(Loading, GameDataThatCannotLoadShowsTheMessageOnceTheBarIsFull) {
    loo::LoadingScene* loading = MakeLoadingScreen();
    // Read after the screen is made, since its start-up writes the data.
    const std::string storeBefore = eng::Prefs::Store().GetString("unlock-skins", "?");
    m_app.AdvanceGameTime(0.6f);
    loo::GameAssetManager::failEvent.Raise("game: the first entry's check fails");
    // 0.6 + 1.3 = 1.9 s, still short of the two seconds the bar takes; the next 0.2 s goes past
    // them.
    m_app.AdvanceGameTime(1.3f);
    EXPECT_FALSE(loading->ShowsDamaged()) << "the bar runs on to its end first";
    EXPECT_FALSE(loading->m_damaged->IsActiveSelf());
    m_app.AdvanceGameTime(0.2f);
    EXPECT_TRUE(loading->ShowsDamaged());
    EXPECT_TRUE(loading->m_damaged->IsActiveSelf());
    EXPECT_EQ(m_damagedText->GetText(), "The game data is damaged. Please reinstall the game.");
    EXPECT_FALSE(m_label->GetGameObject().IsActiveSelf());
    m_app.AdvanceGameTime(3);
    EXPECT_FALSE(m_assets->m_activeScene);
    EXPECT_EQ(Count("LOADING_FINISH"), 0);
    EXPECT_EQ(eng::Prefs::Store().GetString("unlock-skins", "?"), storeBefore);
}

TEST_F(Loading, GoingAwayLeavesNoHandlerAndStopsTheBar) {
    loo::LoadingScene* loading = MakeLoadingScreen();
    m_app.AdvanceGameTime(0.5f);
    const float fill = m_bar->GetFillAmount();
    // the main scene replaces the loading scene: the bar's image outlives the screen only in this test
    eng::Destroy(loading);
    m_app.Frames(2);
    // Nothing in this fixture subscribes to the two events, so a count of 0 means that the screen
    // took its handlers back.
    EXPECT_EQ(loo::GameAssetManager::completeEvent.Count(), 0u);
    EXPECT_EQ(loo::GameAssetManager::failEvent.Count(), 0u);
    m_app.AdvanceGameTime(1);
    // The fill was about 0.25 and would be near 0.75 by now had the tween run on; 0.02 leaves room
    // for the two frames in which the destruction takes effect, 1/120 each.
    EXPECT_NEAR(m_bar->GetFillAmount(), fill, 0.02f) << "the bar's tween was killed, not completed";
    EXPECT_LT(m_bar->GetFillAmount(), 1);
}

} // namespace
