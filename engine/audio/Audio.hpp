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

/// Registers the asset kind "AudioClip": the asset "sounds/flush" is the file "sounds/flush.wav" of the
/// content, and the clip keeps the asset's name. `{"asset": ...}` fields of type
/// std::shared_ptr<const AudioClip> (AudioSource::m_clip) load through it.
void RegisterAudioAssets();

/// Turns a clip name and the WAV bytes of its file into a clip (what the "AudioClip" kind does once it
/// has read the file). Errors name `sourceName` (the file), or `name` when none is given, and the byte
/// offset of the fault.
[[nodiscard]] Result<std::shared_ptr<const AudioClip>> LoadAudioClipAsset(std::string_view name,
                                                                          std::span<const std::uint8_t> bytes,
                                                                          std::string_view sourceName = {});

} // namespace eng
