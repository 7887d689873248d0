#include "game/types/GamePaths.hpp"

#include <system_error>

namespace loo {

std::filesystem::path InstalledDataDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.parent_path().filename() != "bin")
        return {};
    // the install rules put the plain content there; a bin/ folder without it is not our install
    std::filesystem::path data = exe.parent_path().parent_path() / "share" / "looline";
    if (!std::filesystem::is_directory(data / "content", ec))
        return {};
    return data;
}

} // namespace loo
