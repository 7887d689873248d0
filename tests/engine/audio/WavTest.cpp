/*
 * Feeds hand-built bytes to the WAV reader and checks either the exact samples or the exact
 * complaint. Broken files start from one small valid file with a single edit, or are put together
 * chunk by chunk, and run through both ReadWav and CheckWav, which must give the same error text.
 * Round trips send the writer's output back through the reader, in memory and on disk, and one
 * test fixes the header bytes so that a shared mistake in writer and reader would show. The last
 * tests go through AudioClip, where the asset's name leads the error.
 */
#include "AudioTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

using namespace eng;
using namespace audio_test;

namespace {

Bytes StereoData() {
    // two 16-bit stereo frames
    Bytes d;
    // The bit patterns sit at the edges of the signed range: read back they are 1, -32768, 32767
    // and -2, so a mistake in sign or byte order changes at least one.
    for (std::uint16_t v : {0x0001, 0x8000, 0x7fff, 0xfffe})
        PutU16(d, v);
    return d;
}

// One damaged file and the complaint it must cause.
struct MalformedCase {
    const char* m_what;
    // A function, so the bytes are built when the test runs; the test calls it twice, once for the
    // reader and once for the checker.
    std::function<Bytes()> m_make;
    const char* m_expect; // part of the message, byte offset included
};

// GoogleTest finds this by argument type and uses it to name a failing case; otherwise it would
// dump the struct's raw bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.m_what;
}

// 52 bytes in all: 44 of headers and 8 of samples, so the RIFF size field says 44. The offsets in
// the table below count on this layout.
Bytes Valid() {
    return CanonicalWav(2, 8000, 16, StereoData());
}

// Applies one edit and updates nothing else, so the sizes and rates that depended on the edited
// bytes now disagree. Cutting 3 bytes, for instance, leaves a RIFF size of 44 with 41 bytes
// following.
Bytes With(std::function<void(Bytes&)> edit) {
    Bytes b = Valid();
    edit(b);
    return b;
}

// Some edits break two rules at once, and the expected text fixes which is reported. Six channels
// also contradict the block align of 4, yet the message must name the channels, the actual cause.
// Offsets point at the field at fault, or at the start of the chunk when the chunk as a whole is
// wrong.
const MalformedCase kMalformed[] = {
    {"nothing at all", [] { return Bytes{}; }, "byte 0: truncated RIFF header"},
    {"a header cut short",
     [] {
         Bytes b = Valid();
         // One byte less than the 12-byte RIFF header.
         b.resize(11);
         return b;
     },
     "byte 0: truncated RIFF header (11 bytes"},
    {"another magic", [] { return With([](Bytes& b) { b[3] = 'X'; }); },
     "byte 0: expected \"RIFF\", found \"RIFX\""},
    {"control bytes as magic", [] { return With([](Bytes& b) { b[0] = 0x01; }); }, "found \"\\x01IFF\""},
    {"another form type", [] { return With([](Bytes& b) { b[8] = 'A'; }); },
     "byte 8: expected form type \"WAVE\""},
    {"a RIFF size too small for the form type", [] { return With([](Bytes& b) { SetU32(b, 4, 2); }); },
     "byte 4: RIFF size 2"},
    {"a file cut in the data", [] { return With([](Bytes& b) { b.resize(b.size() - 3); }); },
     "byte 4: RIFF chunk declares 44 bytes but only 41 follow (truncated file)"},
    {"bytes after the RIFF chunk", [] { return With([](Bytes& b) { b.push_back(0); }); },
     "byte 52: 1 bytes after the end of the RIFF chunk"},
    {"a non-PCM format (float)", [] { return With([](Bytes& b) { SetU16(b, 20, 3); }); },
     "byte 20: format tag 3 is not uncompressed PCM"},
    {"zero channels", [] { return With([](Bytes& b) { SetU16(b, 22, 0); }); }, "byte 22: zero channels"},
    {"six channels", [] { return With([](Bytes& b) { SetU16(b, 22, 6); }); }, "byte 22: 6 channels"},
    {"sample rate zero", [] { return With([](Bytes& b) { SetU32(b, 24, 0); }); }, "byte 24: sample rate 0"},
    {"an absurd sample rate", [] { return With([](Bytes& b) { SetU32(b, 24, 0xffffffffu); }); },
     "byte 24: sample rate 4294967295 Hz"},
    {"24-bit samples", [] { return With([](Bytes& b) { SetU16(b, 34, 24); }); },
     "byte 34: 24 bits per sample"},
    {"a block align that disagrees", [] { return With([](Bytes& b) { SetU16(b, 32, 2); }); },
     "byte 32: block align 2"},
    {"a byte rate that disagrees", [] { return With([](Bytes& b) { SetU32(b, 28, 1234); }); },
     "byte 28: byte rate 1234"},
    {"a data chunk longer than the file", [] { return With([](Bytes& b) { SetU32(b, 40, 4000); }); },
     "byte 36: chunk \"data\" declares 4000 bytes but only 8 remain"},
    {"a data chunk of partial frames",
     [] {
         Bytes d = StereoData();
         // One and a half frames. The sizes are computed from the shortened data, so they agree
         // with each other and only the frame check can object.
         d.resize(6);
         return CanonicalWav(2, 8000, 16, d);
     },
     "byte 36: \"data\" chunk of 6 bytes is not a whole number of 4-byte frames"},
    {"an odd chunk without its pad byte",
     [] {
         Bytes chunks;
         PutChunk(chunks, "fmt ", FmtBody(1, 8000, 8));
         PutChunk(chunks, "data", Bytes{128, 128});
         // Written without its pad byte. It starts at 46: 12 for the RIFF header, 24 for the fmt
         // chunk and 10 for the data chunk.
         PutChunk(chunks, "LIST", Bytes{1, 2, 3}, false);
         return Riff(chunks);
     },
     "byte 46: chunk \"LIST\" has an odd size (3) and no pad byte"},
    {"a chunk header cut short",
     [] {
         Bytes chunks;
         PutChunk(chunks, "fmt ", FmtBody(1, 8000, 8));
         PutChunk(chunks, "data", Bytes{128, 128});
         // A tag with no size after it, half of the 8-byte chunk header. Riff counts these 4
         // bytes, so the outer size is right.
         chunks.insert(chunks.end(), {'L', 'I', 'S', 'T'});
         return Riff(chunks);
     },
     "byte 46: truncated chunk header (4 bytes left"},
    {"a short fmt chunk",
     [] {
         Bytes f = FmtBody(1, 8000, 8);
         // Two bytes short of the 16 that PCM needs; 14 is even, so padding plays no part.
         f.resize(14);
         Bytes chunks;
         PutChunk(chunks, "fmt ", f);
         PutChunk(chunks, "data", Bytes{128, 128});
         return Riff(chunks);
     },
     "byte 12: \"fmt \" chunk of 14 bytes"},
    {"data before fmt",
     [] {
         Bytes chunks;
         PutChunk(chunks, "data", Bytes{128, 128});
         PutChunk(chunks, "fmt ", FmtBody(1, 8000, 8));
         return Riff(chunks);
     },
     "byte 12: \"data\" chunk before the \"fmt \" chunk"},
    {"two fmt chunks",
     [] {
         Bytes chunks;
         PutChunk(chunks, "fmt ", FmtBody(1, 8000, 8));
         // Identical to the first, to show that repetition alone is refused and not just a
         // contradiction.
         PutChunk(chunks, "fmt ", FmtBody(1, 8000, 8));
         PutChunk(chunks, "data", Bytes{128, 128});
         return Riff(chunks);
     },
     "byte 36: a second \"fmt \" chunk"},
    {"no data chunk",
     [] {
         Bytes chunks;
         PutChunk(chunks, "fmt ", FmtBody(1, 8000, 8));
         // With nothing to point at, the offset is where the chunks end: 12 + 24 = 36.
         return Riff(chunks);
     },
     "byte 36: no \"data\" chunk"},
    {"no fmt chunk",
     [] {
         Bytes chunks;
         // Ends at 12 + 8 + 2 = 22, the offset in the message.
         PutChunk(chunks, "LIST", Bytes{1, 2});
         return Riff(chunks);
     },
     "byte 22: no \"fmt \" chunk"},
};

class WavMalformed : public ::testing::TestWithParam<MalformedCase> {};

} // namespace

TEST(Wav, ReadsSixteenBitStereoExactly) {
    auto r = ReadWav(Valid(), "two-frames.wav");
    // Must be an ASSERT: the lines below reach into the result, which holds no data after an
    // error.
    ASSERT_TRUE(r) << r.ErrorText();
    EXPECT_EQ(r->m_sampleRate, 8000);
    EXPECT_EQ(r->m_channels, 2);
    EXPECT_EQ(r->m_bitsPerSample, 16);
    EXPECT_EQ(r->m_samples, (std::vector<std::int16_t>{1, -32768, 32767, -2}));
    EXPECT_EQ(r->FrameCount(), 2u);
}

TEST(Wav, WidensUnsignedEightBitSamplesAroundSilence) {
    Bytes chunks;
    PutChunk(chunks, "fmt ", FmtBody(1, 11025, 8));
    // 8-bit samples are unsigned with silence at 128, so each becomes (value - 128) * 256: 0 gives
    // -32768 and 255 gives 127 * 256 = 32512. The pad byte must not turn up as a fourth sample.
    PutChunk(chunks, "data", Bytes{0, 128, 255}); // odd: padded
    auto r = ReadWav(Riff(chunks), "eight.wav");
    ASSERT_TRUE(r) << r.ErrorText();
    EXPECT_EQ(r->m_samples, (std::vector<std::int16_t>{-32768, 0, 32512}));
    EXPECT_EQ(r->m_sampleRate, 11025);
}

TEST(Wav, SkipsUnknownChunksIncludingPaddedOddOnes) {
    Bytes chunks;
    // Three bytes and a pad byte: a reader that forgot the pad would look for the next tag one
    // byte too early and miss the fmt chunk.
    PutChunk(chunks, "LIST", Bytes{'a', 'b', 'c'});
    PutChunk(chunks, "fmt ", FmtBody(1, 8000, 16));
    PutChunk(chunks, "fact", Bytes{1, 0, 0, 0});
    Bytes d;
    PutU16(d, 0x1234);
    PutChunk(chunks, "data", d);
    // An unknown chunk is also allowed after the data, again with an odd size.
    PutChunk(chunks, "cue ", Bytes{9});
    auto r = ReadWav(Riff(chunks), "chunky.wav");
    ASSERT_TRUE(r) << r.ErrorText();
    EXPECT_EQ(r->m_samples, (std::vector<std::int16_t>{0x1234}));
}

TEST_P(WavMalformed, IsRefusedWithTheSourceAndByteOffset) {
    const MalformedCase& c = GetParam();
    auto r = ReadWav(c.m_make(), "sounds/bad.wav");
    EXPECT_FALSE(r);
    // rfind with position 0 matches only at the start, so the source name has to come first in the
    // message.
    EXPECT_EQ(r.ErrorText().rfind("sounds/bad.wav: ", 0), 0u) << r.ErrorText();
    EXPECT_NE(r.ErrorText().find(c.m_expect), std::string::npos) << r.ErrorText();
    // a clip played in place is only checked, never decoded: the check must refuse the same bytes alike
    auto checked = CheckWav(c.m_make(), "sounds/bad.wav");
    EXPECT_FALSE(checked);
    EXPECT_EQ(checked.ErrorText(), r.ErrorText());
}

INSTANTIATE_TEST_SUITE_P(Cases, WavMalformed, ::testing::ValuesIn(kMalformed));

TEST(Wav, RefusesEveryStrictPrefixOfAValidFile) {
    Bytes chunks;
    PutChunk(chunks, "fmt ", FmtBody(1, 8000, 8));
    PutChunk(chunks, "data", Bytes{1, 2, 3});
    PutChunk(chunks, "LIST", Bytes{4, 5});
    const Bytes full = Riff(chunks);
    // Shows that the whole file is accepted, so each refusal in the loop is caused by the cut.
    ASSERT_TRUE(ReadWav(full, "full.wav"));
    // The full file is 58 bytes. At 48 the fmt and data chunks are complete and just the trailing
    // LIST is missing, but that is refused too, because the RIFF size still promises 50 bytes
    // after its field.
    for (std::size_t n = 0; n < full.size(); ++n) {
        // a copy of exactly n bytes, so that ASan sees any read past its end
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(ReadWav(prefix, "cut.wav")) << n << " bytes";
    }
}

TEST(Wav, RoundTripsSixteenBitStereo) {
    WavData wav;
    wav.m_sampleRate = 44100;
    wav.m_channels = 2;
    wav.m_bitsPerSample = 16;
    wav.m_samples = {0, -1, 32767, -32768, 1234, -4321};
    const Bytes bytes = WriteWav(wav);
    // A 44-byte header and six samples of two bytes each.
    EXPECT_EQ(bytes.size(), 44u + 12u);
    auto back = ReadWav(bytes, "round.wav");
    ASSERT_TRUE(back) << back.ErrorText();
    EXPECT_EQ(back->m_sampleRate, 44100);
    EXPECT_EQ(back->m_channels, 2);
    EXPECT_EQ(back->m_bitsPerSample, 16);
    EXPECT_EQ(back->m_samples, wav.m_samples);
}

// The bits per sample are left at their default, which the header must show as 16. The RIFF size
// of 48 is the 56-byte file without its first 8 bytes, and the byte rate 22050 * 4 = 88200 is
// 0x15888, stored lowest byte first.
TEST(Wav, WritesTheCanonicalFortyFourByteHeader) {
    WavData wav;
    wav.m_sampleRate = 22050;
    wav.m_channels = 2;
    wav.m_samples = {0, -1, 32767, -32768, 1234, -4321};
    const Bytes bytes = WriteWav(wav);
    ASSERT_EQ(bytes.size(), 44u + 12u);
    const Bytes header(bytes.begin(), bytes.begin() + 44);
    const Bytes expected = {'R',  'I',  'F',  'F', 48,  0,   0,   0,   'W', 'A', 'V',  'E',  'f', 'm',
                            't',  ' ',  16,   0,   0,   0,   1,   0,   2,   0,   0x22, 0x56, 0,   0, // 22050
                            0x88, 0x58, 0x01, 0, // 22050 * 4
                            4,    0,    16,   0,   'd', 'a', 't', 'a', 12,  0,   0,    0};
    EXPECT_EQ(header, expected);
    // Samples are little-endian: 32767 then -32768.
    EXPECT_EQ(bytes[48], 0xff);
    EXPECT_EQ(bytes[49], 0x7f);
    EXPECT_EQ(bytes[50], 0x00);
    EXPECT_EQ(bytes[51], 0x80);
}

TEST(Wav, RoundTripsEightBitMonoOfOddLengthThroughAPadByte) {
    WavData wav;
    wav.m_sampleRate = 22050;
    wav.m_channels = 1;
    wav.m_bitsPerSample = 8;
    // Multiples of 256, because 8-bit storage keeps just the upper byte; other values would not
    // come back unchanged.
    wav.m_samples = {-32768, 0, 32512};
    const Bytes bytes = WriteWav(wav);
    // Header, three samples and the pad byte that an odd data chunk needs.
    EXPECT_EQ(bytes.size(), 44u + 3u + 1u);
    auto back = ReadWav(bytes, "odd.wav");
    ASSERT_TRUE(back) << back.ErrorText();
    EXPECT_EQ(back->m_bitsPerSample, 8);
    EXPECT_EQ(back->m_samples, wav.m_samples);
}

TEST(Wav, RoundTripsThroughAFileAndReportsAMissingOne) {
    std::string pattern = (std::filesystem::temp_directory_path() / "loo-wav-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so the path may be taken from it
    // only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    WavData wav;
    wav.m_sampleRate = 8000;
    wav.m_channels = 1;
    wav.m_samples = {5, -5, 500};
    ASSERT_TRUE(WriteWavFile(dir / "tone.wav", wav));
    auto back = ReadWavFile(dir / "tone.wav");
    ASSERT_TRUE(back) << back.ErrorText();
    EXPECT_EQ(back->m_samples, wav.m_samples);

    auto missing = ReadWavFile(dir / "absent.wav");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.ErrorText().find("absent.wav: cannot open"), std::string::npos) << missing.ErrorText();
    // The parent directory doesn't exist, so the file can't be created, and the writer must report
    // that as an error.
    auto unwritable = WriteWavFile(dir / "no-such-dir" / "x.wav", wav);
    EXPECT_FALSE(unwritable);
    EXPECT_NE(unwritable.ErrorText().find("x.wav: cannot create"), std::string::npos)
        << unwritable.ErrorText();
    std::filesystem::remove_all(dir);
}

TEST(AudioClip, LoadsAWavWithItsNameAndLength) {
    // 11025 frames of 2 channels and 2 bytes. Divided by the rate of 22050 that is exactly 0.5,
    // which allows the strict comparison of the length.
    Bytes data(11025 * 2 * 2, 0); // half a second of 16-bit stereo at 22.05 kHz
    auto r = AudioClip::LoadWav("flush", CanonicalWav(2, 22050, 16, data));
    ASSERT_TRUE(r) << r.ErrorText();
    EXPECT_EQ(r.Value()->Name(), "flush");
    EXPECT_EQ(r.Value()->Channels(), 2);
    EXPECT_EQ(r.Value()->SampleRate(), 22050);
    EXPECT_EQ(r.Value()->FrameCount(), 11025u);
    EXPECT_DOUBLE_EQ(r.Value()->Length(), 0.5);
}

TEST(AudioClip, RefusesADamagedWavNamingTheAsset) {
    Bytes b = Valid();
    SetU16(b, 20, 0x55); // MPEG layer 3
    auto r = LoadAudioClipAsset("sounds/splash", b);
    EXPECT_FALSE(r);
    // The whole text is compared: the asset name stands where a file name would, and 0x55 is
    // printed as decimal 85.
    EXPECT_EQ(r.ErrorText(), "sounds/splash: byte 20: format tag 85 is not uncompressed PCM (tag 1)");
}
