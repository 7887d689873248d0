// A skeleton data file.
#include "engine/skeleton/SkeletonData.hpp"

#include <cstdint>
#include <string_view>

// Parses the input as skeleton data and drops the result: a refused document passes, a crash does
// not.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)eng::SkeletonData::Parse(text, "skeletons/fuzz.json");
    return 0;
}
