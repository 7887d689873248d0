#pragma once
// Where an installed game keeps its data.

#include <filesystem>

namespace loo {

/// The data folder of an installed game: share/looline under the prefix whose bin/ holds this program
/// (PREFIX/bin/looline reads PREFIX/share/looline), so the installed game never reads the source tree.
/// Empty when this program does not run from an installed tree (a build tree, a test).
std::filesystem::path InstalledDataDir();

} // namespace loo
