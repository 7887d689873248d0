#pragma once
// The asset bundle: the files of a scene and of everything it uses, in one blob that is checked as a
// whole before anything in it is trusted, and a file source that serves them.
//
// ---- Format (version 1) ------------------------------------------------------------------------------
// All integers are little-endian. The plaintext is:
//
//   header, 64 bytes (four AES blocks)
//      0   8  magic "LOOBNDL1"
//      8   4  version, 1
//     12   4  entry count n
//     16   8  second magic "LOOFILES"   (block 1: still readable when only block 0 decrypted wrongly)
//     24   8  table size T in bytes
//     32   8  data size D in bytes
//     40   8  XXH3-64 of the table
//     48   8  reserved, 0
//     56   8  XXH3-64 of header bytes 0..55
//   entry table, T bytes: n records of 32 bytes, then the n names one after another (no separators)
//      0   8  offset of the entry's bytes from the start of the data
//      8   8  length of the entry in bytes (exact)
//     16   8  XXH3-64 of the entry's bytes
//     24   4  length of the name in bytes
//     28   2  flags: bit 0 = the entry is a scene file (the bundle lists its scenes in table order)
//     30   2  reserved, 0
//   data, D bytes: the entries' bytes, back to back in table order (entry i starts where i-1 ends)
//   padding: 0 to 15 zero bytes, up to a whole number of 16-byte blocks
//
// The bundle is 64 + T + D bytes before its padding. Names are content paths (CheckContentPath), unique.
//
// ---- Checks --------------------------------------------------------------------------------------------
// The key ships inside the game, so the checks detect damage, not forgery; a fast hash keeps them near the
// speed of decryption. Each failure names its check:
//   "length"   fewer bytes than a header
//   "magic"    the first block is not a bundle's. When the second magic is right, only the first block
//              decrypted wrongly: in CBC that is the IV, so the bundle was made for another application
//              identifier. Both wrong: another key, or not a bundle at all.
//   "version"  a version this reader does not know
//   "header"   the header's hash or reserved bytes do not match
//   "size"     the blob is shorter than the bundle it announces (truncated), or longer than it plus its
//              padding
//   "table"    the table's hash, a record, a name, an offset out of order or out of bounds
//   "entry"    an entry's bytes do not match its hash (the message names the entry)
//   "padding"  a byte after the bundle is not zero
// Every byte of the blob is covered by one of them.
//
// ---- Reading on the fly ----------------------------------------------------------------------------------
// BundleVerifier takes the plaintext as a growing prefix (while later chunks are still being decrypted)
// and hashes each entry as soon as its bytes are there, so verification costs no pass of its own.

#include "engine/assets/Assets.hpp"
#include "engine/core/Result.hpp"
#include "engine/crypto/Bytes.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct XXH3_state_s;

namespace eng {

inline constexpr std::size_t kBundleHeaderSize = 64;
inline constexpr std::size_t kBundleRecordSize = 32;
inline constexpr std::uint32_t kBundleVersion = 1;
/// More entries than this is a damaged count, not a bundle.
inline constexpr std::uint32_t kBundleMaxEntries = 1u << 20;

/// One file of a bundle. `m_offset` counts from the start of the plaintext.
struct BundleEntry {
    std::string m_name;
    std::uint64_t m_offset = 0;
    std::uint64_t m_length = 0;
    std::uint64_t m_hash = 0;
    bool m_scene = false;
};

/// The checked entry table of a bundle.
struct BundleIndex {
    std::vector<BundleEntry> m_entries;
    /// 64 + T + D: where the padding starts.
    std::uint64_t m_size = 0;
};

/// XXH3-64 of bytes, as the format uses it.
std::uint64_t BundleHash(std::span<const std::uint8_t> bytes);

// ---- writing -------------------------------------------------------------------------------------------

/// Collects files and writes the plaintext of a bundle, zero-padded to whole blocks.
class BundleWriter {
public:
    /// Adds a file. Scenes are listed in the order added. Refuses a name that is not a content path or
    /// is taken already.
    Status Add(std::string_view name, std::string bytes, bool scene = false);
    /// The plaintext: header, table, data, zero padding.
    ByteBuffer Write() const;
    std::size_t Count() const { return m_files.size(); }

private:
    struct File {
        std::string m_name;
        std::string m_bytes;
        bool m_scene = false;
    };
    std::vector<File> m_files;
};

// ---- checking ------------------------------------------------------------------------------------------

/// Checks a bundle's plaintext while it grows. `total` is the whole blob's length (padding included);
/// `label` names the bundle in messages ("build/dev/app/game").
class BundleVerifier {
public:
    BundleVerifier(std::uint64_t total, std::string label);
    ~BundleVerifier();
    BundleVerifier(const BundleVerifier&) = delete;
    BundleVerifier& operator=(const BundleVerifier&) = delete;

    /// Bytes [0, available) of `plaintext` (the whole blob's buffer) are final. Checks everything they
    /// allow; the first failure is kept and returned from then on. Call with growing `available`.
    Status Advance(const std::uint8_t* plaintext, std::uint64_t available);
    /// All bytes are there: the remaining checks, then the index.
    Result<BundleIndex> Finish(const std::uint8_t* plaintext);

    // For a caller that checks the entries itself, on several threads: Advance reads the header and the
    // table and then stops; the entries and the padding are checked with CheckEntry and CheckPadding.
    void StopAtEntries() { m_stopAtEntries = true; }
    /// Whether the header and the table have been read and passed.
    bool AtEntries() const { return m_stage >= Stage::Entries; }
    /// How many bytes of the start Advance needs before it can go on (the header, then the table).
    std::uint64_t Needed() const;
    const BundleIndex& Index() const { return m_index; }
    BundleIndex TakeIndex() { return std::move(m_index); }
    /// Checks entry i of the index against the whole plaintext. Thread-safe.
    Status CheckEntry(std::size_t i, const std::uint8_t* plaintext) const;
    /// Checks the padding after the bundle. Thread-safe.
    Status CheckPadding(const std::uint8_t* plaintext) const;
    /// The message of a failed check: "<label>: the bundle's "<check>" check failed: <detail>".
    std::string Message(std::string_view check, const std::string& detail) const;

private:
    Status Failed(std::string_view check, const std::string& detail);
    Status ReadHeader(const std::uint8_t* p);
    Status ReadTable(const std::uint8_t* p);

    enum class Stage { Header, Table, Entries, Padding, Done };
    Stage m_stage = Stage::Header;
    std::uint64_t m_total;
    std::string m_label;
    std::optional<Failure> m_failure;
    std::uint32_t m_count = 0;
    std::uint64_t m_tableSize = 0;
    std::uint64_t m_dataSize = 0;
    std::uint64_t m_tableHash = 0;
    BundleIndex m_index;
    std::size_t m_entry = 0;    ///< the entry being hashed
    std::uint64_t m_hashed = 0; ///< bytes of it hashed so far
    XXH3_state_s* m_state = nullptr;
    bool m_stopAtEntries = false;
};

/// Checks a whole plaintext at once.
Result<BundleIndex> VerifyBundle(std::span<const std::uint8_t> plaintext, std::string label);

// ---- the bundle ----------------------------------------------------------------------------------------

/// A checked bundle: owns its plaintext and serves the entries. Immutable, safe to read from any thread.
class Bundle {
public:
    /// Takes a plaintext already checked into `index` (no copy).
    Bundle(ByteBuffer plaintext, BundleIndex index, std::string label);
    /// Checks the plaintext, then keeps it.
    static Result<std::shared_ptr<const Bundle>> Open(ByteBuffer plaintext, std::string label);

    const std::vector<BundleEntry>& Entries() const { return m_index.m_entries; }
    /// The scene files in table order ("scenes/main.json").
    std::vector<std::string> ScenePaths() const;
    /// The entry's bytes, valid while the bundle lives; nullopt when there is none of that name.
    std::optional<std::string_view> Find(std::string_view name) const;
    const std::string& Label() const { return m_label; }
    /// Bytes held: the plaintext with its padding, and any room left over in a buffer the caller gave.
    std::size_t MemorySize() const { return m_plaintext.Capacity(); }
    /// Gives the plaintext's memory back (no copy) and leaves the bundle without entries, for a caller
    /// that loads the next bundle into the same memory. Every view taken from the bundle ends here.
    ByteBuffer TakePlaintext() &&;

private:
    ByteBuffer m_plaintext;
    BundleIndex m_index;
    std::string m_label;
    std::map<std::string, std::size_t, std::less<>> m_byName;
};

/// The files of a bundle as a file source. Messages name a file "<bundle label>/<path>".
class BundleFileSource final : public IFileSource {
public:
    explicit BundleFileSource(std::shared_ptr<const Bundle> bundle) : m_bundle(std::move(bundle)) {}
    std::optional<std::string> Read(std::string_view path) const override;
    /// A view into the bundle's plaintext that keeps the bundle alive.
    std::optional<SharedBytes> ReadShared(std::string_view path) const override;
    bool Exists(std::string_view path) const override;
    std::vector<std::string> List(std::string_view dir) const override;
    std::string Describe(std::string_view path) const override;
    const Bundle& GetBundle() const { return *m_bundle; }

private:
    std::shared_ptr<const Bundle> m_bundle;
};

/// File sources stacked at run time: a source mounted later is read first. The game's asset store reads
/// through one of these, so that the files of the bundle, once decrypted, stand in for the plain files.
/// Every operation is thread-safe.
class MountFileSource final : public IFileSource {
public:
    explicit MountFileSource(std::shared_ptr<const IFileSource> base);
    /// Puts `source` over everything mounted so far.
    void Mount(std::shared_ptr<const IFileSource> source);
    std::optional<std::string> Read(std::string_view path) const override;
    std::optional<SharedBytes> ReadShared(std::string_view path) const override;
    bool Exists(std::string_view path) const override;
    std::vector<std::string> List(std::string_view dir) const override;
    std::string Describe(std::string_view path) const override;

private:
    using Layers = std::vector<std::shared_ptr<const IFileSource>>;
    std::shared_ptr<const Layers> Snapshot() const;
    mutable std::mutex m_mutex;
    std::shared_ptr<const Layers> m_layers; ///< top first; replaced whole on Mount
};

} // namespace eng
