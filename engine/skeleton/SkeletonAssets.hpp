#pragma once
// Registration of the skeleton module for templates: the "skeleton" asset kind and the component types.
//
// The asset kind reads `<name>.json` from the content files: {"asset": "skeletons/character"} in a
// std::shared_ptr<const SkeletonData> field loads content/skeletons/character.json, once per store.

#include "engine/assets/Assets.hpp"
#include "engine/skeleton/SkeletonData.hpp"

#include <string_view>

namespace eng {

/// Reads and validates the skeleton `name` (the file `name`.json) from `files`; errors name the file as
/// `files` describes it and the place inside it.
[[nodiscard]] Result<std::shared_ptr<const SkeletonData>> LoadSkeletonAsset(const IFileSource& files,
                                                                            std::string_view name);

/// Makes std::shared_ptr<const SkeletonData> fields loadable as the asset kind "skeleton". Idempotent.
void RegisterSkeletonAssets();

/// Registers SkeletonAnimation and SkeletonGraphic for templates. Idempotent.
void RegisterSkeletonTypes();

} // namespace eng
