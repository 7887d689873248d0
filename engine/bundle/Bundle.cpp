/*
 * Packs named files into one block of bytes, checks such a block and serves its entries as files.
 * The block is a header, a table of records followed by the names, the data end to end, and zeroes
 * up to a multiple of 16; hashes cover header, table and each entry. BundleVerifier checks the
 * parts in that order, also while the bytes are still arriving, and its index lets Bundle find an
 * entry without copying it. The file sources put a bundle behind IFileSource and stack several
 * sources, the last one mounted coming first.
 */
#include "engine/bundle/Bundle.hpp"

#include <xxhash.h>
// On x86-64 the library's plain entry points are its SSE2 build; the dispatching ones pick AVX2 or AVX-512
// at run time where the CPU has them, which makes the check of a large bundle several times cheaper (it
// runs beside the decryption on every byte). The header swaps them in under the same names; the hashes
// are the same.
#if defined(__x86_64__) && __has_include(<xxh_x86dispatch.h>)
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <cstring>
#include <set>

namespace eng {

namespace {

constexpr char kMagic[8] = {'L', 'O', 'O', 'B', 'N', 'D', 'L', '1'};
constexpr char kFilesMagic[8] = {'L', 'O', 'O', 'F', 'I', 'L', 'E', 'S'};
constexpr std::uint16_t kSceneFlag = 1;

// Little-endian on any host, for up to 8 bytes: the loop starts at the highest byte, so 02 01
// gives 0x0102 = 258.
std::uint64_t Get(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void Put(std::uint8_t* p, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i, v >>= 8)
        p[i] = static_cast<std::uint8_t>(v & 0xff);
}

std::string Quote(std::string_view s) {
    // appended piece by piece: GCC 12 warns falsely on "\"" + std::string(s) + "\"" (bug 105651)
    std::string quoted;
    quoted.reserve(s.size() + 2);
    quoted += '"';
    quoted += s;
    quoted += '"';
    return quoted;
}

} // namespace

std::uint64_t BundleHash(std::span<const std::uint8_t> bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

// ---- writing -------------------------------------------------------------------------------------------

Status BundleWriter::Add(std::string_view name, std::string bytes, bool scene) {
    // ReadTable applies the same name check and also refuses duplicates, so a bad entry is
    // reported here, when it is added, and not when the finished bundle is opened.
    if (std::string reason = CheckContentPath(name); !reason.empty())
        return Fail("bundle entry " + Quote(name) + ": " + reason);
    if (std::any_of(m_files.begin(), m_files.end(), [&](const File& f) { return f.m_name == name; }))
        return Fail("bundle entry " + Quote(name) + " is added twice");
    if (m_files.size() >= kBundleMaxEntries)
        return Fail("a bundle holds at most " + std::to_string(kBundleMaxEntries) + " entries");
    m_files.push_back(File{std::string(name), std::move(bytes), scene});
    return Success();
}

ByteBuffer BundleWriter::Write() const {
    std::uint64_t names = 0;
    std::uint64_t data = 0;
    for (const File& f : m_files) {
        names += f.m_name.size();
        data += f.m_bytes.size();
    }
    const std::uint64_t table = kBundleRecordSize * m_files.size() + names;
    const std::uint64_t size = kBundleHeaderSize + table + data;
    // Rounds up to whole blocks of 16: 100 bytes become 112, and 112 stay 112.
    const std::uint64_t padded = (size + 15) / 16 * 16;
    ByteBuffer out(padded);
    std::uint8_t* p = out.Data();
    // These zeroes are part of the format: header bytes 48 to 55, bytes 30 and 31 of each record
    // and the padding are not written below, and the verifier refuses a bundle in which they hold
    // anything else.
    std::memset(p, 0, padded);

    std::uint8_t* record = p + kBundleHeaderSize;
    std::uint8_t* name = record + kBundleRecordSize * m_files.size();
    std::uint8_t* bytes = p + kBundleHeaderSize + table;
    // Stored offsets count from the start of the data, with no gaps: lengths of 5, 0 and 7 get the
    // offsets 0, 5 and 5.
    std::uint64_t offset = 0;
    for (const File& f : m_files) {
        auto content = std::span(reinterpret_cast<const std::uint8_t*>(f.m_bytes.data()), f.m_bytes.size());
        Put(record, offset, 8);
        Put(record + 8, content.size(), 8);
        Put(record + 16, BundleHash(content), 8);
        Put(record + 24, f.m_name.size(), 4);
        Put(record + 28, f.m_scene ? kSceneFlag : 0, 2);
        record += kBundleRecordSize;
        std::memcpy(name, f.m_name.data(), f.m_name.size());
        name += f.m_name.size();
        if (!content.empty())
            std::memcpy(bytes + offset, content.data(), content.size());
        offset += content.size();
    }

    std::memcpy(p, kMagic, 8);
    Put(p + 8, kBundleVersion, 4);
    Put(p + 12, m_files.size(), 4);
    std::memcpy(p + 16, kFilesMagic, 8);
    Put(p + 24, table, 8);
    Put(p + 32, data, 8);
    // The table must be complete before it is hashed, and the header's hash comes last because it
    // covers bytes 0 to 55, the table's hash at 40 among them.
    Put(p + 40, BundleHash({p + kBundleHeaderSize, table}), 8);
    Put(p + 56, BundleHash({p, 56}), 8);
    return out;
}

// ---- checking ------------------------------------------------------------------------------------------

BundleVerifier::BundleVerifier(std::uint64_t total, std::string label)
    : m_total(total), m_label(std::move(label)), m_state(XXH3_createState()) {
    ENGINE_ASSERT(m_state, "out of memory for a hash state");
}

BundleVerifier::~BundleVerifier() {
    XXH3_freeState(m_state);
}

std::string BundleVerifier::Message(std::string_view check, const std::string& detail) const {
    return m_label + ": the bundle's \"" + std::string(check) + "\" check failed: " + detail;
}

// Keeps the failure, so that later calls of Advance return it again and do not go on from a
// half-read state.
Status BundleVerifier::Failed(std::string_view check, const std::string& detail) {
    m_failure = Fail(Message(check, detail));
    return *m_failure;
}

// The table's size is known only from the header, so the answer grows once the header has been
// read. It does not grow further for the entries.
std::uint64_t BundleVerifier::Needed() const {
    return m_stage == Stage::Header ? kBundleHeaderSize : kBundleHeaderSize + m_tableSize;
}

// Checks one entry by itself and leaves the progress of Advance alone, so entries can be checked
// in any order. ReadTable must have filled the index, and all bytes of the entry must be there.
Status BundleVerifier::CheckEntry(std::size_t i, const std::uint8_t* p) const {
    const BundleEntry& e = m_index.m_entries[i];
    if (XXH3_64bits(p + e.m_offset, e.m_length) != e.m_hash)
        return Fail(Message("entry", Quote(e.m_name) + " is damaged (its bytes do not match its hash)"));
    return Success();
}

Status BundleVerifier::CheckPadding(const std::uint8_t* p) const {
    for (std::uint64_t i = m_index.m_size; i < m_total; ++i)
        if (p[i] != 0)
            return Fail(Message("padding", "byte " + std::to_string(i) + " after the bundle is not zero"));
    return Success();
}

Status BundleVerifier::ReadHeader(const std::uint8_t* p) {
    const bool magic = std::memcmp(p, kMagic, 8) == 0;
    const bool filesMagic = std::memcmp(p + 16, kFilesMagic, 8) == 0;
    // The second magic starts at byte 16, in the second block of 16, so it can be right when only
    // the first block came out garbled. That tells this case from a wrong key, where neither magic
    // matches.
    if (!magic && filesMagic)
        return Failed("magic", "its first block is wrong and the rest is right: it was made for another "
                               "application identifier");
    if (!magic)
        return Failed("magic", "this is no bundle, or it was encrypted with another key");
    // Tested before the header's hash and reserved bytes, so that a bundle of another version is
    // reported as such and not as damaged.
    if (const auto version = Get(p + 8, 4); version != kBundleVersion)
        return Failed("version", "version " + std::to_string(version) + " (this game reads " +
                                     std::to_string(kBundleVersion) + ")");
    if (!filesMagic || Get(p + 48, 8) != 0 || Get(p + 56, 8) != BundleHash({p, 56}))
        return Failed("header", "the header is damaged");
    m_count = static_cast<std::uint32_t>(Get(p + 12, 4));
    m_tableSize = Get(p + 24, 8);
    m_dataSize = Get(p + 32, 8);
    m_tableHash = Get(p + 40, 8);
    // Each entry needs its record and at least one byte of name. Passing this test means that the
    // records fit in the table, so ReadTable can read them, and find the start of the names,
    // without leaving it.
    if (m_count > kBundleMaxEntries || m_tableSize < std::uint64_t{kBundleRecordSize + 1} * m_count)
        return Failed("header", std::to_string(m_count) + " entries in a table of " +
                                    std::to_string(m_tableSize) + " bytes");
    // the sizes are checked one by one so that their sum cannot overflow
    const std::uint64_t room = m_total - kBundleHeaderSize;
    if (m_tableSize > room || m_dataSize > room - m_tableSize)
        return Failed("size", "it is truncated: " + std::to_string(m_total) + " bytes hold less than the " +
                                  "table of " + std::to_string(m_tableSize) + " and the data of " +
                                  std::to_string(m_dataSize) + " bytes that the header announces");
    m_index.m_size = kBundleHeaderSize + m_tableSize + m_dataSize;
    // The test above keeps m_size within m_total, so this cannot wrap. A bundle of 100 bytes in a
    // block of 112 leaves 12; 16 or more would be a whole block too many.
    if (m_total - m_index.m_size >= 16)
        return Failed("size", std::to_string(m_total - m_index.m_size) +
                                  " bytes follow the bundle, more than its padding of at most 15");
    return Success();
}

Status BundleVerifier::ReadTable(const std::uint8_t* p) {
    const std::uint8_t* table = p + kBundleHeaderSize;
    if (BundleHash({table, m_tableSize}) != m_tableHash)
        return Failed("table", "the entry table is damaged");
    const std::uint64_t dataStart = kBundleHeaderSize + m_tableSize;
    // The names follow the last record without separators. Each starts where the one before it
    // ended, and after the last one nameAt must have reached m_tableSize exactly.
    std::uint64_t nameAt = std::uint64_t{kBundleRecordSize} * m_count;
    std::uint64_t offset = 0;
    std::set<std::string_view> seen;
    m_index.m_entries.reserve(m_count);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const std::uint8_t* r = table + std::uint64_t{kBundleRecordSize} * i;
        const std::string where = "record " + std::to_string(i);
        const std::uint64_t at = Get(r, 8);
        const std::uint64_t length = Get(r + 8, 8);
        const std::uint64_t nameLength = Get(r + 24, 4);
        const std::uint64_t flags = Get(r + 28, 2);
        // offset is the sum of the lengths so far. Demanding that each entry starts there rules
        // out gaps and overlaps, and with the next check keeps offset within m_dataSize, so the
        // subtraction cannot wrap.
        if (at != offset)
            return Failed("table", where + " starts at " + std::to_string(at) +
                                       ", not where the entry before "
                                       "it ends (" +
                                       std::to_string(offset) + ")");
        if (length > m_dataSize - offset)
            return Failed("table", where + ": " + std::to_string(length) + " bytes from " +
                                       std::to_string(at) + " run past the data of " +
                                       std::to_string(m_dataSize) + " bytes");
        if ((flags & ~std::uint64_t{kSceneFlag}) != 0 || Get(r + 30, 2) != 0)
            return Failed("table", where + " has unknown flags");
        if (nameLength == 0 || nameLength > m_tableSize - nameAt)
            return Failed("table", where + ": a name of " + std::to_string(nameLength) +
                                       " bytes does not fit the table");
        std::string name(reinterpret_cast<const char*>(table + nameAt), nameLength);
        if (std::string reason = CheckContentPath(name); !reason.empty())
            return Failed("table", where + ": " + reason);
        nameAt += nameLength;
        offset += length;
        // The index holds offsets from the start of the plaintext, not of the data as in the
        // record, so users add them straight to its first byte.
        m_index.m_entries.push_back(
            BundleEntry{std::move(name), dataStart + at, length, Get(r + 16, 8), (flags & kSceneFlag) != 0});
    }
    // The set holds views of the names inside the entries, so it is filled only now that the
    // vector is complete: moving a short string moves its characters as well.
    for (const BundleEntry& e : m_index.m_entries)
        if (!seen.insert(e.m_name).second)
            return Failed("table", "the name " + Quote(e.m_name) + " is there twice");
    if (nameAt != m_tableSize)
        return Failed("table",
                      std::to_string(m_tableSize - nameAt) + " bytes of the table belong to no name");
    if (offset != m_dataSize)
        return Failed("table", "the entries hold " + std::to_string(offset) + " of the " +
                                   std::to_string(m_dataSize) + " bytes of data");
    return Success();
}

// p is the start of the whole plaintext and `available` counts the bytes ready from there, not
// those added since the last call. Each call goes as far as they allow and returns success when it
// must wait, so success does not yet mean that the bundle is whole. Bytes already hashed are not
// hashed again; they must be final when first reported.
Status BundleVerifier::Advance(const std::uint8_t* p, std::uint64_t available) {
    if (m_failure)
        return *m_failure;
    available = std::min(available, m_total);
    for (;;) {
        switch (m_stage) {
        case Stage::Header:
            if (m_total < kBundleHeaderSize)
                return Failed("length", std::to_string(m_total) + " bytes are fewer than the " +
                                            std::to_string(kBundleHeaderSize) + " of a header");
            if (available < kBundleHeaderSize)
                return Success();
            if (Status s = ReadHeader(p); !s)
                return s;
            m_stage = Stage::Table;
            break;
        case Stage::Table:
            if (available < kBundleHeaderSize + m_tableSize)
                return Success();
            if (Status s = ReadTable(p); !s)
                return s;
            m_stage = Stage::Entries;
            break;
        case Stage::Entries: {
            // With this set the stage stays here: success then covers the header and the table,
            // but neither entries nor padding.
            if (m_stopAtEntries)
                return Success();
            if (m_entry == m_index.m_entries.size()) {
                m_stage = Stage::Padding;
                break;
            }
            const BundleEntry& e = m_index.m_entries[m_entry];
            const std::uint64_t from = e.m_offset + m_hashed;
            // An empty entry has nothing to wait for and goes on at once; its hash is still
            // compared below.
            if (available <= from && m_hashed < e.m_length)
                return Success();
            // For an entry at 100 of length 50, a call with 120 bytes hashes 20 of them; the next
            // one with 200 starts from 120 and takes min(30, 80) = 30. The inner min keeps the
            // subtraction from wrapping for an empty entry that starts beyond the available bytes.
            const std::uint64_t n = std::min(e.m_length - m_hashed, available - std::min(available, from));
            std::uint64_t digest = 0;
            if (m_hashed == 0 && n == e.m_length) {
                digest = XXH3_64bits(p + e.m_offset, e.m_length); // whole at once: no state needed
            } else {
                // One state serves all entries in turn, so the first piece of each resets it.
                // Hashing in pieces gives the same digest as hashing at once.
                if (m_hashed == 0)
                    XXH3_64bits_reset(m_state);
                XXH3_64bits_update(m_state, p + from, n);
                m_hashed += n;
                if (m_hashed < e.m_length)
                    return Success();
                digest = XXH3_64bits_digest(m_state);
            }
            if (digest != e.m_hash)
                return Failed("entry", Quote(e.m_name) + " is damaged (its bytes do not match its hash)");
            m_hashed = 0;
            ++m_entry;
            break;
        }
        case Stage::Padding:
            if (available < m_total)
                return Success();
            if (Status s = CheckPadding(p); !s) {
                // CheckPadding is const and cannot record its failure, so it is kept here.
                m_failure = s.AsFailure();
                return s;
            }
            m_stage = Stage::Done;
            break;
        case Stage::Done:
            return Success();
        }
    }
}

// Runs the stages that are left, with all m_total bytes present. The index is moved out, so this
// is for one call at the end.
Result<BundleIndex> BundleVerifier::Finish(const std::uint8_t* p) {
    if (Status s = Advance(p, m_total); !s)
        return s.AsFailure();
    ENGINE_ASSERT(m_stage == Stage::Done, "the verifier stopped short of the end");
    return std::move(m_index);
}

Result<BundleIndex> VerifyBundle(std::span<const std::uint8_t> plaintext, std::string label) {
    BundleVerifier verifier(plaintext.size(), std::move(label));
    return verifier.Finish(plaintext.data());
}

// ---- the bundle ----------------------------------------------------------------------------------------

Bundle::Bundle(ByteBuffer plaintext, BundleIndex index, std::string label)
    : m_plaintext(std::move(plaintext)), m_index(std::move(index)), m_label(std::move(label)) {
    // Goes through the member, because the parameter was emptied by the move above.
    for (std::size_t i = 0; i < m_index.m_entries.size(); ++i)
        m_byName.emplace(m_index.m_entries[i].m_name, i);
}

Result<std::shared_ptr<const Bundle>> Bundle::Open(ByteBuffer plaintext, std::string label) {
    Result<BundleIndex> index = VerifyBundle(plaintext.Span(), label);
    if (!index)
        return index.AsFailure();
    return std::shared_ptr<const Bundle>(
        std::make_shared<Bundle>(std::move(plaintext), index.TakeValue(), std::move(label)));
}

// Gives the buffer away, for use on a bundle that is no longer needed. The map and the index go
// first, so that Find reports nothing instead of pointing into bytes the bundle has given up.
ByteBuffer Bundle::TakePlaintext() && {
    m_byName.clear();
    m_index = BundleIndex{};
    return std::move(m_plaintext);
}

std::vector<std::string> Bundle::ScenePaths() const {
    std::vector<std::string> out;
    for (const BundleEntry& e : m_index.m_entries)
        if (e.m_scene)
            out.push_back(e.m_name);
    return out;
}

// The view points into the plaintext and is good only while the bundle holds it.
std::optional<std::string_view> Bundle::Find(std::string_view name) const {
    auto it = m_byName.find(name);
    if (it == m_byName.end())
        return std::nullopt;
    const BundleEntry& e = m_index.m_entries[it->second];
    return std::string_view(reinterpret_cast<const char*>(m_plaintext.Data() + e.m_offset), e.m_length);
}

// ---- file sources --------------------------------------------------------------------------------------

std::optional<std::string> BundleFileSource::Read(std::string_view path) const {
    if (auto bytes = m_bundle->Find(path))
        return std::string(*bytes);
    return std::nullopt;
}

std::optional<SharedBytes> BundleFileSource::ReadShared(std::string_view path) const {
    // the plaintext is kept whole for as long as the bundle lives: a view of the entry costs nothing, a
    // copy would hold every sound and font twice
    if (auto bytes = m_bundle->Find(path))
        return SharedBytes{m_bundle,
                           std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size())};
    return std::nullopt;
}

bool BundleFileSource::Exists(std::string_view path) const {
    return m_bundle->Find(path).has_value();
}

std::vector<std::string> BundleFileSource::List(std::string_view dir) const {
    std::vector<std::string> out;
    // The slash keeps siblings out: "sound" matches "sound/a.wav" but not "sounds/a.wav". Entries
    // in deeper directories match too, and an empty dir lists the whole bundle.
    const std::string prefix = dir.empty() ? std::string() : std::string(dir) + "/";
    for (const BundleEntry& e : m_bundle->Entries())
        if (e.m_name.starts_with(prefix))
            out.push_back(e.m_name);
    std::sort(out.begin(), out.end());
    return out;
}

std::string BundleFileSource::Describe(std::string_view path) const {
    return path.empty() ? m_bundle->Label() : m_bundle->Label() + "/" + std::string(path);
}

MountFileSource::MountFileSource(std::shared_ptr<const IFileSource> base)
    : m_layers(std::make_shared<const Layers>(Layers{std::move(base)})) {
    ENGINE_ASSERT((*m_layers)[0], "a MountFileSource needs a base source");
}

void MountFileSource::Mount(std::shared_ptr<const IFileSource> source) {
    ENGINE_ASSERT(source, "mounting no source");
    std::lock_guard lock(m_mutex);
    // Builds a new list and leaves the current one unchanged, since a holder of an earlier
    // Snapshot may still be using it. The new source goes in front, so it hides the same path in
    // older ones, and the base stays last.
    Layers next;
    next.push_back(std::move(source));
    next.insert(next.end(), m_layers->begin(), m_layers->end());
    m_layers = std::make_shared<const Layers>(std::move(next));
}

// The lock covers only the copying of the pointer; the lists themselves are const.
std::shared_ptr<const MountFileSource::Layers> MountFileSource::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_layers;
}

std::optional<std::string> MountFileSource::Read(std::string_view path) const {
    for (auto& layer : *Snapshot())
        if (auto bytes = layer->Read(path))
            return bytes;
    return std::nullopt;
}

std::optional<SharedBytes> MountFileSource::ReadShared(std::string_view path) const {
    for (auto& layer : *Snapshot())
        if (auto bytes = layer->ReadShared(path))
            return bytes;
    return std::nullopt;
}

bool MountFileSource::Exists(std::string_view path) const {
    auto layers = Snapshot();
    return std::any_of(layers->begin(), layers->end(), [&](auto& l) { return l->Exists(path); });
}

std::vector<std::string> MountFileSource::List(std::string_view dir) const {
    std::set<std::string> all;
    for (auto& layer : *Snapshot())
        for (auto& p : layer->List(dir))
            all.insert(std::move(p));
    return {all.begin(), all.end()};
}

// Describes the path by the first layer that has it. When none does, the front layer answers: the
// newest mount, or the base if nothing was mounted.
std::string MountFileSource::Describe(std::string_view path) const {
    auto layers = Snapshot();
    for (auto& layer : *layers)
        if (layer->Exists(path))
            return layer->Describe(path);
    return layers->front()->Describe(path);
}

} // namespace eng
