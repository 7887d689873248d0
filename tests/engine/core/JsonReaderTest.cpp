/*
 * Runs a small JsonReader subclass over good, faulty and hostile documents and compares the exact
 * messages. Parse() handles faults in the text and yields no document if it fails; Read() then
 * checks the values and collects errors without stopping at the first. Messages carry the source
 * name and a JSON pointer to the place. Further tests cover quoting, number formatting, the cap on
 * errors and colours that survive a round trip.
 */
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
        // IsObject records the error itself, so returning is enough, and a document such as []
        // gives one message instead of one per missing member.
        if (!IsObject(doc))
            return;
        // Runs before the members are read, which is why an unknown key is reported ahead of the
        // other faults.
        CheckKeys(doc, {"name", "gain", "size", "count", "on", "items"});
        RequiredName(doc, "name", m_name);
        // The lower bound is excluded and the upper one included: 0 is refused, 1 is accepted.
        OptionalNumber(doc, "gain", JsonRange::Above(0, 1), m_gain);
        OptionalNumber(doc, "size", m_size);
        Optional(doc, "count", [&](const Json& j) { return WholeNumber(j, 1, 10, m_count); });
        Optional(doc, "on", [&](const Json& j) { return Bool(j, m_on); });
        Optional(doc, "items", [&](const Json& items) {
            if (!IsArray(items))
                return false;
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Adds the index to the current pointer until the end of this round, so a fault in
                // the second item is reported at /items/1.
                At at(*this, i);
                std::string ignored;
                // The result is not looked at, so a bad item does not end the loop and later items
                // are still checked.
                String(items[i], ignored);
            }
            return true;
        });
    }

    // The defaults also serve as markers: a test that finds them unchanged knows that a refused
    // value was not stored.
    std::string m_name = "unset";
    double m_gain = 0.5;
    float m_size = 1;
    std::int64_t m_count = 1;
    bool m_on = false;
};

// When the text does not parse, Read is skipped and the list holds the parse error alone.
std::vector<std::string> Errors(const std::string& text) {
    Probe probe;
    if (std::optional<Json> doc = probe.Parse(text))
        probe.Read(*doc);
    return probe.TakeErrors();
}

TEST(JsonReader, NamesTheRepeatedKeyByItsEscapedPointer) {
    // In a JSON pointer "~" is written ~0 and "/" is written ~1, so the key a/b~ becomes a~1b~0.
    EXPECT_THAT(Errors(R"({"items": [1, {"a/b~": 1, "a/b~": 2}]})"),
                ElementsAre("probe.json: /items/1/a~1b~0: key repeated in the same object"));
    // The text is nine characters long, so column 10 is the place just past its end, where a value
    // was expected.
    const std::vector<std::string> broken = Errors(R"({"name": )");
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_THAT(broken[0], HasSubstr("probe.json: line 1, column 10: not valid JSON ("));
}

TEST(JsonReader, ReportsEveryFaultAtItsOwnPlaceAndReadsOn) {
    Probe probe;
    std::optional<Json> doc = probe.Parse(
        R"({"gain": 0, "size": 1e31, "count": 2.0, "on": 1, "items": ["x", 3], "colour": "red"})");
    ASSERT_TRUE(doc);
    probe.Read(*doc);
    // The order is that of the checks in Read, not of the document: colour stands last in the text
    // but comes first here. The count 2.0 is refused although its value is whole, because it is
    // written as a fraction.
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
    // The largest count is 2^64 - 1, which does not fit the signed 64-bit member. It must be
    // refused by its range and not wrap to -1, and its message leaves the value out.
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
    // The byte 0xff cannot occur in UTF-8. The three bytes expected in its place encode U+FFFD,
    // the replacement character.
    EXPECT_EQ(JsonQuote("\xff"), "\"\xEF\xBF\xBD\""); // replaced, not copied
    EXPECT_EQ(ShortNumber(20000), "20000");
    // The sum is 0.30000000000000004 as a double, and the short form drops that tail.
    EXPECT_EQ(ShortNumber(0.1 + 0.2), "0.3");
}

TEST(JsonReader, RefusesHostileDocumentsInOneShortLineWithoutThrowing) {
    struct Case {
        const char* m_name;
        std::string m_text;
        const char* m_phrase;
    };
    const std::string digits(1 << 20, '7');
    // The column shows where parsing stops: the 129th bracket is the first beyond 128 levels, so
    // the rest of the 400,000 characters is not descended into.
    const Case cases[] = {
        {"nested 200,000 lists deep", std::string(200000, '[') + std::string(200000, ']'),
         "probe.json: line 1, column 129: not valid JSON (nested deeper than 128 levels)"},
        {"nesting counted through objects too",
         [] {
             // Each round opens two levels, so 64 rounds reach 128 and the object of the 65th goes
             // over. Nothing is closed, but the depth is reported before the end of the text is
             // reached.
             std::string t;
             for (int i = 0; i < 200; ++i)
                 t += "{\"a\": [";
             return t;
         }(),
         "nested deeper than 128 levels"},
        {"a number too large for any type", R"({"int": 1e400})", "not valid JSON (number overflow"},
        {"a megabyte-long number too large", "[" + digits + "e999]", "not valid JSON (number overflow"},
        {"a megabyte-long string never closed", "[\"" + digits, "not valid JSON ("},
        {"bytes that are not text", std::string("[\"\xff\xfe\"]"), "not valid JSON ("},
    };
    for (const Case& c : cases) {
        Probe probe;
        std::optional<Json> doc;
        EXPECT_NO_THROW(doc = probe.Parse(c.m_text)) << c.m_name;
        EXPECT_FALSE(doc) << c.m_name;
        const std::vector<std::string> errors = probe.TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << c.m_name;
        EXPECT_THAT(errors[0], HasSubstr(c.m_phrase)) << c.m_name;
        // the message names the fault; it never copies the document
        EXPECT_LT(errors[0].size(), 300u) << c.m_name << ": " << errors[0].substr(0, 300);
        // Control bytes, line breaks among them, would split or distort the one-line message. The
        // cast keeps bytes from 0x80 up from counting as negative.
        for (char ch : errors[0])
            EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.m_name;
    }
    // just under the limit still parses
    Probe probe;
    EXPECT_TRUE(probe.Parse(std::string(128, '[') + std::string(128, ']')));
}

TEST(JsonReader, KeepsAtMostItsCapOfErrorsAndCountsTheRest) {
    Probe probe;
    for (int i = 0; i < 250; ++i)
        probe.Fail("fault " + std::to_string(i));
    // The count covers the errors that were not kept as well.
    EXPECT_EQ(probe.ErrorCount(), 250u);
    const std::vector<std::string> errors = probe.TakeErrors();
    // 100 errors are kept and one closing line stands for the other 150.
    ASSERT_EQ(errors.size(), JsonReader::kMaxErrors + 1);
    EXPECT_EQ(errors.front(), "probe.json: /: fault 0");
    EXPECT_EQ(errors.back(), "probe.json: 150 more errors");
    // Taking the errors also resets the reader.
    EXPECT_FALSE(probe.HasErrors());
}

TEST(JsonReader, WritesColoursSoTheyReadBackExactly) {
    // Covers both written forms: colours made of whole 255ths, and parts such as 1/3 that no hex
    // digit pair can hold.
    const Color colours[] = {Color::FromRgb(0xff8800), Color::FromRgb(0x102030, 128 / 255.0f), Color::Clear(),
                             Color{0.5f, 1.0f / 3.0f, 0.9999f, 0.25f}, Color{1, 0, 0, 0.5f}};
    for (const Color& colour : colours) {
        // through text, as a saved file would carry it
        const Json written = Json::parse(ColorToJson(colour).dump());
        Probe probe;
        Color back;
        ASSERT_TRUE(probe.Colour(written, back)) << written.dump();
        EXPECT_EQ(back, colour) << written.dump();
    }
    // whole 255ths stay in the short form a person writes; anything else is kept, not rounded
    EXPECT_EQ(ColorToJson(Color::FromRgb(0xff8800)), Json("#ff8800"));
    // The alpha of 128 out of 255 becomes the last two digits, 80 in hex.
    EXPECT_EQ(ColorToJson(Color::FromRgb(0xff8800, 128 / 255.0f)), Json("#ff880080"));
    // An alpha of 0.5 would be 127.5 out of 255, so the whole colour is written as a list of
    // numbers.
    EXPECT_EQ(ColorToJson({1, 0, 0, 0.5f}), Json::array({1.0, 0.0, 0.0, 0.5}));
}

} // namespace
