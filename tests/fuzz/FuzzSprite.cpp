// A vector sprite file, read as the "sprite" asset kind reads it, and written back when it loads.
#include "engine/render/ShapeJson.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    eng::Result<eng::VectorSprite> sprite = eng::ParseVectorSprite(text, "sprites/fuzz.json");
    if (!sprite)
        return 0;
    // what loaded is written so that it loads again to the same sprite
    eng::Result<eng::VectorSprite> back = eng::VectorSpriteFromJson(eng::VectorSpriteToJson(*sprite));
    if (!back || back->m_shapes != sprite->m_shapes)
        std::abort();
    return 0;
}
