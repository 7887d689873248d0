/*
 * Turns untrusted JSON text into a document and reads typed values out of it, collecting faults
 * instead of stopping at the first. Parsing runs in a fixed order: a nesting scan of the raw text,
 * then the nlohmann parser with a callback that watches for repeated keys, then the check of what
 * that callback found. The value readers share one path and one error list: a scope pushes a
 * segment, a reader fails, and the message takes its place from the path at that moment. Readers
 * write their output only once a value has passed its checks. The last functions write floats and
 * colours in the forms the readers take back.
 */
#include "engine/core/JsonReader.hpp"

#include "engine/core/Hex.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

namespace eng {

namespace {

using Json = nlohmann::json;

/// Largest magnitude a float field may hold.
constexpr double kMaxFloatMagnitude = 1e30;

/// Finds the first key repeated inside one object while the parser runs.
class DuplicateKeyFinder {
public:
    // Called by the parser at each event. It keeps one frame per open object or list, so that a
    // repeated key can be given its full pointer: {"a":[{"b":1,"b":2}]} yields "/a/0/b".
    bool operator()(int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            m_stack.push_back(Frame{true, {}, {}, 0});
            break;
        case Json::parse_event_t::array_start:
            m_stack.push_back(Frame{false, {}, {}, 0});
            break;
        case Json::parse_event_t::key: {
            Frame& top = m_stack.back();
            // Set before Pointer() runs, which takes the last segment from it.
            top.m_key = parsed.get<std::string>();
            // The insertion comes first in the condition, so keys are still recorded after a
            // duplicate was found; only the first duplicate is kept. Even an empty key gives the
            // pointer "/", so an empty m_duplicate can only mean that none was found.
            if (!top.m_keys.insert(top.m_key).second && m_duplicate.empty())
                m_duplicate = Pointer();
            break;
        }
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            // The closed container is itself a value of its parent, so its frame goes first and
            // the parent's index is the one that advances.
            m_stack.pop_back();
            AfterValue();
            break;
        case Json::parse_event_t::value:
            AfterValue();
            break;
        }
        // Returning false would make the library drop the value from the document.
        return true;
    }
    /// JSON pointer of the first repeated key, or empty.
    const std::string& Duplicate() const { return m_duplicate; }

private:
    struct Frame {
        bool m_object;
        std::set<std::string> m_keys;
        std::string m_key;
        int m_index;
    };
    // Counts the finished elements of the innermost list, which is also the index of the element
    // that comes next. Objects are left alone, as their place is the key.
    void AfterValue() {
        if (!m_stack.empty() && !m_stack.back().m_object)
            ++m_stack.back().m_index;
    }
    std::string Pointer() const {
        std::string out;
        for (const Frame& f : m_stack)
            out += "/" + (f.m_object ? JsonPointerSegment(f.m_key) : std::to_string(f.m_index));
        return out;
    }
    std::vector<Frame> m_stack;
    std::string m_duplicate;
};

/// Longest piece of the parser's own reason kept in a message: it quotes the token it stopped at, which in
/// a hostile file can be a megabyte of digits.
constexpr std::size_t kMaxReason = 160;

/// The library's reason without its "[json.exception...] parse error at line L, column C: " prefix, cut
/// short and with anything unprintable replaced, so that one error stays one short line.
std::string Reason(std::string what) {
    // A syntax error carries a position, so the text after the first ": " past "column " is kept.
    // Other library errors have no column and lose only their bracketed tag. A text matching
    // neither form stays whole.
    if (auto column = what.find("column "); column != std::string::npos) {
        if (auto colon = what.find(": ", column); colon != std::string::npos)
            what = what.substr(colon + 2);
    } else if (auto bracket = what.find("] "); bracket != std::string::npos) {
        what = what.substr(bracket + 2);
    }
    // Cut before the loop below, so that a UTF-8 character split by the cut also ends up as '?'
    // bytes.
    if (what.size() > kMaxReason)
        what = what.substr(0, kMaxReason) + "...";
    for (char& c : what) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f)
            c = '?';
    }
    return what;
}

std::string LineColumn(std::string_view text, std::size_t index) {
    index = std::min(index, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < index; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

/// Where the nesting first goes deeper than `limit`, or npos. Brackets inside strings do not count; text
/// that is not JSON at all is left to the parser to describe.
std::size_t TooDeepAt(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Counted before the test: with a limit of 128, the 128th open bracket passes and the
            // 129th is reported.
            if (++depth > limit)
                return i;
        } else if (c == ']' || c == '}') {
            // A stray closing bracket can take the depth below zero; the parser stops at that
            // bracket with a syntax error.
            --depth;
        }
    }
    return std::string_view::npos;
}

} // namespace

std::string JsonDescribe(const Json& value) {
    // Must come before is_number, which holds for integers too: ShortNumber would turn 1234567
    // into 1.23457e+06.
    if (value.is_number_integer())
        return "the number " + value.dump();
    if (value.is_number())
        return "the number " + ShortNumber(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        // The limit is on the raw bytes; escapes can make the quoted form longer.
        if (s.size() <= 40)
            return "the string " + JsonQuote(s);
        return "a string of " + std::to_string(s.size()) + " bytes";
    }
    if (value.is_array())
        return "a list of " + std::to_string(value.size());
    if (value.is_object())
        return "an object of " + std::to_string(value.size()) + (value.size() == 1 ? " member" : " members");
    return "null";
}

// Each character is escaped once in a single pass, so the key "~1" becomes "~01" and cannot be
// mistaken for an escaped slash.
std::string JsonPointerSegment(std::string_view key) {
    std::string out;
    for (char ch : key) {
        if (ch == '~')
            out += "~0";
        else if (ch == '/')
            out += "~1";
        else
            out += ch;
    }
    return out;
}

std::string JsonQuote(std::string_view text) {
    // The replace handler matters: the library's default throws on invalid UTF-8, and this runs
    // while an error is being reported.
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ShortNumber(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", value);
    return buf;
}

Result<Json> JsonReader::ParseText(std::string_view text, std::string source) {
    JsonReader reader(std::move(source));
    std::optional<Json> doc = reader.Parse(text);
    if (!doc)
        return reader.TakeFailure();
    return std::move(*doc);
}

// Records exactly one error on failure. Errors of earlier calls stay in the list, and the current
// path is not used.
std::optional<Json> JsonReader::Parse(std::string_view text) {
    // measured before parsing, because every later pass over the document (and its dump) recurses
    if (std::size_t at = TooDeepAt(text, kMaxDepth); at != std::string_view::npos) {
        Record(Prefix() + LineColumn(text, at) + ": not valid JSON (nested deeper than " +
               std::to_string(kMaxDepth) + " levels)");
        return std::nullopt;
    }
    DuplicateKeyFinder finder;
    Json doc;
    try {
        // Passed by reference because the parser takes its callback by value; a copy would collect
        // the duplicates and leave this finder empty.
        doc = Json::parse(text.begin(), text.end(), std::ref(finder));
    } catch (const Json::parse_error& e) {
        // The library counts bytes from 1, with 0 for an unknown place, so one is taken off to get
        // an index. This handler must stay ahead of the std::exception one, which would catch
        // parse errors as well.
        Record(Prefix() + LineColumn(text, e.byte == 0 ? 0 : e.byte - 1) + ": not valid JSON (" +
               Reason(e.what()) + ")");
        return std::nullopt;
    } catch (const std::exception& e) {
        // numbers too large for any type (out_of_range) and anything else the library may throw
        Record(Prefix() + "not valid JSON (" + Reason(e.what()) + ")");
        return std::nullopt;
    }
    // Looked at only after a complete parse, so a syntax error anywhere is reported in preference
    // to a repeated key.
    if (!finder.Duplicate().empty()) {
        Record(Prefix() + finder.Duplicate() + ": key repeated in the same object");
        return std::nullopt;
    }
    return doc;
}

std::string JsonReader::Prefix() const {
    return m_source.empty() ? std::string() : m_source + ": ";
}

void JsonReader::Record(std::string error) {
    // Counted even when the message is dropped, so that TakeErrors can tell how many did not fit.
    ++m_errorCount;
    if (m_errors.size() < kMaxErrors)
        m_errors.push_back(std::move(error));
}

std::vector<std::string> JsonReader::TakeErrors() {
    std::vector<std::string> errors = std::move(m_errors);
    m_errors.clear();
    // With 130 faults, 100 messages were kept and the added line says "30 more errors", giving 101
    // lines. The count is reset only after this comparison.
    if (m_errorCount > errors.size())
        errors.push_back(Prefix() + std::to_string(m_errorCount - errors.size()) + " more errors");
    m_errorCount = 0;
    return errors;
}

// Segments are stored raw and escaped here: the path "a/b", "0" reads "/a~1b/0".
std::string JsonReader::Where() const {
    if (m_path.empty())
        return "/";
    std::string out;
    for (const std::string& s : m_path)
        out += "/" + JsonPointerSegment(s);
    return out;
}

void JsonReader::Fail(const std::string& message) {
    Record(Prefix() + Where() + ": " + message);
}

void JsonReader::FailAt(const std::string& key, const std::string& message) {
    // Lasts until the return, so the caller's path is unchanged afterwards.
    At at(*this, key);
    Fail(message);
}

void JsonReader::AddError(std::string_view placeAndMessage) {
    Record(Prefix() + std::string(placeAndMessage));
}

bool JsonReader::IsObject(const Json& j) {
    if (j.is_object())
        return true;
    Fail("expected an object");
    return false;
}

bool JsonReader::IsArray(const Json& j) {
    if (j.is_array())
        return true;
    Fail("expected a list");
    return false;
}

// `obj` must be an object, so call IsObject first: key() throws on the elements of a list.
void JsonReader::CheckKeys(const Json& obj, std::span<const std::string_view> allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
            FailAt(it.key(), "unknown key");
}

// A member that is null counts as present. The fault goes to the object, since a missing member
// has no place of its own.
bool JsonReader::Require(const Json& obj, const char* key) {
    if (obj.contains(key))
        return true;
    Fail(std::string("missing \"") + key + "\"");
    return false;
}

bool JsonReader::Number(const Json& j, double& out) {
    if (!j.is_number()) {
        Fail("expected a number");
        return false;
    }
    const double v = j.get<double>();
    // The parser already refuses numbers like 1e400; this stops an infinity or NaN in a value
    // built by code.
    if (!std::isfinite(v)) {
        Fail("number out of range");
        return false;
    }
    out = v;
    return true;
}

bool JsonReader::Number(const Json& j, JsonRange range, double& out) {
    // Read into a local, so that `out` is untouched when the number is valid but outside the
    // range.
    double v = 0;
    if (!Number(j, v))
        return false;
    // With Above(0, 10) the value 0 fails as "must be more than 0, not 0"; with From(0, 10) it
    // passes.
    if (range.m_loOpen ? !(v > range.m_lo) : !(v >= range.m_lo)) {
        Fail("must be " + std::string(range.m_loOpen ? "more than " : "at least ") + ShortNumber(range.m_lo) +
             ", not " + ShortNumber(v));
        return false;
    }
    if (v > range.m_hi) {
        Fail("must be at most " + ShortNumber(range.m_hi) + ", not " + ShortNumber(v));
        return false;
    }
    out = v;
    return true;
}

bool JsonReader::Number(const Json& j, float& out) {
    double v = 0;
    if (!Number(j, v))
        return false;
    // Checked on the double, before the narrowing: the limit lies well below the largest float, so
    // the cast cannot overflow.
    if (std::fabs(v) > kMaxFloatMagnitude) {
        Fail("number out of range");
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

bool JsonReader::WholeNumber(const Json& j, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    if (!j.is_number_integer()) {
        Fail("expected a whole number");
        return false;
    }
    // Unsigned values above the signed range would wrap in get<int64_t>; they are out of range anyway.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) {
        Fail("must be at most " + std::to_string(hi));
        return false;
    }
    const auto v = j.get<std::int64_t>();
    // From 0 to 255, a parsed 300 has already failed above, since the parser stores non-negative
    // integers as unsigned; -5 is signed and fails here.
    if (v < lo || v > hi) {
        Fail("must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
             std::to_string(v));
        return false;
    }
    out = v;
    return true;
}

bool JsonReader::Name(const Json& j, std::string& out) {
    // The type is tested first because get_ref throws on anything but a string.
    if (!j.is_string() || j.get_ref<const std::string&>().empty()) {
        Fail("expected a non-empty name");
        return false;
    }
    out = j.get<std::string>();
    return true;
}

bool JsonReader::String(const Json& j, std::string& out) {
    if (!j.is_string()) {
        Fail("expected a string");
        return false;
    }
    out = j.get<std::string>();
    return true;
}

bool JsonReader::Bool(const Json& j, bool& out) {
    if (!j.is_boolean()) {
        Fail("expected true or false");
        return false;
    }
    out = j.get<bool>();
    return true;
}

bool JsonReader::Colour(const Json& j, Color& out) {
    static const char* kForms = "a colour is \"#rrggbb\", \"#rrggbbaa\", [r, g, b] or [r, g, b, a]";
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        // Only these two lengths leave an even number of digits after the '#', which keeps s[i +
        // 1] inside the string.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float ch[4] = {1, 1, 1, 1};
            bool ok = true;
            for (std::size_t i = 1; ok && i < s.size(); i += 2) {
                const int hi = HexDigitValue(s[i]), lo = HexDigitValue(s[i + 1]);
                ok = hi >= 0 && lo >= 0;
                // For i = 1, 3, 5, 7 the channel i / 2 is 0, 1, 2, 3. "#ff8000" gives 1, 128 / 255
                // and 0, and alpha keeps its initial 1.
                if (ok)
                    ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                out = {ch[0], ch[1], ch[2], ch[3]};
                return true;
            }
        }
        // Reached by a wrong length, a missing '#' and a bad hex digit alike.
        Fail(std::string(kForms) + ", not " + JsonDescribe(j));
        return false;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
        Fail(std::string(kForms) + ", not " + JsonDescribe(j));
        return false;
    }
    float ch[4] = {1, 1, 1, 1};
    bool ok = true;
    // Goes on after a bad channel, so each one gets its own fault at its own index; `out` is set
    // only if all passed.
    for (std::size_t i = 0; i < j.size(); ++i) {
        At at(*this, i);
        double v = 0;
        if (!Number(j[i], v)) {
            ok = false;
        } else if (v < 0 || v > 1) {
            Fail("colour channels run from 0 to 1, not " + ShortNumber(v));
            ok = false;
        } else {
            ch[i] = static_cast<float>(v);
        }
    }
    if (ok)
        out = {ch[0], ch[1], ch[2], ch[3]};
    return ok;
}

// The library stores the value as a double, and widening the float directly would show its binary
// error. The shortest decimal text is read back as a double instead. The buffer is not
// null-terminated, so res.ptr marks its end.
Json FloatJson(float value) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    return d;
}

Json ColorToJson(Color colour) {
    const float ch[4] = {colour.r, colour.g, colour.b, colour.a};
    bool whole = true;
    std::uint32_t value = 0;
    for (float c : ch) {
        // A channel of 128 / 255 rounds to 128 and divides back to itself, so hex will do. 0.5
        // rounds to 128 as well but reads back as about 0.502, so the list form is used.
        const float rounded = std::round(c * 255.0f);
        // hex gives k / 255 exactly, so only a channel that reads back to the same float may be written so
        whole = whole && c >= 0 && c <= 1 && rounded / 255.0f == c;
        // Packs red into the highest byte and alpha into the lowest. It runs even for channels
        // already ruled out, and the clamp keeps a negative or oversized one within a byte for the
        // cast.
        value = value * 256 + static_cast<std::uint32_t>(std::clamp(rounded, 0.0f, 255.0f));
    }
    if (!whole)
        return Json::array(
            {FloatJson(colour.r), FloatJson(colour.g), FloatJson(colour.b), FloatJson(colour.a)});
    static const char* kHex = "0123456789abcdef";
    const int digits = colour.a == 1 ? 6 : 8;
    // Drops the alpha byte, 0xff8000ff becoming 0xff8000; Colour fills in alpha 1 when it is left
    // out.
    if (digits == 6)
        value >>= 8;
    std::string text(static_cast<std::size_t>(digits + 1), '#');
    // Fills from the right, lowest digit first, and stops at 1 so that the '#' at index 0 stays.
    for (int i = digits; i >= 1; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kHex[value & 0xf];
    return text;
}

} // namespace eng
