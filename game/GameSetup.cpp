#include "game/Game.hpp"

#include "engine/assets/LayeredFileSource.hpp"
#include "engine/audio/Audio.hpp"
#include "engine/core/Core.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/ShapeJson.hpp"
#include "engine/skeleton/SkeletonAssets.hpp"
#include "engine/ui/Ui.hpp"

namespace loo {

namespace {
void RegisterSpriteKind() {
    eng::AssetTypes::Register<eng::VectorSprite>(
        "sprite",
        [](const eng::AssetRequest& request, std::string& error) -> std::shared_ptr<const eng::VectorSprite> {
            const std::string file = request.m_name + ".json";
            auto text = request.m_files.Read(file);
            if (!text) {
                error = request.m_files.Describe(file) + ": no such sprite";
                return nullptr;
            }
            eng::Json json = eng::Json::parse(*text, nullptr, false);
            if (json.is_discarded()) {
                error = request.m_files.Describe(file) + ": not valid JSON";
                return nullptr;
            }
            auto parsed = eng::VectorSpriteFromJson(json);
            if (!parsed.m_errors.empty()) {
                error.clear();
                for (auto& e : parsed.m_errors)
                    error +=
                        (error.empty() ? "" : "\n") + request.m_files.Describe(file) + ": " + e.ToString();
                return nullptr;
            }
            return std::make_shared<const eng::VectorSprite>(std::move(parsed.m_value));
        });
}
} // namespace

void RegisterEverything() {
    eng::RegisterCoreTypes();
    eng::RegisterAssetTypes();
    eng::RegisterPhysicsTypes();
    eng::RegisterRenderTypes();
    RegisterSpriteKind();
    eng::RegisterSkeletonTypes();
    eng::RegisterSkeletonAssets();
    eng::RegisterAudioTypes();
    eng::RegisterAudioAssets();
    eng::RegisterUiTypes();
    eng::RegisterUiAssets();
    RegisterGameTypes();
}

std::filesystem::path DefaultContentDir() {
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
    return std::make_shared<eng::LayeredFileSource>(std::vector<std::shared_ptr<const eng::IFileSource>>{
        std::make_shared<eng::DirectoryFileSource>(contentDir),
        std::make_shared<eng::DirectoryFileSource>(generatedDir)});
}

} // namespace loo
