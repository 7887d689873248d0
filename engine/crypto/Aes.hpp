#pragma once
// AES-128 in CBC mode and MD5, on OpenSSL's EVP interface, as the published standards define them.
//
// No padding is added or removed here: data is a whole number of 16-byte blocks, and a caller that needs
// padding adds it before encrypting (the bundle packer pads with zero bytes) and decides what the extra
// bytes mean after decrypting. Everything works in place, so a large blob is never held twice.
//
// CBC decryption parallelises: plaintext block i is D(C[i]) xor C[i-1], so a run of blocks can be
// decrypted on its own given the ciphertext block before it as its IV. CbcDecryptor decrypts one such run;
// DecryptCbcParallel splits a buffer into chunks and decrypts them on several threads.
//
// The key is secret material: nothing here logs, prints or copies it beyond the EVP context.

#include "engine/core/Result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace eng::crypto {

inline constexpr std::size_t kBlockSize = 16;
using Key128 = std::array<std::uint8_t, 16>;
using Block = std::array<std::uint8_t, 16>;

/// The 16-byte MD5 digest.
std::array<std::uint8_t, 16> Md5(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, 16> Md5(std::string_view text);

/// Encrypts `data` in place (a whole number of blocks, possibly none). Fails on a partial block.
Status EncryptCbc(std::span<std::uint8_t> data, const Key128& key, const Block& iv);
/// Decrypts `data` in place on this thread. Fails on a partial block.
Status DecryptCbc(std::span<std::uint8_t> data, const Key128& key, const Block& iv);

/// Decrypts runs of blocks with one key, one run after another, each run with its own IV. One per thread.
class CbcDecryptor {
public:
    explicit CbcDecryptor(const Key128& key);
    ~CbcDecryptor();
    CbcDecryptor(const CbcDecryptor&) = delete;
    CbcDecryptor& operator=(const CbcDecryptor&) = delete;

    /// Decrypts whole blocks in place; `iv` is the ciphertext block before the run (the bundle's IV for
    /// the first run). The ciphertext of the run is gone afterwards: a caller that needs its last block
    /// (the next run's IV) copies it first.
    Status Decrypt(std::span<std::uint8_t> run, const Block& iv);

private:
    EVP_CIPHER_CTX* m_ctx = nullptr;
    bool m_ready = false;
};

/// Decrypts `data` in place, split into chunks of about `chunkBytes` (rounded to whole blocks) decrypted
/// on `threads` threads (0: one per core, at most 8). The result is exactly that of DecryptCbc.
Status DecryptCbcParallel(std::span<std::uint8_t> data, const Key128& key, const Block& iv, int threads = 0,
                          std::size_t chunkBytes = std::size_t{4} << 20);

/// How many decryption threads `threads` = 0 stands for on this machine.
int DefaultCryptoThreads();

} // namespace eng::crypto
