/*
 * Drives the main scene through home, game, replay, back and next, and checks what the player
 * would see and hear. A test loads the scene, waits until a screen is current, uncovered and
 * playing its own music, calls a button's handler and waits again. Progress is set through the
 * config loader and counts from -1, so it has to be in place before the screen that reads it is
 * built. The scene manager's current screen and the loader's level are the shared state behind the
 * checks, next to the fixture's list of fade requests.
 */
#include "ScreensFixture.hpp"

#include "game/core/GameController.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"
#include "game/gameplay/CaptionView.hpp"
#include "game/gameplay/LevelInfo.hpp"
#include "game/ui/overlays/Overlays.hpp"

#include "engine/ui/RectTransform.hpp"

#include <optional>

using loo::SceneType;

namespace test {
namespace {

// Typed access to the current screen. Nothing is kept between calls, because each switch replaces
// the screen object and a pointer from before it would be stale.
class Screens : public ScreensFixture {
protected:
    // Null when no screen is open or when the current one is not the home screen, so wait for the
    // home screen before using the result.
    loo::HomeScene* Home() const {
        eng::GameObject* s = manager->m_currentScene.Get();
        return s ? s->GetComponent<loo::HomeScene>() : nullptr;
    }
    // The same lookup for the game screen. Call it again after a replay or a next: the screen is
    // rebuilt even though its type stays the same.
    loo::GameScene* Game() const {
        eng::GameObject* s = manager->m_currentScene.Get();
        return s ? s->GetComponent<loo::GameScene>() : nullptr;
    }
    /// The caption the game screen shows over the board, "" while its panel is hidden.
    std::string Caption() const {
        loo::GameScene* game = Game();
        auto* view = game ? game->GetGameObject().GetComponentInChildren<loo::CaptionView>() : nullptr;
        // A panel under an inactive parent counts as hidden too. The result is also "" without a
        // game screen or a caption view.
        if (!view || !view->m_panel || !view->m_panel->IsActiveInHierarchy())
            return "";
        // A view without its text gives "<no label>", which keeps a broken link apart from a
        // hidden caption.
        return LabelOf(view->m_text);
    }
    // Waits for the reveal on both sides of the click. It starts the level after the stored
    // progress: with progress 2, level 3 is played.
    void PlayFromHome() {
        RunUntilShown(SceneType::Home);
        Home()->PlayOnclick();
        RunUntilShown(SceneType::Game);
    }
};

TEST_F(Screens, TheHomeScreenComesUpWithItsMusicOnlyAfterTheReveal) {
    LoadMain();
    bool builtBeforeMusic = false;
    std::vector<SceneType> ready;
    // Added before the first frame runs, so the ready event of the first screen cannot be missed.
    loo::MainController::readySceneEvent.Add([&](SceneType t) { ready.push_back(t); });
    // The condition is also the probe: it looks at the scene as the frames go by and notes a home
    // screen that exists while no music plays. It ends at the first music of any kind, and the
    // clip is checked afterwards.
    ASSERT_TRUE(app->RunUntil([&] {
        if (Current(SceneType::Home) && MusicName().empty())
            builtBeforeMusic = true;
        return !MusicName().empty();
    }));
    EXPECT_TRUE(builtBeforeMusic) << "the home screen was built and silent while its reveal ran";
    EXPECT_EQ(MusicName(), "sounds/music_home");
    // The first screen needs no cover, so there is one request to open and no request to close
    // before it.
    ASSERT_EQ(fade->m_requests, std::vector<bool>{true});
    EXPECT_EQ(ready, std::vector<SceneType>{SceneType::Home});
}

TEST_F(Screens, AFreshInstallShowsLevelZeroAtHomeAndTheTutorialOnTheGameScreen) {
    LoadMain();
    PlayFromHome();
    EXPECT_EQ(LabelOf(Game()->m_textLevel), "Tutorial");
    EXPECT_EQ(LevelName(), "level-01");
    // The level hangs under the loader and not under the game screen, so the two have to be
    // removed separately.
    EXPECT_EQ(loader->m_levelObj->GetTransform().GetParent(), &loader->GetTransform());
    // back home, a level won later: the next game screen says "Level 1"
    loo::ConfigLoader::SetMapLevel(0);
    loo::MainController::OpenScene(SceneType::Home);
    RunUntilShown(SceneType::Home);
    EXPECT_EQ(LabelOf(Home()->m_textLevel), "LEVEL 1");
    Home()->PlayOnclick();
    RunUntilShown(SceneType::Game);
    EXPECT_EQ(LabelOf(Game()->m_textLevel), "Level 1");
    EXPECT_EQ(LevelName(), "level-02");
}

TEST_F(Screens, TheHomeLabelNamesTheLevelThatPlayStarts) {
    // Progress -1, 4 and 41 must read "LEVEL 0", "LEVEL 5" and "LEVEL 42". The scene is loaded
    // anew for each value.
    for (int mapLevel : {-1, 4, 41}) {
        loo::ConfigLoader::SetMapLevel(mapLevel);
        LoadMain();
        RunUntilShown(SceneType::Home);
        EXPECT_EQ(LabelOf(Home()->m_textLevel), "LEVEL " + std::to_string(mapLevel + 1)) << mapLevel;
    }
}

TEST_F(Screens, SettingsAndSkinsClickAndAskForTheirPopups) {
    LoadMain();
    RunUntilShown(SceneType::Home);
    std::vector<loo::PopupType> asked;
    loo::MainController::openPopupEvent.Add([&](loo::PopupType t, bool playAnim) {
        asked.push_back(t);
        EXPECT_TRUE(playAnim);
    });
    Home()->SettingOnclick();
    Home()->SkinOnclick();
    EXPECT_EQ(asked, (std::vector<loo::PopupType>{loo::PopupType::Setting, loo::PopupType::Collection}));
    // the clicks are heard: the content's clips are found by their own names
    int clicks = 0;
    // No frame runs between the two clicks and this count, so both sources are still there to be
    // found.
    for (auto& source : loo::SoundManager::s_api->Sounds())
        if (source && source->GetClip() && source->GetClip()->Name() == "sounds/ui_click")
            ++clicks;
    EXPECT_EQ(clicks, 2);
}

TEST_F(Screens, TheReviewIsAskedForOnlyPastTheThreshold) {
    // the built-in threshold is 10: the review is asked for from progress 11 on
    for (int mapLevel : {10, 11}) {
        // The value that must not ask goes first, so a rated flag left by the other one cannot
        // disturb it.
        loo::ConfigLoader::SetMapLevel(mapLevel);
        LoadMain();
        RunUntilShown(SceneType::Home);
        EXPECT_EQ(loo::MainModel::GetRated(), mapLevel > 10) << mapLevel;
    }
}

TEST_F(Screens, TheTutorialIsPlayedFromHomeToTheWinAndOnToLevelOne) {
    LoadMain();
    PlayFromHome();
    std::vector<loo::PopupType> asked;
    // Stands in for the popup layer: the win shows up here as a request, and nothing moves on
    // until the test calls for the next level.
    loo::MainController::openPopupEvent.Add([&](loo::PopupType t, bool) { asked.push_back(t); });
    app->Frames(2);
    EXPECT_EQ(Caption(), "Draw a line to the toilet") << "the tutorial says what to do";
    // the boy to his toilet, one move a frame
    app->PointerDownWorld({0, -5});
    app->Frame();
    EXPECT_EQ(Caption(), "") << "the caption goes once the player touches the boy";
    // Twenty steps of 0.5 take the pointer from y = -5 to y = 5: the first move is to -4.5, the
    // last to 5, where the pointer is then lifted.
    for (int i = 1; i <= 20; ++i) {
        app->PointerMoveWorld({0, -5 + 0.5f * static_cast<float>(i)});
        app->Frame();
    }
    app->PointerUpWorld({0, 5});
    ASSERT_TRUE(app->RunUntil([&] { return !asked.empty(); }, 900)) << "the level was never won";
    EXPECT_EQ(asked, std::vector<loo::PopupType>{loo::PopupType::Win});
    EXPECT_EQ(loo::MainModel::currentPoint, 1);
    // the win popup's next (no popup exists here): the level counts and the next one starts
    loo::GameController::PlayNext();
    RunUntilShown(SceneType::Game);
    // Progress moves from -1 to 0 only with the call for the next level. Level 1 is then played,
    // whose object is named "level-02" because the names count from one.
    EXPECT_EQ(loo::ConfigLoader::GetMapLevel(), 0);
    EXPECT_EQ(LabelOf(Game()->m_textLevel), "Level 1");
    EXPECT_EQ(LevelName(), "level-02");
    app->Frames(2);
    EXPECT_EQ(Caption(), "") << "a level that brings nothing new has no caption";
}

TEST_F(Screens, ALevelWithANewThingSaysSoOnTheGameScreen) {
    // level 10 is the eleventh in the order: the first with a switch and a door
    loo::ConfigLoader::SetMapLevel(9);
    LoadMain();
    PlayFromHome();
    app->Frames(2);
    EXPECT_EQ(LabelOf(Game()->m_textLevel), "Level 10");
    EXPECT_EQ(Caption(), "Step on the switch to open the door");
}

TEST_F(Screens, TheNoticeLandsClearOfTheLevelLabelAndOfEveryLevelsCaption) {
    LoadMain();
    ASSERT_TRUE(loo::ConfigLoader::instance);
    const loo::GameConfigObject& config = loo::ConfigLoader::instance->config;
    // the levels that bring something new, wherever their caption sits
    std::vector<int> captioned;
    // Reads the captions from the content itself, so a level that gains a caption later is covered
    // without a change here.
    for (int n = 0; n < static_cast<int>(config.m_levelConfig.size()); ++n)
        if (const eng::GameObject* level = config.GetLevel(config.GetLevelString(n)))
            if (const auto* info = level->GetComponent<loo::LevelInfo>(); info && !info->m_caption.empty())
                captioned.push_back(n);
    // With an empty list the loop below would pass without checking a thing.
    ASSERT_FALSE(captioned.empty());
    // Empty for a missing object, one without a rect transform or one without a layout. The caller
    // asserts on that, so an unplaced element is not taken for one that is out of the way.
    auto bounds = [](const eng::GameObject* object) -> std::optional<eng::Rect> {
        const auto* rect = object ? object->GetComponent<eng::RectTransform>() : nullptr;
        const auto layout = rect ? rect->GetLayout() : std::nullopt;
        return layout ? std::optional<eng::Rect>(layout->ScreenBounds()) : std::nullopt;
    };
    // The comparisons are strict, so rectangles that only touch do not overlap: with a from 0 to
    // 10 and b starting at 10, 10 < 10 is false.
    auto overlap = [](const eng::Rect& a, const eng::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (int n : captioned) {
        SCOPED_TRACE("level " + std::to_string(n));
        // Play starts one above the progress, so n - 1 opens level n. For level 0 this is -1, the
        // fresh install.
        loo::ConfigLoader::SetMapLevel(n - 1);
        LoadMain();
        PlayFromHome();
        app->Frames(2);
        ASSERT_NE(Caption(), "");
        loo::MainController::ShowNotice(loo::GameConstant::MESSAGE_NO_ADS);
        app->Frames(45); // the slide in takes half a second
        auto* notice = world->FindObjectOfType<loo::MessageUI>();
        auto* caption = Game()->GetGameObject().GetComponentInChildren<loo::CaptionView>();
        ASSERT_TRUE(notice && caption && Game()->m_textLevel);
        const auto noticeRect = bounds(notice->m_content.Get());
        // Measures the object around the label, not the text alone, so the notice has to clear the
        // label's whole surround.
        const auto labelRect = bounds(&Game()->m_textLevel->GetTransform().GetParent()->GetGameObject());
        const auto captionRect = bounds(caption->m_panel.Get());
        ASSERT_TRUE(noticeRect && labelRect && captionRect);
        EXPECT_FALSE(overlap(*noticeRect, *labelRect)) << "the notice covers the level label";
        EXPECT_FALSE(overlap(*noticeRect, *captionRect)) << "the notice covers the caption";
    }
}

TEST_F(Screens, TheGameLabelIsTutorialForLevelZeroOnly) {
    EXPECT_EQ(loo::GameScene::LevelLabel(0), "Tutorial");
    EXPECT_EQ(loo::GameScene::LevelLabel(1), "Level 1");
    EXPECT_EQ(loo::GameScene::LevelLabel(57), "Level 57");
}

TEST_F(Screens, ReplayRebuildsTheGameScreenWithTheSameLevel) {
    LoadMain();
    // Still in time after the load, since the home screen is only built on the frames that follow.
    loo::ConfigLoader::SetMapLevel(2);
    PlayFromHome();
    // These references turn false once their object is destroyed, which is how the test tells a
    // rebuilt screen and level from reused ones.
    eng::Ref<eng::GameObject> oldScreen = manager->m_currentScene;
    eng::Ref<eng::GameObject> oldLevel = loader->m_levelObj;
    ASSERT_EQ(LevelName(), "level-04");
    // Drops the events of the first start, so the front of the list below belongs to the replay.
    m_analytics->m_events.clear();
    Game()->ReplayOnclick();
    // no interstitial can be shown (level 2 is not above the threshold): right after the cover, the switch
    ASSERT_TRUE(app->RunUntil([&] { return !oldLevel; }, 120));
    EXPECT_TRUE(fade->Covered());
    RunUntilShown(SceneType::Game);
    EXPECT_FALSE(oldScreen) << "the old game screen must be gone";
    EXPECT_NE(manager->m_currentScene.Get(), nullptr);
    EXPECT_EQ(LevelName(), "level-04");
    EXPECT_EQ(loo::MainModel::gameInfo.level, 3);
    EXPECT_EQ(ScreensAlive(), 1);
    EXPECT_EQ(AnalyticsNames().front(), "LEVEL_START_3");
}

TEST_F(Screens, BackOpensHomeRightAfterTheCoverWhenNoInterstitialCanShow) {
    LoadMain();
    PlayFromHome();
    Game()->BackOnclick();
    RunUntilShown(SceneType::Home);
    // Read in order: home revealed, covered and game revealed, covered and home revealed again.
    EXPECT_EQ(fade->m_requests, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_FALSE(loader->m_levelObj);
}

TEST_F(Screens, NextWithoutAVideoShowsTheNoticeUncoversAndStaysOnTheLevel) {
    LoadMain();
    PlayFromHome();
    std::vector<std::string> notices;
    loo::MainController::noticeEvent.Add([&](const std::string& m) { notices.push_back(m); });
    eng::Ref<eng::GameObject> level = loader->m_levelObj;
    Game()->NextOnclick();
    app->AdvanceGameTime(1.2f);
    EXPECT_EQ(notices, std::vector<std::string>{"No Video ads are available at the moment"});
    EXPECT_FALSE(fade->Covered()) << "the cover must go again";
    EXPECT_TRUE(level) << "the player stays on the level";
    EXPECT_EQ(loo::ConfigLoader::GetMapLevel(), -1);
    EXPECT_EQ(loo::MainModel::gameInfo.level, 0);
}

TEST_F(Screens, HintWithoutAVideoShowsTheNoticeAndDrawsNoHint) {
    LoadMain();
    PlayFromHome();
    int hints = 0;
    loo::GameController::hintEvt.Add([&] { ++hints; });
    std::vector<std::string> notices;
    loo::MainController::noticeEvent.Add([&](const std::string& m) { notices.push_back(m); });
    // Taken after the game screen is up, so only a fade caused by the hint could change the count.
    const std::size_t fades = fade->m_requests.size();
    Game()->HintOnclick();
    app->Frames(3);
    EXPECT_EQ(hints, 0);
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(fade->m_requests.size(), fades) << "the hint does not cover the screen";
}

TEST_F(Screens, TwoRequestsCloseTogetherNeverLeaveTwoScreensAndTheLaterWins) {
    // the later request comes 0 to 5 frames after the first
    for (int gap = 0; gap <= 5; ++gap) {
        LoadMain();
        RunUntilShown(SceneType::Home);
        // Opening the game directly skips the home screen's play button, which would have set the
        // level to play.
        loo::MainModel::InitGameInfo(0);
        loo::MainController::OpenScene(SceneType::Game);
        int most = 0;
        for (int i = 0; i < gap; ++i) {
            app->Frame();
            most = std::max(most, ScreensAlive());
        }
        loo::MainController::OpenScene(SceneType::Home);
        // Runs a fixed stretch instead of stopping at the first reveal, so an overtaken game
        // screen that turned up late would still be caught by the count or by the checks below.
        for (int i = 0; i < 90; ++i) {
            app->Frame();
            most = std::max(most, ScreensAlive());
        }
        EXPECT_LE(most, 1) << "gap " << gap;
        EXPECT_TRUE(Revealed(SceneType::Home)) << "gap " << gap;
        EXPECT_FALSE(loader->m_levelObj) << "gap " << gap;
        EXPECT_EQ(MusicName(), "sounds/music_home") << "gap " << gap;
    }
}

// The silence matters to the helpers as well: a reveal needs music, so a wait for the same screen
// type cannot be met by the old screen right after the request.
TEST_F(Screens, OpeningAScreenStopsTheMusicAtOnceEvenForTheSameClip) {
    LoadMain();
    RunUntilShown(SceneType::Home);
    loo::MainController::OpenScene(SceneType::Home);
    EXPECT_EQ(MusicName(), "");
    RunUntilShown(SceneType::Home);
}

TEST_F(Screens, PlayStopsTheMusicSetsTheLevelAndOpensTheGameOnlyAfterTheCover) {
    loo::ConfigLoader::SetMapLevel(6);
    LoadMain();
    RunUntilShown(SceneType::Home);
    Home()->PlayOnclick();
    EXPECT_EQ(MusicName(), "");
    // The level is fixed at the click, 6 + 1 = 7, while the home screen is still the current one.
    EXPECT_EQ(loo::MainModel::gameInfo.level, 7);
    app->AdvanceGameTime(0.4f);
    EXPECT_TRUE(Current(SceneType::Home));
    RunUntilShown(SceneType::Game);
    EXPECT_EQ(LabelOf(Game()->m_textLevel), "Level 7");
}

} // namespace
} // namespace test
