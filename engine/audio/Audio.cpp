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
            std::optional<std::string> bytes = request.m_files.Read(path);
            if (!bytes)
                return Fail("no file " + file);
            Result<std::shared_ptr<const AudioClip>> clip = LoadAudioClipAsset(
                request.m_name,
                std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), file);
            return clip;
        });
}

} // namespace eng
