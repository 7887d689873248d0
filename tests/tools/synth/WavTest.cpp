/*
 * Checks the WAV writer and reader against each other, against a header spelled out by hand, and
 * on damaged input. The tests turn a small clip into bytes with WriteWav, then read those bytes
 * back as they are or after altering them. The alterations use fixed offsets into the 56-byte file
 * that Stereo() gives, so changing that clip or the header layout breaks them.
 */
#include "tools/synth/Wav.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using synth::Pcm;
using synth::ReadWav;
using synth::WriteWav;
using testing::HasSubstr;

using Bytes = std::vector<std::uint8_t>;

// Overwrites two existing bytes, low byte first, without growing the buffer, so at + 1 must lie
// inside it.
void PutU16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xff);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xff);
}
// The length is passed because the text holds zero bytes, where a C string would end.
void Append(Bytes& b, const char* text, std::size_t n) {
    b.insert(b.end(), text, text + n);
}

// Three frames of two 16-bit channels: 12 data bytes, 56 with the header.
Pcm Stereo() {
    Pcm pcm;
    pcm.m_sampleRate = 22050;
    pcm.m_channels = 2;
    pcm.m_samples = {0, -1, 32767, -32768, 1234, -4321};
    return pcm;
}

TEST(SynthWav, ReadsBackExactlyWhatItWrote) {
    Pcm mono;
    mono.m_sampleRate = 44100;
    // 257 is 0x0101, so each step adds one to both bytes of the sample. The 256 samples take each
    // byte through all its values and land exactly on 32767.
    for (int i = -32768; i <= 32767; i += 257)
        mono.m_samples.push_back(static_cast<std::int16_t>(i));
    mono.m_samples.push_back(32767);
    for (const Pcm& pcm : {mono, Stereo()}) {
        const Bytes bytes = WriteWav(pcm);
        synth::WavResult read = ReadWav(bytes, "clip.wav");
        ASSERT_TRUE(read) << read.m_error;
        EXPECT_EQ(read.m_pcm->m_sampleRate, pcm.m_sampleRate);
        EXPECT_EQ(read.m_pcm->m_channels, pcm.m_channels);
        EXPECT_EQ(read.m_pcm->m_samples, pcm.m_samples);
    }
}

TEST(SynthWav, WritesTheCanonicalFortyFourByteHeader) {
    const Bytes bytes = WriteWav(Stereo());
    ASSERT_EQ(bytes.size(), 44u + 12u);
    // The RIFF size 48 is the 56-byte file less its first 8 bytes; the 4 after the byte rate is
    // one frame, two channels of 2 bytes.
    const std::uint8_t expected[44] = {'R',  'I',  'F',  'F', 48,  0,   0,   0,   'W', 'A', 'V', 'E',
                                       'f',  'm',  't',  ' ', 16,  0,   0,   0,   1,   0,   2,   0,
                                       0x22, 0x56, 0,    0, // 22050
                                       0x88, 0x58, 0x01, 0, // 22050 * 4
                                       4,    0,    16,   0,   'd', 'a', 't', 'a', 12,  0,   0,   0};
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof expected));
    // Samples are little-endian: 32767 then -32768.
    EXPECT_EQ(bytes[48], 0xff);
    EXPECT_EQ(bytes[49], 0x7f);
    EXPECT_EQ(bytes[50], 0x00);
    EXPECT_EQ(bytes[51], 0x80);
}

TEST(SynthWav, SkipsUnknownChunksAndTheirPadByte) {
    Bytes bytes = WriteWav(Stereo());
    // Slip an odd-sized LIST chunk (3 bytes + pad) between "fmt " and "data".
    Bytes list;
    // The literal is split because a, b and c are hex digits and would be read as part of the \x00
    // before them. The 12 bytes are 8 of chunk header, 3 of body and 1 of padding.
    Append(list,
           "LIST\x03\x00\x00\x00"
           "abc\x00",
           12);
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    // Without this the RIFF size would still end at byte 56 and leave 12 bytes over, which the
    // reader refuses.
    PutU32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    synth::WavResult read = ReadWav(bytes);
    ASSERT_TRUE(read) << read.m_error;
    EXPECT_EQ(read.m_pcm->m_samples, Stereo().m_samples);
}

struct Damage {
    const char* m_name;
    void (*m_apply)(Bytes&);
    const char* m_message;
};

const Damage kDamage[] = {
    {"short", [](Bytes& b) { b.resize(10); }, "clip.wav: byte 0: truncated: 10 bytes"},
    {"cut data", [](Bytes& b) { b.pop_back(); }, "clip.wav: byte 4: truncated: the RIFF chunk says 56 bytes"},
    {"not riff", [](Bytes& b) { b[0] = 'X'; }, "clip.wav: byte 0: not a RIFF file"},
    {"not wave", [](Bytes& b) { b[8] = 'A'; }, "clip.wav: byte 8: RIFF form \"AAVE\" is not WAVE"},
    {"float", [](Bytes& b) { PutU16(b, 20, 3); }, "clip.wav: byte 20: format 3 is not plain PCM"},
    {"8-bit", [](Bytes& b) { PutU16(b, 34, 8); }, "clip.wav: byte 34: 8-bit samples are not supported"},
    {"no channels", [](Bytes& b) { PutU16(b, 22, 0); }, "clip.wav: byte 22: channel count 0"},
    {"zero rate", [](Bytes& b) { PutU32(b, 24, 0); }, "clip.wav: byte 24: sample rate 0 is out of range"},
    {"block align", [](Bytes& b) { PutU16(b, 32, 2); }, "clip.wav: byte 32: block align 2 does not match"},
    {"byte rate", [](Bytes& b) { PutU32(b, 28, 1); }, "clip.wav: byte 28: byte rate 1 does not match"},
    {"trailing", [](Bytes& b) { b.push_back(0); }, "clip.wav: byte 56: 1 bytes after the end"},
    {"data too long", [](Bytes& b) { PutU32(b, 40, 1000); },
     "clip.wav: byte 36: truncated: chunk \"data\" of 1000"},
    {"half frame",
     [](Bytes& b) {
         // The three sizes agree (44 + 10 = 54, 54 - 8 = 46), so the only fault left is that 10
         // bytes do not divide into 4-byte frames.
         PutU32(b, 40, 10);
         PutU32(b, 4, 46);
         b.resize(54);
     },
     "clip.wav: byte 36: \"data\" chunk of 10 bytes is not a whole number of 2-channel frames"},
    {"odd data, no pad",
     [](Bytes& b) {
         // 11 bytes is not a whole number of frames either, but the pad missing at 44 + 11 = 55
         // must be the error reported.
         PutU32(b, 40, 11);
         PutU32(b, 4, 47);
         b.resize(55);
     },
     "clip.wav: byte 55: chunk \"data\" lacks its pad byte"},
    {"no data", [](Bytes& b) { b[36] = 'x'; }, "clip.wav: byte 12: no \"data\" chunk"},
    {"no fmt", [](Bytes& b) { b[12] = 'x'; }, "clip.wav: byte 12: no \"fmt \" chunk"},
    {"short fmt", [](Bytes& b) { PutU32(b, 16, 8); },
     "clip.wav: byte 12: \"fmt \" chunk of 8 bytes is too short"},
    {"second data",
     [](Bytes& b) {
         // The RIFF size is raised to cover this empty chunk; otherwise its 8 bytes would count as
         // trailing.
         Append(b, "data\x00\x00\x00\x00", 8);
         PutU32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
     },
     "clip.wav: byte 56: a second \"data\" chunk"},
};

TEST(SynthWav, RefusesDamagedFilesNamingTheByte) {
    for (const Damage& d : kDamage) {
        Bytes bytes = WriteWav(Stereo());
        d.m_apply(bytes);
        synth::WavResult read = ReadWav(bytes, "clip.wav");
        EXPECT_FALSE(read) << d.m_name;
        EXPECT_THAT(read.m_error, HasSubstr(d.m_message)) << d.m_name;
    }
}

TEST(SynthWav, RefusesEveryTruncationOfAGoodFile) {
    const Bytes whole = WriteWav(Stereo());
    // Runs from no bytes to one short of the full 56. Once the RIFF size is present it still says
    // 48, so every later cut falls short of it.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        synth::WavResult read = ReadWav(cut);
        EXPECT_FALSE(read) << n << " bytes";
        EXPECT_THAT(read.m_error, HasSubstr("truncated")) << n << " bytes";
    }
}

} // namespace
