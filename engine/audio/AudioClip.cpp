#include "engine/audio/AudioClip.hpp"

#include "engine/core/Log.hpp"

namespace eng {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : m_name(std::move(name)), m_sampleRate(sampleRate), m_channels(channels), m_samples(std::move(samples)) {
}

Result<std::shared_ptr<const AudioClip>>
AudioClip::LoadWav(std::string name, std::span<const std::uint8_t> bytes, std::string_view sourceName) {
    Result<WavData> wav = ReadWav(bytes, sourceName.empty() ? std::string_view(name) : sourceName);
    if (!wav)
        return wav.AsFailure();
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(name), wav->m_sampleRate, wav->m_channels, std::move(wav->m_samples)));
}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                        std::vector<std::int16_t> samples) {
    ENGINE_ASSERT(channels == 1 || channels == 2, "a clip is mono or stereo");
    ENGINE_ASSERT(sampleRate > 0 && sampleRate <= kMaximumWavSampleRate, "sample rate out of range");
    ENGINE_ASSERT(samples.size() % static_cast<std::size_t>(channels) == 0, "a partial frame");
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(name), sampleRate, channels, std::move(samples)));
}

} // namespace eng
