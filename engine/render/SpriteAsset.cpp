/*
 * Registers a loader that turns a sprite name into a shared, immutable VectorSprite by reading and
 * parsing its JSON document.
 */
#include "engine/render/SpriteAsset.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/render/ShapeJson.hpp"

namespace eng {

void RegisterRenderAssets() {
    AssetTypes::Register<VectorSprite>(
        "sprite", [](const AssetRequest& request) -> Result<std::shared_ptr<const VectorSprite>> {
            // The name may carry folders: "sprites/door" reads "sprites/door.json".
            const std::string file = request.m_name + ".json";
            std::optional<std::string> text = request.m_files.Read(file);
            if (!text)
                return Fail(request.m_files.Describe(file) + ": no such sprite");
            // The described path goes along so that a parse error can name its document.
            Result<VectorSprite> sprite = ParseVectorSprite(*text, request.m_files.Describe(file));
            if (!sprite)
                return sprite.AsFailure();
            return std::make_shared<const VectorSprite>(sprite.TakeValue());
        });
}

} // namespace eng
