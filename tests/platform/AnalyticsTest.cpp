/*
 * Checks the local analytics and attribution writers, which append one JSON object per line to a
 * file. Each test that expects output works in a fresh temporary folder, tracks some events and
 * reads the file back. Attribution has an order to keep: events tracked before a successful Start
 * are held in memory up to a limit, and Start needs an Init with a key first. Its conversion data
 * comes from another thread and reaches the listener when the main-thread queue is drained.
 */
#include "platform/analytics/Analytics.hpp"
#include "tests/support/LogCapture.hpp"

#include "engine/core/MainThread.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>

#include <sys/stat.h>

namespace {

// The random number keeps runs from finding each other's files. The caller removes the folder at
// the end of its test.
std::filesystem::path FreshDir() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("looline-analytics-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Uses ordered_json because plain nlohmann json sorts keys, which would hide the order in which
// they were written. A broken line makes parse throw and fails the test, and a file that cannot be
// opened gives an empty list.
std::vector<nlohmann::ordered_json> ReadLines(const std::filesystem::path& file) {
    std::vector<nlohmann::ordered_json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        out.push_back(nlohmann::ordered_json::parse(line));
    return out;
}

} // namespace

TEST(LocalAnalytics, AppendsOneJsonLinePerEventWithItsParametersInOrder) {
    auto dir = FreshDir();
    {
        // The inner block ends the first writer before the second one opens the same file, as a
        // restart of the game would.
        plat::LocalAnalytics analytics(dir / "analytics.jsonl");
        analytics.LogEvent("LEVEL_START", "game_level", std::int64_t{3});
        analytics.LogEvent("BUY_THEME", {{"deco_name", std::string("beach")}, {"deco_id", std::string("7")}});
        analytics.LogEvent("LOADING_START");
    }
    {
        // a second run appends, it does not overwrite
        plat::LocalAnalytics analytics(dir / "analytics.jsonl");
        analytics.LogEvent("LOADING_FINISH");
    }
    auto lines = ReadLines(dir / "analytics.jsonl");
    // Three events from the first writer and one from the second.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["event"], "LEVEL_START");
    EXPECT_EQ(lines[0]["params"]["game_level"], 3);
    // deco_name was passed first. Sorted keys would put deco_id here.
    EXPECT_EQ(lines[1]["params"].begin().key(), "deco_name");
    EXPECT_EQ(lines[3]["event"], "LOADING_FINISH");
    std::filesystem::remove_all(dir);
}

TEST(LocalAttribution, KeepsEventsUntilStartedAndRefusesToStartWithoutAKey) {
    auto dir = FreshDir();
    plat::LocalAttribution attribution(dir / "attribution.jsonl");
    attribution.TrackEvent("LEVEL_START", {{"game_level", "0"}});
    attribution.Start();
    EXPECT_FALSE(attribution.IsStarted()) << "started before Init";
    attribution.Init("", "com.looline.game", {});
    attribution.Start();
    EXPECT_FALSE(attribution.IsStarted()) << "started without a key";
    // The event tracked at the top is held in memory, so a refused start leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "attribution.jsonl"));
    attribution.Init("key", "com.looline.game", {});
    attribution.Start();
    EXPECT_TRUE(attribution.IsStarted());
    attribution.TrackEvent("FAIL_LEVEL", {{"game_level", "0"}, {"value", "1234567.89"}});
    auto lines = ReadLines(dir / "attribution.jsonl");
    // The held event is written first, at the start, and the one tracked afterwards follows it.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "LEVEL_START");
    EXPECT_EQ(lines[1]["values"]["game_level"], "0");
    EXPECT_EQ(lines[1]["values"]["value"], "1234567.89");
    // the key is the publisher's secret: never written
    std::ifstream in(dir / "attribution.jsonl");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    // Searches with the quotes included, so it finds the key as a whole JSON string and not the
    // letters inside a longer word.
    EXPECT_EQ(all.find("\"key\""), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(LocalAttribution, KeepsOnlyTheEarliestEventsWhileItWaitsForAStartThatMayNeverCome) {
    // a build without a key never starts: a whole session of levels must not pile up in memory
    auto dir = FreshDir();
    test::LogCapture log;
    plat::LocalAttribution attribution(dir / "attribution.jsonl");
    // 44 more than fit, a number that comes back in the log message below.
    const std::size_t tracked = plat::LocalAttribution::kMaxPendingEvents + 44;
    for (std::size_t i = 0; i < tracked; ++i)
        attribution.TrackEvent("LEVEL_START", {{"game_level", std::to_string(i)}});
    attribution.Init("key", "com.looline.game", {});
    attribution.Start();
    attribution.TrackEvent("FAIL_LEVEL", {});
    auto lines = ReadLines(dir / "attribution.jsonl");
    // The held events up to the limit, plus the one tracked after the start.
    ASSERT_EQ(lines.size(), plat::LocalAttribution::kMaxPendingEvents + 1);
    EXPECT_EQ(lines.front()["values"]["game_level"], "0");
    // Levels count from 0, so the last held line carries the limit minus one. That shows the
    // latest events were dropped, not the earliest.
    EXPECT_EQ(lines[plat::LocalAttribution::kMaxPendingEvents - 1]["values"]["game_level"],
              std::to_string(plat::LocalAttribution::kMaxPendingEvents - 1));
    EXPECT_EQ(lines.back()["event"], "FAIL_LEVEL") << "a started service sends at once, whatever was dropped";
    EXPECT_TRUE(log.Contains("44 events tracked before the start were dropped"));
    std::filesystem::remove_all(dir);
}

TEST(LocalAttribution, ConversionDataReachesTheListenerOnlyThroughTheHandOverQueue) {
    auto dir = FreshDir();
    // The queue is shared by the whole process, so posts left by earlier tests are thrown away
    // first.
    eng::MainThreadQueue::Clear();
    std::vector<std::string> received;
    auto listener = [&received](plat::AttributionNotice notice, const std::string& text) {
        EXPECT_EQ(notice, plat::AttributionNotice::ConversionData);
        received.push_back(text);
    };
    // Both rounds use one file. The first finds none and must report a first launch, and the event
    // it tracks leaves the file that the second round finds.
    for (bool expectFirst : {true, false}) {
        received.clear();
        {
            plat::LocalAttribution attribution(dir / "attribution.jsonl");
            attribution.Init("key", "com.looline.game", listener);
            attribution.Start();
            attribution.TrackEvent("LOADING_START", {});
        } // joins the service's thread, so its post has been made
        EXPECT_TRUE(received.empty()) << "called off the queue";
        // Runs the posted calls on this thread, so received needs no lock.
        eng::MainThreadQueue::Drain();
        ASSERT_EQ(received.size(), 1u);
        // the file of the first run makes the second one a returning launch
        EXPECT_EQ(nlohmann::json::parse(received[0])["first_launch"], expectFirst);
    }
    std::filesystem::remove_all(dir);
}

TEST(LocalAnalytics, AnUnwritableFileKeepsTheGameGoing) {
    // Nothing can be created under /proc, so the folder cannot be made either. Reaching the end
    // without an exception or a crash is the whole check.
    plat::LocalAnalytics analytics("/proc/looline-cannot-write-here/analytics.jsonl");
    analytics.LogEvent("LEVEL_START");
    SUCCEED();
}

TEST(LocalAnalytics, AFifoInPlaceOfTheFilesIsReportedInsteadOfBlockingTheGame) {
    auto dir = FreshDir();
    ASSERT_EQ(::mkfifo((dir / "analytics.jsonl").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "attribution.jsonl").c_str(), 0600), 0);
    test::LogCapture log;
    // with nobody reading the FIFO, an open that waits for a reader would never return
    plat::LocalAnalytics analytics(dir / "analytics.jsonl");
    // Logged twice, so that a count of 1 below shows that the second failure stays quiet.
    analytics.LogEvent("LEVEL_START");
    analytics.LogEvent("LEVEL_START");
    plat::LocalAttribution attribution(dir / "attribution.jsonl");
    attribution.Init("key", "com.looline.game", {});
    attribution.Start();
    attribution.TrackEvent("FAIL_LEVEL", {{"game_level", "0"}});
    // said once per writer, not once per event
    EXPECT_EQ(log.Count({"analytics.jsonl", "it is not a regular file"}), 1);
    EXPECT_EQ(log.Count({"attribution.jsonl", "it is not a regular file"}), 1);
    std::filesystem::remove_all(dir);
}
