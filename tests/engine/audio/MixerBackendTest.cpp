// The device backend, run on SDL's dummy driver (no sound card needed): it must open or fall back
// cleanly and play and stop without crashing. What is heard is not checked.

#include "AudioTestSupport.hpp"

#include "engine/app/HeadlessApp.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace eng;
using namespace audio_test;

namespace {

// Points SDL at its dummy audio driver for the length of a test. The variable has to be set before
// MixerAudioBackend::Open, and it belongs to the whole process, so the former value is put back
// afterwards.
class MixerBackend : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string at once, since the pointer from getenv may not survive
        // the setenv below.
        if (const char* old = std::getenv("SDL_AUDIODRIVER"))
            m_oldDriver = old;
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Also runs after a failed or skipped test, so later tests see the environment they would have
    // had.
    void TearDown() override {
        if (m_oldDriver)
            ::setenv("SDL_AUDIODRIVER", m_oldDriver->c_str(), 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
    }

    // stereo at another rate, so that the clip really goes through conversion
    static std::shared_ptr<const AudioClip> StereoClip(double seconds) {
        // Counts frames, not samples: 2 seconds give 44100 frames and twice as many interleaved
        // samples.
        const auto frames = static_cast<std::size_t>(seconds * 22050);
        std::vector<std::int16_t> samples(frames * 2);
        // i / 2 is the frame number, so left and right get the same value. The wave repeats after
        // 50 frames, which is 441 Hz at this rate.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>((i / 2) % 50 < 25 ? 6000 : -6000);
        return AudioClip::FromSamples("stereo", 22050, 2, std::move(samples));
    }

    // Empty means that the variable was not set, which TearDown must tell apart from a variable
    // set to an empty string.
    std::optional<std::string> m_oldDriver;
};

} // namespace

// Either backend may come out of Open, and both must pass the same steps, so nothing here depends
// on a device being there.
TEST_F(MixerBackend, OpensOrFallsBackAndPlaysAndStops) {
    std::unique_ptr<AudioBackend> backend = MixerAudioBackend::Open();
    ASSERT_NE(backend, nullptr);
    const std::string name = backend->Name();
    EXPECT_TRUE(name == "SDL2_mixer" || name == "null") << name;

    // Two seconds leave ample time for the checks before the unlooped voice could end by itself.
    auto clip = StereoClip(2);
    const VoiceId voice = backend->Play(clip, false, {0.8f, -0.5f});
    ASSERT_NE(voice, kNoVoice);
    EXPECT_TRUE(backend->IsPlaying(voice));
    backend->SetParams(voice, {0.2f, 1});
    const VoiceId loop = backend->Play(clip, true, {});
    ASSERT_NE(loop, kNoVoice);
    EXPECT_NE(loop, voice);
    backend->Update();
    EXPECT_TRUE(backend->IsPlaying(loop));

    backend->Stop(voice);
    // Stopping one voice must leave the other alone although both play the same clip.
    EXPECT_FALSE(backend->IsPlaying(voice));
    EXPECT_TRUE(backend->IsPlaying(loop));
    backend->Stop(voice); // twice is harmless
    backend->StopAll();
    EXPECT_FALSE(backend->IsPlaying(loop));
    backend->Update();
    EXPECT_EQ(backend->Play(AudioClip::FromSamples("empty", 8000, 1, {}), false, {}), kNoVoice);
}

TEST_F(MixerBackend, OnTheDummyDriverTheDeviceOpensAndConvertsOnce) {
    std::unique_ptr<AudioBackend> backend = MixerAudioBackend::Open();
    if (std::string(backend->Name()) != "SDL2_mixer")
        GTEST_SKIP() << "this SDL has no dummy audio driver";
    auto clip = StereoClip(1);
    // many plays of one clip: the converted chunk is shared, and a voice that was stopped gives its
    // channel back
    for (int i = 0; i < 3 * MixerAudioBackend::kChannelCount; ++i) {
        const VoiceId v = backend->Play(clip, false, {});
        ASSERT_NE(v, kNoVoice) << i;
        backend->Stop(v);
    }
    std::vector<VoiceId> voices;
    // Looped, so that no voice can finish and free a channel while the rest are being filled.
    for (int i = 0; i < MixerAudioBackend::kChannelCount; ++i)
        voices.push_back(backend->Play(clip, true, {}));
    for (VoiceId v : voices)
        EXPECT_NE(v, kNoVoice);
    // Opened after the channels are full, so the message must come from the one Play too many.
    // That play is refused; it doesn't take over a running voice.
    LogCapture log;
    EXPECT_EQ(backend->Play(clip, false, {}), kNoVoice);
    EXPECT_TRUE(log.Contains("voices are busy"));
}

TEST_F(MixerBackend, ALongClipIsHeldInTheDeviceFormatOnlyWhileItPlaysAndAShortOneStays) {
    std::unique_ptr<AudioBackend> opened = MixerAudioBackend::Open();
    // DeviceBytes is asked of the concrete class, so the cast both gives access and detects the
    // fallback, for which it is null. Ownership stays with opened.
    auto* backend = dynamic_cast<MixerAudioBackend*>(opened.get());
    if (!backend)
        GTEST_SKIP() << "this SDL has no dummy audio driver";
    // 3 seconds are 264600 bytes before conversion (22050 * 3 frames of 4 bytes), against 8820 for
    // the short clip.
    auto music = StereoClip(3); // well above the kept size in any device format
    auto effect = StereoClip(0.1);
    const VoiceId loop = backend->Play(music, true, {});
    const VoiceId tap = backend->Play(effect, false, {});
    ASSERT_NE(loop, kNoVoice);
    ASSERT_NE(tap, kNoVoice);
    backend->Update();
    const std::size_t both = backend->DeviceBytes();
    EXPECT_GT(both, MixerAudioBackend::kKeptChunkBytes) << "the playing music stays converted";
    backend->Stop(tap);
    // Update runs after each Stop and before the bytes are counted, so the count shows what the
    // backend chose to keep.
    backend->Update();
    EXPECT_EQ(backend->DeviceBytes(), both) << "a short clip keeps its copy between plays";
    backend->Stop(loop);
    backend->Update();
    const std::size_t after = backend->DeviceBytes();
    // What remains is the short clip's copy, which is above zero but within the kept size.
    EXPECT_GT(after, 0u);
    EXPECT_LE(after, MixerAudioBackend::kKeptChunkBytes) << "the music's copy goes with its last voice";
    // played again, it is converted again and plays
    const VoiceId again = backend->Play(music, true, {});
    ASSERT_NE(again, kNoVoice);
    EXPECT_TRUE(backend->IsPlaying(again));
    // Equal to the first total: the music is held once more and the short clip's copy was neither
    // lost nor doubled.
    EXPECT_EQ(backend->DeviceBytes(), both);
    backend->StopAll();
}

TEST_F(MixerBackend, FallsBackToSilenceWhenNoDeviceCanBeOpened) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // The driver name set above replaces the dummy one from SetUp; TearDown still restores the
    // value from before the test.
    LogCapture log;
    std::unique_ptr<AudioBackend> backend = MixerAudioBackend::Open();
    EXPECT_STREQ(backend->Name(), "null");
    EXPECT_TRUE(log.Contains("sound is off"));
    // the stand-in keeps the contract: a clip still "plays"
    EXPECT_NE(backend->Play(StereoClip(1), false, {}), kNoVoice);
}

TEST_F(MixerBackend, ASecondDeviceBackendFallsBackWhileTheFirstIsOpen) {
    std::unique_ptr<AudioBackend> first = MixerAudioBackend::Open();
    if (std::string(first->Name()) != "SDL2_mixer")
        GTEST_SKIP() << "this SDL has no dummy audio driver";
    LogCapture log;
    std::unique_ptr<AudioBackend> second = MixerAudioBackend::Open();
    EXPECT_STREQ(second->Name(), "null");
    EXPECT_TRUE(log.Contains("already in use"));
    // The device must be released before the next Open. The silent backend still held in second
    // doesn't get in the way.
    first.reset();
    second = MixerAudioBackend::Open();
    EXPECT_STREQ(second->Name(), "SDL2_mixer");
}

TEST_F(MixerBackend, ASourceThroughTheMixerStopsWhenItsObjectIsDestroyed) {
    HeadlessApp app;
    World& world = app.GetWorld();
    // May fall back to silence; the checks below hold for either backend, so the test needs no
    // skip.
    world.GetSystem<AudioSystem>().UseMixer();
    GameObject* go = world.CreateGameObject("speaker");
    auto* source = go->AddComponent<AudioSource>();
    source->SetClip(StereoClip(2));
    // A looping voice can't end by itself, so the zero count at the end is due to the destroyed
    // object.
    source->SetLoop(true);
    source->SetSpatialBlend(1);
    source->Play();
    app.Frames(3);
    EXPECT_TRUE(source->IsPlaying());
    Destroy(go);
    app.Frame();
    EXPECT_EQ(world.GetSystem<AudioSystem>().ActiveVoiceCount(), 0u);
}
