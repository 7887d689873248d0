/*
 * Hooks sound into the type and asset registries and turns WAV bytes into clips. Both loading
 * routes end in AudioClip::LoadWav: the registered loader also hands over the owner of the bytes,
 * while LoadAudioClipAsset has only a borrowed span.
 */
#include "engine/audio/Audio.hpp"

#include "engine/assets/Assets.hpp"

namespace eng {

void RegisterAudioTypes() {
    RegisterType<AudioSource>();
}

Result<std::shared_ptr<const AudioClip>>
LoadAudioClipAsset(std::string_view name, std::span<const std::uint8_t> bytes, std::string_view sourceName) {
    return AudioClip::LoadWav(std::string(name), bytes, sourceName);
}

void RegisterAudioAssets() {
    AssetTypes::Register<AudioClip>(
        "AudioClip", [](const AssetRequest& request) -> Result<std::shared_ptr<const AudioClip>> {
            const std::string path = request.m_name + ".wav";
            const std::string file = request.m_files.Describe(path);
            // shared, so that a clip from the bundle plays from the bundle's own bytes
            std::optional<SharedBytes> bytes = request.m_files.ReadShared(path);
            if (!bytes)
                return Fail("no file " + file);
            // Moving the owner out leaves the separate span member intact, so argument order is
            // irrelevant.
            return AudioClip::LoadWav(request.m_name, std::move(bytes->m_owner), bytes->m_bytes, file);
        });
}

} // namespace eng
