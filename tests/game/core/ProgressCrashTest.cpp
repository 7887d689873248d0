// The player's progress under SIGKILL: a child completes level after level the way the game does (the
// level stored as completed, then the win's points), reporting each completed level; it is killed at
// random moments, often inside a write. Every reopen must load a complete state of the player, and no
// level the child had reported as completed may be missing.
//
// LOO_STORE_KILLS sets the number of kills (default 150; scripts/store-crash runs 1,000).

#include "support/GameFixture.hpp"
#include "support/KillLoop.hpp"
#include "support/LogCapture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include <unistd.h>

using namespace loo;

namespace {

class ProgressCrash : public test::GameState {
protected:
    ProgressCrash() { m_loadPlayerData = false; }
};

// Runs in the forked child; never returns. Exit codes other than death by SIGKILL are failures.
[[noreturn]] void PlayForever(const std::filesystem::path& dir, int reportFd) {
    MainModel::ResetForTests();
    MainModel::OpenStore(dir);
    MainModel::Load();
    for (;;) {
        // as the game does: the win adds the points, the next button stores the level as completed
        const std::int32_t level = ConfigLoader::GetMapLevel() + 1;
        MainModel::UpdatePoint(1);
        ConfigLoader::SetMapLevel(level);
        // a pipe write this small is atomic, so the parent never reads half a number
        if (::write(reportFd, &level, sizeof level) != static_cast<ssize_t>(sizeof level))
            ::_exit(12);
    }
}

// Whether the kill came inside a write: its temporary file is there. Removed once counted, so that the
// next kill is counted on its own (the store never reads them either way).
bool TookTemporary(const std::filesystem::path& dir) {
    bool found = false;
    for (const auto& item : std::filesystem::directory_iterator(dir))
        if (item.path().filename().string().rfind("prefs.json.tmp-", 0) == 0) {
            found = true;
            std::filesystem::remove(item.path());
        }
    return found;
}

} // namespace

TEST_F(ProgressCrash, AKillNeverLosesACompletedLevelOrLeavesAHalfWrittenPlayer) {
    // the player's other progress, which every rewrite must carry along
    {
        eng::PrefStore& store = eng::Prefs::Store();
        store.SetString("unlock-skins", "1,2,7");
        store.SetString("player-collection", "robot");
        store.SetInt("remove-ads", 1);
        ASSERT_TRUE(store.Flush());
    }
    const int kills = test::StoreKillCount(150);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // a level is two flushes, each with two fsyncs (some milliseconds each): lives this long end at
    // every point of the cycle
    std::uniform_int_distribution<int> shortWait(500, 20000); // microseconds

    std::int32_t completed = -1; // the last level the children reported as completed
    int pointsBefore = 0;        // the points found at the last reopen
    int insideAWrite = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round + 1));
        // now and then a longer life, so that whole levels get completed even where fsync is slow
        const int waitMicros = round % 10 == 9 ? 100000 : shortWait(random);
        const auto reported = test::RunUntilKilled([&](int reportFd) { PlayForever(m_dir, reportFd); },
                                                   std::chrono::microseconds(waitMicros));
        ASSERT_TRUE(reported) << reported.ErrorText();
        const int reports = static_cast<int>(reported->size());
        if (!reported->empty())
            completed = reported->back();
        insideAWrite += TookTemporary(m_dir) ? 1 : 0;

        MainModel::CloseStore();
        MainModel::ResetForTests();
        test::LogCapture log;
        MainModel::OpenStore(m_dir);
        ASSERT_FALSE(log.Contains("preference store")) << log.Lines().front();
        const int level = ConfigLoader::GetMapLevel();
        const int points = eng::Prefs::Store().GetInt("player-point", 0);
        // a reported level is on disk with its point; the one in flight may have landed, and its point
        // is written before it, so a level never comes without its point
        ASSERT_TRUE(level == completed || level == completed + 1) << level << " after " << completed;
        const int earned = points - pointsBefore;
        ASSERT_TRUE(earned == reports || earned == reports + 1) << earned << " points for " << reports;
        if (level == completed + 1) {
            ASSERT_EQ(earned, reports + 1);
        }
        pointsBefore = points;
        MainModel::LoadUserInfo();
        ASSERT_EQ(MainModel::unlockSkins, (std::vector<std::string>{"1", "2", "7"}));
        ASSERT_EQ(MainModel::collection, std::vector<std::string>{"robot"});
        ASSERT_TRUE(MainModel::m_removeAds);
        completed = level;
    }
    std::printf("%d kills, %d inside a write, %d levels completed, 0 lost or torn\n", kills, insideAWrite,
                completed + 1);
    RecordProperty("kills", kills);
    RecordProperty("insideAWrite", insideAWrite);
    // without this the test could pass by the children never completing a level
    EXPECT_GT(completed, kills / 25);
}
