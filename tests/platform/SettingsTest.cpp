// The testers' settings file, the reachability stand-in and the application facts.

#include "platform/appfacts/AppFacts.hpp"
#include "platform/reachability/Reachability.hpp"
#include "platform/settings/TesterSettings.hpp"

#include "engine/core/Input.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

TEST(TesterSettings, ReadsEverySectionAndDefaultsWhatIsLeftOut) {
    auto all = plat::TesterSettings::Parse(
        R"({"network": {"forceOffline": true}, "screen": {"safeAreaLeft": 88}})", "settings.json");
    ASSERT_TRUE(all) << all.ErrorText();
    EXPECT_TRUE(all->m_network.m_forceOffline);
    EXPECT_EQ(all->m_screen.m_safeAreaLeft, 88);

    auto none = plat::TesterSettings::Parse("{}", "settings.json");
    ASSERT_TRUE(none) << none.ErrorText();
    EXPECT_FALSE(none->m_network.m_forceOffline);
    EXPECT_EQ(none->m_screen.m_safeAreaLeft, 0);
    EXPECT_FALSE(none->m_remoteConfig.m_url) << "left out, the build's address applies";
    EXPECT_EQ(none->m_remoteConfig.m_timeoutMs, 10000);

    // an empty address is a choice of its own: no fetch, whatever the build says
    auto remote =
        plat::TesterSettings::Parse(R"({"remoteConfig": {"url": "", "timeoutMs": 250}})", "settings.json");
    ASSERT_TRUE(remote) << remote.ErrorText();
    EXPECT_EQ(remote->m_remoteConfig.m_url, std::optional<std::string>(""));
    EXPECT_EQ(remote->m_remoteConfig.m_timeoutMs, 250);
}

TEST(TesterSettings, RefusesBadFilesNamingThePlace) {
    struct Case {
        const char* m_text;
        const char* m_error;
    };
    const Case cases[] = {
        {R"({"network": {"forceOffline": 1}})", "settings.json: /network/forceOffline: "},
        {R"({"network": {"forceOfline": true}})", "/network/forceOfline"},
        {R"({"netwrok": {}})", "/netwrok"},
        {R"({"screen": {"safeAreaLeft": -1}})", "/screen/safeAreaLeft"},
        {R"({"screen": {"safeAreaLeft": 12.5}})", "/screen/safeAreaLeft"},
        {R"({"screen": {"safeAreaLeft": 3000}})", "/screen/safeAreaLeft"},
        {R"({"screen": 4})", "/screen"},
        {R"([1])", "settings.json"},
        {R"({"network": {}, "network": {}})", "network"},
        {"{", "settings.json"},
        {R"({"remoteConfig": {"url": "http://config.example.org/"}})",
         "/remoteConfig/url: plain http is only"},
        {R"({"remoteConfig": {"url": "file:///etc/passwd"}})", "/remoteConfig/url: the scheme"},
        {R"({"remoteConfig": {"url": 3}})", "/remoteConfig/url"},
        {R"({"remoteConfig": {"timeoutMs": 50}})", "/remoteConfig/timeoutMs"},
        {R"({"remoteConfig": {"adress": ""}})", "/remoteConfig/adress"},
    };
    for (const Case& c : cases) {
        auto r = plat::TesterSettings::Parse(c.m_text, "settings.json");
        ASSERT_FALSE(r) << c.m_text;
        EXPECT_NE(r.ErrorText().find(c.m_error), std::string::npos) << c.m_text << " gave " << r.ErrorText();
    }
}

class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() / ("looline-settings-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        plat::Reachability::Set(nullptr);
        plat::AppFacts::SetSimulatedLeftInset(0);
    }
    void Write(const std::string& text) { std::ofstream(m_dir / "settings.json") << text; }
    std::filesystem::path m_dir;
};

TEST_F(SettingsFolder, NoFileMeansTheDefaults) {
    auto r = plat::TesterSettings::Load(m_dir);
    ASSERT_TRUE(r) << r.ErrorText();
    EXPECT_FALSE(r->m_network.m_forceOffline);
}

TEST_F(SettingsFolder, ADamagedFileKeepsTheGoodValuesAndDefaultsTheRest) {
    Write(R"({"network": {"forceOffline": "yes"}, "screen": {"safeAreaLeft": 60}})");
    EXPECT_FALSE(plat::TesterSettings::Load(m_dir));
    plat::TesterSettings s = plat::TesterSettings::LoadOrDefaults(m_dir);
    EXPECT_FALSE(s.m_network.m_forceOffline);
    EXPECT_EQ(s.m_screen.m_safeAreaLeft, 60);
}

TEST_F(SettingsFolder, AppliedSettingsForceOfflineAndInsetTheSafeArea) {
    Write(R"({"network": {"forceOffline": true}, "screen": {"safeAreaLeft": 88}})");
    plat::TesterSettings::LoadOrDefaults(m_dir).Apply();
    EXPECT_FALSE(plat::Reachability::IsReachable());
    eng::Screen::SetSize(1080, 1920);
    EXPECT_EQ(plat::AppFacts::SafeArea(), (eng::Rect{88, 0, 992, 1920}));
}

TEST(AppFacts, TheInsetNeverTakesMoreThanTheScreen) {
    eng::Screen::SetSize(400, 800);
    plat::AppFacts::SetSimulatedLeftInset(1000);
    EXPECT_EQ(plat::AppFacts::SafeArea(), (eng::Rect{400, 0, 0, 800}));
    plat::AppFacts::SetSimulatedLeftInset(0);
    EXPECT_EQ(plat::AppFacts::SafeArea(), (eng::Rect{0, 0, 400, 800}));
    eng::Screen::SetSize(1080, 1920);
}

TEST(Reachability, AnInterfaceThatIsUpAndNotTheLoopbackIsAConnection) {
    using I = plat::NetworkInterface;
    EXPECT_FALSE(plat::AnyConnection({}));
    EXPECT_FALSE(plat::AnyConnection({I{"lo", true, true}}));
    EXPECT_FALSE(plat::AnyConnection({I{"lo", true, true}, I{"eth0", false, false}}));
    EXPECT_TRUE(plat::AnyConnection({I{"lo", true, true}, I{"wlan0", true, false}}));
}

TEST(Reachability, TheInterfacesAreListedAgainAtMostOnceASecond) {
    using Clock = plat::InterfaceReachability::Clock;
    Clock::time_point now{};
    int lists = 0;
    bool up = true;
    plat::InterfaceReachability r(
        [&] {
            ++lists;
            return std::vector<plat::NetworkInterface>{{"eth0", up, false}};
        },
        [&] { return now; });
    EXPECT_TRUE(r.IsReachable());
    up = false;
    now += std::chrono::milliseconds(999);
    EXPECT_TRUE(r.IsReachable()) << "still the answer of the last listing";
    EXPECT_EQ(lists, 1);
    now += std::chrono::milliseconds(1);
    EXPECT_FALSE(r.IsReachable());
    EXPECT_EQ(lists, 2);
}

TEST(Reachability, TheMachinesOwnInterfacesCanBeListed) {
    // every machine has at least its loopback; a connection may or may not be there
    const auto interfaces = plat::ListNetworkInterfaces();
    bool loopback = false;
    for (auto& i : interfaces)
        loopback = loopback || i.m_loopback;
    EXPECT_TRUE(loopback);
}

} // namespace
