#pragma once
// The key-value preference store: 32-bit integers and byte strings under string keys, kept in one file.
//
// File format (UTF-8 JSON, written with two-space indentation):
//
//   {
//     "format": "loo-prefs",
//     "version": 1,
//     "entries": {
//       "coins":  { "int": 120 },
//       "name":   { "string": "Zoë, \"the\" one\n" },
//       "blob":   { "bytes": "3q2+7w==" }
//     },
//     "sha256": "<64 lowercase hex digits>"
//   }
//
// - Each entry holds exactly one of "int" (a JSON integer in [-2^31, 2^31-1]), "string" (the value when it
//   is valid UTF-8) or "bytes" (standard padded base64 of the value when it is not). "string" and "bytes"
//   both read back as the same kind of value; the split only keeps the file valid JSON.
// - "sha256" is taken over the decoded entries, not over the JSON text, so it does not depend on how a
//   JSON library spaces or escapes things. The digested bytes are "loo-prefs\x001\x00" followed, for each
//   entry in byte order of its key, by: key length (u32, little-endian), key bytes, then either 'i' and
//   the value (i32, little-endian two's complement) or 's', value length (u32, little-endian), value bytes.
// - Anything else — unparsable text, a missing or extra member, a wrong JSON type, an integer out of
//   range, bad base64, a checksum mismatch — makes the file damaged. Nothing is repaired.
//
// Crash safety: Flush writes the whole document to "<file>.tmp-XXXXXX" in the same directory, fsyncs it,
// renames it over the file and fsyncs the directory, so a crash leaves the complete old file or the
// complete new one. Temporary files left by a killed flush are never read, and the next successful flush
// deletes them. A damaged file is renamed to "<file>.damaged-YYYYMMDD-HHMMSS" (UTC; "-1", "-2"... appended
// when that name is taken) and never deleted or overwritten.
//
// Threads: a store is used from the frame thread only. It does no locking, and neither does the
// process-wide Prefs access point.

#include "engine/core/Result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

class PrefStore {
public:
    /// Loads `dir / fileName` if it exists. A damaged or unreadable file is set aside (see the file comment),
    /// reported in LoadStatus() and logged, and the store starts empty. A missing file is not a problem.
    /// The store is usable either way. `fileName` must be a plain file name (no directory part); anything
    /// else is a programmer error.
    [[nodiscard]] static PrefStore Open(std::filesystem::path dir, std::string fileName = "prefs.json");

    /// How Open went: a failure when a file existed but could not be used, its error naming the file, the
    /// fault and where the file was set aside.
    const Status& LoadStatus() const { return m_loadStatus; }
    /// Where Open set the damaged file aside; empty when nothing was.
    const std::filesystem::path& SetAsidePath() const { return m_setAsidePath; }

    PrefStore(PrefStore&&) = default;
    PrefStore& operator=(PrefStore&&) = default;
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    /// The integer under `key`, or `fallback` when the key is absent or holds a string.
    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
    /// Stores an integer under `key`, replacing any value of either type. In memory until Flush.
    /// A key is any valid UTF-8 text; setting a key that is not valid UTF-8 is a programmer error and aborts.
    void SetInt(std::string_view key, std::int32_t value);
    /// The string under `key`, or `fallback` when the key is absent or holds an integer.
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    /// Stores any bytes (NUL included) under `key`, replacing any value of either type. In memory until
    /// Flush. The key follows the same rule as SetInt's.
    void SetString(std::string_view key, std::string_view value);
    /// True when `key` holds a value of either type.
    bool HasKey(std::string_view key) const;
    /// Removes `key` if present. In memory until Flush.
    void DeleteKey(std::string_view key);
    /// Removes every key. In memory until Flush.
    void DeleteAll();
    /// Writes every entry to disk (always a full rewrite, even with no change). On failure the file on disk
    /// is left as it was and the entries stay in memory, so a later Flush may succeed.
    [[nodiscard]] Status Flush();

    /// The file this store reads and writes.
    const std::filesystem::path& GetPath() const { return m_path; }

    /// Where warnings about damaged files and failed flushes go; stderr unless replaced. Passing an empty
    /// function restores stderr. The game routes this into its log when it opens its store
    /// (loo::MainModel::OpenStore).
    static void SetLogSink(std::function<void(std::string_view)> sink);

private:
    using Value = std::variant<std::int32_t, std::string>;

    PrefStore(std::filesystem::path dir, std::string fileName);

    std::filesystem::path m_dir;
    std::string m_fileName;
    std::filesystem::path m_path;
    std::map<std::string, Value, std::less<>> m_entries;
    Status m_loadStatus;
    std::filesystem::path m_setAsidePath;
    // set when a damaged file could not be moved away at Open: it must not be replaced until it is
    bool m_mustSetAside = false;
    // temporary files that a killed flush left behind come from an earlier run: the first flush after
    // opening removes them, later ones need not list the folder again (a failed flush removes its own)
    bool m_staleTempsRemoved = false;
};

/// The process-wide store: where the one PrefStore of a running game lives. Its operations are the
/// store's own, reached through Store(). Open it once at start-up, before any other use; using it while
/// closed is a programmer error and aborts. Frame thread only.
class Prefs {
public:
    /// Opens the store and makes it the process-wide one, replacing (without flushing) any earlier one.
    /// The outcome is the store's LoadStatus() (see PrefStore::Open).
    [[nodiscard]] static Status Open(std::filesystem::path dir, std::string fileName = "prefs.json");
    /// Drops the process-wide store without flushing it.
    static void Close();
    static bool IsOpen();
    /// The process-wide store itself.
    static PrefStore& Store();
};

} // namespace eng
