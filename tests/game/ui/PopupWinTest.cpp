/*
 * Checks the popup that follows a won level: it fills a bar toward the next boss and lists the
 * bosses of the catalogue. A test puts its points into MainModel's static fields before
 * Open("win"), because the popup takes its starting values from there. Game time is then moved on
 * by hand, and the tests read the bar, the list items, and the popup requests and closings that
 * the fixture has recorded. The worked numbers below use the thresholds 10 for robot, 30 for dino
 * and 60 for ghost.
 */
#include "PopupFixture.hpp"

#include "game/ui/popups/PopupBoss.hpp"
#include "game/ui/popups/PopupWin.hpp"

namespace {

using loo::MainModel;
using loo::PopupType;
using test::BossLook;

// One win: the points before and after it, and what the popup must show for them. The bar's fields
// are compared just when barShown is true, so a case without a bar leaves them at zero and empty.
struct WinCase {
    const char* name;
    // Running totals, not the points of one level: 12 then 20 means the level brought 8.
    int last, current;
    bool barShown;
    // Share of the way from the previous threshold to the next one. With 12 points between 10 and
    // 30 that is (12 - 10) / 20 = 0.1.
    float barFrom, barTo;
    // The text counts from zero although the fill counts from the previous threshold, so 12 points
    // read "12 / 30" beside a fill of 0.1, not 0.4.
    const char* pointsFrom; // the numbers on the bar, as the collection writes them
    const char* pointsTo;
    const char* preview;
    // True when the win reaches the threshold the bar was heading for, which must open the rescue
    // popup: 25 to 35 passes 30, while 12 to 20 passes nothing.
    bool handOff;
    std::vector<BossLook> items; // robot, dino, ghost
};

class WinPopupTest : public test::PopupFixture, public ::testing::WithParamInterface<WinCase> {};

// locked: black, frozen, not tappable; unlocked and unclaimed: coloured with the video badge
const BossLook kUnlocked{true, true, true};
// The middle flag follows the badge object named in the LookOf call. It is set for a locked boss
// too, and a claim is what clears it.
const BossLook kLocked{false, true, false};

TEST_P(WinPopupTest, FillsTheBarTowardTheNextBossAndListsEveryBoss) {
    const WinCase& c = GetParam();
    MainModel::lastPoint = c.last;
    MainModel::currentPoint = c.current;
    eng::GameObject* root = Open("win");
    auto* win = Popup<loo::PopupWin>(root);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->m_skinProgress->IsActiveSelf(), c.barShown);
    if (c.barShown) {
        EXPECT_FLOAT_EQ(win->m_progress->GetFillAmount(), c.barFrom) << "the bar starts at the points before";
        ASSERT_NE(win->m_progressPoints.Get(), nullptr);
        EXPECT_EQ(win->m_progressPoints->GetText(), c.pointsFrom);
    }
    // One second lets the fill end and the list complete. The starting values have to be read
    // before this call, as they are gone afterwards.
    app->AdvanceGameTime(1.0f);
    if (c.barShown) {
        // The fill stops at the threshold even when the points go past it: 5 to 15 ends at 1.0
        // with "10 / 10", and the 5 points beyond are not shown.
        EXPECT_NEAR(win->m_progress->GetFillAmount(), c.barTo, 1e-5);
        EXPECT_TRUE(test::Wears(*win->m_skin, c.preview)) << c.preview;
        EXPECT_EQ(win->m_progressPoints->GetText(), c.pointsTo) << "the numbers count up with the fill";
    }
    EXPECT_EQ(Count(PopupType::Rescue), c.handOff ? 1 : 0);
    std::vector<eng::GameObject*> items = Items(root, "panel/bosses");
    // A different size ends the test here, because the loop uses positions in the popup's list to
    // index c.items and names.
    ASSERT_EQ(items.size(), c.items.size());
    const char* names[] = {"robot", "dino", "ghost"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->GetName(), names[i]);
        EXPECT_EQ(test::LookOf(items[i], "ads"), c.items[i]) << names[i];
    }
}

// The cases sit on both sides of the thresholds. Having exactly 30 points counts dino as reached,
// so 30 to 40 starts an empty bar toward ghost and ends at (40 - 30) / (60 - 30) = 1/3. From 60 on
// there is no next boss, hence no bar.
INSTANTIATE_TEST_SUITE_P(Thresholds, WinPopupTest,
                         ::testing::Values(WinCase{"FiveToFifteenReachesTheFirstBoss",
                                                   5,
                                                   15,
                                                   true,
                                                   0.5f,
                                                   1.0f,
                                                   "5 / 10",
                                                   "10 / 10",
                                                   "robot",
                                                   true,
                                                   {kUnlocked, kLocked, kLocked}},
                                           WinCase{"TwelveToTwentyIsHalfWayToTheSecond",
                                                   12,
                                                   20,
                                                   true,
                                                   0.1f,
                                                   0.5f,
                                                   "12 / 30",
                                                   "20 / 30",
                                                   "dino",
                                                   false,
                                                   {kUnlocked, kLocked, kLocked}},
                                           WinCase{"TwentyFiveToThirtyFiveReachesTheSecond",
                                                   25,
                                                   35,
                                                   true,
                                                   0.75f,
                                                   1.0f,
                                                   "25 / 30",
                                                   "30 / 30",
                                                   "dino",
                                                   true,
                                                   {kUnlocked, kUnlocked, kLocked}},
                                           WinCase{"ThirtyToFortyStartsTowardTheThird",
                                                   30,
                                                   40,
                                                   true,
                                                   0.0f,
                                                   1.0f / 3,
                                                   "30 / 60",
                                                   "40 / 60",
                                                   "ghost",
                                                   false,
                                                   {kUnlocked, kUnlocked, kLocked}},
                                           WinCase{"SixtyToSeventyIsPastTheLast",
                                                   60,
                                                   70,
                                                   false,
                                                   0,
                                                   0,
                                                   "",
                                                   "",
                                                   "",
                                                   false,
                                                   {kUnlocked, kUnlocked, kUnlocked}}),
                         [](const ::testing::TestParamInfo<WinCase>& info) {
                             // GoogleTest takes this as the test's suffix, so a case name must be
                             // unique in the suite and hold no spaces or punctuation.
                             return std::string(info.param.name);
                         });

TEST_F(WinPopupTest, WithoutBossSkinsTheBarIsHiddenTheListEmptyAndNothingIsHandedOn) {
    // Must come before Open, which builds the bar and the list from the catalogue.
    config->config.progressSkin.clear();
    // With the usual catalogue 5 to 15 would reach robot and open the rescue popup, so the zero
    // count below is due to the empty catalogue alone.
    MainModel::lastPoint = 5;
    MainModel::currentPoint = 15;
    eng::GameObject* root = Open("win");
    app->AdvanceGameTime(1.0f);
    EXPECT_FALSE(Popup<loo::PopupWin>(root)->m_skinProgress->IsActiveSelf());
    EXPECT_TRUE(Items(root, "panel/bosses").empty());
    EXPECT_EQ(Count(PopupType::Rescue), 0);
}

TEST_F(WinPopupTest, TheBossListFillsOneItemPerFrame) {
    MainModel::currentPoint = 35;
    eng::GameObject* root = Open("win");
    std::vector<std::size_t> sizes;
    for (int i = 0; i < 3; ++i) {
        // Measured before the frame runs: the first item is already there when Open returns, and
        // the next two come with one frame each.
        sizes.push_back(Items(root, "panel/bosses").size());
        app->Frame();
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 3}));
}

TEST_F(WinPopupTest, AClaimedBossOpensTheBossPopupAndAnUnclaimedOneAsksForAVideo) {
    // Equal totals mean this win reaches no threshold. At 35 points robot and dino are reached and
    // ghost, at 60, is still locked.
    MainModel::lastPoint = MainModel::currentPoint = 35;
    MainModel::collection = {"robot"};
    eng::GameObject* root = Open("win");
    app->AdvanceGameTime(0.5f);
    std::vector<eng::GameObject*> items = Items(root, "panel/bosses");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items[0]->GetTransform().Find("ads")->GetGameObject().IsActiveSelf()) << "claimed: no badge";

    items[0]->GetComponent<eng::Button>()->Click();
    EXPECT_EQ(loo::PopupBoss::skin, "robot");
    EXPECT_EQ(Count(PopupType::Boss), 1);

    // This test sets up no ads manager, so asking for a video ends in the notice instead of a
    // reward.
    items[1]->GetComponent<eng::Button>()->Click();
    EXPECT_EQ(notices, std::vector<std::string>{"No Video ads are available at the moment"});
    EXPECT_EQ(MainModel::collection, std::vector<std::string>{"robot"}) << "no video, no boss";

    items[2]->GetComponent<eng::Button>()->Click();
    EXPECT_EQ(notices.size(), 1u) << "a locked boss cannot be tapped";
}

TEST_F(WinPopupTest, ABossClaimedElsewhereLosesItsBadgeInTheOpenList) {
    MainModel::lastPoint = MainModel::currentPoint = 35;
    eng::GameObject* root = Open("win");
    app->AdvanceGameTime(0.5f);
    // The claim comes from outside the popup, after its list is complete, so the open popup has to
    // pick up the change for this one item.
    loo::MainController::UnlockBossSkin("dino");
    std::vector<eng::GameObject*> items = Items(root, "panel/bosses");
    EXPECT_EQ(test::LookOf(items[1], "ads"), (BossLook{true, false, true}));
    EXPECT_EQ(test::LookOf(items[0], "ads"), kUnlocked) << "the other items are left as they are";
}

TEST_F(WinPopupTest, NextBeforeTheBarHasFilledStartsTheNextLevelAndHandsTheBossOnOnce) {
    MainModel::lastPoint = 25;
    MainModel::currentPoint = 35;
    MainModel::InitGameInfo(4);
    eng::GameObject* root = Open("win");
    // A single frame leaves the one-way fill from 25 to 35 unfinished, so Next has to hand dino on
    // itself.
    app->Frame();
    ButtonAt(root, "panel/next")->Click();
    // Gives a fill that is still running the time to end. A second hand-over from it would raise
    // the count to 2.
    app->AdvanceGameTime(1.0f);
    EXPECT_EQ(Count(PopupType::Rescue), 1);
    EXPECT_EQ(closed, std::vector<PopupType>{PopupType::Win});
    EXPECT_EQ(loo::ConfigLoader::GetMapLevel(), 4) << "the level just won is recorded";
    EXPECT_EQ(MainModel::gameInfo.level, 5);
}

TEST_F(WinPopupTest, ReplayAndHomeCloseTheWinAfterTheirStep) {
    std::vector<loo::SceneType> scenes;
    loo::MainController::openSceneEvent.Add([&](loo::SceneType s) { scenes.push_back(s); });
    // One instance serves both clicks: closing is recorded by the fixture and leaves the buttons
    // usable, so Win appears twice in closed.
    eng::GameObject* root = Open("win");
    ButtonAt(root, "panel/replay")->Click();
    ButtonAt(root, "panel/home")->Click();
    EXPECT_EQ(scenes, (std::vector<loo::SceneType>{loo::SceneType::Game, loo::SceneType::Home}));
    EXPECT_EQ(closed, (std::vector<PopupType>{PopupType::Win, PopupType::Win}));
}

} // namespace
