#include "engine/core/JsonReader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace eng;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

using Json = nlohmann::json;

/// A loader of the smallest kind: one object with a few typed members.
class Probe : public JsonReader {
public:
    Probe() : JsonReader("probe.json") {}

    void Read(const Json& doc) {
        if (!IsObject(doc))
            return;
        CheckKeys(doc, {"name", "gain", "size", "count", "on", "items"});
        RequiredName(doc, "name", m_name);
        OptionalNumber(doc, "gain", JsonRange::Above(0, 1), m_gain);
        OptionalNumber(doc, "size", m_size);
        Optional(doc, "count", [&](const Json& j) { return WholeNumber(j, 1, 10, m_count); });
        Optional(doc, "on", [&](const Json& j) { return Bool(j, m_on); });
        Optional(doc, "items", [&](const Json& items) {
            if (!IsArray(items))
                return false;
            for (std::size_t i = 0; i < items.size(); ++i) {
                At at(*this, i);
                std::string ignored;
                String(items[i], ignored);
            }
            return true;
        });
    }

    std::string m_name = "unset";
    double m_gain = 0.5;
    float m_size = 1;
    std::int64_t m_count = 1;
    bool m_on = false;
};

std::vector<std::string> Errors(const std::string& text) {
    Probe probe;
    if (std::optional<Json> doc = probe.Parse(text))
        probe.Read(*doc);
    return probe.TakeErrors();
}

TEST(JsonReader, NamesTheRepeatedKeyByItsEscapedPointer) {
    EXPECT_THAT(Errors(R"({"items": [1, {"a/b~": 1, "a/b~": 2}]})"),
                ElementsAre("probe.json: /items/1/a~1b~0: key repeated in the same object"));
    const std::vector<std::string> broken = Errors(R"({"name": )");
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_THAT(broken[0], HasSubstr("probe.json: not valid JSON: "));
}

TEST(JsonReader, ReportsEveryFaultAtItsOwnPlaceAndReadsOn) {
    Probe probe;
    std::optional<Json> doc = probe.Parse(
        R"({"gain": 0, "size": 1e31, "count": 2.0, "on": 1, "items": ["x", 3], "colour": "red"})");
    ASSERT_TRUE(doc);
    probe.Read(*doc);
    EXPECT_THAT(
        probe.TakeErrors(),
        ElementsAre("probe.json: /colour: unknown key", "probe.json: /: missing \"name\"",
                    "probe.json: /gain: must be more than 0, not 0", "probe.json: /size: number out of range",
                    "probe.json: /count: expected a whole number", "probe.json: /on: expected true or false",
                    "probe.json: /items/1: expected a string"));
    // nothing bad was taken in
    EXPECT_EQ(probe.m_name, "unset");
    EXPECT_EQ(probe.m_gain, 0.5);
    EXPECT_EQ(probe.m_size, 1.0f);
    EXPECT_EQ(probe.m_count, 1);
    EXPECT_FALSE(probe.m_on);
}

TEST(JsonReader, ChecksBothEndsOfARange) {
    struct Case {
        const char* m_json;
        const char* m_error; // empty: accepted
    };
    const Case cases[] = {
        {R"({"name": "a", "gain": 1})", ""},
        {R"({"name": "a", "gain": 1.5})", "probe.json: /gain: must be at most 1, not 1.5"},
        {R"({"name": "a", "gain": "loud"})", "probe.json: /gain: expected a number"},
        {R"({"name": "a", "count": 10})", ""},
        {R"({"name": "a", "count": 0})", "probe.json: /count: must be from 1 to 10, not 0"},
        {R"({"name": "a", "count": 18446744073709551615})", "probe.json: /count: must be at most 10"},
        {R"({"name": ""})", "probe.json: /name: expected a non-empty name"},
        {R"([])", "probe.json: /: expected an object"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> errors = Errors(c.m_json);
        if (*c.m_error == '\0')
            EXPECT_THAT(errors, IsEmpty()) << c.m_json;
        else
            EXPECT_THAT(errors, ElementsAre(c.m_error)) << c.m_json;
    }
}

TEST(JsonReader, AQuotedNameCannotCarryControlBytesOrBadText) {
    EXPECT_EQ(JsonQuote("a\"b\n"), R"("a\"b\n")");
    EXPECT_EQ(JsonQuote("\xff"), "\"\xEF\xBF\xBD\""); // replaced, not copied
    EXPECT_EQ(ShortNumber(20000), "20000");
    EXPECT_EQ(ShortNumber(0.1 + 0.2), "0.3");
}

} // namespace
