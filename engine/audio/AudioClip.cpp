#include "engine/audio/AudioClip.hpp"

#include "engine/core/Log.hpp"

#include <bit>
#include <cstdint>

namespace eng {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : m_name(std::move(name)), m_sampleRate(sampleRate), m_channels(channels), m_owned(std::move(samples)),
      m_samples(m_owned) {}

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::shared_ptr<const void> file,
                     std::span<const std::int16_t> samples)
    : m_name(std::move(name)), m_sampleRate(sampleRate), m_channels(channels), m_file(std::move(file)),
      m_samples(samples) {}

Result<std::shared_ptr<const AudioClip>> AudioClip::LoadWav(std::string name,
                                                            std::shared_ptr<const void> owner,
                                                            std::span<const std::uint8_t> bytes,
                                                            std::string_view sourceName) {
    // the whole file is checked (and, for now, decoded) exactly as a copied one, so both are refused alike
    Result<WavData> wav = ReadWav(bytes, sourceName.empty() ? std::string_view(name) : sourceName);
    if (!wav)
        return wav.AsFailure();
    const std::uint8_t* data = bytes.data() + wav->m_dataOffset;
    // WAVE samples are little-endian: in place only where the host reads them as they are
    const bool inPlace = owner && wav->m_bitsPerSample == 16 && std::endian::native == std::endian::little &&
                         reinterpret_cast<std::uintptr_t>(data) % alignof(std::int16_t) == 0;
    if (!inPlace)
        return std::shared_ptr<const AudioClip>(
            new AudioClip(std::move(name), wav->m_sampleRate, wav->m_channels, std::move(wav->m_samples)));
    const std::span<const std::int16_t> samples(reinterpret_cast<const std::int16_t*>(data),
                                                wav->m_samples.size());
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(name), wav->m_sampleRate, wav->m_channels, std::move(owner), samples));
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
