// Clips as content assets: the "AudioClip" kind through the asset store, and a template's source.

#include "AudioTestSupport.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/Assets.hpp"

#include <gtest/gtest.h>

using namespace eng;
using namespace audio_test;

namespace {

std::string AsText(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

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

    HeadlessApp app;
    std::shared_ptr<MemoryFileSource> m_files = std::make_shared<MemoryFileSource>("content");
};

} // namespace

TEST_F(AudioAssets, LoadsAClipByItsNameFromTheWavFileOnce) {
    AssetStore store(m_files);
    auto r = store.LoadAsset<AudioClip>("sounds/flush");
    ASSERT_TRUE(r.Ok()) << r.ErrorText();
    EXPECT_EQ(r.Value()->Name(), "sounds/flush");
    EXPECT_DOUBLE_EQ(r.Value()->Length(), 0.25);
    auto again = store.LoadAsset<AudioClip>("sounds/flush");
    EXPECT_EQ(again.Value(), r.Value());
}

TEST_F(AudioAssets, ReportsAMissingOrDamagedFileByItsName) {
    Bytes damaged = CanonicalWav(1, 8000, 8, Bytes{1, 2});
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
    auto made = store.Instantiate("props/toilet");
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    auto* source = made.Value()->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetClip()->Name(), "sounds/flush");
    EXPECT_FLOAT_EQ(source->GetVolume(), 0.5f);
    EXPECT_TRUE(source->IsPlaying());
    app.AdvanceRealTime(0.25f);
    EXPECT_FALSE(source->IsPlaying());

    auto saved = store.Save(*made.Value());
    ASSERT_TRUE(saved.Ok());
    EXPECT_EQ(saved.Value()["components"][0]["fields"]["m_clip"], (Json{{"asset", "sounds/flush"}}));
}
