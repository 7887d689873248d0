#pragma once
// Dresses a skeleton in a named skin: a fresh composite skin is built from the named skin(s), worn, the
// slots reset to the setup pose and the current animation applied again, so the new look shows at once
// in the pose of the animation that plays.

#include "engine/skeleton/SkeletonAnimation.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"

#include <string>

namespace loo {

class GameExtension {
public:
    static void SetSkin(eng::SkeletonGraphic& skeleton, const std::string& skinName);
    static void SetSkin(eng::SkeletonAnimation& skeleton, const std::string& skinName);
    static void SetMixSkin(eng::SkeletonAnimation& skeleton, const std::string& skinName,
                           const std::string& weapon);
    static void SetMixSkin(eng::SkeletonGraphic& skeleton, const std::string& skinName,
                           const std::string& weapon);
    GameExtension() = delete;
};

} // namespace loo
