#pragma once
// Turning an encrypted bundle into a checked plaintext, fast and without holding it twice.
//
// The file is a whole number of AES-128-CBC blocks (Aes.hpp). It is split into chunks; worker threads each
// take the next chunk, read it from the file straight into its place in the one buffer, read the
// ciphertext block before it (its IV) on the side, and decrypt it in place. Meanwhile the calling thread
// feeds the decrypted prefix to a BundleVerifier, so every entry is hashed while later chunks are still
// being decrypted. The ciphertext never exists whole: each chunk becomes plaintext right after it is read,
// so the peak memory is the bundle's size. The first failed check stops the workers.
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
    /// Decryption threads; 0 for one per core (at most 8).
    int m_threads = 0;
    /// 0: chosen from the size so that every thread gets several chunks (256 KiB to 4 MiB).
    std::size_t m_chunkBytes = 0;
};

/// A decrypted plaintext that passed every check, and its entry table.
struct DecryptedBundle {
    ByteBuffer m_plaintext;
    BundleIndex m_index;
    std::string m_label;
};

/// Reads, decrypts and checks the encrypted bundle `file` (blocking; worker threads inside). `cancel`,
/// when given and set, stops the work early with a failure. Messages name the file as `label` (default:
/// the path).
Result<DecryptedBundle> DecryptBundleFile(const std::filesystem::path& file,
                                          const BundleDecryptOptions& options,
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
