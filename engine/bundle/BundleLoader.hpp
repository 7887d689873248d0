#pragma once
// Turning an encrypted bundle into a checked plaintext, fast and without holding it twice.
//
// The file is a whole number of AES-128-CBC blocks (Aes.hpp). The header and the entry table are read and
// checked first, from a small copy of the start. Then the rest is split into chunks of 2 MiB, one huge
// page of the plaintext buffer each; worker threads take the next chunk and go through it slice by slice
// (256 KiB): read the slice from the file straight into its place in the one buffer, decrypt it there
// (the IV of a chunk is the ciphertext block before it, read on the side; that of a slice, the last
// ciphertext block of the slice before, kept before decrypting it), and hash every entry whose last bytes
// it holds, while they are still in the core's cache. Each byte is thus read from the file's cache once,
// decrypted once and hashed once, with no second pass over the plaintext. The ciphertext never exists
// whole: each slice becomes plaintext right after it is read, so the peak memory is the bundle's size.
// The first failed check stops the workers.
//
// Where the plaintext goes: by default a fresh ByteBuffer of the file's size, which the built bundle then
// owns (the game does this: it loads one bundle and keeps it). A caller that loads again and again (a
// benchmark, a tool) may hand in its own buffer instead; the pipeline works in it exactly as in a fresh
// one and the result owns it, moved, never copied. On failure the caller keeps it, as it gave it.
//
// How many workers: one per core (at most 8), but no more than one per 8 MiB of bundle, so that the
// game's own few megabytes are decrypted on the calling thread without starting any.
//
// Failures are Results whose message names the failed check (Bundle.hpp), or the file for I/O errors.
// The key is never logged or printed.

#include "engine/bundle/Bundle.hpp"
#include "engine/crypto/Aes.hpp"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace eng {

struct BundleDecryptOptions {
    crypto::Key128 m_key{};
    crypto::Block m_iv{};
    /// Decryption threads; 0: chosen from the machine and the size (one per core, at most 8, and no more
    /// than one per 8 MiB, so that the game's bundle of a few megabytes is done on the calling thread).
    int m_threads = 0;
    /// What a worker takes at a time (rounded to whole blocks); 0: 2 MiB, a huge page of the buffer.
    std::size_t m_chunkBytes = 0;
    /// What a worker reads, decrypts and checks at a time within its chunk; 0: 256 KiB.
    std::size_t m_sliceBytes = 0;
};

/// A decrypted plaintext that passed every check, and its entry table.
struct DecryptedBundle {
    ByteBuffer m_plaintext;
    BundleIndex m_index;
    std::string m_label;
};

/// How many threads decrypt a bundle of `bytes` when BundleDecryptOptions::m_threads is `wanted`.
int BundleDecryptThreads(std::uint64_t bytes, int wanted = 0);

/// Reads, decrypts and checks the encrypted bundle `file` (blocking; worker threads inside). `cancel`,
/// when given and set, stops the work early with a failure. Messages name the file as `label` (default:
/// the path).
Result<DecryptedBundle> DecryptBundleFile(const std::filesystem::path& file,
                                          const BundleDecryptOptions& options,
                                          const std::atomic<bool>* cancel = nullptr, std::string label = {});

/// The same, into `into` instead of fresh memory: its Capacity() must hold the whole file, or the load is
/// refused before anything is read, with both sizes. On success the result's plaintext is `into`'s
/// memory, sized to the file (moved, no copy), and `into` is left empty; Bundle::TakePlaintext gives it
/// back for the next load. On any failure `into` keeps its memory and its size, its bytes unspecified.
Result<DecryptedBundle> DecryptBundleFile(const std::filesystem::path& file,
                                          const BundleDecryptOptions& options, ByteBuffer& into,
                                          const std::atomic<bool>* cancel = nullptr, std::string label = {});

/// The same for a ciphertext in memory: it is decrypted in place and becomes the plaintext.
Result<DecryptedBundle> DecryptBundle(ByteBuffer ciphertext, const BundleDecryptOptions& options,
                                      std::string label);

/// DecryptBundleFile on a background thread, for a frame loop that polls it once per frame.
class BundleTask {
public:
    /// Starts at once.
    static std::unique_ptr<BundleTask> Start(std::filesystem::path file, BundleDecryptOptions options,
                                             std::string label = {});
    /// Stops the work if it still runs and waits for the thread.
    ~BundleTask();
    BundleTask(const BundleTask&) = delete;
    BundleTask& operator=(const BundleTask&) = delete;

    /// Whether the result is there (success or failure). Any thread.
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    /// The result, once; only after IsDone().
    Result<DecryptedBundle> Take();

private:
    BundleTask() = default;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_cancel{false};
    std::optional<Result<DecryptedBundle>> m_result;
    std::thread m_thread;
};

} // namespace eng
