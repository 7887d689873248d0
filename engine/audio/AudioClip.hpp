#pragma once
// Sound data: immutable PCM shared by every source that plays it.

#include "engine/audio/Wav.hpp"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class AudioClip;

class AudioClip {
public:
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    /// Decodes a WAVE file held in memory into a clip called `name`, or says why it was refused ("name:
    /// byte N: message"). Errors start with `sourceName` (the file or bundle entry), or with `name` when
    /// none is given.
    [[nodiscard]] static Result<std::shared_ptr<const AudioClip>>
    LoadWav(std::string name, std::span<const std::uint8_t> bytes, std::string_view sourceName = {});
    /// The same for a file whose bytes stay valid while `owner` lives (a view into a bundle): 16-bit
    /// samples are then played from the file itself and the clip keeps `owner` instead of a copy. 8-bit
    /// files, and every file on a big-endian host, are decoded into a copy as above.
    [[nodiscard]] static Result<std::shared_ptr<const AudioClip>> LoadWav(std::string name,
                                                                          std::shared_ptr<const void> owner,
                                                                          std::span<const std::uint8_t> bytes,
                                                                          std::string_view sourceName = {});
    /// A clip from samples made in code (interleaved frames). The values must be valid (1 or 2 channels,
    /// a rate of 1 to kMaximumWavSampleRate, whole frames); anything else is a programmer error.
    static std::shared_ptr<const AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                        std::vector<std::int16_t> samples);

    const std::string& Name() const { return m_name; }
    int SampleRate() const { return m_sampleRate; }
    /// 1 (mono) or 2 (stereo, interleaved left then right).
    int Channels() const { return m_channels; }
    /// The interleaved 16-bit samples in the host's byte order, two bytes each. Samples read in place sit
    /// wherever the file put them, with no alignment promised: copy them out (memcpy, SampleAt) rather
    /// than reading them through an int16_t pointer.
    std::span<const std::uint8_t> SampleBytes() const { return m_sampleBytes; }
    std::size_t SampleCount() const { return m_sampleBytes.size() / sizeof(std::int16_t); }
    std::int16_t SampleAt(std::size_t index) const;
    /// Whether the samples are read in place from the file's bytes rather than from a copy of the clip's
    /// own.
    bool ViewsItsFile() const { return m_file != nullptr; }
    std::size_t FrameCount() const { return SampleCount() / static_cast<std::size_t>(m_channels); }
    /// Duration in seconds.
    double Length() const { return static_cast<double>(FrameCount()) / m_sampleRate; }

private:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);
    AudioClip(std::string name, int sampleRate, int channels, std::shared_ptr<const void> file,
              std::span<const std::uint8_t> sampleBytes);

    std::string m_name;
    int m_sampleRate;
    int m_channels;
    std::vector<std::int16_t> m_owned;
    // what keeps a viewed file's bytes alive; null when the samples are m_owned
    std::shared_ptr<const void> m_file;
    std::span<const std::uint8_t> m_sampleBytes;
};

} // namespace eng
