// The player's progress under SIGKILL: a child completes level after level the way the game does (the
// level stored as completed, then the win's points), reporting each completed level; it is killed at
// random moments, often inside a write. Every reopen must load a complete state of the player, and no
// level the child had reported as completed may be missing.
//
// LOO_STORE_KILLS sets the number of kills (default 150; scripts/store-crash runs 1,000).

#include "support/GameFixture.hpp"
#include "support/LogCapture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace loo;

namespace {

class ProgressCrash : public test::GameState {
protected:
    ProgressCrash() { m_loadPlayerData = false; }
};

int KillCount() {
    const char* text = std::getenv("LOO_STORE_KILLS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 150;
}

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
    const int kills = KillCount();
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
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            PlayForever(m_dir, fds[1]);
        }
        ::close(fds[1]);
        // now and then a longer life, so that whole levels get completed even where fsync is slow
        const int waitMicros = round % 10 == 9 ? 100000 : shortWait(random);
        std::this_thread::sleep_for(std::chrono::microseconds(waitMicros));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped on its own with exit code "
            << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        std::int32_t reported = 0;
        int reports = 0;
        while (::read(fds[0], &reported, sizeof reported) == static_cast<ssize_t>(sizeof reported)) {
            completed = reported;
            ++reports;
        }
        ::close(fds[0]);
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
