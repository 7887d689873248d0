#pragma once
// The common part of our JSON document loaders: parsing that refuses repeated keys, the JSON pointer of the
// value being read, and small checked readers that report "source: /pointer: message" and go on, so that
// one pass over a document shows as many faults as it can.
//
// A loader derives from JsonReader, steps into members and elements with a JsonReader::At for as long as
// it reads them, and calls the readers at the value's own place. Each reader says whether the value was
// usable and leaves its output alone when it was not.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// One segment of a JSON pointer, escaped as RFC 6901 asks ("~" becomes "~0", "/" becomes "~1").
std::string JsonPointerSegment(std::string_view key);
/// A string from a document, quoted and escaped for a message; bad UTF-8 is replaced, never copied.
std::string JsonQuote(std::string_view text);
/// A number for a message: at most six significant digits, no trailing zeros ("0.5", "20000", "1e+06").
std::string ShortNumber(double value);

/// Limits of a number: from m_lo (or above it, when m_loOpen) up to m_hi, both included otherwise.
struct JsonRange {
    double m_lo = 0;
    double m_hi = 0;
    bool m_loOpen = false;

    /// More than `lo`, at most `hi`.
    static constexpr JsonRange Above(double lo, double hi) { return {lo, hi, true}; }
    /// At least `lo`, at most `hi`.
    static constexpr JsonRange From(double lo, double hi) { return {lo, hi, false}; }
};

class JsonReader {
public:
    /// `source` (usually the file's path) starts every error.
    explicit JsonReader(std::string source) : m_source(std::move(source)) {}

    /// Steps into a member or an element for the lifetime of the scope.
    class At {
    public:
        At(JsonReader& reader, std::string segment) : m_reader(reader) {
            m_reader.m_path.push_back(std::move(segment));
        }
        At(JsonReader& reader, std::size_t index) : At(reader, std::to_string(index)) {}
        ~At() { m_reader.m_path.pop_back(); }
        At(const At&) = delete;
        At& operator=(const At&) = delete;

    private:
        JsonReader& m_reader;
    };

    /// The whole document, or nothing with the error recorded: text that is not JSON, or a key repeated in
    /// one object (which the parser would otherwise settle silently by keeping the last value). Never throws.
    [[nodiscard]] std::optional<nlohmann::json> Parse(std::string_view text);

    const std::string& Source() const { return m_source; }
    /// The JSON pointer of the value being read; "/" for the document itself.
    std::string Where() const;
    /// Records `message` at the current place.
    void Fail(const std::string& message);
    /// Records `message` at member `key` of the current value.
    void FailAt(const std::string& key, const std::string& message);
    /// Records a fault whose place is already in `placeAndMessage` ("/pointer: message").
    void AddError(std::string_view placeAndMessage);

    std::size_t ErrorCount() const { return m_errors.size(); }
    bool HasErrors() const { return !m_errors.empty(); }
    /// Every fault so far, in the order found; the reader keeps none.
    std::vector<std::string> TakeErrors() { return std::move(m_errors); }

    // ---- readers of the current value ----

    /// "expected an object" otherwise.
    bool IsObject(const nlohmann::json& j);
    /// "expected a list" otherwise.
    bool IsArray(const nlohmann::json& j);
    /// Reports every member of `obj` whose name is not in `allowed`, at the member.
    void CheckKeys(const nlohmann::json& obj, std::initializer_list<std::string_view> allowed) {
        CheckKeys(obj, std::span<const std::string_view>(allowed.begin(), allowed.size()));
    }
    void CheckKeys(const nlohmann::json& obj, std::span<const std::string_view> allowed);
    /// Reports a missing member at the object.
    bool Require(const nlohmann::json& obj, const char* key);
    /// Any finite number.
    bool Number(const nlohmann::json& j, double& out);
    /// A finite number inside `range`.
    bool Number(const nlohmann::json& j, JsonRange range, double& out);
    /// A number of at most 1e30 either way, so that arithmetic in floats stays far from overflowing.
    bool Number(const nlohmann::json& j, float& out);
    /// An integer from `lo` to `hi`; "2.0" is not one.
    bool WholeNumber(const nlohmann::json& j, std::int64_t lo, std::int64_t hi, std::int64_t& out);
    /// A string that is not empty.
    bool Name(const nlohmann::json& j, std::string& out);
    bool String(const nlohmann::json& j, std::string& out);
    bool Bool(const nlohmann::json& j, bool& out);

    // ---- readers of a member, at the member's place ----

    /// Reads member `key` of `obj` with `read(value)` when it is there; absent is fine and reads nothing.
    template <class Read> bool Optional(const nlohmann::json& obj, const char* key, Read&& read) {
        auto it = obj.find(key);
        if (it == obj.end())
            return true;
        At at(*this, key);
        return read(*it);
    }
    /// As Optional, but a missing member is a fault.
    template <class Read> bool Required(const nlohmann::json& obj, const char* key, Read&& read) {
        return Require(obj, key) && Optional(obj, key, read);
    }
    template <class T> bool OptionalNumber(const nlohmann::json& obj, const char* key, T& out) {
        return Optional(obj, key, [&](const nlohmann::json& j) { return Number(j, out); });
    }
    template <class T> bool RequiredNumber(const nlohmann::json& obj, const char* key, T& out) {
        return Required(obj, key, [&](const nlohmann::json& j) { return Number(j, out); });
    }
    bool OptionalNumber(const nlohmann::json& obj, const char* key, JsonRange range, double& out) {
        return Optional(obj, key, [&](const nlohmann::json& j) { return Number(j, range, out); });
    }
    bool RequiredNumber(const nlohmann::json& obj, const char* key, JsonRange range, double& out) {
        return Required(obj, key, [&](const nlohmann::json& j) { return Number(j, range, out); });
    }
    bool RequiredName(const nlohmann::json& obj, const char* key, std::string& out) {
        return Required(obj, key, [&](const nlohmann::json& j) { return Name(j, out); });
    }

private:
    std::string m_source;
    std::vector<std::string> m_path;
    std::vector<std::string> m_errors;
};

} // namespace eng
