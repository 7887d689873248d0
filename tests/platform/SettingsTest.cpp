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

// Pins down how the testers' settings get from JSON text into the running process. Parse turns
// text into a result that holds either the settings or an error text, Load does the same for
// settings.json in a folder, and LoadOrDefaults gives usable settings even where Load refuses the
// file. Apply then pushes the values into the reachability and application facts, which belong to
// the whole process, so the folder fixture puts them back after each test. The remaining tests
// exercise those two directly, with a hand-driven clock and interface list where time matters.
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
    // Comparing with an optional that holds an empty string tells a written "" from the nullopt of
    // a missing key, and a missing value fails the check without being dereferenced.
    EXPECT_EQ(remote->m_remoteConfig.m_url, std::optional<std::string>(""));
    EXPECT_EQ(remote->m_remoteConfig.m_timeoutMs, 250);
}

TEST(TesterSettings, ReadsThePhoneServicesSections) {
    // The three tiers set fill alone, both keys, and latency alone, so each key is seen both
    // written and left out.
    auto all = plat::TesterSettings::Parse(R"({
        "platform": {"simulate": "ios"},
        "appOpen": {"tiers": [{"fill": 0}, {"fill": 0.25, "latency": 2}, {"latency": 0}], "showFails": true},
        "consent": {"required": false, "updateFails": true, "formFails": true},
        "store": {"updateAvailable": true, "checkFails": true, "reviewFails": true, "latency": 0}})",
                                           "settings.json");
    ASSERT_TRUE(all) << all.ErrorText();
    EXPECT_EQ(all->m_platform.m_simulate, plat::Platform::IOS);
    const plat::AppOpenSettings& ads = all->m_appOpen;
    EXPECT_EQ(ads.m_tiers[0].m_fill, 0.0);
    // The expected latency is read from a default-made AppOpenSettings, so a changed default needs
    // no change here.
    EXPECT_EQ(ads.m_tiers[0].m_latencySeconds, plat::AppOpenSettings{}.m_tiers[0].m_latencySeconds)
        << "what a tier leaves out keeps its default";
    EXPECT_EQ(ads.m_tiers[1].m_fill, 0.25);
    EXPECT_EQ(ads.m_tiers[1].m_latencySeconds, 2.0);
    EXPECT_EQ(ads.m_tiers[2].m_latencySeconds, 0.0);
    EXPECT_TRUE(ads.m_showFails);
    EXPECT_FALSE(all->m_consent.m_required);
    EXPECT_TRUE(all->m_consent.m_updateFails && all->m_consent.m_formFails);
    EXPECT_TRUE(all->m_store.m_updateAvailable && all->m_store.m_checkFails && all->m_store.m_reviewFails);
    EXPECT_EQ(all->m_store.m_latencySeconds, 0.0);

    auto none = plat::TesterSettings::Parse("{}", "settings.json");
    ASSERT_TRUE(none) << none.ErrorText();
    EXPECT_EQ(none->m_platform.m_simulate, plat::Platform::Desktop) << "the game reports the desktop";
    EXPECT_TRUE(none->m_consent.m_required);
    EXPECT_FALSE(none->m_store.m_updateAvailable);
}

TEST(TesterSettings, RefusesBadFilesNamingThePlace) {
    struct Case {
        const char* m_text;
        const char* m_error;
    };
    // The fragments differ in how much they fix: the first holds the file name and the colon after
    // the path, many just the path. Where the text is no object or breaks off, as with [1] and {,
    // the file name is what must appear.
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
        {R"({"platform": {"simulate": "Android"}})", "/platform/simulate: expected \"desktop\""},
        {R"({"platform": {"simulate": 1}})", "/platform/simulate"},
        {R"({"appOpen": {"tiers": [{}, {}]}})", "/appOpen/tiers: expected 3 tiers, not 2"},
        {R"({"appOpen": {"tiers": [{}, {"fill": 1.5}, {}]}})", "/appOpen/tiers/1/fill"},
        {R"({"appOpen": {"tiers": [{}, {}, {"latency": -1}]}})", "/appOpen/tiers/2/latency"},
        {R"({"appOpen": {"tiers": [{}, {}, {"fil": 1}]}})", "/appOpen/tiers/2/fil"},
        {R"({"consent": {"required": "no"}})", "/consent/required"},
        {R"({"store": {"latency": 31}})", "/store/latency"},
        {R"({"store": {"update": true}})", "/store/update"},
    };
    for (const Case& c : cases) {
        auto r = plat::TesterSettings::Parse(c.m_text, "settings.json");
        // A text that parses ends the whole test here, while a wrong message below is reported and
        // the remaining cases still run.
        ASSERT_FALSE(r) << c.m_text;
        EXPECT_NE(r.ErrorText().find(c.m_error), std::string::npos) << c.m_text << " gave " << r.ErrorText();
    }
}

class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The random number keeps test processes that run side by side out of each other's folder.
        m_dir = std::filesystem::temp_directory_path() / ("looline-settings-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form reports a failed removal instead of throwing out of TearDown.
        std::filesystem::remove_all(m_dir, ec);
        // Apply changes state that outlives the test object. Without these three resets a forced
        // offline state, an inset of 88 or a simulated phone would reach the next test in the
        // process.
        plat::Reachability::Set(nullptr);
        plat::AppFacts::SetSimulatedLeftInset(0);
        plat::AppFacts::SetSimulatedPlatform(plat::Platform::Desktop);
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // Load that follows.
    void Write(const std::string& text) { std::ofstream(m_dir / "settings.json") << text; }
    std::filesystem::path m_dir;
};

TEST_F(SettingsFolder, NoFileMeansTheDefaults) {
    // A folder without settings.json is a success that gives the defaults, unlike a file with a
    // bad value, which Load refuses.
    auto r = plat::TesterSettings::Load(m_dir);
    ASSERT_TRUE(r) << r.ErrorText();
    EXPECT_FALSE(r->m_network.m_forceOffline);
}

TEST_F(SettingsFolder, ADamagedFileKeepsTheGoodValuesAndDefaultsTheRest) {
    // One value of the wrong type beside one good value: Load refuses the file as a whole, while
    // LoadOrDefaults drops "yes" for the default false and still keeps 60.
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
    // The size is set after Apply, so the inset has to hold for a screen size that arrives later.
    eng::Screen::SetSize(1080, 1920);
    // The inset moves the left edge to 88 and comes off the width, 1080 - 88 = 992; the height
    // stays whole.
    EXPECT_EQ(plat::AppFacts::SafeArea(), (eng::Rect{88, 0, 992, 1920}));
}

TEST_F(SettingsFolder, AppliedSettingsSimulateThePhoneSystem) {
    // Checks the starting point too: a platform left over from an earlier test would show here.
    EXPECT_STREQ(plat::AppFacts::PlatformName(), "desktop");
    Write(R"({"platform": {"simulate": "android"}})");
    plat::TesterSettings::LoadOrDefaults(m_dir).Apply();
    EXPECT_TRUE(plat::AppFacts::IsAndroid());
    EXPECT_FALSE(plat::AppFacts::IsIOS());
    EXPECT_STREQ(plat::AppFacts::PlatformName(), "android");
}

TEST(AppFacts, PlatformNamesReadBackAndNothingElseIsOne) {
    for (plat::Platform p : {plat::Platform::Desktop, plat::Platform::Android, plat::Platform::IOS})
        EXPECT_EQ(plat::PlatformFromName(plat::PlatformName(p)), p);
    // Names match exactly: a capital letter or a trailing space is enough to give nullopt.
    for (const char* other : {"", "Desktop", "android ", "windows"})
        EXPECT_EQ(plat::PlatformFromName(other), std::nullopt) << other;
}

TEST(AppFacts, TheInsetNeverTakesMoreThanTheScreen) {
    eng::Screen::SetSize(400, 800);
    // An inset of 1000 on a screen 400 wide is held to 400, which leaves a width of 0 and not
    // -600.
    plat::AppFacts::SetSimulatedLeftInset(1000);
    EXPECT_EQ(plat::AppFacts::SafeArea(), (eng::Rect{400, 0, 0, 800}));
    plat::AppFacts::SetSimulatedLeftInset(0);
    EXPECT_EQ(plat::AppFacts::SafeArea(), (eng::Rect{0, 0, 400, 800}));
    // The screen size is shared by the process, so the usual portrait size is put back.
    eng::Screen::SetSize(1080, 1920);
}

TEST(Reachability, AnInterfaceThatIsUpAndNotTheLoopbackIsAConnection) {
    using I = plat::NetworkInterface;
    // In each interface the second value says whether it is up and the third whether it is the
    // loopback. One interface must pass both tests by itself: a loopback that is up beside an eth0
    // that is down gives no connection.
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
    // Both functions capture by reference, so changing up or now below changes what the object
    // sees next, without any real waiting.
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
    // This brings the clock to exactly 1000 ms after the first listing: the limit itself already
    // allows a new one.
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
