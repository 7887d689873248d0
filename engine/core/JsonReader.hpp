#pragma once
// The one way text becomes data: every loader of a JSON document (templates, scenes, sprites, shapes,
// skeletons, sound recipes, the preference store, configuration) parses and reads through a JsonReader.
//
// Parsing is strict and safe on any input:
// - a key repeated in one object is an error (the parser would otherwise keep the last value silently);
// - lists and objects nested deeper than kMaxDepth are refused before anything recurses over them;
// - a number too large for any type (1e400) is an error, like a syntax error; nothing throws;
// - a message never copies the document: the library's reason is cut short and made printable.
//
// Reading: a loader derives from JsonReader (or holds one), steps into members and elements with a
// JsonReader::At for as long as it reads them, and calls the readers at the value's own place. Each
// reader reports "source: /pointer: message", says whether the value was usable and leaves its output
// alone when it was not, so that one pass over a document shows as many faults as it can. At most
// kMaxErrors are kept; a last line says how many more there were.

#include "engine/core/Math.hpp"
#include "engine/core/Result.hpp"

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

/// A description of a value for a message: its type, and for a number or a short string the value.
/// Never the whole of a list or an object.
std::string JsonDescribe(const nlohmann::json& value);

class JsonReader {
public:
    /// Deepest nesting of lists and objects in a document.
    static constexpr int kMaxDepth = 128;
    /// Errors kept; a garbage file could otherwise make millions.
    static constexpr std::size_t kMaxErrors = 100;

    /// `source` (usually the file's path) starts every error; with none, errors start at the pointer.
    explicit JsonReader(std::string source) : m_source(std::move(source)) {}
    virtual ~JsonReader() = default;
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    /// Parses a whole document that needs no reading beyond the parse (see Parse).
    static Result<nlohmann::json> ParseText(std::string_view text, std::string source);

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

    /// The whole document, or nothing with the error recorded: text that is not JSON ("source: line L,
    /// column C: not valid JSON (reason)"), nesting deeper than kMaxDepth, or a key repeated in one object
    /// ("source: /pointer: key repeated in the same object"). Never throws.
    [[nodiscard]] std::optional<nlohmann::json> Parse(std::string_view text);

    const std::string& Source() const { return m_source; }
    /// Steps into `segment` until the matching Pop; prefer a scoped At.
    void Push(std::string segment) { m_path.push_back(std::move(segment)); }
    void Pop() { m_path.pop_back(); }
    /// The segments of Where(), unescaped, outermost first: to come back to this place later.
    const std::vector<std::string>& Path() const { return m_path; }
    /// The JSON pointer of the value being read; "/" for the document itself.
    std::string Where() const;
    /// Records `message` at the current place.
    void Fail(const std::string& message);
    /// Records `message` at member `key` of the current value.
    void FailAt(const std::string& key, const std::string& message);
    /// Records a fault whose place is already in `placeAndMessage` ("/pointer: message").
    void AddError(std::string_view placeAndMessage);

    /// Faults found so far, those past the cap included.
    std::size_t ErrorCount() const { return m_errorCount; }
    bool HasErrors() const { return m_errorCount != 0; }
    /// Every fault so far (up to the cap, then a line saying how many more), in the order found; the
    /// reader keeps none.
    std::vector<std::string> TakeErrors();
    /// The faults kept so far, without taking them.
    const std::vector<std::string>& Errors() const { return m_errors; }
    /// The faults as the failure of a Result: `if (reader.HasErrors()) return reader.TakeFailure();`
    Failure TakeFailure() { return eng::Fail(TakeErrors()); }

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
    /// A colour: "#rrggbb", "#rrggbbaa" (hex digits, either case; k / 255 per channel) or [r, g, b] /
    /// [r, g, b, a] with every channel a number from 0 to 1 (alpha 1 when left out).
    bool Colour(const nlohmann::json& j, Color& out);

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

protected:
    /// Replaces the source named in later errors, for a reader made before its file was known.
    void SetSource(std::string source) { m_source = std::move(source); }

private:
    void Record(std::string error);
    /// "source: ", or nothing for a reader without a source.
    std::string Prefix() const;

    std::string m_source;
    std::vector<std::string> m_path;
    std::vector<std::string> m_errors;
    std::size_t m_errorCount = 0;
};

// ---- writing -----------------------------------------------------------------------------------------

/// The shortest number that reads back to the same float: 0.1f is written 0.1, not 0.10000000149.
nlohmann::json FloatJson(float value);
/// A colour as Colour reads it back exactly: "#rrggbb" (alpha 1) or "#rrggbbaa" when every channel is a
/// whole number of 255ths, as hex gives them; otherwise [r, g, b, a] in FloatJson numbers. Nothing is
/// rounded, so a colour written and read again is the same colour.
nlohmann::json ColorToJson(Color colour);

} // namespace eng
