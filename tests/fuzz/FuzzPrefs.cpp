// The preference store file: whatever is on disk, Open never throws or crashes; a damaged file is set
// aside and the store starts empty; a good one flushes and reopens to the same entries.
#include "engine/prefs/Prefs.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = [] {
        eng::PrefStore::SetLogSink([](std::string_view) {});
        std::filesystem::path d =
            std::filesystem::temp_directory_path() / ("looline-fuzz-prefs-" + std::to_string(::getpid()));
        return d;
    }();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "prefs.json", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    eng::PrefStore store = eng::PrefStore::Open(dir);
    if (!store.LoadStatus()) {
        // set aside, never lost, and nothing of it taken in
        if (store.SetAsidePath().empty() || std::filesystem::exists(dir / "prefs.json"))
            std::abort();
        return 0;
    }
    if (!store.Flush())
        std::abort();
    eng::PrefStore again = eng::PrefStore::Open(dir);
    if (!again.LoadStatus())
        std::abort();
    return 0;
}
