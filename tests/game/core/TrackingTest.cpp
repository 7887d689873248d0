/*
 * Checks which event names and parameters TrackingManager sends to the analytics and the
 * attribution service. The tests call its static methods directly and read the events that
 * m_analytics and m_attribution have gathered, in the order sent. Starting or completing a level
 * sends a name with the level's number, as long as the level is within that service's limit, and
 * then an aggregate name without it. Analytics parameters keep their types while attribution
 * values are text, so the same number is checked in both forms.
 */
#include "support/GameFixture.hpp"

#include "game/services/TrackingManager.hpp"

using namespace loo;
using Names = std::vector<std::string>;

namespace {
class Tracking : public test::GameState {};
} // namespace

TEST_F(Tracking, PerLevelNamesStopAtFiftyForAnalyticsAndThirtyForAttribution) {
    struct Case {
        int level;
        Names analytics, attribution;
    };
    // Both limits are inclusive: 30 is the last numbered level for attribution and 50 the last for
    // analytics. At 51 both services get the aggregate alone.
    const std::vector<Case> cases = {
        {0, {"LEVEL_START_0", "LEVEL_START"}, {"LEVEL_START_0", "LEVEL_START"}},
        {30, {"LEVEL_START_30", "LEVEL_START"}, {"LEVEL_START_30", "LEVEL_START"}},
        {31, {"LEVEL_START_31", "LEVEL_START"}, {"LEVEL_START"}},
        {50, {"LEVEL_START_50", "LEVEL_START"}, {"LEVEL_START"}},
        {51, {"LEVEL_START"}, {"LEVEL_START"}},
    };
    for (const Case& c : cases) {
        // The recorders gather events across calls, so both are emptied before each case.
        m_analytics->m_events.clear();
        m_attribution->m_events.clear();
        TrackingManager::StartLevel(c.level);
        EXPECT_EQ(AnalyticsNames(), c.analytics) << c.level;
        EXPECT_EQ(AttributionNames(), c.attribution) << c.level;
        // The aggregate is sent last, so back() finds it whether or not a numbered event came
        // before it. It carries the level even where the numbered name is dropped.
        const auto& aggregate = m_analytics->m_events.back();
        ASSERT_EQ(aggregate.m_params.size(), 1u);
        EXPECT_EQ(aggregate.m_params[0].m_name, "game_level");
        EXPECT_EQ(std::get<std::int64_t>(aggregate.m_params[0].m_value), c.level);
        EXPECT_EQ(m_attribution->m_events.back().m_values.at("game_level"), std::to_string(c.level));
    }
}

TEST_F(Tracking, CompleteLevelThirtyReachesBothServicesAndThirtyOneOnlyAnalytics) {
    TrackingManager::CompleteLevel(30);
    TrackingManager::CompleteLevel(31);
    EXPECT_EQ(AnalyticsNames(),
              (Names{"COMPLETE_LEVEL_30", "COMPLETE_LEVEL", "COMPLETE_LEVEL_31", "COMPLETE_LEVEL"}));
    EXPECT_EQ(AttributionNames(), (Names{"COMPLETE_LEVEL_30", "COMPLETE_LEVEL", "COMPLETE_LEVEL"}));
}

TEST_F(Tracking, FailLevelNeverNamesTheLevel) {
    TrackingManager::FailLevel(3);
    EXPECT_EQ(AnalyticsNames(), Names{"FAIL_LEVEL"});
    EXPECT_EQ(AttributionNames(), Names{"FAIL_LEVEL"});
}

TEST_F(Tracking, InterstitialPlacesKeepTheirCase) {
    TrackingManager::ShowInterstitial("resume");
    TrackingManager::ShowInterstitial("WIN");
    EXPECT_EQ(AnalyticsNames(), (Names{"INTERSTITIAL_resume", "INTERSTITIAL_WIN"}));
}

TEST_F(Tracking, AnImpressionWithoutRevenueReportsZero) {
    TrackingManager::AdsImpression(std::nullopt);
    EXPECT_TRUE(m_analytics->m_events.empty());
    // An impression without revenue still counts and goes out with 0, whereas no impression data
    // at all sends nothing to analytics.
    TrackingManager::AdsImpression(ImpressionData{"net", "unit", "inst", std::nullopt, "exact"});
    ASSERT_EQ(AnalyticsNames(), (Names{TrackingManager::EVENT_AD_IMPRESSION, "ad_impression_pelu"}));
    const auto& first = m_analytics->m_events[0].m_params;
    // Stops here on a wrong count, because the lines below index up to element 6.
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first[4].m_name, "currency");
    EXPECT_EQ(std::get<double>(first[5].m_value), 0.0);
    EXPECT_EQ(std::get<std::string>(first[6].m_value), "exact");
    EXPECT_EQ(std::get<double>(m_analytics->m_events[1].m_params[1].m_value), 0.0);
    EXPECT_EQ(m_attribution->m_events.at(0).m_values.at("value"), "0");
}

TEST_F(Tracking, RevenueReachesAttributionWithEveryDigitItHas) {
    // six significant digits would turn 1234567.89 into 1.23457e+06: revenue lost on every large sum
    const std::pair<double, const char*> cases[] = {
        {0.0125, "0.0125"}, {1234567.89, "1234567.89"}, {0.1 + 0.2, "0.30000000000000004"},
        {12.0, "12"},       {0.00125, "0.00125"},
    };
    // 0.1 + 0.2 is not the double nearest to 0.3, so it needs all 17 digits to be told apart,
    // while 12.0 needs no fraction at all.
    for (const auto& [revenue, text] : cases) {
        m_attribution->m_events.clear();
        m_analytics->m_events.clear();
        TrackingManager::AdsImpression(ImpressionData{"net", "unit", "inst", revenue, "exact"});
        ASSERT_EQ(m_attribution->m_events.size(), 1u);
        const std::string& sent = m_attribution->m_events[0].m_values.at("value");
        EXPECT_EQ(sent, text);
        // The text must parse back to the identical double, hence the exact comparison without a
        // tolerance.
        EXPECT_EQ(std::stod(sent), revenue) << sent << " does not read back as the revenue";
        EXPECT_EQ(std::get<double>(m_analytics->m_events.at(0).m_params[5].m_value), revenue);
    }
}

TEST_F(Tracking, ThemeEventsCarryTheirTwoParametersInOrder) {
    TrackingManager::BuyTheme("beach", "7");
    const auto& p = m_analytics->m_events.at(0).m_params;
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].m_name, "deco_name");
    EXPECT_EQ(p[1].m_name, "deco_id");
    // Attribution values are looked up by name, so only their number is checked here; the order is
    // checked on the analytics list.
    EXPECT_EQ(m_attribution->m_events.at(0).m_values.size(), 2u);
}
