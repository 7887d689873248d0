#pragma once
// RIFF/WAVE files with uncompressed PCM: 8-bit (unsigned) or 16-bit (signed, little-endian), mono or
// stereo, any sample rate. The engine reads clips from these, and the build's sound synthesiser writes
// them, so both sides share this one reader and writer.
//
// Reading is strict: a file that is truncated, not PCM, has inconsistent header fields, an odd-sized chunk
// without its pad byte, or bytes after the RIFF chunk is refused with a message naming the source and the
// byte offset of the fault. Nothing is repaired. Unknown chunks (LIST, fact, cue…) are skipped.

#include "engine/core/Result.hpp"
#include <cstddef>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// Decoded PCM audio. Samples are interleaved frames (left, right for stereo) widened to signed 16 bits.
struct WavData {
    int m_sampleRate = 0;
    /// 1 or 2.
    int m_channels = 0;
    /// As stored in the file, 8 or 16; the writer stores this depth too.
    int m_bitsPerSample = 16;
    std::vector<std::int16_t> m_samples;
    /// Where the "data" chunk's samples lie in the file that was read, in bytes (0 for data made in
    /// code): a reader that keeps the file may use 16-bit samples from there instead of a copy.
    std::size_t m_dataOffset = 0;
    std::size_t m_dataSize = 0;

    std::size_t FrameCount() const {
        return m_channels > 0 ? m_samples.size() / static_cast<std::size_t>(m_channels) : 0;
    }
    /// Duration in seconds.
    double LengthSeconds() const {
        return m_sampleRate > 0 ? static_cast<double>(FrameCount()) / m_sampleRate : 0.0;
    }
};

/// Highest sample rate a file may declare; anything above is taken as a damaged header.
inline constexpr int kMaximumWavSampleRate = 1'000'000;

/// Decodes a whole WAVE file held in memory, or says why the bytes were refused ("source: byte N:
/// message"; `sourceName` is a file or bundle entry). Never reads outside `bytes`, whatever they hold.
[[nodiscard]] Result<WavData> ReadWav(std::span<const std::uint8_t> bytes, std::string_view sourceName);
/// Checks a whole WAVE file exactly as ReadWav does and says where its samples are (m_dataOffset,
/// m_dataSize) without decoding them: m_samples stays empty. For a reader that plays them in place.
[[nodiscard]] Result<WavData> CheckWav(std::span<const std::uint8_t> bytes, std::string_view sourceName);
/// Reads and decodes a file; a missing or unreadable file is an error result like a malformed one.
[[nodiscard]] Result<WavData> ReadWavFile(const std::filesystem::path& path);

/// Encodes `wav` as a canonical 44-byte-header PCM file at its own bit depth. The data must be valid
/// (1 or 2 channels, a rate of 1 to kMaximumWavSampleRate, 8 or 16 bits, whole frames): anything else is a
/// programmer error. 8-bit output keeps the high byte of each sample.
std::vector<std::uint8_t> WriteWav(const WavData& wav);
/// Encodes and writes a file, replacing any file at `path`; a failure names the file and the cause.
[[nodiscard]] Status WriteWavFile(const std::filesystem::path& path, const WavData& wav);

} // namespace eng
