#include "engine/audio/Audio.hpp"

namespace eng {

void RegisterAudioTypes() {
    RegisterType<AudioSource>();
}

AudioClipResult LoadAudioClipAsset(std::string_view name, std::span<const std::uint8_t> bytes) {
    return AudioClip::LoadWav(std::string(name), bytes);
}

} // namespace eng
