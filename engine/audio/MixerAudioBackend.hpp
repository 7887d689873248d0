#pragma once
// The real device through SDL2_mixer: 44.1 kHz stereo (or what the device grants), 32 voices.
// Each clip is converted to the device's format on its first play. A short clip (a sound effect) keeps its
// converted copy while the clip lives; a long one (music: a 15 s mono loop is 2.6 MB as device stereo) only
// while a voice plays it, so that only the music of the current screen is held twice.

#include "engine/audio/AudioBackend.hpp"

#include <cstddef>
#include <memory>

namespace eng {

class MixerAudioBackend final : public AudioBackend {
public:
    /// Voices that can sound at once; a Play beyond them is refused with a log line.
    static constexpr int kChannelCount = 32;
    /// Converted copies up to this size (about 1.5 s of 44.1 kHz stereo) are kept between plays.
    static constexpr std::size_t kKeptChunkBytes = 256 * 1024;

    /// Opens the default audio device. When it cannot be opened (no sound card, a CI machine, another
    /// mixer backend already open) this logs why and returns a NullAudioBackend, so the game goes on
    /// silently. Check Name() to tell which one came back.
    [[nodiscard]] static std::unique_ptr<AudioBackend> Open();
    ~MixerAudioBackend() override;

    const char* Name() const override { return "SDL2_mixer"; }
    VoiceId Play(std::shared_ptr<const AudioClip> clip, bool loop, VoiceParams params) override;
    void Stop(VoiceId voice) override;
    void StopAll() override;
    bool IsPlaying(VoiceId voice) const override;
    void SetParams(VoiceId voice, VoiceParams params) override;
    void Update() override;
    /// Bytes held in the device's format, for all clips.
    std::size_t DeviceBytes() const;

private:
    struct Impl;
    explicit MixerAudioBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace eng
