// The monkey soak's own checks, on the real game: a run replays exactly from its seed, and a screen that
// offers nothing to press for the stuck limit fails the run.

#include "tools/gamerun/Soak.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

class SoakRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() / ("looline-soak-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        m_options.m_start.m_dataDir = m_dir;
        m_options.m_start.m_bundlePath = LOO_BUNDLE_FILE;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::filesystem::path m_dir;
    loo::tools::SoakOptions m_options;
};

TEST_F(SoakRun, TheSameSeedPlaysTheSameRunAndAnotherSeedAnotherOne) {
    m_options.m_runSeconds = 12;
    auto play = [&](std::uint64_t seed) {
        loo::tools::Soak soak(m_options);
        const loo::tools::SoakRunResult result = soak.RunOne(0, seed);
        EXPECT_TRUE(result.m_ok) << result.m_failure;
        return soak.Summary().m_seen;
    };
    const auto first = play(7);
    EXPECT_EQ(play(7), first);
    EXPECT_NE(play(8), first);
    EXPECT_GT(first.count("screen home"), 0u);
}

TEST_F(SoakRun, AScreenWithNothingToPressForTheStuckLimitFailsTheRun) {
    // with no consent form and no app-open ad, the loading screen offers nothing to press for its
    // 2-second bar
    m_options.m_settings = R"({"consent": {"required": false},
        "appOpen": {"tiers": [{"fill": 0, "latency": 0}, {"fill": 0, "latency": 0}, {"fill": 0, "latency": 0}]}})";
    m_options.m_runSeconds = 5;
    m_options.m_stuckSeconds = 1;
    loo::tools::Soak soak(m_options);
    const loo::tools::SoakRunResult result = soak.RunOne(0, 3);
    EXPECT_FALSE(result.m_ok);
    EXPECT_NE(result.m_failure.find("stuck"), std::string::npos) << result.m_failure;
    EXPECT_NE(result.m_failure.find("\"loading\""), std::string::npos) << result.m_failure;
    EXPECT_FALSE(result.m_lastLines.empty());
    EXPECT_EQ(soak.Summary().m_failed, 1);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "run-3")) << "a run's store goes with it";
}

} // namespace
