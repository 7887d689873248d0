/*
 * Checks AES-128 in CBC mode and MD5 against published values, then checks that decrypting in
 * parallel chunks gives what one serial pass gives. The ciphers work in place on whole 16-byte
 * blocks, so each test copies its data first and compares the copy afterwards. Hex strings supply
 * the fixed vectors, and seeded random bytes fill the larger inputs.
 */
#include "engine/crypto/Aes.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace eng;
using namespace eng::crypto;

namespace {

// Reads two digits per byte, so "2b7e" gives 0x2b and 0x7e. An odd digit at the end is ignored,
// and a character that is not hex makes stoi throw.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// The text must not hold more bytes than A has room for, as the copy does not check. A shorter
// text leaves the rest zero.
template <class A> A ArrayFromHex(std::string_view hex) {
    A a{};
    auto bytes = FromHex(hex);
    std::copy(bytes.begin(), bytes.end(), a.begin());
    return a;
}

std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

} // namespace

// the published AES-128-CBC example vectors: every implementation must give these bytes
TEST(Crypto, AesCbcMatchesThePublishedExampleVectors) {
    const auto key = ArrayFromHex<Key128>("2b7e151628aed2a6abf7158809cf4f3c");
    const auto iv = ArrayFromHex<Block>("000102030405060708090a0b0c0d0e0f");
    // Two blocks, so that the second one also tests the chaining with the ciphertext before it.
    const auto plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    const auto cipher = FromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");

    auto data = plain;
    ASSERT_TRUE(EncryptCbc(data, key, iv));
    EXPECT_EQ(data, cipher);
    ASSERT_TRUE(DecryptCbc(data, key, iv));
    EXPECT_EQ(data, plain);
}

TEST(Crypto, Md5MatchesThePublishedDigests) {
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ(Md5(std::string_view("")),
              (ArrayFromHex<std::array<std::uint8_t, 16>>("d41d8cd98f00b204e9800998ecf8427e")));
    EXPECT_EQ(Md5(std::string_view("abc")),
              (ArrayFromHex<std::array<std::uint8_t, 16>>("900150983cd24fb0d6963f7d28e17f72")));
}

TEST(Crypto, APartialBlockIsRefusedAndLeftAlone) {
    Key128 key{};
    Block iv{};
    // 33 is two blocks and one byte, so a function that decrypted the whole blocks before looking
    // at the length would change the data.
    auto data = RandomBytes(33, 1);
    const auto before = data;
    Status s = DecryptCbc(data, key, iv);
    ASSERT_FALSE(s);
    EXPECT_NE(s.ErrorText().find("33 bytes"), std::string::npos) << s.ErrorText();
    EXPECT_FALSE(DecryptCbcParallel(data, key, iv, 4, 16));
    EXPECT_EQ(data, before);
}

// chunks decrypted on their own with the block before them as IV give exactly the serial result, for any
// split: one block per chunk, a chunk that does not divide the data, more threads than chunks
TEST(Crypto, ParallelDecryptionEqualsSerialDecryptionForEverySplit) {
    const auto key = ArrayFromHex<Key128>("000102030405060708090a0b0c0d0e0f");
    const auto iv = ArrayFromHex<Block>("f0e0d0c0b0a090807060504030201000");
    struct Case {
        std::size_t blocks;
        std::size_t chunkBytes;
        int threads;
    };
    // In bytes: 100 blocks are 1600, which gives 33 chunks of 48 and a rest of 16. A chunk of 1000
    // is 62.5 blocks, so the requested size need not be a multiple of 16. 64 blocks are 1024, less
    // than a single chunk of 4096, and 5 blocks make three chunks for sixteen threads.
    for (Case c : {Case{1, 16, 4}, Case{7, 16, 3}, Case{100, 48, 4}, Case{100, 1000, 8}, Case{64, 4096, 2},
                   Case{5, 32, 16}}) {
        const auto plain = RandomBytes(c.blocks * 16, static_cast<unsigned>(c.blocks));
        auto cipher = plain;
        ASSERT_TRUE(EncryptCbc(cipher, key, iv));
        auto serial = cipher;
        ASSERT_TRUE(DecryptCbc(serial, key, iv));
        auto parallel = cipher;
        ASSERT_TRUE(DecryptCbcParallel(parallel, key, iv, c.threads, c.chunkBytes));
        // Comparing both with the plaintext also catches a fault that the two ways share.
        EXPECT_EQ(serial, plain) << c.blocks << " blocks";
        EXPECT_EQ(parallel, plain) << c.blocks << " blocks in chunks of " << c.chunkBytes;
    }
}
