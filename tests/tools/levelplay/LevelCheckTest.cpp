// The level checker: a level passes only when its hint wins over the sweep of lift moments and wobble,
// its traps lose, and its claim of a straight-line trap holds.

#include "support/GameFixture.hpp"

#include "tools/levelplay/LevelCheck.hpp"

#include "game/Game.hpp"

#include "engine/assets/LayeredFileSource.hpp"

#include <fstream>

using namespace loo;
using namespace loo::tools;

namespace {

// one boy, his toilet straight above him, the straight line as his hint; `extra` adds children
std::string Level(const std::string& name, const std::string& info, const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", )" + info + R"("children": [
        {"prototype": "prototypes/board"},
        {"prototype": "prototypes/boy", "transform": {"position": [-2, -6]}},
        {"prototype": "prototypes/toilet-boy", "transform": {"position": [-2, 6]}},
        {"name": "hint", "prototype": "prototypes/hint", "overrides": [
            {"path": "", "component": "ObjectHint", "fields": {"m_path": [[-2, -6], [-2, 6]]}},
            {"path": "line", "component": "LineRenderer", "fields": {"positions": [[-2, -6], [-2, 6]]}}]})" +
           extra + "]}";
}

// a car that sweeps a road right across the board: the straight hint wins only when the car is elsewhere
const char* kRoad = R"(, {"prototype": "prototypes/car", "overrides": [
    {"path": "", "component": "ObjectCar", "fields": {"m_speed": 2.5, "m_path": [[-7, 0], [7, 0], [-7, 0]]}}]})";

class Checker : public test::GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        RegisterEverything();
        auto memory = std::make_shared<eng::MemoryFileSource>("content");
        ASSERT_TRUE(memory->Add("levels/level-fair.json", Level("level-fair", "")));
        ASSERT_TRUE(memory->Add(
            "levels/level-claims.json",
            Level("level-claims", R"("components": [{"type": "LevelInfo", "fields": {"m_trap": true}}], )")));
        ASSERT_TRUE(memory->Add("levels/level-lucky.json", Level("level-lucky", "", kRoad)));
        m_store = std::make_unique<eng::AssetStore>(
            std::make_shared<eng::LayeredFileSource>(std::vector<std::shared_ptr<const eng::IFileSource>>{
                memory, OpenContent(DefaultContentDir(), DefaultGeneratedDir())}));
        m_settings.m_until = 4;
        m_settings.m_step = 0.5f;
        m_settings.m_jitterRuns = 3;
        m_settings.m_slackStep = 0.5f;
        m_settings.m_slackMax = 1;
        m_settings.m_slackEvery = 4;
        m_settings.m_scriptsDir = m_dir / "scripts";
        std::filesystem::create_directories(m_settings.m_scriptsDir);
    }
    LevelReport Check(const std::string& name) {
        return CheckLevel(*m_store, {0, "levels/" + name}, m_settings);
    }
    static bool Says(const LevelReport& r, const std::string& what) {
        for (const std::string& f : r.m_failures)
            if (f.find(what) != std::string::npos)
                return true;
        return false;
    }
    std::unique_ptr<eng::AssetStore> m_store;
    CheckSettings m_settings;
};

} // namespace

TEST_F(Checker, PassesALevelWhoseHintAlwaysWins) {
    const LevelReport r = Check("level-fair");
    EXPECT_TRUE(r.Passed()) << (r.m_failures.empty() ? "" : r.m_failures.front());
    EXPECT_FALSE(r.m_moving);
    // nothing moves before the run: one run speaks for every lift moment
    EXPECT_EQ(r.m_hintWins.m_runs, 1);
    EXPECT_EQ(r.m_jitterWins.m_runs, 3);
    EXPECT_EQ(r.m_jitterWins.m_hits, 3);
    EXPECT_FALSE(r.m_straightLost.has_value());
    EXPECT_GT(r.m_slack, 0.0f);
}

TEST_F(Checker, FailsAHintThatWinsOnlyWhenTheCarIsElsewhere) {
    const LevelReport r = Check("level-lucky");
    EXPECT_TRUE(r.m_moving);
    EXPECT_EQ(r.m_hintWins.m_runs, 9);
    EXPECT_GT(r.m_hintWins.m_hits, 0) << "the fixture should be lucky, not hopeless";
    EXPECT_LT(r.m_hintWins.m_hits, 9);
    EXPECT_TRUE(Says(r, "the hint wins only")) << (r.m_failures.empty() ? "" : r.m_failures.front());
}

TEST_F(Checker, FailsAClaimedTrapThatStraightLinesWin) {
    const LevelReport r = Check("level-claims");
    ASSERT_TRUE(r.m_straightLost.has_value());
    EXPECT_EQ(r.m_straightLost->m_hits, 0);
    EXPECT_TRUE(Says(r, "claims a trap"));
}

TEST_F(Checker, HoldsEachTrapScriptOfTheLevelToLosing) {
    // one script of the level that wins (it is the hint) and one that is refused by nothing but misses
    // the toilet; the first breaks the level, the second holds
    std::ofstream(m_settings.m_scriptsDir / "level-fair-wins-after-all.txt")
        << "trace 12 -2 -6 -2 6\nrun 6\n";
    std::ofstream(m_settings.m_scriptsDir / "level-fair-misses-the-toilet.txt")
        << "trace 12 -2 -6 2 6\nrun 6\n";
    std::ofstream(m_settings.m_scriptsDir / "level-fairground-is-another-level.txt")
        << "trace 12 -2 -6 -2 6\n";
    const LevelReport r = Check("level-fair");
    ASSERT_EQ(r.m_traps.size(), 2u);
    EXPECT_EQ(r.m_traps[0].m_name, "misses-the-toilet");
    EXPECT_EQ(r.m_traps[0].m_lost.m_hits, 1);
    EXPECT_EQ(r.m_traps[1].m_name, "wins-after-all");
    EXPECT_EQ(r.m_traps[1].m_lost.m_hits, 0);
    EXPECT_TRUE(Says(r, "the trap \"wins-after-all\""));
    EXPECT_FALSE(Says(r, "misses-the-toilet"));
}

TEST(LevelCheck, JitterMovesOnlyTheInnerPointsAndRepeatsForASeed) {
    const std::vector<eng::Vector2> route = {{0, 0}, {1, 1}, {2, 0}, {3, 3}};
    const auto a = Jittered(route, 0.25f, 7);
    EXPECT_EQ(a.front(), route.front());
    EXPECT_EQ(a.back(), route.back());
    for (std::size_t i = 1; i + 1 < route.size(); ++i) {
        EXPECT_LE(std::abs(a[i].x - route[i].x), 0.25f);
        EXPECT_LE(std::abs(a[i].y - route[i].y), 0.25f);
        EXPECT_FALSE(a[i] == route[i]);
    }
    EXPECT_EQ(Jittered(route, 0.25f, 7), a);
    EXPECT_NE(Jittered(route, 0.25f, 8), a);
}

TEST(LevelCheck, TheSweepCountsItsMomentsExactly) {
    CheckSettings s;
    const auto moments = LiftMoments(s);
    ASSERT_EQ(moments.size(), 101u);
    EXPECT_FLOAT_EQ(moments.back(), 10.0f);
    s.m_until = 1;
    s.m_step = 0.3f;
    EXPECT_EQ(LiftMoments(s).size(), 4u);
}
