#pragma once
// The game's screens without the loading scene, for tools and tests: the services that the loading scene
// keeps for the whole run (sound manager, ads manager, review) and the main scene read from plain content
// files. The real game builds the same main scene from the encrypted bundle.

#include "engine/assets/Assets.hpp"
#include "engine/core/Result.hpp"

#include <string>

namespace loo::tools {

/// Loads the player data, then creates the run-long services into the current World, as the loading scene
/// would (the sound manager from the content's "prototypes/sound-manager", the ads manager, the review).
/// The configuration holder is not one of them: it comes with the main scene, whose level templates it
/// lists. Errors name the file and the place.
[[nodiscard]] eng::Status CreateRunServices(eng::AssetStore& store);

/// Loads the main scene ("scenes/main" unless named) from the content into the current World, replacing
/// the loaded scene; the objects kept across loads (the services) stay. Its scene manager opens the home
/// screen on the next frame.
[[nodiscard]] eng::Status LoadMainScene(eng::AssetStore& store, const std::string& sceneName = "scenes/main");

} // namespace loo::tools
