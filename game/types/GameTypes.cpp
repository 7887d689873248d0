/*
 * Turns the 32 hex digits of a build setting into a 16-byte key on the first call; later calls
 * return the same array.
 */
#include "game/types/GameTypes.hpp"

#include "game/types/BuildSettings.hpp"

#include "engine/core/Hex.hpp"
#include "engine/core/Log.hpp"

#include <cstring>

namespace loo {

const std::array<std::uint8_t, 16>& GameConstant::ENCRYPT_KEY() {
    static const std::array<std::uint8_t, 16> key = [] {
        std::array<std::uint8_t, 16> k{};
        const char* hex = build::kEncryptKeyHex;
        // the build checks the setting, so this only guards against a hand-edited header
        ENGINE_ASSERT(std::strlen(hex) == 32, "LOO_ENCRYPT_KEY must be 32 hex digits");
        for (std::size_t i = 0; i < 16; ++i) {
            int hi = eng::HexDigitValue(hex[2 * i]), lo = eng::HexDigitValue(hex[2 * i + 1]);
            ENGINE_ASSERT(hi >= 0 && lo >= 0, "LOO_ENCRYPT_KEY must be 32 hex digits");
            // The high digit comes first: the pair "a7" gives 10 * 16 + 7 = 167.
            k[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        return k;
    }();
    return key;
}

} // namespace loo
