/*
 * Registers the engine's and the game's component types and asset kinds, then settles where
 * content is read from. An installed game has one content folder, so both default folders come out
 * the same; a development build uses two compiled-in paths. OpenContent stacks two folders into
 * one file source for the asset stores.
 */
#include "game/Game.hpp"

#include "engine/assets/LayeredFileSource.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/core/Core.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/SpriteAsset.hpp"
#include "engine/skeleton/SkeletonAssets.hpp"
#include "engine/ui/Ui.hpp"

namespace loo {

void RegisterEverything() {
    eng::RegisterCoreTypes();
    eng::RegisterAssetTypes();
    eng::RegisterPhysicsTypes();
    eng::RegisterRenderTypes();
    eng::RegisterRenderAssets();
    eng::RegisterSkeletonTypes();
    eng::RegisterSkeletonAssets();
    eng::RegisterAudioTypes();
    eng::RegisterAudioAssets();
    eng::RegisterUiTypes();
    eng::RegisterUiAssets();
    RegisterGameTypes();
}

std::filesystem::path DefaultContentDir() {
    // Asked once, on the first call, and kept for the rest of the run. An empty path means there
    // is no installation, and the compiled-in folder is used.
    static const std::filesystem::path installed = InstalledDataDir();
    return installed.empty() ? std::filesystem::path(LOO_CONTENT_DIR) : installed / "content";
}
std::filesystem::path DefaultGeneratedDir() {
    // installed, the generated files (sounds, the font) sit in the one content folder
    static const std::filesystem::path installed = InstalledDataDir();
    return installed.empty() ? std::filesystem::path(LOO_GENERATED_CONTENT_DIR) : installed / "content";
}

std::shared_ptr<const eng::IFileSource> OpenContent(const std::filesystem::path& contentDir,
                                                    const std::filesystem::path& generatedDir) {
    // The order sets precedence: a file present in both folders is read from contentDir.
    return std::make_shared<eng::LayeredFileSource>(std::vector<std::shared_ptr<const eng::IFileSource>>{
        std::make_shared<eng::DirectoryFileSource>(contentDir),
        std::make_shared<eng::DirectoryFileSource>(generatedDir)});
}

} // namespace loo
