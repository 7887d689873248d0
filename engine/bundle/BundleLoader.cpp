#include "engine/bundle/BundleLoader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace eng {

namespace {

std::string LengthFailure(const std::string& label, std::uint64_t size) {
    return label + ": the bundle's \"length\" check failed: " + std::to_string(size) +
           " bytes are not a whole number of 16-byte blocks of at least one header";
}

// Below this much per thread, starting another thread costs more than it saves: the game's own bundle of a
// few megabytes is decrypted on the calling thread alone.
constexpr std::uint64_t kBytesPerThread = std::uint64_t{8} << 20;
// A chunk is what a worker takes at a time: a huge page of the buffer (ByteBuffer aligns large ones to
// them), so that no two workers fault in the same page and one waits while the other's kernel zeroes it.
constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
// A slice is what a worker reads, decrypts and checks at a time: small enough that its plaintext is still
// in the core's cache (1 MB of L2 on the machines measured) when the entries ending in it are hashed.
constexpr std::size_t kSliceBytes = std::size_t{256} << 10;

std::size_t RoundToBlocks(std::size_t bytes) {
    return std::max(crypto::kBlockSize, bytes / crypto::kBlockSize * crypto::kBlockSize);
}

/// Where a chunk's ciphertext comes from: a file read into place, or bytes already in place.
class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    /// Puts ciphertext [at, at + n) into `buffer + at` and, when `wantIv`, the block before it into `iv`
    /// (left alone at 0). Called on any worker; `at` is the start of a chunk whenever `wantIv`.
    virtual Status Fetch(std::uint8_t* buffer, std::uint64_t at, std::size_t n, bool wantIv,
                         crypto::Block& iv) = 0;
    /// Copies ciphertext [0, n) to `to`, before any chunk is fetched.
    virtual Status ReadStart(std::uint8_t* to, std::size_t n) = 0;
};

class FileChunks final : public ChunkSource {
public:
    FileChunks(int fd, std::string label) : m_fd(fd), m_label(std::move(label)) {}
    Status Fetch(std::uint8_t* buffer, std::uint64_t at, std::size_t n, bool wantIv,
                 crypto::Block& iv) override {
        if (wantIv && at >= crypto::kBlockSize)
            if (Status s = ReadAll(iv.data(), at - crypto::kBlockSize, iv.size()); !s)
                return s;
        return ReadAll(buffer + at, at, n);
    }
    Status ReadStart(std::uint8_t* to, std::size_t n) override { return ReadAll(to, 0, n); }

private:
    Status ReadAll(std::uint8_t* to, std::uint64_t at, std::size_t n) {
        while (n > 0) {
            const ssize_t got = ::pread(m_fd, to, n, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return Fail(m_label + ": cannot read the bundle: " + std::strerror(errno));
            if (got == 0)
                return Fail(m_label + ": the bundle's \"size\" check failed: the file got shorter while it "
                                      "was read");
            to += got;
            at += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return Success();
    }
    int m_fd;
    std::string m_label;
};

class MemoryChunks final : public ChunkSource {
public:
    MemoryChunks(const std::uint8_t* buffer, std::uint64_t total, std::size_t chunk) {
        // the block before each chunk is overwritten when the chunk before is decrypted in place: keep
        // every IV before any worker starts
        for (std::uint64_t at = chunk; at < total; at += chunk) {
            crypto::Block iv;
            std::copy_n(buffer + at - crypto::kBlockSize, crypto::kBlockSize, iv.begin());
            m_ivs.push_back(iv);
        }
        m_chunk = chunk;
        m_buffer = buffer;
    }
    Status ReadStart(std::uint8_t* to, std::size_t n) override {
        std::memcpy(to, m_buffer, n);
        return Success();
    }
    Status Fetch(std::uint8_t*, std::uint64_t at, std::size_t, bool wantIv, crypto::Block& iv) override {
        if (wantIv && at > 0)
            iv = m_ivs[at / m_chunk - 1];
        return Success();
    }

private:
    std::vector<crypto::Block> m_ivs;
    std::size_t m_chunk = 0;
    const std::uint8_t* m_buffer = nullptr;
};

/// Decrypts `buffer` (total bytes) chunk by chunk on worker threads; each worker checks every entry whose
/// last chunk it decrypted, while the bytes are still in its cache. The buffer is moved into the result
/// only on success: a failed load leaves it with its owner.
Result<DecryptedBundle> Run(ByteBuffer& buffer, ChunkSource& source, std::size_t chunk,
                            const BundleDecryptOptions& options, const std::atomic<bool>* cancel,
                            std::string label) {
    const std::uint64_t total = buffer.Size();
    const std::size_t slice =
        std::min(chunk, RoundToBlocks(options.m_sliceBytes ? options.m_sliceBytes : kSliceBytes));
    const std::size_t chunks = static_cast<std::size_t>((total + chunk - 1) / chunk);

    // the header and the table first, from a small copy of the start: then every worker knows which
    // entries its chunk holds
    BundleVerifier verifier(total, label);
    verifier.StopAtEntries();
    ByteBuffer start;
    while (!verifier.AtEntries()) {
        const std::uint64_t need = std::min<std::uint64_t>(total, (verifier.Needed() + 15) / 16 * 16);
        start = ByteBuffer(static_cast<std::size_t>(need));
        if (Status s = source.ReadStart(start.Data(), start.Size()); !s)
            return s.AsFailure();
        if (Status s = crypto::DecryptCbc(start.Span(), options.m_key, options.m_iv); !s)
            return s.AsFailure();
        if (Status s = verifier.Advance(start.Data(), need); !s)
            return s.AsFailure();
    }
    const std::vector<BundleEntry>& entries = verifier.Index().m_entries;
    // an entry is checked by the worker that decrypts the last of the chunks it spans; an empty entry lies
    // in no chunk and is checked here
    std::uint8_t* bytes = buffer.Data();
    std::vector<std::atomic<int>> remaining(entries.size());
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (entries[e].m_length == 0) {
            if (Status s = verifier.CheckEntry(e, bytes); !s)
                return s.AsFailure();
            continue;
        }
        const std::uint64_t first = entries[e].m_offset / chunk;
        const std::uint64_t last = (entries[e].m_offset + entries[e].m_length - 1) / chunk;
        remaining[e] = static_cast<int>(last - first + 1);
    }

    const int threads = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(BundleDecryptThreads(total, options.m_threads)),
                              std::max<std::size_t>(chunks, 1)));
    std::mutex mutex;
    std::optional<Failure> failure; // guarded by mutex
    std::size_t failedEntry = entries.size();
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> next{0};
    auto fail = [&](Status s, std::size_t entry) {
        std::lock_guard lock(mutex);
        // of several damaged entries the first one in the table is named, whichever thread saw it first
        if (!failure || entry < failedEntry) {
            failure = s.AsFailure();
            failedEntry = entry;
        }
        stop = true;
    };

    auto work = [&] {
        crypto::CbcDecryptor decryptor(options.m_key);
        for (std::size_t c; !stop.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < chunks;) {
            if (cancel && cancel->load()) {
                stop = true;
                break;
            }
            const std::uint64_t at = std::uint64_t{c} * chunk;
            const std::uint64_t end = std::min<std::uint64_t>(total, at + chunk);
            // the entries that overlap this chunk, in table order (the data lies back to back in it)
            auto it = std::partition_point(entries.begin(), entries.end(), [&](const BundleEntry& e) {
                return e.m_offset + e.m_length <= at;
            });
            crypto::Block iv = options.m_iv;
            for (std::uint64_t from = at; from < end;) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(slice, end - from));
                Status s = source.Fetch(bytes, from, n, from == at, iv);
                // decrypting in place overwrites the block the next slice needs as its IV
                crypto::Block nextIv;
                if (s)
                    std::copy_n(bytes + from + n - crypto::kBlockSize, crypto::kBlockSize, nextIv.begin());
                if (s)
                    s = decryptor.Decrypt({bytes + from, n}, iv);
                if (!s) {
                    fail(std::move(s), entries.size());
                    return;
                }
                iv = nextIv;
                from += n;
                // every entry whose last byte in this chunk is now plaintext is hashed by the thread that
                // decrypted the last of its chunks, while this slice is still in its cache
                for (; it != entries.end() && it->m_offset < end; ++it) {
                    if (std::min(it->m_offset + it->m_length, end) > from)
                        break;
                    const auto e = static_cast<std::size_t>(it - entries.begin());
                    if (it->m_length > 0 && remaining[e].fetch_sub(1) == 1)
                        if (Status checked = verifier.CheckEntry(e, bytes); !checked)
                            fail(std::move(checked), e);
                }
            }
            if (c + 1 == chunks)
                if (Status padded = verifier.CheckPadding(bytes); !padded)
                    fail(std::move(padded), entries.size());
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
    if (failure)
        return *failure;
    if (cancel && cancel->load())
        return Fail(label + ": the bundle's loading was stopped");
    // the start was read twice; a file that changed in between is not the bundle that was checked
    if (std::memcmp(bytes, start.Data(), start.Size()) != 0)
        return Fail(label + ": the bundle changed while it was read");
    return DecryptedBundle{std::move(buffer), verifier.TakeIndex(), std::move(label)};
}

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

int BundleDecryptThreads(std::uint64_t bytes, int wanted) {
    if (wanted > 0)
        return wanted;
    const std::uint64_t byShare = std::max<std::uint64_t>(1, bytes / kBytesPerThread);
    return static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(crypto::DefaultCryptoThreads()), byShare));
}

namespace {

/// Reads `file` into `*into`, or into fresh memory when it is null.
Result<DecryptedBundle> LoadFile(const std::filesystem::path& file, const BundleDecryptOptions& options,
                                 ByteBuffer* into, const std::atomic<bool>* cancel, std::string label) {
    if (label.empty())
        label = file.string();
    // O_NONBLOCK: a FIFO put in place of the bundle must not hang the loader in open()
    FileCloser fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (fd.fd < 0)
        return Fail(label + ": cannot open the bundle: " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd.fd, &info) != 0)
        return Fail(label + ": cannot read the bundle: " + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return Fail(label + ": the bundle is not a regular file");
    const auto total = static_cast<std::uint64_t>(info.st_size);
    if (total % crypto::kBlockSize != 0 || total < kBundleHeaderSize)
        return Fail(LengthFailure(label, total));
    FileChunks source(fd.fd, label);
    const std::size_t chunk = RoundToBlocks(options.m_chunkBytes ? options.m_chunkBytes : kChunkBytes);
    if (into) {
        const std::size_t given = into->Size();
        if (!into->Resize(static_cast<std::size_t>(total)))
            return Fail(label + ": the buffer given for the bundle holds " +
                        std::to_string(into->Capacity()) + " bytes; the bundle needs " +
                        std::to_string(total));
        // still the caller's after a failure (a thrown one too), as it was given; after a success the
        // result's
        struct GiveBack {
            ByteBuffer& m_buffer;
            std::size_t m_size;
            bool m_taken = false;
            ~GiveBack() {
                if (!m_taken)
                    (void)m_buffer.Resize(m_size);
            }
        } giveBack{*into, given};
        Result<DecryptedBundle> out = Run(*into, source, chunk, options, cancel, std::move(label));
        giveBack.m_taken = static_cast<bool>(out);
        return out;
    }
    ByteBuffer buffer;
    try {
        buffer = ByteBuffer(static_cast<std::size_t>(total));
    } catch (const std::bad_alloc&) {
        return Fail(label + ": not enough memory for a bundle of " + std::to_string(total) + " bytes");
    }
    return Run(buffer, source, chunk, options, cancel, std::move(label));
}

} // namespace

Result<DecryptedBundle> DecryptBundleFile(const std::filesystem::path& file,
                                          const BundleDecryptOptions& options,
                                          const std::atomic<bool>* cancel, std::string label) {
    return LoadFile(file, options, nullptr, cancel, std::move(label));
}

Result<DecryptedBundle> DecryptBundleFile(const std::filesystem::path& file,
                                          const BundleDecryptOptions& options, ByteBuffer& into,
                                          const std::atomic<bool>* cancel, std::string label) {
    return LoadFile(file, options, &into, cancel, std::move(label));
}

Result<DecryptedBundle> DecryptBundle(ByteBuffer ciphertext, const BundleDecryptOptions& options,
                                      std::string label) {
    const std::uint64_t total = ciphertext.Size();
    if (total % crypto::kBlockSize != 0 || total < kBundleHeaderSize)
        return Fail(LengthFailure(label, total));
    const std::size_t chunk = RoundToBlocks(options.m_chunkBytes ? options.m_chunkBytes : kChunkBytes);
    MemoryChunks source(ciphertext.Data(), total, chunk);
    return Run(ciphertext, source, chunk, options, nullptr, std::move(label));
}

std::unique_ptr<BundleTask> BundleTask::Start(std::filesystem::path file, BundleDecryptOptions options,
                                              std::string label) {
    std::unique_ptr<BundleTask> task(new BundleTask());
    BundleTask* raw = task.get();
    raw->m_thread = std::thread([raw, file = std::move(file), options, label = std::move(label)] {
        Result<DecryptedBundle> result = Fail("unreachable");
        try {
            result = DecryptBundleFile(file, options, &raw->m_cancel, label);
        } catch (const std::exception& e) {
            result = Fail((label.empty() ? file.string() : label) +
                          ": the bundle could not be loaded: " + e.what());
        }
        raw->m_result.emplace(std::move(result));
        raw->m_done.store(true, std::memory_order_release);
    });
    return task;
}

BundleTask::~BundleTask() {
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

Result<DecryptedBundle> BundleTask::Take() {
    ENGINE_ASSERT(IsDone(), "BundleTask::Take before the task is done");
    ENGINE_ASSERT(m_result.has_value(), "BundleTask::Take called twice");
    if (m_thread.joinable())
        m_thread.join();
    Result<DecryptedBundle> out = std::move(*m_result);
    m_result.reset();
    return out;
}

} // namespace eng
