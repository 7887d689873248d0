/*
 * Keeps a typed key-value store (32-bit integers and byte strings) in memory and saves it as one
 * checksummed JSON document. PrefStore::Open reads the file and runs it through StoreReader; a
 * file that cannot be read or fails a check is moved aside, and the store starts empty with a
 * failed load status. Setters and deletes touch only memory until Flush encodes the entries,
 * writes a temporary file and renames it over the old one. Both directions share EntriesDigest, so
 * encoder and reader must agree on its byte layout. Prefs wraps a single process-wide PrefStore,
 * which has to be opened before Store is called.
 */
#include "engine/prefs/Prefs.hpp"

#include "engine/core/JsonReader.hpp"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace {

constexpr std::string_view kFormatName = "loo-prefs";
constexpr std::int64_t kFormatVersion = 1;
// Flush names its temporaries with this infix and later sweeps leftovers by the same one, so both
// uses have to stay in step.
constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::string_view kDamagedInfix = ".damaged-";

// A function-local static is built on first use, so a sink can be installed or a warning raised
// even during static initialisation of other code.
std::function<void(std::string_view)>& LogSink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

void Warn(std::string_view message) {
    // With no sink installed the message goes to stderr. The length is passed explicitly because a
    // string_view need not end in a NUL.
    if (auto& sink = LogSink())
        sink(message);
    else
        std::fprintf(stderr, "[warning] prefs: %.*s\n", static_cast<int>(message.size()), message.data());
}

// prefs uses no engine module but the document reader, so it carries its own programmer-error check
[[noreturn]] void Fatal(std::string_view message) {
    std::fprintf(stderr, "prefs: %.*s\n", static_cast<int>(message.size()), message.data());
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

std::string ErrnoText(int error) {
    return std::system_category().message(error);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. It must be at least as strict as
// the JSON writer, which would otherwise throw on what we let through as text.
bool IsValidUtf8(std::string_view text) {
    // Each pass decodes one character: the lead byte gives the length, the payload bits and the
    // smallest code point that length may carry. For example C3 A9 gives 3, then (3 << 6) | 0x29 =
    // 0xE9, which is at least 0x80 and passes.
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t min = 0;
        std::uint32_t code = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            min = 0x80;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            min = 0x800;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            min = 0x10000;
            code = c & 0x07;
        } else {
            // A continuation byte in lead position (0x80 to 0xBF) or a lead of 0xF8 and above ends
            // here.
            return false;
        }
        // i is below n, so the subtraction cannot wrap, and the check keeps the inner loop from
        // reading past the end of a truncated sequence.
        if (n - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (cc & 0x3F);
        }
        // C0 AF decodes to 0x2F, below the two-byte minimum of 0x80, and is refused as overlong.
        // Leads F5 to F7 pass the mask test above and are caught here by the upper limit.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits four 6-bit digits. A short tail is filled with zero
// bits and '=': "Ma" becomes 0x4D6100, digits 19, 22 and 4, so "TWE=". Bytes go through unsigned
// char because a negative char would smear sign bits over its neighbours.
std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Only the exact form Base64Encode writes is accepted: padding required, unused bits zero, no whitespace.
std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Counts at most two trailing '='. With "A===" the count is 2, so the '=' at position 1 falls
    // before 4 - padding and the text is refused.
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            std::uint32_t digit = 0;
            if (c == '=') {
                // An '=' is allowed only in the last group and only in the counted padding places;
                // the digit branch below refuses the reverse, a digit in a padding place.
                if (!last || k < 4 - padding)
                    return std::nullopt;
            } else {
                const std::size_t pos = kBase64Alphabet.find(c);
                if (pos == std::string_view::npos || (last && k >= 4 - padding))
                    return std::nullopt;
                digit = static_cast<std::uint32_t>(pos);
            }
            v = (v << 6) | digit;
        }
        const std::size_t produced = last ? 3 - padding : 3;
        // Bits that belong to no output byte must be zero, so that one value has one spelling.
        // "TWE=" gives 0x4D6100 and passes, while "TWF=" gives 0x4D6140 and is refused for its low
        // byte 0x40.
        if ((produced == 1 && (v & 0xFFFF) != 0) || (produced == 2 && (v & 0xFF) != 0))
            return std::nullopt;
        out += static_cast<char>((v >> 16) & 0xFF);
        if (produced >= 2)
            out += static_cast<char>((v >> 8) & 0xFF);
        if (produced == 3)
            out += static_cast<char>(v & 0xFF);
    }
    return out;
}

// Writes the low byte first whatever the machine's byte order, so a checksum made on one platform
// holds on another.
void AppendU32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

using Entries = std::map<std::string, std::variant<std::int32_t, std::string>, std::less<>>;

// Hashes a binary form of the entries and returns it as lower-case hex. Key and string lengths
// come before their bytes and a type letter before each value, so neighbouring fields cannot run
// together. Key "a" with integer 5 adds 01 00 00 00, 'a', 'i', 05 00 00 00. Changing this layout
// makes existing files fail their checksum.
std::string EntriesDigest(const Entries& entries) {
    std::string canonical(kFormatName);
    canonical += '\0';
    canonical += '1';
    canonical += '\0';
    for (const auto& [key, value] : entries) {
        AppendU32(canonical, static_cast<std::uint32_t>(key.size()));
        canonical += key;
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            canonical += 'i';
            AppendU32(canonical, static_cast<std::uint32_t>(*i));
        } else {
            const auto& s = std::get<std::string>(value);
            // Text and base64 entries share the tag 's': the digest covers the decoded bytes, not
            // the JSON form chosen for them.
            canonical += 's';
            AppendU32(canonical, static_cast<std::uint32_t>(s.size()));
            canonical += s;
        }
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestLength = 0;
    if (EVP_Digest(canonical.data(), canonical.size(), digest.data(), &digestLength, EVP_sha256(), nullptr) !=
        1)
        Fatal("SHA-256 is unavailable in libcrypto");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < digestLength; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

/// Reads a whole store document. The first fault makes the file damaged, so reading stops there: what
/// follows a broken part is not worth describing.
class StoreReader final : public JsonReader {
public:
    explicit StoreReader(std::string source) : JsonReader(std::move(source)) {}

    // Entries collect in a local map that is returned only after the whole document, checksum
    // included, has passed, so a caller cannot receive half a file.
    Result<Entries> Read(std::string_view text) {
        // An empty file gets its own message here instead of a parser error.
        if (text.empty()) {
            Fail("the file is empty");
            return TakeFailure();
        }
        std::optional<Json> doc = Parse(text);
        if (!doc)
            return TakeFailure();
        Entries entries;
        if (!ReadDocument(*doc, entries))
            return TakeFailure();
        return entries;
    }

private:
    using Json = nlohmann::json;

    bool ReadDocument(const Json& doc, Entries& out) {
        if (!doc.is_object()) {
            Fail("the top level is not a JSON object but " + JsonDescribe(doc));
            return false;
        }
        // The checksum covers the entries alone, so a stray top-level member would go unnoticed
        // without this loop.
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (it.key() != "format" && it.key() != "version" && it.key() != "entries" &&
                it.key() != "sha256") {
                FailAt(it.key(), "unexpected member at the top level");
                return false;
            }
        }
        // The lookups below use operator[] on a const object, which has no defined result for an
        // absent key, so presence is established first.
        for (const char* required : {"format", "version", "entries", "sha256"}) {
            if (!doc.contains(required)) {
                Fail(std::string("missing member \"") + required + "\" at the top level");
                return false;
            }
        }
        const Json& format = doc["format"];
        if (!format.is_string() || format.get_ref<const std::string&>() != kFormatName) {
            FailAt("format", "\"format\" is " + JsonDescribe(format) + ", expected \"" +
                                 std::string(kFormatName) + "\"");
            return false;
        }
        const Json& version = doc["version"];
        // An integer is required, so 1.0 is refused although it equals 1.
        if (!version.is_number_integer() || version.get<std::int64_t>() != kFormatVersion) {
            const std::string shown = version.is_number_integer() ? version.dump() : JsonDescribe(version);
            FailAt("version", "\"version\" is " + shown + ", this build reads version " +
                                  std::to_string(kFormatVersion));
            return false;
        }
        const Json& entries = doc["entries"];
        if (!entries.is_object()) {
            FailAt("entries", "\"entries\" is not a JSON object but " + JsonDescribe(entries));
            return false;
        }
        At at(*this, "entries");
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            At entry(*this, it.key());
            if (!ReadEntry(it.key(), it.value(), out))
                return false;
        }
        const Json& stored = doc["sha256"];
        if (!stored.is_string()) {
            FailAt("sha256", "\"sha256\" is not a string but " + JsonDescribe(stored));
            return false;
        }
        // The digest is recomputed from the decoded entries, not from the file text. Re-indenting
        // the file or reordering its members leaves it valid; changing a key or a value does not.
        const std::string actual = EntriesDigest(out);
        if (stored.get_ref<const std::string&>() != actual) {
            FailAt("sha256", "checksum mismatch: \"sha256\" is " + JsonDescribe(stored) +
                                 " but the entries give \"" + actual + "\"");
            return false;
        }
        return true;
    }

    // Adds one decoded entry to out, or records a failure and returns false. The single member's
    // name states the type, as in {"int": 5}.
    bool ReadEntry(const std::string& key, const Json& entry, Entries& out) {
        if (!entry.is_object() || entry.size() != 1) {
            Fail("not an object with exactly one of \"int\", \"string\", \"bytes\"");
            return false;
        }
        const auto only = entry.begin();
        const std::string& kind = only.key();
        const Json& value = only.value();
        At at(*this, kind);
        if (kind == "int") {
            if (!value.is_number_integer()) {
                Fail(JsonDescribe(value) + " is not an integer");
                return false;
            }
            // a huge unsigned number must not wrap into range through the signed read
            const bool inRange =
                value.is_number_unsigned()
                    ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                    : value.get<std::int64_t>() >= INT32_MIN && value.get<std::int64_t>() <= INT32_MAX;
            // 18446744073709551615 is held as unsigned and fails the first comparison; read as a
            // signed 64-bit number it would be -1 and pass.
            if (!inRange) {
                Fail(JsonDescribe(value) + " is outside the 32-bit range");
                return false;
            }
            out.emplace(key, static_cast<std::int32_t>(value.get<std::int64_t>()));
        } else if (kind == "string") {
            if (!value.is_string()) {
                Fail(JsonDescribe(value) + " is not a string");
                return false;
            }
            out.emplace(key, value.get<std::string>());
        } else if (kind == "bytes") {
            std::optional<std::string> bytes =
                value.is_string() ? Base64Decode(value.get_ref<const std::string&>()) : std::nullopt;
            if (!bytes) {
                Fail("not padded base64 text");
                return false;
            }
            // The decoded bytes go into the same string alternative as text, so after loading
            // nothing tells the two forms apart. Encode decides afresh at the next save.
            out.emplace(key, std::move(*bytes));
        } else {
            Fail("unknown member (an entry holds one of \"int\", \"string\", \"bytes\")");
            return false;
        }
        return true;
    }
};

// Builds the file text from the entries in the shape ReadDocument accepts. ordered_json keeps the
// members in the order they are added, so the format name comes first and the checksum last.
std::string Encode(const Entries& entries) {
    nlohmann::ordered_json doc;
    doc["format"] = kFormatName;
    doc["version"] = kFormatVersion;
    // Starting from an explicit object makes an empty store write {} for its entries. A default
    // value would be null, which the reader refuses.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    for (const auto& [key, value] : entries) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            // The inner pair with a string first is taken by the JSON library as a member, so this
            // builds the object {"int": value} and not an array.
            body[key] = {{"int", *i}};
        } else {
            const auto& s = std::get<std::string>(value);
            // The JSON writer throws on invalid UTF-8, so such strings are stored as base64 under
            // "bytes".
            if (IsValidUtf8(s))
                body[key] = {{"string", s}};
            else
                body[key] = {{"bytes", Base64Encode(s)}};
        }
    }
    doc["entries"] = std::move(body);
    doc["sha256"] = EntriesDigest(entries);
    return doc.dump(2) + "\n";
}

// Missing is kept apart from Failed because an absent file is an ordinary first start, while a
// failed read leads to the file being set aside.
enum class ReadStatus { Ok, Missing, Failed };

// bytes holds the whole file only when status is Ok; a read error part-way leaves what had arrived
// so far. error carries no path, so the caller adds it.
struct ReadOutcome {
    ReadStatus status = ReadStatus::Ok;
    std::string bytes;
    std::string error;
};

ReadOutcome ReadWholeFile(const std::filesystem::path& path) {
    ReadOutcome out;
    // non-blocking so that a FIFO in the file's place cannot hang the start-up
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // errno is copied at once, before later calls can change it.
        const int error = errno;
        out.status = error == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
        out.error = "cannot open it: " + ErrnoText(error);
        return out;
    }
    // The check runs on the open descriptor and not on the path, so it describes the very file
    // that is read below.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        out.status = ReadStatus::Failed;
        out.error = "it is not a regular file";
        ::close(fd);
        return out;
    }
    std::array<char, 16384> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            out.bytes.append(buffer.data(), static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            out.status = ReadStatus::Failed;
            out.error = "cannot read it: " + ErrnoText(errno);
            break;
        }
    }
    ::close(fd);
    return out;
}

// write may accept fewer bytes than offered, so the loop drops what was taken and offers the rest.
// On false, errno still holds the cause, which Flush reads straight away.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// The rename into a directory is durable only once the directory itself reaches the disk.
int SyncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    return error;
}

// Gives 15 characters of UTC date and time, independent of the local time zone. The resolution is
// one second, which is why SetAside may need a numbered suffix.
std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &parts);
    return text.data();
}

// Moves `path` to a fresh "<name>.damaged-<stamp>[-n]" beside it. Never replaces an existing file: the
// rename refuses to, and where the file system cannot refuse, a hard link (which cannot replace either)
// takes its place.
Result<std::filesystem::path> SetAside(const std::filesystem::path& dir, const std::string& fileName) {
    const std::filesystem::path source = dir / fileName;
    const std::string base = fileName + std::string(kDamagedInfix) + UtcStamp();
    // Tries the plain stamped name first, then "-1" up to "-9999". A taken name (EEXIST) moves on
    // to the next number; other errors end the search.
    for (int n = 0; n < 10000; ++n) {
        const std::filesystem::path target = dir / (n == 0 ? base : base + "-" + std::to_string(n));
        int result = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        // EINVAL or ENOSYS here means the no-replace rename is not supported. If link then finds
        // the name taken it also sets EEXIST, so the loop continues in the same way.
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            result = ::link(source.c_str(), target.c_str());
            if (result == 0 && ::unlink(source.c_str()) != 0)
                return Fail("linked as " + target.string() +
                            " but cannot remove the original: " + ErrnoText(errno));
        }
        if (result == 0) {
            // The move has already happened, so a failed sync is only a warning and the new path
            // is still returned.
            if (const int syncError = SyncDirectory(dir); syncError != 0)
                Warn("set " + source.string() + " aside as " + target.string() + " but cannot sync " +
                     dir.string() + ": " + ErrnoText(syncError));
            return target;
        }
        if (errno != EEXIST)
            return Fail("cannot rename it to " + target.string() + ": " + ErrnoText(errno));
    }
    return Fail("every name " + base + "-N is taken");
}

} // namespace

// An empty directory becomes ".", so that later calls have a real name to open and list. m_path is
// built from the members because the parameters have been moved from by then.
PrefStore::PrefStore(std::filesystem::path dir, std::string fileName)
    : m_dir(dir.empty() ? std::filesystem::path(".") : std::move(dir)), m_fileName(std::move(fileName)),
      m_path(m_dir / m_fileName) {}

// Always hands back a usable store; trouble with the file shows in m_loadStatus and a warning, not
// in a missing result. Only a malformed file name is fatal, since that is an error in the calling
// program.
PrefStore PrefStore::Open(std::filesystem::path dir, std::string fileName) {
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        Fatal("the preference file name \"" + fileName + "\" is not a plain file name");
    PrefStore store(std::move(dir), std::move(fileName));

    ReadOutcome read = ReadWholeFile(store.m_path);
    // A missing directory also ends here, since opening a file in it gives ENOENT too. Nothing is
    // created on disk at this point.
    if (read.status == ReadStatus::Missing)
        return store;
    std::string problem;
    if (read.status == ReadStatus::Ok) {
        Result<Entries> decoded = StoreReader(store.m_path.string()).Read(read.bytes);
        if (decoded) {
            store.m_entries = decoded.TakeValue();
            return store;
        }
        // each error names the file already; the set-aside note follows the last
        problem = decoded.ErrorText();
    } else {
        problem = store.m_path.string() + ": " + read.error;
    }

    Result<std::filesystem::path> setAside = SetAside(store.m_dir, store.m_fileName);
    if (setAside) {
        store.m_setAsidePath = setAside.TakeValue();
        problem += "; set aside as " + store.m_setAsidePath.string() + ", starting from defaults";
    } else {
        // The old file is still in place, so this flag makes Flush retry the move before it may
        // write over that path.
        store.m_mustSetAside = true;
        problem += "; cannot set it aside (" + setAside.ErrorText() +
                   "), starting from defaults and it will not be replaced until it is set aside";
    }
    store.m_loadStatus = Fail(problem);
    Warn(problem);
    return store;
}

// A key that holds a string yields the fallback just as an absent key does; stored values are not
// converted between types.
std::int32_t PrefStore::GetInt(std::string_view key, std::int32_t fallback) const {
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return fallback;
    const auto* value = std::get_if<std::int32_t>(&found->second);
    return value ? *value : fallback;
}

// Replaces an existing value of either type. The key is checked here because it becomes a JSON
// member name, and those have no base64 form to fall back on.
void PrefStore::SetInt(std::string_view key, std::int32_t value) {
    if (!IsValidUtf8(key))
        Fatal("a preference key must be valid UTF-8");
    m_entries.insert_or_assign(std::string(key), value);
}

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return std::string(fallback);
    const auto* value = std::get_if<std::string>(&found->second);
    return value ? *value : std::string(fallback);
}

// Only the key must be UTF-8. The value may hold arbitrary bytes, and Encode picks a form that can
// carry them.
void PrefStore::SetString(std::string_view key, std::string_view value) {
    if (!IsValidUtf8(key))
        Fatal("a preference key must be valid UTF-8");
    m_entries.insert_or_assign(std::string(key), std::string(value));
}

bool PrefStore::HasKey(std::string_view key) const {
    return m_entries.find(key) != m_entries.end();
}

void PrefStore::DeleteKey(std::string_view key) {
    if (const auto found = m_entries.find(key); found != m_entries.end())
        m_entries.erase(found);
}

void PrefStore::DeleteAll() {
    m_entries.clear();
}

// Saves all entries by writing a temporary file, syncing it, renaming it over the old file and
// syncing the directory, in that order. Renaming before the file sync could leave an incomplete
// file under the real name after a power loss. A failure before the rename leaves the old file as
// it was.
Status PrefStore::Flush() {
    auto failure = [this](std::string what) -> Status {
        std::string message = m_path.string() + ": " + what;
        Warn(message);
        return Fail(std::move(message));
    };

    if (m_mustSetAside) {
        std::error_code ec;
        // Only a definite "not found" counts as gone. If the status cannot be determined, the file
        // is treated as present and SetAside has to succeed first. The link itself is examined,
        // not its target.
        const bool stillThere =
            std::filesystem::symlink_status(m_path, ec).type() != std::filesystem::file_type::not_found;
        if (stillThere) {
            Result<std::filesystem::path> movedTo = SetAside(m_dir, m_fileName);
            if (!movedTo)
                return failure("not replaced, because the damaged file there cannot be set aside (" +
                               movedTo.ErrorText() + ")");
            Warn("set the damaged " + m_path.string() + " aside as " + movedTo->string());
        }
        // Cleared only once the path is free, so a failed move is tried again by the next Flush.
        m_mustSetAside = false;
    }

    const std::string text = Encode(m_entries);

    // The temporary sits in the target's own directory because rename cannot cross file systems.
    // mkostemp needs the six X's at the very end and overwrites them in place, hence the writable,
    // NUL-terminated copy.
    std::string pattern = (m_dir / (m_fileName + std::string(kTempInfix) + "XXXXXX")).string();
    std::vector<char> tempName(pattern.begin(), pattern.end());
    tempName.push_back('\0');
    // mkostemp creates the file with mode 0600, and the rename carries that mode over to the
    // preference file.
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return failure("cannot create a temporary file in " + m_dir.string() + ": " + ErrnoText(errno));
    const std::filesystem::path tempPath(tempName.data());

    // Removes the temporary and reports the error. The errno value comes in as an argument because
    // unlink, or a close before it, may overwrite errno.
    auto abandon = [&](std::string what, int error) {
        ::unlink(tempPath.c_str());
        return failure(what + " " + tempPath.string() + ": " + ErrnoText(error));
    };
    if (!WriteAll(fd, text)) {
        const int error = errno;
        ::close(fd);
        return abandon("cannot write", error);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return abandon("cannot sync", error);
    }
    // Some file systems report a write error only at close, so its result is checked before the
    // rename.
    if (::close(fd) != 0)
        return abandon("cannot close", errno);
    if (::rename(tempPath.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        ::unlink(tempPath.c_str());
        return failure("cannot rename " + tempPath.string() + " over it: " + ErrnoText(error));
    }
    // By now the new content is already visible under the real name; the failure means only that
    // its durability is not assured.
    if (const int error = SyncDirectory(m_dir); error != 0)
        return failure("written, but the directory " + m_dir.string() +
                       " cannot be synced, so the new file may not " +
                       "survive a power loss: " + ErrnoText(error));

    // The sweep runs after a successful write and, once it has fully succeeded, is skipped for the
    // rest of this store's life.
    if (m_staleTempsRemoved)
        return Success();
    // what a killed flush left behind; our own temporary is already renamed away
    const std::string tempPrefix = m_fileName + std::string(kTempInfix);
    std::error_code ec;
    bool removedAll = true;
    for (std::filesystem::directory_iterator it(m_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Matches names that start with the file name plus the temporary infix and have at least
        // one character after it. The preference file and its set-aside copies do not match.
        if (name.size() > tempPrefix.size() && name.compare(0, tempPrefix.size(), tempPrefix) == 0) {
            std::error_code removeError;
            // remove returns false without an error when the file is already gone, so only a real
            // error counts as left over.
            if (!std::filesystem::remove(it->path(), removeError) && removeError) {
                removedAll = false;
                Warn("cannot remove the stale temporary file " + it->path().string() + ": " +
                     removeError.message());
            }
        }
    }
    // Trouble in the sweep is only warned about, because the preferences themselves are already
    // saved.
    if (ec)
        Warn("cannot list " + m_dir.string() + " to remove stale temporary files: " + ec.message());
    // tried again at the next flush until every one is gone
    m_staleTempsRemoved = !ec && removedAll;
    return Success();
}

// Replaces the sink for all stores in the process. Passing an empty function brings back the
// stderr output.
void PrefStore::SetLogSink(std::function<void(std::string_view)> sink) {
    LogSink() = std::move(sink);
}

namespace {

// The optional separates "not opened" from "opened but empty", and Store and IsOpen rely on that
// difference.
std::optional<PrefStore>& GlobalStore() {
    static std::optional<PrefStore> store;
    return store;
}

} // namespace

// A failed status still leaves a store open and usable, starting from defaults. Opening again
// replaces the current store, and no Flush is called on it here.
Status Prefs::Open(std::filesystem::path dir, std::string fileName) {
    GlobalStore().emplace(PrefStore::Open(std::move(dir), std::move(fileName)));
    return GlobalStore()->LoadStatus();
}

// Makes no Flush call, so changes to be kept must be flushed beforehand. References obtained from
// Store are invalid afterwards.
void Prefs::Close() {
    GlobalStore().reset();
}

bool Prefs::IsOpen() {
    return GlobalStore().has_value();
}

// The reference points into the global optional and stays usable only until Close or another Open.
PrefStore& Prefs::Store() {
    if (!GlobalStore())
        Fatal("Prefs used before Prefs::Open");
    return *GlobalStore();
}

} // namespace eng
