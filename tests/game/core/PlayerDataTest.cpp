/*
 * Checks how the player's progress moves between the static MainModel fields and the preference
 * store, and the rules computed from it: point limits, the interstitial gate, skin thresholds and
 * the choice of level. Writes go through MainModel or ConfigLoader and are read back by key, in
 * places after closing the store and opening it again in m_dir. A load must come before any save,
 * so the BeforeLoad tests switch the fixture's own load off and watch the first load fill in
 * defaults and earlier saves being refused. The threshold and catalogue tests fill a
 * GameConfigObject by hand instead.
 */
#include "support/GameFixture.hpp"
#include "support/LogCapture.hpp"

#include "engine/app/HeadlessApp.hpp"

#include <climits>
#include <functional>

using namespace loo;

namespace {
class PlayerData : public test::GameState {};

// the store as a program finds it at start-up, before anything has read it
class BeforeLoad : public test::GameState {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the flag is already in place by
    // then.
    BeforeLoad() { m_loadPlayerData = false; }
};
} // namespace

TEST_F(BeforeLoad, FirstStartLoadsDefaultsAndStoresAllSixKeys) {
    MainController::LoadConfig();
    EXPECT_TRUE(MainModel::configLoaded);
    EXPECT_EQ(MainModel::skinBoy, "1");
    EXPECT_EQ(MainModel::skinGirl, "2");
    EXPECT_EQ(MainModel::unlockSkins, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(MainModel::collection.empty());
    EXPECT_EQ(MainModel::currentPoint, 0);
    EXPECT_FALSE(MainModel::m_removeAds);
    // With no level completed the answer is -1, which makes level 0 the next one; the key itself
    // stays absent, as the last check shows.
    EXPECT_EQ(ConfigLoader::GetMapLevel(), -1);
    EXPECT_EQ(eng::Prefs::Store().GetString("current-skin-boy"), "1");
    EXPECT_EQ(eng::Prefs::Store().GetString("current-skin-girl"), "2");
    EXPECT_EQ(eng::Prefs::Store().GetString("unlock-skins"), "1,2");
    EXPECT_TRUE(eng::Prefs::Store().HasKey("player-collection"));
    // The fallbacks "x" and 9 differ from the expected values, so a missing key cannot pass for a
    // stored empty string or zero.
    EXPECT_EQ(eng::Prefs::Store().GetString("player-collection", "x"), "");
    EXPECT_EQ(eng::Prefs::Store().GetInt("remove-ads", 9), 0);
    EXPECT_EQ(eng::Prefs::Store().GetInt("player-point", 9), 0);
    EXPECT_FALSE(eng::Prefs::Store().HasKey("map-level"));
}

TEST_F(PlayerData, StoredDataSurvivesAReopenOfTheStore) {
    MainController::LoadConfig();
    MainModel::UnlockSkin("5");
    // The list is not made unique: unlocking "5" twice stores it twice, and the reopened list
    // holds both.
    MainModel::UnlockSkin("5");
    MainModel::UnlockBossSkin("boss-a");
    MainModel::UpdatePoint(9);
    MainModel::SelectSkin(PlayerType::Boy, "5");
    MainModel::CloseStore();
    // Clears the static fields between closing and reopening; otherwise values left in memory
    // could satisfy the checks below without being loaded.
    MainModel::ResetForTests();
    MainModel::OpenStore(m_dir);
    MainModel::LoadConfig();
    EXPECT_EQ(MainModel::unlockSkins, (std::vector<std::string>{"1", "2", "5", "5"}));
    EXPECT_TRUE(MainModel::IsSkinUnlock("5"));
    EXPECT_EQ(MainModel::collection, std::vector<std::string>{"boss-a"});
    EXPECT_EQ(MainModel::currentPoint, 9);
    // A load sets both totals to the stored 9, so no gain is left between lastPoint and
    // currentPoint.
    EXPECT_EQ(MainModel::lastPoint, 9);
    EXPECT_EQ(MainModel::skinBoy, "5");
}

TEST_F(BeforeLoad, EveryWriteBeforeTheLoadIsRefusedWithAnErrorAndTheStoredProgressIsKept) {
    eng::PrefStore& store = eng::Prefs::Store();
    // Written straight to the store, past the model, to stand for progress from an earlier run.
    // The flush puts it on disk before the refused saves are tried.
    store.SetInt("player-point", 40);
    store.SetString("player-collection", "robot");
    store.SetString("unlock-skins", "1,2,3,4");
    store.SetInt("map-level", 6);
    store.SetInt("music-setting", 0);
    ASSERT_TRUE(store.Flush());

    struct Write {
        const char* name;
        std::function<void()> run;
    };
    const Write writes[] = {
        {"a win's points", [] { GameController::Win(1); }},
        {"a level completed", [] { ConfigLoader::SetMapLevel(0); }},
        {"a skin unlocked", [] { MainModel::UnlockSkin("9"); }},
        {"a boss unlocked", [] { MainModel::UnlockBossSkin("boss"); }},
        {"a skin chosen", [] { MainModel::SelectSkin(PlayerType::Boy, "9"); }},
        {"ads removed", [] { MainModel::RemoveAds(); }},
        {"sound settings", [] { MainModel::SaveSoundSettings(true, true); }},
        {"the whole model", [] { MainModel::SaveAllInfo(); }},
    };
    for (const Write& w : writes) {
        // A fresh capture for each write, so the count of 1 belongs to that write alone and cannot
        // be made up by another one.
        test::LogCapture log(eng::LogLevel::Error);
        w.run();
        EXPECT_EQ(log.Count({"refused to save", "before the player data was loaded"}), 1) << w.name;
    }
    // nothing reached the disk either
    MainModel::CloseStore();
    MainModel::OpenStore(m_dir);
    EXPECT_EQ(eng::Prefs::Store().GetInt("player-point"), 40);
    EXPECT_EQ(eng::Prefs::Store().GetString("player-collection"), "robot");
    EXPECT_EQ(eng::Prefs::Store().GetString("unlock-skins"), "1,2,3,4");
    EXPECT_EQ(eng::Prefs::Store().GetInt("map-level"), 6);
    EXPECT_EQ(eng::Prefs::Store().GetInt("music-setting"), 0);
    // This key was not among the stored ones, so its absence shows that neither the chosen skin
    // "9" nor a default slipped through.
    EXPECT_FALSE(eng::Prefs::Store().HasKey("current-skin-boy"));

    // once loaded, a win adds to what was stored
    MainModel::Load();
    // 40 stored plus 3 gives 43; the refused win of 1 point has left nothing behind.
    GameController::Win(3);
    EXPECT_EQ(MainModel::currentPoint, 43);
    EXPECT_EQ(MainModel::collection, std::vector<std::string>{"robot"});
    EXPECT_EQ(eng::Prefs::Store().GetString("unlock-skins"), "1,2,3,4");
}

TEST_F(PlayerData, ThePointTotalStopsAtTheThirtyTwoBitLimitsInsteadOfWrapping) {
    struct Case {
        int before, win, after;
        bool logged;
    };
    // Landing exactly on the limit is no overflow: INT_MAX - 1 plus 1 gives INT_MAX without a log
    // entry. Adding 5 instead would pass the limit by 4, so the total stays at INT_MAX and an
    // error is logged. The last row does the same downwards, where INT_MIN + 1 minus 5 stops at
    // INT_MIN.
    for (Case c :
         {Case{12, 5, 17, false}, Case{INT_MAX - 1, 1, INT_MAX, false}, Case{INT_MAX - 1, 5, INT_MAX, true},
          Case{INT_MAX, INT_MAX, INT_MAX, true}, Case{INT_MIN + 1, -5, INT_MIN, true}}) {
        MainModel::currentPoint = c.before;
        test::LogCapture log(eng::LogLevel::Error);
        MainModel::UpdatePoint(c.win);
        EXPECT_EQ(MainModel::lastPoint, c.before) << c.before << " + " << c.win;
        EXPECT_EQ(MainModel::currentPoint, c.after) << c.before << " + " << c.win;
        EXPECT_EQ(eng::Prefs::Store().GetInt("player-point"), c.after) << c.before << " + " << c.win;
        EXPECT_EQ(log.Contains("leaves the 32-bit range"), c.logged) << c.before << " + " << c.win;
    }
}

TEST_F(PlayerData, ListsSplitAtEveryCommaAndKeepEmptyNames) {
    // An empty string has no comma to split at and yields one empty name, not an empty list;
    // "a,,b" yields three names with an empty one in the middle.
    eng::Prefs::Store().SetString("unlock-skins", "");
    eng::Prefs::Store().SetString("player-collection", "a,,b");
    // The flag is not read as "any non-zero value": 2 leaves it false.
    eng::Prefs::Store().SetInt("remove-ads", 2);
    MainModel::LoadUserInfo();
    EXPECT_EQ(MainModel::unlockSkins, std::vector<std::string>{""});
    EXPECT_EQ(MainModel::collection, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_FALSE(MainModel::m_removeAds);
}

TEST_F(PlayerData, InterstitialGateFollowsTheRemoteThreshold) {
    eng::HeadlessApp app;
    struct Case {
        int threshold, mapLevel;
        bool expected;
    };
    // The stored level must be strictly above the threshold: with threshold 1, level 1 is still
    // refused and level 2 is the first allowed. Level -1, meaning nothing completed, is refused as
    // well.
    for (Case c : {Case{1, -1, false}, Case{1, 0, false}, Case{1, 1, false}, Case{1, 2, true},
                   Case{1, 9, true}, Case{0, 0, false}, Case{0, 1, true}}) {
        test::RemoteValues().levelShowInterstitial = c.threshold;
        ConfigLoader::SetMapLevel(c.mapLevel);
        EXPECT_EQ(MainModel::CanShowInterstitial(), c.expected) << c.threshold << " " << c.mapLevel;
    }
}

TEST_F(PlayerData, MapLevelIsReadFromTheStoreOnEveryAccess) {
    ConfigLoader::SetMapLevel(4);
    // Changes the value behind ConfigLoader's back; an answer of 4 would mean it kept a copy of
    // its own.
    eng::Prefs::Store().SetInt("map-level", 11);
    EXPECT_EQ(ConfigLoader::GetMapLevel(), 11);
}

namespace {
// Names each skin after its points, so a lookup can be checked by name as well as by number. The
// points are kept in the order given, which is ascending in these tests.
GameConfigObject Thresholds(std::initializer_list<int> points) {
    GameConfigObject c;
    for (int p : points)
        c.progressSkin.push_back({"boss" + std::to_string(p), p});
    return c;
}
} // namespace

TEST(SkinPoints, LookupsWithThresholdsTenThirtySixty) {
    GameConfigObject c = Thresholds({10, 30, 60});
    struct Case {
        int point;
        int max; // -1: none
        int min;
    };
    // The maximum is the first threshold above the points and the minimum the highest one reached,
    // so 45 lies between 30 and 60. Equality counts as reached: 10 gives 30 and 10. From the last
    // threshold on there is no maximum and the minimum falls back to 0, not 60.
    for (Case k : {Case{0, 10, 0}, Case{9, 10, 0}, Case{10, 30, 10}, Case{45, 60, 30}, Case{59, 60, 30},
                   Case{60, -1, 0}, Case{61, -1, 0}}) {
        auto max = c.GetMaxSkinPoint(k.point);
        EXPECT_EQ(max ? max->point : -1, k.max) << k.point;
        if (max) {
            EXPECT_EQ(max->skin, "boss" + std::to_string(k.max));
        }
        EXPECT_EQ(c.GetMinSkinPoint(k.point), k.min) << k.point;
    }
}

TEST(SkinPoints, ShortListsYieldZeroOrNone) {
    GameConfigObject one = Thresholds({20});
    // With a single threshold there is no pair to lie between, so the minimum is 0 both above 20
    // and below it.
    EXPECT_EQ(one.GetMinSkinPoint(25), 0);
    EXPECT_EQ(one.GetMinSkinPoint(5), 0);
    GameConfigObject none;
    EXPECT_FALSE(none.GetMaxSkinPoint(0));
    EXPECT_FALSE(none.GetMaxSkinPoint(-5));
}

TEST(LevelCatalogue, CyclesThroughTheLevelOrderAndFindsTemplatesByName) {
    eng::HeadlessApp app;
    GameConfigObject c;
    // Asked while the list is empty, when its size of zero could not serve as the divisor for
    // cycling; the answer is an empty string.
    EXPECT_EQ(c.GetLevelString(3), "");
    for (int i = 0; i < 40; ++i)
        c.m_levelConfig.push_back("L" + std::to_string(i));
    EXPECT_EQ(c.GetLevelString(39), "L39");
    // The index wraps at the list's size: 40 % 40 is 0 and 81 % 40 is 1.
    EXPECT_EQ(c.GetLevelString(40), "L0");
    EXPECT_EQ(c.GetLevelString(81), "L1");

    auto* a = app.GetWorld().CreateGameObject("level-A");
    auto* editorOnly = app.GetWorld().CreateGameObject("level-B");
    editorOnly->SetTag("EditorOnly");
    auto* b = app.GetWorld().CreateGameObject("level-B");
    auto* blank = app.GetWorld().CreateGameObject("level-");
    // The EditorOnly object shares the name "level-B" and comes before the real one, so a lookup
    // that did not skip it would find it first. That leaves three of four. "level-" stays, with an
    // empty name after the prefix.
    c.UpdateLevels({eng::Ref<eng::GameObject>(a), eng::Ref<eng::GameObject>(editorOnly),
                    eng::Ref<eng::GameObject>(b), eng::Ref<eng::GameObject>(blank)});
    ASSERT_EQ(c.m_levels.size(), 3u);
    EXPECT_EQ(c.GetLevel("B"), b);
    EXPECT_EQ(c.GetLevel(""), blank);
    EXPECT_EQ(c.GetLevel("C"), nullptr);
}
