// Clips as content assets: the "AudioClip" kind through the asset store, and a template's source.

#include "AudioTestSupport.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/Assets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>

using namespace eng;
using namespace audio_test;

namespace {

// Copies by iterator range, so zero bytes inside the WAV data are kept and do not end the string.
std::string AsText(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Sets up an in-memory content source with one generated clip. Tests may add more files before
// they build their own store on it.
class AudioAssets : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreTypes();
        RegisterAudioTypes();
        RegisterAudioAssets();
        WavData wav;
        wav.m_sampleRate = 1000;
        wav.m_channels = 1;
        wav.m_samples.assign(250, 1000); // a quarter of a second
        ASSERT_TRUE(m_files->Add("sounds/flush.wav", AsText(WriteWav(wav))));
    }

    // Supplies the World that Instantiate needs, and the clock that moves playback forward.
    HeadlessApp app;
    std::shared_ptr<MemoryFileSource> m_files = std::make_shared<MemoryFileSource>("content");
};

} // namespace

TEST_F(AudioAssets, LoadsAClipByItsNameFromTheWavFileOnce) {
    AssetStore store(m_files);
    // The name has no extension: the clip loader adds ".wav", as the error for a missing clip
    // shows.
    auto r = store.LoadAsset<AudioClip>("sounds/flush");
    ASSERT_TRUE(r.Ok()) << r.ErrorText();
    EXPECT_EQ(r.Value()->Name(), "sounds/flush");
    EXPECT_DOUBLE_EQ(r.Value()->Length(), 0.25);
    auto again = store.LoadAsset<AudioClip>("sounds/flush");
    EXPECT_EQ(again.Value(), r.Value());
}

TEST_F(AudioAssets, ReportsAMissingOrDamagedFileByItsName) {
    Bytes damaged = CanonicalWav(1, 8000, 8, Bytes{1, 2});
    // Offset 22 of a canonical WAV header holds the channel count. Setting it to 0 damages that
    // one field and leaves the rest readable, so the error can name the exact byte.
    SetU16(damaged, 22, 0);
    ASSERT_TRUE(m_files->Add("sounds/broken.wav", AsText(damaged)));
    AssetStore store(m_files);

    auto missing = store.LoadAsset<AudioClip>("sounds/none");
    EXPECT_FALSE(missing.Ok());
    EXPECT_NE(missing.ErrorText().find("AudioClip"), std::string::npos) << missing.ErrorText();
    EXPECT_NE(missing.ErrorText().find("no file " + m_files->Describe("sounds/none.wav")), std::string::npos)
        << missing.ErrorText();

    auto broken = store.LoadAsset<AudioClip>("sounds/broken");
    EXPECT_FALSE(broken.Ok());
    EXPECT_NE(broken.ErrorText().find(m_files->Describe("sounds/broken.wav") + ": byte 22: zero channels"),
              std::string::npos)
        << broken.ErrorText();
}

TEST_F(AudioAssets, ATemplatesSourcePlaysItsClipOnAwake) {
    ASSERT_TRUE(m_files->Add("props/toilet.json", R"({"components": [{"type": "AudioSource", "fields": {
        "m_clip": {"asset": "sounds/flush"}, "m_volume": 0.5, "m_playOnAwake": true}}]})"));
    AssetStore store(m_files);
    // Awake runs inside this call, so the source is already playing when it returns, before any
    // time has passed.
    auto made = store.Instantiate("props/toilet");
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    auto* source = made.Value()->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetClip()->Name(), "sounds/flush");
    EXPECT_FLOAT_EQ(source->GetVolume(), 0.5f);
    EXPECT_TRUE(source->IsPlaying());
    // Exactly the length of the clip: 250 samples at 1000 per second are 0.25 seconds, so playback
    // has to end on this advance.
    app.AdvanceRealTime(0.25f);
    EXPECT_FALSE(source->IsPlaying());

    auto saved = store.Save(*made.Value());
    ASSERT_TRUE(saved.Ok());
    // Saving writes the clip back as the asset name it was loaded from, not as its sample data.
    EXPECT_EQ(saved.Value()["components"][0]["fields"]["m_clip"], (Json{{"asset", "sounds/flush"}}));
}

namespace {

/// Files kept in one buffer for good, as a bundle keeps its plaintext: ReadShared gives views of it.
class HeldFiles final : public IFileSource {
public:
    /// Each file starts `shift` bytes after an even address.
    HeldFiles(std::vector<std::pair<std::string, Bytes>> files, std::size_t shift) {
        // Each file takes its shift, its bytes and one padding byte if its length is odd.
        std::size_t size = 0;
        for (auto& [path, bytes] : files)
            size += shift + bytes.size() + (bytes.size() & 1);
        // A buffer of 16-bit elements starts at an even address, which gives `shift` a fixed
        // meaning: 0 stays even, 1 becomes odd. The extra element covers the half lost when an odd
        // size is divided by 2.
        m_buffer = std::make_shared<std::vector<std::int16_t>>(size / 2 + 1);
        auto* at = reinterpret_cast<std::uint8_t*>(m_buffer->data());
        for (auto& [path, bytes] : files) {
            at += shift;
            std::copy(bytes.begin(), bytes.end(), at);
            // The view points into the buffer, which must not be resized from here on or the views
            // would dangle.
            m_files[path] = std::span<const std::uint8_t>(at, bytes.size());
            // Taking the shift off again brings the position back to an even offset. With shift 1
            // and 5 bytes, the file lies at offsets 1 to 5, the position moves to 6, and the next
            // file starts at 7.
            at += bytes.size() + (bytes.size() & 1) - shift;
        }
    }
    std::optional<std::string> Read(std::string_view path) const override {
        auto it = m_files.find(std::string(path));
        if (it == m_files.end())
            return std::nullopt;
        return std::string(it->second.begin(), it->second.end());
    }
    std::optional<SharedBytes> ReadShared(std::string_view path) const override {
        auto it = m_files.find(std::string(path));
        if (it == m_files.end())
            return std::nullopt;
        // Hands out the buffer's owner together with the view, so the bytes outlive this object
        // for as long as a caller keeps the result.
        return SharedBytes{m_buffer, it->second};
    }
    bool Exists(std::string_view path) const override { return m_files.count(std::string(path)) > 0; }
    std::vector<std::string> List(std::string_view) const override { return {}; }
    std::string Describe(std::string_view path) const override { return "held/" + std::string(path); }
    const std::shared_ptr<std::vector<std::int16_t>>& Buffer() const { return m_buffer; }

private:
    std::shared_ptr<std::vector<std::int16_t>> m_buffer;
    std::map<std::string, std::span<const std::uint8_t>> m_files;
};

} // namespace

TEST(AudioClipFromHeldFiles, PlaysSixteenBitSamplesFromTheFileItselfWhereverTheyLieAndCopiesEightBitOnes) {
    RegisterAudioAssets();
    // samples that tell every position apart, and a byte order that a wrong read would scramble
    auto Ramp = [](std::size_t n) {
        // Adding 257 raises the high and the low byte by one each, so neighbouring samples differ
        // in both. The first value is -20000, and larger ones wrap around in 16 bits without
        // repeating within these lengths.
        std::vector<std::int16_t> s(n);
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<std::int16_t>(i * 257 - 20000);
        return s;
    };
    auto Wav = [&](int channels, int bits) {
        WavData wav;
        wav.m_sampleRate = 8000;
        wav.m_channels = channels;
        wav.m_bitsPerSample = bits;
        // Counts single samples, not frames: 600 make 300 stereo frames. The odd 301 gives the
        // 8-bit file an odd number of data bytes.
        wav.m_samples = Ramp(channels == 2 ? 600 : 301);
        return wav;
    };
    struct Case {
        const char* m_what;
        int m_channels;
        int m_bits;
        std::size_t m_shift;
        bool m_inPlace;
    };
    // The third case moves the file to an odd address and still expects it to be used in place.
    // Only the 8-bit case expects a copy, since its samples have to be widened to 16 bits.
    for (const Case& c : {Case{"16-bit mono", 1, 16, 0, true}, Case{"16-bit stereo", 2, 16, 0, true},
                          Case{"16-bit at an odd address", 1, 16, 1, true}, Case{"8-bit", 1, 8, 0, false}}) {
        SCOPED_TRACE(c.m_what);
        const WavData source = Wav(c.m_channels, c.m_bits);
        auto files = std::make_shared<HeldFiles>(
            std::vector<std::pair<std::string, Bytes>>{{"sounds/ramp.wav", WriteWav(source)}}, c.m_shift);
        // A weak pointer watches the buffer without keeping it alive, so after the cleanup below
        // only the clip can be holding it.
        std::weak_ptr<std::vector<std::int16_t>> buffer = files->Buffer();
        // Declared outside the block so that the clip outlives both the store and the load result.
        std::shared_ptr<const AudioClip> clip;
        {
            AssetStore store(files);
            auto loaded = store.LoadAsset<AudioClip>("sounds/ramp");
            ASSERT_TRUE(loaded) << loaded.ErrorText();
            clip = loaded.Value();
        }
        // Drops the last reference to the file source. The store held another one, so it has to be
        // gone before this line for the buffer check to mean anything.
        files.reset();
        EXPECT_EQ(clip->ViewsItsFile(), c.m_inPlace);
        EXPECT_EQ(!buffer.expired(), c.m_inPlace) << "a clip read in place keeps the file, a copy lets it go";
        // what an 8-bit file keeps is its high byte
        std::vector<std::int16_t> expected = source.m_samples;
        // Clearing the low byte gives what remains after a trip through 8 bits: -20000 becomes
        // -20224.
        if (c.m_bits == 8)
            for (std::int16_t& s : expected)
                s = static_cast<std::int16_t>(s & ~0xff);
        ASSERT_EQ(clip->SampleCount(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(clip->SampleAt(i), expected[i]) << "sample " << i;
        EXPECT_EQ(clip->Channels(), c.m_channels);
        EXPECT_EQ(clip->SampleRate(), 8000);
    }
}
