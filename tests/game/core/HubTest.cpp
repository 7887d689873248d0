/*
 * Drives the game's static entry points, from winning, losing and changing level to scenes, skins,
 * ads and the update flag. A typical test adds lambdas to the static events, calls one entry
 * point, then compares what the handlers saw with the MainModel fields, the preference store and
 * the recorded analytics names. Where the order of steps matters, a handler copies the state at
 * the moment it runs, because a check after the call sees only the end result. The handlers
 * capture locals by reference, so those events must not be raised once the test body has returned.
 */
#include "support/GameFixture.hpp"

using namespace loo;

namespace {
class Hubs : public test::GameState {};
} // namespace

// The casts pin the numbers themselves: inserting an enumerator ahead of one of these shifts it
// and fails here.
TEST_F(Hubs, EnumerationsHaveTheirFixedValues) {
    EXPECT_EQ(static_cast<int>(PlayerType::Boy), 0);
    EXPECT_EQ(static_cast<int>(PlayerType::Girl), 1);
    EXPECT_EQ(static_cast<int>(SceneType::Game), 1);
    EXPECT_EQ(static_cast<int>(PopupType::Skins), 0);
    EXPECT_EQ(static_cast<int>(PopupType::Collection), 7);
}

TEST_F(Hubs, TheBundleKeyIsSixteenStableBytes) {
    const auto& a = GameConstant::ENCRYPT_KEY();
    const auto& b = GameConstant::ENCRYPT_KEY();
    // Equal addresses mean both calls hand out one object; results returned by value would be two
    // temporaries at different addresses.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.size(), 16u);
}

TEST_F(Hubs, WinRaisesBeforeThePointsChangeThenOpensThePopupAndReports) {
    MainModel::currentPoint = 12;
    MainModel::InitGameInfo(4);
    // No total in this test is -1, so a win handler that never ran cannot pass as one that saw 12.
    int pointsSeen = -1;
    std::vector<std::string> order;
    GameController::winEvt.Add([&] {
        pointsSeen = MainModel::currentPoint;
        order.push_back("win");
    });
    MainController::openPopupEvent.Add([&](PopupType t, bool anim) {
        EXPECT_EQ(t, PopupType::Win);
        EXPECT_TRUE(anim);
        order.push_back("popup");
    });
    GameController::Win(5);
    EXPECT_EQ(pointsSeen, 12);
    EXPECT_EQ(MainModel::currentPoint, 17);
    EXPECT_EQ(MainModel::lastPoint, 12);
    EXPECT_EQ(eng::Prefs::Store().GetInt("player-point"), 17);
    EXPECT_EQ(order, (std::vector<std::string>{"win", "popup"}));
    // The 4 in the name comes from InitGameInfo; Win's argument 5 is points, giving 12 + 5 = 17
    // above.
    EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"COMPLETE_LEVEL_4", "COMPLETE_LEVEL"}));
}

TEST_F(Hubs, LoseRaisesOpensTheLosePopupAndReportsTheFailure) {
    MainModel::InitGameInfo(7);
    // Starts as the opposite result, so the check fails if the popup event is never raised.
    PopupType opened = PopupType::Win;
    MainController::openPopupEvent.Add([&](PopupType t, bool) { opened = t; });
    GameController::Lose();
    EXPECT_EQ(opened, PopupType::Lose);
    EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"FAIL_LEVEL"}));
}

// One row of the table: the stored and played levels before the call, the operation as a plain
// function pointer, and the levels expected after it. The mark for an empty store is -2 because
// GetMapLevel already answers -1 there.
struct LevelCase {
    const char* name;
    int mapLevel; // -2: nothing stored
    int current;  // the level just played
    void (*op)();
    int storedAfter; // -2: nothing stored
    int nextLevel;
};

class LevelArithmetic : public test::GameState, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelArithmetic, StartsTheLevelAfterTheHighestCompleted) {
    const LevelCase& c = GetParam();
    if (c.mapLevel != -2)
        ConfigLoader::SetMapLevel(c.mapLevel);
    MainModel::InitGameInfo(c.current);
    std::vector<SceneType> opened;
    MainController::openSceneEvent.Add([&](SceneType s) { opened.push_back(s); });
    c.op();
    EXPECT_EQ(eng::Prefs::Store().HasKey("map-level") ? eng::Prefs::Store().GetInt("map-level") : -2,
              c.storedAfter);
    EXPECT_EQ(MainModel::gameInfo.level, c.nextLevel);
    EXPECT_EQ(opened, std::vector<SceneType>{SceneType::Game});
}

// The stored level only rises: winning 5 over a stored 3 stores 5 and starts 6, while replaying 2
// under a stored 5 keeps 5 and still starts 6, not 3. Play ignores the level just played, here 9,
// and starts 0 without storing anything.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelArithmetic,
    ::testing::Values(LevelCase{"PlayNextAfterWinningFive", 3, 5, &GameController::PlayNext, 5, 6},
                      LevelCase{"PlayNextAfterReplayingTwo", 5, 2, &GameController::PlayNext, 5, 6},
                      LevelCase{"SkipTheTutorial", -2, 0, &GameController::SkipLevel, 0, 1},
                      LevelCase{"ReplayKeepsTheLevel", 3, 2, &GameController::Replay, 3, 2},
                      LevelCase{"PlayFromScratch", -2, 9, &GameController::Play, -2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hubs, PlayGameSetsTheLevelFirstAndOpensTheGameOnlyAfterTheTransition) {
    std::vector<SceneType> opened;
    MainController::openSceneEvent.Add([&](SceneType s) { opened.push_back(s); });
    MainController::PlayGame();
    EXPECT_EQ(MainModel::gameInfo.level, 0);
    EXPECT_TRUE(opened.empty()); // no transition overlay: the callback never runs
    GameCallback pending;
    MainController::sceneTransitionEvent.Add([&](bool isOpen, GameCallback cb) {
        EXPECT_FALSE(isOpen);
        // The callback is kept and run by hand later, which separates what PlayGame does itself
        // from what waits for the transition.
        pending = cb;
    });
    MainController::PlayGame();
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(pending);
    pending();
    EXPECT_EQ(opened, std::vector<SceneType>{SceneType::Game});
}

TEST_F(Hubs, SelectSkinRaisesTheCurrentPairAndUnknownKindsChangeNothing) {
    std::vector<std::pair<std::string, std::string>> seen;
    MainController::changeSkinEvent.Add([&](std::string b, std::string g) { seen.emplace_back(b, g); });
    MainController::SelectSkin(PlayerType::Girl, "g3");
    // 7 matches no player type; the event is still raised, with the pair left as it was.
    MainController::SelectSkin(static_cast<PlayerType>(7), "x");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("1"), std::string("g3")));
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(eng::Prefs::Store().GetString("current-skin-girl"), "g3");
    EXPECT_EQ(eng::Prefs::Store().GetString("current-skin-boy"), "1");
}

TEST_F(Hubs, UnlockBossSkinRaisesAfterTheCollectionIsStored) {
    std::string storedWhenRaised;
    MainController::unlockBossEvent.Add(
        [&](std::string) { storedWhenRaised = eng::Prefs::Store().GetString("player-collection"); });
    MainController::UnlockBossSkin("boss-a");
    EXPECT_EQ(storedWhenRaised, "boss-a");
    int raised = 0;
    MainController::unlockBossEvent.Add([&](std::string) { ++raised; });
    // An ordinary skin must not raise the boss event; the counter is added after the boss unlock,
    // so it starts from zero.
    MainController::UnlockSkin("5");
    EXPECT_EQ(raised, 0);
}

TEST_F(Hubs, RemoveAdsStoresTheFlagAndHidesTheBanner) {
    int hidden = 0;
    MainController::s_hideBanner = [&] { ++hidden; };
    MainController::RemoveAds();
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(eng::Prefs::Store().GetInt("remove-ads"), 1);
}

TEST_F(Hubs, CancelUpdateClearsTheReadyFlag) {
    // Set first, so that the false below can only be the work of CancelUpdate.
    SystemVariable::updateReady = true;
    SystemController::CancelUpdate();
    EXPECT_FALSE(SystemVariable::updateReady);
}
