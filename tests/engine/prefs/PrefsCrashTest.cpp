// A child process flushes in a loop and is killed at random moments; every file it leaves must load as a
// complete state that the child either had already reported as flushed or was flushing when it died.

#include "engine/prefs/Prefs.hpp"
#include "tests/engine/prefs/PrefsTestSupport.hpp"
#include "tests/support/KillLoop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <unistd.h>

using eng::PrefStore;
using prefs_test::Listing;
using prefs_test::PrefsDirTest;

namespace {

using PrefsCrash = PrefsDirTest;

// The payload swings between empty and several kilobytes so that the file grows and shrinks between flushes;
// cutting the repeated piece at any byte sometimes splits the "ü", which sends it down the non-UTF-8 path.
std::string PayloadFor(std::int32_t n) {
    const std::size_t length = (static_cast<std::uint32_t>(n) * 2654435761u) % 6000u;
    const std::string piece = "n=" + std::to_string(n) + ",\"ü\"\n";
    std::string out;
    while (out.size() < length)
        out += piece;
    out.resize(length);
    return out;
}

void WriteState(PrefStore& store, std::int32_t n) {
    store.SetInt("counter", n);
    store.SetString("payload", PayloadFor(n));
    store.SetString("counter text", std::to_string(n));
    if (n % 2 != 0)
        store.SetInt("odd", n);
    else
        store.DeleteKey("odd");
}

// Runs in the forked child; never returns. Exit codes other than death by SIGKILL are failures.
[[noreturn]] void FlushForever(const std::filesystem::path& dir, int reportFd) {
    auto opened = PrefStore::Open(dir);
    if (!opened.LoadStatus().Ok())
        ::_exit(10);
    PrefStore& store = opened;
    std::int32_t n = store.GetInt("counter", 0);
    for (;;) {
        ++n;
        WriteState(store, n);
        if (!store.Flush())
            ::_exit(11);
        // a pipe write this small is atomic, so the parent never reads half a number
        if (::write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n))
            ::_exit(12);
    }
}

} // namespace

TEST_F(PrefsCrash, AKilledFlushLeavesTheOldOrTheNewStateNeverATornOne) {
    const int kRounds = test::StoreKillCount(400);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> shortWait(200, 3000); // microseconds

    std::int32_t counter = 0;
    int roundsWithStrayTemporary = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // now and then a longer life, so that the child gets through whole flushes even where fsync is slow
        const int waitMicros = round % 25 == 24 ? 30000 : shortWait(random);
        const auto reports = test::RunUntilKilled([&](int reportFd) { FlushForever(m_dir, reportFd); },
                                                  std::chrono::microseconds(waitMicros));
        ASSERT_TRUE(reports) << reports.ErrorText();
        const std::int32_t lastReported = reports->empty() ? counter : reports->back();

        bool strayTemporary = false;
        for (const auto& name : Listing(m_dir)) {
            ASSERT_EQ(name.find("damaged"), std::string::npos) << name;
            strayTemporary = strayTemporary || name.rfind("prefs.json.tmp-", 0) == 0;
        }
        roundsWithStrayTemporary += strayTemporary ? 1 : 0;

        auto opened = PrefStore::Open(m_dir);
        ASSERT_TRUE(opened.LoadStatus().Ok()) << opened.LoadStatus().ErrorText();
        const PrefStore& store = opened;
        const std::int32_t found = store.GetInt("counter", 0);
        // a reported flush is on disk; the one in flight at the kill may or may not have landed
        ASSERT_TRUE(found == lastReported || found == lastReported + 1)
            << "found " << found << ", last reported " << lastReported;
        if (found == 0) {
            ASSERT_FALSE(store.HasKey("payload"));
        } else {
            ASSERT_EQ(store.GetString("payload", "missing"), PayloadFor(found));
            ASSERT_EQ(store.GetString("counter text"), std::to_string(found));
            ASSERT_EQ(store.HasKey("odd"), found % 2 != 0);
            if (found % 2 != 0) {
                ASSERT_EQ(store.GetInt("odd"), found);
            }
        }
        counter = found;
    }
    std::printf("%d kills, %d inside a write, %d flushes, 0 torn\n", kRounds, roundsWithStrayTemporary,
                counter);
    RecordProperty("flushes", counter);
    RecordProperty("roundsWithStrayTemporary", roundsWithStrayTemporary);
    // without this the test could pass by the child never finishing a single flush
    EXPECT_GT(counter, kRounds / 25);
}
