#include "engine/core/JsonReader.hpp"

#include <algorithm>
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
            top.m_key = parsed.get<std::string>();
            if (!top.m_keys.insert(top.m_key).second && m_duplicate.empty())
                m_duplicate = Pointer();
            break;
        }
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            m_stack.pop_back();
            AfterValue();
            break;
        case Json::parse_event_t::value:
            AfterValue();
            break;
        }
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

} // namespace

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
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ShortNumber(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", value);
    return buf;
}

std::optional<Json> JsonReader::Parse(std::string_view text) {
    DuplicateKeyFinder finder;
    Json doc;
    try {
        doc = Json::parse(text.begin(), text.end(), std::ref(finder));
    } catch (const Json::exception& e) {
        // Syntax errors, and numbers too large for any type (out_of_range), both end here.
        m_errors.push_back(m_source + ": not valid JSON: " + e.what());
        return std::nullopt;
    }
    if (!finder.Duplicate().empty()) {
        m_errors.push_back(m_source + ": " + finder.Duplicate() + ": key repeated in the same object");
        return std::nullopt;
    }
    return doc;
}

std::string JsonReader::Where() const {
    if (m_path.empty())
        return "/";
    std::string out;
    for (const std::string& s : m_path)
        out += "/" + JsonPointerSegment(s);
    return out;
}

void JsonReader::Fail(const std::string& message) {
    m_errors.push_back(m_source + ": " + Where() + ": " + message);
}

void JsonReader::FailAt(const std::string& key, const std::string& message) {
    At at(*this, key);
    Fail(message);
}

void JsonReader::AddError(std::string_view placeAndMessage) {
    m_errors.push_back(m_source + ": " + std::string(placeAndMessage));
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

void JsonReader::CheckKeys(const Json& obj, std::span<const std::string_view> allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
            FailAt(it.key(), "unknown key");
}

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
    if (!std::isfinite(v)) {
        Fail("number out of range");
        return false;
    }
    out = v;
    return true;
}

bool JsonReader::Number(const Json& j, JsonRange range, double& out) {
    double v = 0;
    if (!Number(j, v))
        return false;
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
    if (v < lo || v > hi) {
        Fail("must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
             std::to_string(v));
        return false;
    }
    out = v;
    return true;
}

bool JsonReader::Name(const Json& j, std::string& out) {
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

} // namespace eng
