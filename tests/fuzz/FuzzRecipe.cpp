// A sound recipe: parsed and checked. (Rendering is left out: a recipe within every limit can still take
// seconds to render, which would starve the search.)
#include "tools/synth/Synth.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)synth::ParseRecipe(text, "sounds/fuzz.json");
    return 0;
}
