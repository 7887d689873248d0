#pragma once
// The public header of the runtime's sound: clips, sources, the system and its backends, WAV files.

#include "engine/audio/AudioBackend.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/MixerAudioBackend.hpp"
#include "engine/audio/Wav.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace eng {

/// Registers AudioSource for templates.
void RegisterAudioTypes();

/// The asset loader for the "AudioClip" kind: decodes a bundle entry's WAV bytes into a clip named
/// `name`. A refused entry is an error result naming the entry and the byte offset.
[[nodiscard]] AudioClipResult LoadAudioClipAsset(std::string_view name, std::span<const std::uint8_t> bytes);

} // namespace eng
