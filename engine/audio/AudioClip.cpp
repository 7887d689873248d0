/*
 * Builds immutable clips, either around samples they own or as views into a file's bytes. Both
 * LoadWav overloads check the input first and hand a failure back to the caller; the one given an
 * owner falls back to the decoding one when the samples cannot be used where they lie. FromSamples
 * asserts on its input instead. Readers go through m_sampleBytes in either case.
 */
#include "engine/audio/AudioClip.hpp"

#include "engine/core/Log.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace eng {

// The span is taken from m_owned because the parameter has been moved from by then. This relies on
// m_owned being declared before m_sampleBytes, as members are initialised in declaration order.
AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : m_name(std::move(name)), m_sampleRate(sampleRate), m_channels(channels), m_owned(std::move(samples)),
      m_sampleBytes(reinterpret_cast<const std::uint8_t*>(m_owned.data()),
                    m_owned.size() * sizeof(std::int16_t)) {}

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::shared_ptr<const void> file,
                     std::span<const std::uint8_t> sampleBytes)
    : m_name(std::move(name)), m_sampleRate(sampleRate), m_channels(channels), m_file(std::move(file)),
      m_sampleBytes(sampleBytes) {}

std::int16_t AudioClip::SampleAt(std::size_t index) const {
    ENGINE_ASSERT(index < SampleCount(), "a sample past the clip's end");
    std::int16_t sample = 0;
    // Index 3 copies bytes 6 and 7 of the sample data.
    std::memcpy(&sample, m_sampleBytes.data() + index * sizeof(std::int16_t), sizeof sample);
    return sample;
}

Result<std::shared_ptr<const AudioClip>>
AudioClip::LoadWav(std::string name, std::span<const std::uint8_t> bytes, std::string_view sourceName) {
    // The source name may be a view of name, so name must stay unmoved until ReadWav has returned.
    Result<WavData> wav = ReadWav(bytes, sourceName.empty() ? std::string_view(name) : sourceName);
    if (!wav)
        return wav.AsFailure();
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(name), wav->m_sampleRate, wav->m_channels, std::move(wav->m_samples)));
}

Result<std::shared_ptr<const AudioClip>> AudioClip::LoadWav(std::string name,
                                                            std::shared_ptr<const void> owner,
                                                            std::span<const std::uint8_t> bytes,
                                                            std::string_view sourceName) {
    const std::string_view source = sourceName.empty() ? std::string_view(name) : sourceName;
    // the whole file is checked exactly as a copied one, so that both are refused alike; samples read in
    // place are not decoded at all (a music loop would be copied for nothing while it loads)
    Result<WavData> wav = CheckWav(bytes, source);
    if (!wav)
        return wav.AsFailure();
    // WAVE samples are little-endian: in place only where the host's own order is the same
    const bool inPlace = owner && wav->m_bitsPerSample == 16 && std::endian::native == std::endian::little;
    // Passes sourceName on rather than source, which may view the string being moved here.
    if (!inPlace)
        return LoadWav(std::move(name), bytes, sourceName);
    // With a data offset of 44 and a size of 8, the clip views bytes 44 to 51, which are four
    // samples.
    const auto sampleBytes = bytes.subspan(wav->m_dataOffset, wav->m_dataSize);
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(name), wav->m_sampleRate, wav->m_channels, std::move(owner), sampleBytes));
}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                        std::vector<std::int16_t> samples) {
    // Checked before the frame test below, where a channel count of zero would divide by zero.
    ENGINE_ASSERT(channels == 1 || channels == 2, "a clip is mono or stereo");
    ENGINE_ASSERT(sampleRate > 0 && sampleRate <= kMaximumWavSampleRate, "sample rate out of range");
    ENGINE_ASSERT(samples.size() % static_cast<std::size_t>(channels) == 0, "a partial frame");
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(name), sampleRate, channels, std::move(samples)));
}

} // namespace eng
