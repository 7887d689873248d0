#pragma once
// The game's public header for the applications and tools.

#include "game/types/GamePaths.hpp"

#include "engine/assets/Assets.hpp"

#include <filesystem>
#include <memory>

namespace loo {

/// Registers every component type of the game for templates.
void RegisterGameTypes();
/// Registers the engine's and the game's component types and asset kinds. Idempotent.
void RegisterEverything();

/// Where development builds find the content: the authored folder and the folder of files made at
/// build time (sounds, the font). Compiled in; tools take --content to override the first. An installed
/// game reads both from InstalledDataDir()/content instead.
std::filesystem::path DefaultContentDir();
std::filesystem::path DefaultGeneratedDir();
/// The authored content over the generated files.
std::shared_ptr<const eng::IFileSource> OpenContent(const std::filesystem::path& contentDir,
                                                    const std::filesystem::path& generatedDir);

} // namespace loo
