// A pointer script of the headless player.
#include "tools/levelplay/PointerScript.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)loo::tools::ParsePointerScript(text, "fuzz.txt");
    return 0;
}
