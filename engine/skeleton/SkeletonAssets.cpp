/*
 * Connects skeletons to templates: an asset name becomes parsed SkeletonData through the content
 * files, and that loader and the two component types that draw such data are registered with the
 * engine.
 */
#include "engine/skeleton/SkeletonAssets.hpp"

#include "engine/skeleton/SkeletonAnimation.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"

#include <string>

namespace eng {

Result<std::shared_ptr<const SkeletonData>> LoadSkeletonAsset(const IFileSource& files,
                                                              std::string_view name) {
    // The extension is added here, so templates name "skeletons/character" and the file read is
    // "skeletons/character.json".
    const std::string path = std::string(name) + ".json";
    std::optional<std::string> text = files.Read(path);
    if (!text)
        return Fail("no file " + files.Describe(path));
    return SkeletonData::Parse(*text, files.Describe(path));
}

void RegisterSkeletonAssets() {
    AssetTypes::Register<SkeletonData>(
        "skeleton", [](const AssetRequest& request) -> Result<std::shared_ptr<const SkeletonData>> {
            Result<std::shared_ptr<const SkeletonData>> result =
                LoadSkeletonAsset(request.m_files, request.m_name);
            if (!result) {
                // the template loader reports one line per asset; every fault of the file goes on it
                std::string error;
                // The separator is added only once the string has text, so faults "a" and "b"
                // become "a; b".
                for (const std::string& line : result.Errors())
                    error += (error.empty() ? "" : "; ") + line;
                return Fail(error);
            }
            // Moves the shared pointer out of the result, which is not used again.
            return result.TakeValue();
        });
}

void RegisterSkeletonTypes() {
    RegisterType<SkeletonAnimation>();
    RegisterType<SkeletonGraphic>();
}

} // namespace eng
