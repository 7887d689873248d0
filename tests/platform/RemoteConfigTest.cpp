// The remote configuration stand-in against real servers on the loopback: which addresses it will
// fetch from, what a document may hold, and each way an exchange can fail.

#include "support/LoopbackServer.hpp"

#include "engine/core/MainThread.hpp"
#include "platform/remoteconfig/RemoteConfig.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

namespace test {
namespace {

using plat::RemoteValue;
using plat::RemoteValues;

TEST(RemoteUrl, OnlyHttpsOrPlainHttpToThisMachineIsAllowed) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The scheme and the host are compared without regard to case, and the whole 127 block counts
    // as this machine. The host has to match as a whole: "127.0.0.1.example.org" merely begins
    // like a loopback address and is refused, and so is an address without a scheme.
    const Case cases[] = {
        {"https://config.example.org/loo.json", true},
        {"HTTPS://config.example.org/", true},
        {"http://127.0.0.1:8080/config.json", true},
        {"http://127.3.4.5/config.json", true},
        {"http://localhost:9000/", true},
        {"http://LocalHost/", true},
        {"http://[::1]:9000/", true},
        {"http://config.example.org/loo.json", false},
        {"http://127.0.0.1.example.org/", false},
        {"http://128.0.0.1/", false},
        {"http://[::2]/", false},
        {"ftp://127.0.0.1/config.json", false},
        {"file:///etc/passwd", false},
        {"gopher://localhost/", false},
        {"127.0.0.1/config.json", false},
        {"not an address", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const eng::Status status = plat::CheckRemoteUrl(c.url);
        EXPECT_EQ(status.Ok(), c.allowed) << c.url << ": " << status.ErrorText();
    }
}

TEST(RemoteDocument, ReadsWholeNumbersSwitchesAndStrings) {
    // BIG and LOW are the ends of the 64-bit range. A reader that went through a double would turn
    // the first into 9223372036854775808 and fail here.
    auto values = plat::ParseRemoteValues(
        R"({"SHOW_INTER_AT_LEVEL": 3, "SHOW_ADS_BANNER": false, "LEVEL_TEST_LIST": "LEVEL_TEST_12",
            "LEVEL_TEST_12": "40", "BIG": 9223372036854775807, "LOW": -9223372036854775808})",
        "doc");
    ASSERT_TRUE(values) << values.ErrorText();
    const RemoteValues expected{{"SHOW_INTER_AT_LEVEL", std::int64_t{3}},
                                {"SHOW_ADS_BANNER", false},
                                {"LEVEL_TEST_LIST", std::string("LEVEL_TEST_12")},
                                {"LEVEL_TEST_12", std::string("40")},
                                {"BIG", std::int64_t{INT64_MAX}},
                                {"LOW", std::int64_t{INT64_MIN}}};
    // The comparison covers the type as well as the value: "40" has to stay a string although it
    // looks like a number.
    EXPECT_EQ(values.Value(), expected);
    // what is kept for the next run reads back the same
    auto again = plat::ParseRemoteValues(plat::RemoteValuesToJson(values.Value()), "kept");
    ASSERT_TRUE(again) << again.ErrorText();
    EXPECT_EQ(again.Value(), expected);
}

TEST(RemoteDocument, RefusesTheWholeDocumentForAnyValueItCannotHold) {
    struct Case {
        const char* text;
        const char* error;
    };
    // One bad value costs the whole document: the row with 2.5 also holds a valid switch, and it
    // is refused all the same. 9223372036854775808 is one past the largest whole number, and a
    // repeated key is an error instead of the last one winning.
    const Case cases[] = {
        {"", "not valid JSON"},
        {R"({"SHOW_INTER_AT_LEVEL": 3,)", "not valid JSON"},
        {R"(["SHOW_INTER_AT_LEVEL", 3])", "expected an object"},
        {R"({"SHOW_INTER_AT_LEVEL": 2.5, "SHOW_ADS_BANNER": true})",
         "/SHOW_INTER_AT_LEVEL: expected a whole"},
        {R"({"SHOW_INTER_AT_LEVEL": null})", "/SHOW_INTER_AT_LEVEL: expected a whole"},
        {R"({"A": {"B": 1}})", "/A: expected a whole"},
        {R"({"A": [1]})", "/A: expected a whole"},
        {R"({"A": 9223372036854775808})", "/A: must be at most"},
        {R"({"A": 1, "A": 2})", "repeated"},
    };
    for (const Case& c : cases) {
        auto values = plat::ParseRemoteValues(c.text, "doc");
        ASSERT_FALSE(values) << c.text;
        EXPECT_NE(values.ErrorText().find(c.error), std::string::npos)
            << c.text << ": " << values.ErrorText();
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the error begins with the name given to the document.
        EXPECT_EQ(values.ErrorText().rfind("doc: ", 0), 0u) << values.ErrorText();
    }
}

TEST(RemoteDocument, AValueOfAnotherTypeThanItsDefaultIsRefusedAndUnknownKeysMayHoldAny) {
    const RemoteValues defaults{{"LEVEL", std::int64_t{1}}, {"BANNER", true}, {"LIST", std::string()}};
    // LEVEL matches the type of its default, the other two keys have no default to compare with,
    // and the defaults missing from the values are no error.
    EXPECT_TRUE(plat::CheckRemoteTypes(
        {{"LEVEL", std::int64_t{4}}, {"EXTRA", true}, {"LEVEL_TEST_1", std::int64_t{2}}}, defaults, "doc"));
    const eng::Status wrong =
        plat::CheckRemoteTypes({{"LEVEL", std::string("3")}, {"BANNER", std::int64_t{0}}}, defaults, "doc");
    ASSERT_FALSE(wrong);
    // Both faults are reported, not just the first, and in the order of the keys: BANNER comes
    // before LEVEL although it was given second. A 0 is not taken for false.
    EXPECT_EQ(wrong.Errors(), (std::vector<std::string>{
                                  "doc: /BANNER: expected true or false like its default, not a whole number",
                                  "doc: /LEVEL: expected a whole number like its default, not a string"}));
}

TEST(RemoteValueReadings, EachTypeReadsAsANumberASwitchAndAString) {
    struct Case {
        std::optional<RemoteValue> value;
        std::int64_t number;
        bool on;
        const char* text;
    };
    // A number is on when it is not zero, so -7 is on. A string is on only for "1" or "true" in
    // either case, so "12" reads as the number 12 and yet is off. A string counts as a number only
    // as a whole: "12abc" and " 12" both read as 0.
    const Case cases[] = {
        {std::nullopt, 0, false, ""},
        {RemoteValue{std::int64_t{-7}}, -7, true, "-7"},
        {RemoteValue{std::int64_t{0}}, 0, false, "0"},
        {RemoteValue{true}, 1, true, "true"},
        {RemoteValue{false}, 0, false, "false"},
        {RemoteValue{std::string("12")}, 12, false, "12"},
        {RemoteValue{std::string("1")}, 1, true, "1"},
        {RemoteValue{std::string("TRUE")}, 0, true, "TRUE"},
        {RemoteValue{std::string("12abc")}, 0, false, "12abc"},
        {RemoteValue{std::string(" 12")}, 0, false, " 12"},
    };
    for (const Case& c : cases) {
        // A missing value is the default-constructed one, which reads as 0, off and an empty
        // string, so callers need no separate check for it.
        const plat::ConfigValue value = c.value ? plat::ConfigValue(*c.value) : plat::ConfigValue();
        EXPECT_EQ(value.IsPresent(), c.value.has_value()) << c.text;
        EXPECT_EQ(value.LongValue(), c.number) << c.text;
        EXPECT_EQ(value.BooleanValue(), c.on) << c.text;
        EXPECT_EQ(value.StringValue(), c.text);
    }
}

// Gives each test its own server and its own limits, so a test may lower a limit without affecting
// the next.
class HttpExchange : public ::testing::Test {
protected:
    void SetUp() override {
        if (!LoopbackServer::Available())
            GTEST_SKIP() << "cpp-httplib is not installed (scripts/bootstrap installs it)";
    }
    LoopbackServer server;
    plat::HttpLimits limits;
};

TEST_F(HttpExchange, ReturnsTheBodyOfA200) {
    server.Set("/config.json", R"({"SHOW_INTER_AT_LEVEL": 3})");
    auto body = plat::HttpGet(server.Url("/config.json"), limits);
    ASSERT_TRUE(body) << body.ErrorText();
    EXPECT_EQ(body.Value(), R"({"SHOW_INTER_AT_LEVEL": 3})");
}

TEST_F(HttpExchange, RefusesEveryAnswerButA200WithinTheLimits) {
    limits.m_maxBytes = 1000;
    // One byte over the limit, the smallest body that has to be refused.
    const std::string big(1001, ' ');
    server.Set("/missing-is-404", Reply{404, "{}", {}, false});
    server.Set("/error", Reply{500, "{}", {}, false});
    server.Set("/no-content", Reply{204, "", {}, false});
    server.Set("/big", Reply{200, big, {}, false});
    // A chunked answer does not announce its length, so the limit has to be kept by counting the
    // bytes as they arrive, not by reading a header.
    server.Set("/big-chunked", Reply{200, big, {}, true});
    server.Set("/to-file", Reply{302, "", "file:///etc/passwd", false});
    server.Set("/to-ftp", Reply{302, "", "ftp://127.0.0.1/config.json", false});
    // plain http is allowed only as the first address, never as where a redirect leads
    server.Set("/to-http", Reply{302, "", server.Url("/config.json"), false});
    server.Set("/config.json", "{}");
    struct Case {
        const char* path;
        const char* error;
    };
    const Case cases[] = {
        {"/missing", "status 404"},
        {"/error", "status 500"},
        {"/no-content", "status 204"},
        {"/big", "larger than 1000 bytes"},
        {"/big-chunked", "larger than 1000 bytes"},
        {"/to-file", "refused a redirect"},
        {"/to-ftp", "refused a redirect"},
        {"/to-http", "refused a redirect"},
    };
    for (const Case& c : cases) {
        auto body = plat::HttpGet(server.Url(c.path), limits);
        ASSERT_FALSE(body) << c.path;
        EXPECT_NE(body.ErrorText().find(c.error), std::string::npos) << c.path << ": " << body.ErrorText();
    }
    // The redirect's target was never asked for, which shows that the refusal comes before
    // following it and not after.
    EXPECT_EQ(server.Hits("/config.json"), 0);
    // exactly at the limit is fine
    server.Set("/limit", std::string(1000, ' '));
    EXPECT_TRUE(plat::HttpGet(server.Url("/limit"), limits));
}

TEST_F(HttpExchange, GivesUpOnAServerThatNeverAnswers) {
    SilentServer silent;
    // Port 0 would mean that the silent server has no port to connect to, and the failure below
    // would then have another cause than the timeout.
    ASSERT_NE(silent.Port(), 0);
    // Short, so that the test ends quickly. The error quotes this number, which shows that the
    // limit passed in is the one applied.
    limits.m_timeoutMs = 300;
    auto body = plat::HttpGet(silent.Url("/config.json"), limits);
    ASSERT_FALSE(body);
    EXPECT_NE(body.ErrorText().find("no answer within 300 ms"), std::string::npos) << body.ErrorText();
}

TEST_F(HttpExchange, RefusesAnAddressThatIsNotAllowedBeforeConnecting) {
    auto body = plat::HttpGet("http://config.example.org/loo.json", limits);
    ASSERT_FALSE(body);
    // The text is that of the address check, not of a failed connection, so the test needs no
    // network and no name lookup.
    EXPECT_NE(body.ErrorText().find("plain http is only allowed"), std::string::npos) << body.ErrorText();
}

// ---- the service -----------------------------------------------------------------------------------------

class RemoteService : public HttpExchange {
protected:
    void SetUp() override {
        // A skip returns from the base method only, so the lines below still run. The test body
        // does not, and TearDown removes the directory.
        HttpExchange::SetUp();
        std::random_device rd;
        // Two random numbers in the name keep test runs at the same time from sharing kept values.
        dir = std::filesystem::temp_directory_path() /
              ("looline-remote-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        eng::MainThreadQueue::Clear();
    }
    void TearDown() override {
        eng::MainThreadQueue::Clear();
        std::error_code ec;
        // The overload with an error code does not throw, so a directory that cannot be removed
        // does not fail the test.
        std::filesystem::remove_all(dir, ec);
    }
    std::unique_ptr<plat::RemoteConfigService> Make(const std::string& url) {
        plat::RemoteConfigOptions options;
        options.m_url = url;
        // Services made within one test share this directory, which is how a second one stands for
        // the next run of the game.
        options.m_dataDir = dir;
        // This has to stay well under the time DrainUntil allows, at least 500 x 10 ms = 5 s, or a
        // fetch that times out could not complete within it.
        options.m_limits.m_timeoutMs = 2000;
        auto service = std::make_unique<plat::RemoteConfigService>(options);
        service->SetDefaults({{"LEVEL", std::int64_t{1}}, {"BANNER", true}});
        return service;
    }
    /// Drains the hand-over queue until `done` holds, for a few seconds at most.
    static bool DrainUntil(const std::function<bool()>& done) {
        // The condition is checked before each drain, so nothing more is run from the queue once
        // it holds.
        for (int i = 0; i < 500 && !done(); ++i) {
            eng::MainThreadQueue::Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    /// Fetch then activate, as the game chains them; the fetch's outcome.
    static eng::Status FetchAndActivate(plat::RemoteConfigService& service) {
        std::optional<eng::Status> fetched;
        bool activated = false;
        service.Fetch([&](const eng::Status& s) {
            fetched = s;
            // Activation follows a failed fetch too, as the tests of bad documents need: it must
            // then leave the active values alone.
            service.Activate([&](bool) { activated = true; });
        });
        // An ASSERT returns without a value and cannot be used in a function that returns one. If
        // the fetch never completed, the line below hands back a failure instead.
        EXPECT_TRUE(DrainUntil([&] { return activated; }));
        return fetched.value_or(eng::Fail("no completion"));
    }

    std::filesystem::path dir;
};

TEST_F(RemoteService, FetchedValuesApplyOnActivationAndComeBackInTheNextRun) {
    server.Set("/config.json", R"({"LEVEL": 3, "LEVEL_TEST_12": "40"})");
    {
        auto service = Make(server.Url("/config.json"));
        std::optional<eng::Status> fetched;
        service->Fetch([&](const eng::Status& s) { fetched = s; });
        // nothing reaches the caller except through the hand-over queue
        EXPECT_FALSE(fetched);
        ASSERT_TRUE(DrainUntil([&] { return fetched.has_value(); }));
        ASSERT_TRUE(*fetched) << fetched->ErrorText();
        EXPECT_EQ(service->GetValue("LEVEL").LongValue(), 1) << "fetched, but not activated yet";
        bool changed = false;
        service->Activate([&](bool c) { changed = c; });
        // This waits for a reported change, so an activation that reported none would run out the
        // wait and fail.
        ASSERT_TRUE(DrainUntil([&] { return changed; }));
        EXPECT_EQ(service->GetValue("LEVEL").LongValue(), 3);
        EXPECT_EQ(service->GetValue("LEVEL_TEST_12").StringValue(), "40");
        EXPECT_TRUE(service->GetValue("BANNER").BooleanValue())
            << "a key the document leaves out keeps its default";
    }
    // the next run cannot reach the server, and still has what was activated
    server.Set("/config.json", Reply{500, "", {}, false});
    auto next = Make(server.Url("/config.json"));
    // Nothing has been fetched by this service yet, so the 3 comes from what the first one kept in
    // the directory.
    EXPECT_EQ(next->GetValue("LEVEL").LongValue(), 3);
    EXPECT_FALSE(FetchAndActivate(*next));
    EXPECT_EQ(next->GetValue("LEVEL").LongValue(), 3);
    EXPECT_EQ(next->GetValue("LEVEL_TEST_12").StringValue(), "40");
}

TEST_F(RemoteService, ABadDocumentLeavesTheActiveValues) {
    server.Set("/config.json", R"({"LEVEL": 3})");
    auto service = Make(server.Url("/config.json"));
    // The active LEVEL is now 3 while its default is 1, so the checks below can tell values that
    // were kept from a fall back to the defaults.
    ASSERT_TRUE(FetchAndActivate(*service));
    struct Case {
        const char* body;
        const char* error;
    };
    // The second and third documents each hold one acceptable value, BANNER false and LEVEL 5.
    // Neither may be applied on its own, so both keys are checked after each fetch.
    const Case cases[] = {
        {R"({"LEVEL": 5,)", "not valid JSON"},
        {R"({"LEVEL": "5", "BANNER": false})", "/LEVEL: expected a whole number like its default"},
        {R"({"LEVEL": 5, "BANNER": 0})", "/BANNER: expected true or false like its default"},
    };
    for (const Case& c : cases) {
        server.Set("/config.json", c.body);
        const eng::Status fetched = FetchAndActivate(*service);
        ASSERT_FALSE(fetched) << c.body;
        EXPECT_NE(fetched.ErrorText().find(c.error), std::string::npos) << fetched.ErrorText();
        EXPECT_EQ(service->GetValue("LEVEL").LongValue(), 3) << c.body;
        EXPECT_TRUE(service->GetValue("BANNER").BooleanValue()) << c.body;
    }
}

TEST_F(RemoteService, WithoutAnAddressEveryFetchFailsThroughTheQueue) {
    auto service = Make("");
    std::optional<eng::Status> fetched;
    service->Fetch([&](const eng::Status& s) { fetched = s; });
    EXPECT_FALSE(fetched);
    // One drain is enough, because the failure is already queued when Fetch returns. The caller
    // still gets it through the queue, as it would the result of a real exchange.
    eng::MainThreadQueue::Drain();
    ASSERT_TRUE(fetched);
    EXPECT_NE(fetched->ErrorText().find("no remote configuration address"), std::string::npos);
    EXPECT_EQ(service->GetValue("LEVEL").LongValue(), 1);
}

TEST_F(RemoteService, ASecondFetchWhileOneIsUnderWayFailsAndTheFirstStillCompletes) {
    SilentServer silent;
    auto service = Make(silent.Url("/config.json"));
    std::optional<eng::Status> first, second;
    service->Fetch([&](const eng::Status& s) { first = s; });
    service->Fetch([&](const eng::Status& s) { second = s; });
    // The first fetch is still waiting for its 2000 ms to pass, so the second is refused at once
    // instead of queued behind it.
    ASSERT_TRUE(DrainUntil([&] { return second.has_value(); }));
    EXPECT_NE(second->ErrorText().find("already under way"), std::string::npos);
    ASSERT_TRUE(DrainUntil([&] { return first.has_value(); }));
    // The refusal did not disturb the first fetch, which ends by its own timeout.
    EXPECT_NE(first->ErrorText().find("no answer within"), std::string::npos) << first->ErrorText();
}

TEST_F(RemoteService, AServiceThatGoesDuringAFetchNeverRunsItsCompletion) {
    SilentServer silent;
    bool completed = false;
    {
        auto service = Make(silent.Url("/config.json"));
        service->Fetch([&](const eng::Status&) { completed = true; });
    }
    eng::MainThreadQueue::Drain();
    EXPECT_FALSE(completed);
}

TEST_F(RemoteService, ADamagedFileOfActivatedValuesIsSetAsideAndTheDefaultsApply) {
    {
        // The stream's own block closes it, so the text is on disk before the service reads the
        // file.
        std::ofstream out(dir / plat::RemoteConfigService::kFileName);
        out << "{ damaged";
    }
    auto service = Make("");
    EXPECT_EQ(service->GetValue("LEVEL").LongValue(), 1);
    // Nothing is active, so the 1 read above is the default and not a value saved from the damaged
    // file.
    EXPECT_TRUE(service->ActiveValues().empty());
    bool setAside = false;
    // The exact name is left open; the check looks for the marker in the file name and not in the
    // directory's path.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        setAside = setAside || entry.path().filename().string().find(".damaged-") != std::string::npos;
    EXPECT_TRUE(setAside);
}

} // namespace
} // namespace test
