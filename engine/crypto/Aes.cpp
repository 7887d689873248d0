/*
 * Hashes with MD5 and runs AES-128-CBC in place through OpenSSL's EVP calls. The one-shot
 * directions meet in OneShot, which owns a context for a single call, while CbcDecryptor keeps one
 * context and gives it a new IV per run; both hand the bytes to Run. DecryptCbcParallel gives each
 * worker its own CbcDecryptor and lets the workers claim chunks from a shared counter. A failure
 * midway can leave the buffer partly converted, so its content is of no use then.
 */
#include "engine/crypto/Aes.hpp"

#include "engine/core/Log.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace eng::crypto {

namespace {

// EVP takes int lengths: longer runs go through in slices that stay whole blocks
constexpr std::size_t kMaxSlice = (static_cast<std::size_t>(INT_MAX) / kBlockSize) * kBlockSize;

std::string PartialBlock(std::size_t size) {
    return "the data is " + std::to_string(size) + " bytes, not a whole number of " +
           std::to_string(kBlockSize) + "-byte blocks";
}

// Expects a context with cipher, key, IV and padding already set. The chaining state carries over
// from slice to slice, so they must go through in order. An empty span skips the loop and
// succeeds.
Status Run(EVP_CIPHER_CTX* ctx, std::span<std::uint8_t> data) {
    // in place is allowed by EVP when input and output are the same buffer
    for (std::size_t at = 0; at < data.size(); at += kMaxSlice) {
        const std::size_t n = std::min(kMaxSlice, data.size() - at);
        int written = 0;
        if (EVP_CipherUpdate(ctx, data.data() + at, &written, data.data() + at, static_cast<int>(n)) != 1 ||
            static_cast<std::size_t>(written) != n)
            return Fail("AES-128-CBC failed inside OpenSSL");
    }
    // With padding off and whole blocks nothing is left to flush, so a non-zero tail counts as an
    // error.
    int tail = 0;
    unsigned char none[kBlockSize];
    if (EVP_CipherFinal_ex(ctx, none, &tail) != 1 || tail != 0)
        return Fail("AES-128-CBC failed to finish inside OpenSSL");
    return Success();
}

Status OneShot(std::span<std::uint8_t> data, const Key128& key, const Block& iv, int encrypt) {
    if (data.size() % kBlockSize != 0)
        return Fail(PartialBlock(data.size()));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return Fail("out of memory for an AES context");
    // Failures are stored rather than returned, so that the context is freed on either path.
    Status status = Success();
    // padding off: the caller owns the meaning of the last block
    if (EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1)
        status = Fail("AES-128-CBC could not be set up inside OpenSSL");
    else
        status = Run(ctx, data);
    EVP_CIPHER_CTX_free(ctx);
    return status;
}

} // namespace

std::array<std::uint8_t, 16> Md5(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 16> digest{};
    unsigned int length = 0;
    const bool ok = EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) == 1;
    ENGINE_ASSERT(ok && length == digest.size(), "MD5 is not available in this OpenSSL");
    return digest;
}

std::array<std::uint8_t, 16> Md5(std::string_view text) {
    return Md5(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Status EncryptCbc(std::span<std::uint8_t> data, const Key128& key, const Block& iv) {
    return OneShot(data, key, iv, 1);
}

Status DecryptCbc(std::span<std::uint8_t> data, const Key128& key, const Block& iv) {
    return OneShot(data, key, iv, 0);
}

CbcDecryptor::CbcDecryptor(const Key128& key) : m_ctx(EVP_CIPHER_CTX_new()) {
    // A constructor has no Status to return: a failure is kept in m_ready and reported by Decrypt.
    m_ready = m_ctx && EVP_DecryptInit_ex(m_ctx, EVP_aes_128_cbc(), nullptr, key.data(), nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(m_ctx, 0) == 1;
}

CbcDecryptor::~CbcDecryptor() {
    EVP_CIPHER_CTX_free(m_ctx);
}

Status CbcDecryptor::Decrypt(std::span<std::uint8_t> run, const Block& iv) {
    if (!m_ready)
        return Fail("AES-128-CBC could not be set up inside OpenSSL");
    if (run.size() % kBlockSize != 0)
        return Fail(PartialBlock(run.size()));
    // a new IV with the cipher and key kept: the key schedule is not computed again for every run
    if (EVP_DecryptInit_ex(m_ctx, nullptr, nullptr, nullptr, iv.data()) != 1)
        return Fail("AES-128-CBC could not take the IV inside OpenSSL");
    return Run(m_ctx, run);
}

int DefaultCryptoThreads() {
    // The standard library may report 0 when the core count is unknown; that becomes one thread.
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores == 0 ? 1u : cores, 1u, 8u));
}

Status DecryptCbcParallel(std::span<std::uint8_t> data, const Key128& key, const Block& iv, int threads,
                          std::size_t chunkBytes) {
    if (data.size() % kBlockSize != 0)
        return Fail(PartialBlock(data.size()));
    // Rounded down to whole blocks, but at least one: 100 bytes give 96, and 5 give 16.
    const std::size_t chunk = std::max(kBlockSize, chunkBytes / kBlockSize * kBlockSize);
    // Rounded up, so the last chunk may be short: 10 MiB in chunks of 4 MiB makes 3, the last of 2
    // MiB.
    const std::size_t chunks = (data.size() + chunk - 1) / chunk;
    if (threads <= 0)
        threads = DefaultCryptoThreads();
    // Empty data has 0 chunks and so gets 0 threads, which takes the path below and keeps ivs[0]
    // from being written in an empty vector.
    threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), chunks));
    if (threads <= 1)
        return DecryptCbc(data, key, iv);

    // each chunk's IV is the ciphertext block before it, which the chunk before overwrites in place:
    // take every IV before any thread starts
    std::vector<Block> ivs(chunks);
    ivs[0] = iv;
    for (std::size_t c = 1; c < chunks; ++c)
        std::copy_n(data.data() + c * chunk - kBlockSize, kBlockSize, ivs[c].begin());

    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        CbcDecryptor decryptor(key);
        // fetch_add hands each chunk index to one worker. After a failure the others finish their
        // current chunk and claim no more.
        for (std::size_t c; !failed.load() && (c = next.fetch_add(1)) < chunks;) {
            const std::size_t at = c * chunk;
            if (!decryptor.Decrypt(data.subspan(at, std::min(chunk, data.size() - at)), ivs[c]))
                failed = true;
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    // The workers use these locals by reference, so they must be joined before the function
    // returns.
    for (auto& t : pool)
        t.join();
    if (failed)
        return Fail("AES-128-CBC failed inside OpenSSL");
    return Success();
}

} // namespace eng::crypto
