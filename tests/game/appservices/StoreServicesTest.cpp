// The review and update components against the local store, whose dialogs are drawn from the real
// templates: what the player sees and presses, what is stored, and what the components log.

#include "support/GameFixture.hpp"
#include "support/LogCapture.hpp"

#include "game/Game.hpp"
#include "game/appservices/InAppReviewManager.hpp"
#include "game/appservices/InAppUpdateManager.hpp"
#include "game/core/MainController.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Ui.hpp"
#include "platform/appfacts/AppFacts.hpp"
#include "platform/store/LocalStore.hpp"
#include "platform/ui/PlatformUi.hpp"

#include <memory>
#include <string>
#include <vector>

namespace test {
namespace {

// Runs the review and update components against a local store whose behaviour each test picks
// through UseStore. The fixture listens to the game's loading and popup events and replaces the
// restarter, so loading, opened and restarts record what the components ask of the rest of the
// game. Tests then step frames, find the store's dialogs with Drawn and press their buttons.
// UseStore has to come before the request or check that needs the store.
class Store : public GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        loo::RegisterEverything();
        assets = std::make_unique<eng::AssetStore>(
            loo::OpenContent(loo::DefaultContentDir(), loo::DefaultGeneratedDir()));
        plat::PlatformUi::SetStore(assets.get());
        app = std::make_unique<eng::HeadlessApp>();
        // The recorders are emptied by hand because one test calls TearDown and SetUp again on the
        // same fixture object.
        loading.clear();
        opened.clear();
        restarts = 0;
        loo::MainController::activeLoadingEvent.Add([this](bool on) { loading.push_back(on); });
        loo::MainController::openPopupEvent.Add(
            [this](loo::PopupType type, bool) { opened.push_back(type); });
        // The restart is only counted, so the test process keeps running.
        plat::AppFacts::SetRestarter([this] { ++restarts; });
    }
    void TearDown() override {
        // The world goes first, while the store, the factory and the assets its objects may use
        // are still there.
        app->GetWorld().Clear();
        app.reset();
        plat::PlatformUi::SetStore(nullptr);
        plat::StoreReview::SetCurrent(nullptr);
        plat::StoreUpdate::SetFactory(nullptr);
        plat::AppFacts::SetRestarter(nullptr);
        assets.reset();
        GameState::TearDown();
    }
    void UseStore(plat::StoreSettings settings) {
        plat::StoreReview::SetCurrent(std::make_unique<plat::LocalStoreReview>(settings));
        // Reviews share one service, but updates come from a factory that builds a new one per
        // call. The lambda outlives this function, so it holds its own copy of the settings.
        plat::StoreUpdate::SetFactory(
            [settings] { return std::make_unique<plat::LocalStoreUpdate>(settings); });
    }
    /// The root of what the store draws under that name, or null.
    eng::GameObject* Drawn(const std::string& name) {
        // what the store draws survives scene loads, so it sits among the persistent roots
        for (const auto& root : app->GetWorld().PersistentRoots())
            if (root->GetName() == name && !root->IsPendingDestroy())
                return root.get();
        return nullptr;
    }
    static eng::Button* ButtonAt(eng::GameObject* root, const std::string& path) {
        return root ? plat::PlatformUi::ButtonAt(*root, path) : nullptr;
    }

    std::unique_ptr<eng::AssetStore> assets;
    std::unique_ptr<eng::HeadlessApp> app;
    std::vector<bool> loading;
    std::vector<loo::PopupType> opened;
    int restarts = 0;
};

// Follows one review from request to rating, then asks again in the same run and once more from a
// new component. At 60 frames a second the 0.5 s latency is 30 frames: nothing is drawn after 20,
// and the dialog is there after 40.
TEST_F(Store, TheReviewIsAskedForOncePerInstallAndARatingNeedsAStar) {
    UseStore({.m_latencySeconds = 0.5});
    auto* review = app->GetWorld().CreateGameObject("review")->AddComponent<loo::InAppReviewManager>();
    LogCapture log(eng::LogLevel::Info);
    review->Rate();
    EXPECT_TRUE(review->rated());
    EXPECT_TRUE(loo::MainModel::GetRated()) << "rate-us is 1 from the start of the flow";
    EXPECT_EQ(loading, std::vector<bool>{true});
    app->Frames(20);
    EXPECT_FALSE(Drawn("StoreReview")) << "the store takes its time";
    app->Frames(20);
    eng::GameObject* dialog = Drawn("StoreReview");
    ASSERT_TRUE(dialog);

    // Submitting with no star chosen must leave the dialog open.
    ButtonAt(dialog, "card/submit")->Click();
    app->Frames(2);
    EXPECT_TRUE(Drawn("StoreReview")) << "no rating without a star";
    // The last part of the path is the rating itself, which the log repeats as "4 of 5".
    ButtonAt(dialog, "card/stars/4")->Click();
    ButtonAt(dialog, "card/submit")->Click();
    app->Frames(3);
    EXPECT_FALSE(Drawn("StoreReview"));
    EXPECT_TRUE(log.Contains("store: the player rated the game 4 of 5"));
    EXPECT_TRUE(log.Contains("InAppReviewManager - Android review success"));
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));

    review->Rate();
    // 60 frames are twice the store's latency, long enough for a wrongly repeated request to show
    // its dialog.
    app->Frames(60);
    EXPECT_FALSE(Drawn("StoreReview")) << "a second request in the same run does nothing";
    EXPECT_EQ(loading.size(), 2u);

    // the next run reads the stored flag
    eng::Destroy(&review->GetGameObject());
    // Destruction takes effect with the frame, so one is run before the second component is
    // created.
    app->Frame();
    auto* next = app->GetWorld().CreateGameObject("review")->AddComponent<loo::InAppReviewManager>();
    EXPECT_TRUE(next->rated());
    next->Rate();
    app->Frames(60);
    EXPECT_FALSE(Drawn("StoreReview"));
    EXPECT_EQ(loading.size(), 2u);
}

TEST_F(Store, AReviewRequestThatFailsHidesTheOverlayAndNeverShowsTheDialog) {
    UseStore({.m_reviewFails = true, .m_latencySeconds = 0.2});
    auto* review = app->GetWorld().CreateGameObject("review")->AddComponent<loo::InAppReviewManager>();
    LogCapture log(eng::LogLevel::Info);
    review->Rate();
    // 30 frames are 0.5 s, well past the latency of 0.2 s, so the failure has arrived.
    app->Frames(30);
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log.Contains("InAppReviewManager - Android review fail:InternalError"));
    EXPECT_FALSE(Drawn("StoreReview"));
    EXPECT_TRUE(loo::MainModel::GetRated()) << "a failed flow is not asked for again";
}

TEST_F(Store, TheCheckSetsTheUpdateFlagOnlyForAnAvailableUpdateAndOffersItOnceOnTheHomeScreen) {
    struct Case {
        const char* m_name;
        plat::StoreSettings m_store;
        bool m_ready;
        const char* m_line;
    };
    // The failed check also has an update available, which shows that the failure decides and the
    // flag stays false.
    const Case cases[] = {
        {"no update", {.m_latencySeconds = 0.2}, false, nullptr},
        {"an update", {.m_updateAvailable = true, .m_latencySeconds = 0.2}, true, nullptr},
        {"a failed check",
         {.m_updateAvailable = true, .m_checkFails = true, .m_latencySeconds = 0.2},
         false,
         "InAppUpdateManager - Check update fail:InternalError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        // Each case needs a new world and empty recorders, but the test framework calls SetUp and
        // TearDown just once around the whole test.
        TearDown();
        SetUp();
        UseStore(c.m_store);
        app->GetWorld().CreateGameObject("update")->AddComponent<loo::InAppUpdateManager>();
        LogCapture log(eng::LogLevel::Info);
        loo::SystemController::InitInappUpdate();
        app->Frames(30);
        EXPECT_EQ(loo::SystemVariable::updateReady, c.m_ready);
        if (c.m_line) {
            EXPECT_TRUE(log.Contains(c.m_line));
        }
        // The game scene must not open the popup, and the second home scene must not open it
        // again, so one entry in opened covers both rules.
        loo::MainController::SceneReady(loo::SceneType::Game);
        loo::MainController::SceneReady(loo::SceneType::Home);
        loo::MainController::SceneReady(loo::SceneType::Home);
        EXPECT_EQ(opened, c.m_ready ? std::vector<loo::PopupType>{loo::PopupType::Update}
                                    : std::vector<loo::PopupType>{});
        // The flag is static and would otherwise carry over into the next case.
        loo::SystemVariable::updateReady = false;
    }
}

TEST_F(Store, AnUpdateClearsTheFlagDownloadsOnTheStoresScreenAndWaitsForTheRestart) {
    UseStore({.m_updateAvailable = true, .m_latencySeconds = 0});
    app->GetWorld().CreateGameObject("update")->AddComponent<loo::InAppUpdateManager>();
    loo::SystemController::InitInappUpdate();
    // With no latency, a few frames are enough for the check to answer.
    app->Frames(3);
    ASSERT_TRUE(loo::SystemVariable::updateReady);
    LogCapture log(eng::LogLevel::Info);
    loo::SystemController::DoUpdate();
    EXPECT_FALSE(loo::SystemVariable::updateReady) << "cleared before the update starts";
    // 90 frames end in the middle of the download: more than 60 progress lines are logged by then,
    // and the restart button is still hidden. The 120 frames further down take it past the end.
    app->Frames(90);
    eng::GameObject* screen = Drawn("StoreUpdate");
    ASSERT_TRUE(screen);
    EXPECT_GT(log.Count({"InAppUpdateManager - Update process:"}), 60) << "a line a frame while it downloads";
    // The button is part of the screen from the start but inactive, so it can be looked up now and
    // the same pointer checked again later.
    eng::Transform* restart = screen->GetTransform().Find("restart");
    ASSERT_TRUE(restart);
    EXPECT_FALSE(restart->GetGameObject().IsActiveInHierarchy()) << "still downloading";
    app->Frames(120);
    EXPECT_TRUE(restart->GetGameObject().IsActiveInHierarchy()) << "downloaded and installed";
    EXPECT_EQ(plat::PlatformUi::TextAt(*screen, "percent")->GetText(), "100%");
    EXPECT_EQ(restarts, 0) << "the store waits for the player";
    // The restarter runs on this click and not when the download ends, which is why the count was
    // 0 just before.
    ButtonAt(screen, "restart")->Click();
    EXPECT_EQ(restarts, 1);
}

} // namespace
} // namespace test
