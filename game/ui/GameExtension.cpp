/*
 * Builds a composite skin from named parts and puts it on a skeleton. The four public methods
 * differ only in component type, composite name and number of parts; the work is done in one
 * template shared by both component types.
 */
#include "game/ui/GameExtension.hpp"

#include "engine/core/Log.hpp"

namespace loo {
namespace {

template <class SkeletonComponent>
void Dress(SkeletonComponent& component, const char* compositeName,
           std::initializer_list<std::string> names) {
    eng::Skeleton& skeleton = component.GetSkeleton();
    eng::Skin composite(compositeName);
    for (const std::string& name : names) {
        const eng::Skin* skin = skeleton.Data().FindSkin(name);
        if (!skin) {
            // content must only name skins the skeleton has; say so rather than dress in nothing
            eng::Log::Error("skin \"", name, "\" is not in skeleton ", skeleton.Data().SourceName());
            // The other names are still added, so a missing weapon leaves the character's own skin
            // in place.
            continue;
        }
        composite.AddSkin(*skin);
    }
    skeleton.SetOwnedSkin(std::move(composite));
    // The reset must come before Apply: the other way round it would wipe the slot state the
    // animation has just set.
    skeleton.SetSlotsToSetupPose();
    component.GetAnimationState().Apply(skeleton);
}

} // namespace

void GameExtension::SetSkin(eng::SkeletonGraphic& skeleton, const std::string& skinName) {
    Dress(skeleton, "new-skin", {skinName});
}

void GameExtension::SetSkin(eng::SkeletonAnimation& skeleton, const std::string& skinName) {
    Dress(skeleton, "character-base", {skinName});
}

void GameExtension::SetMixSkin(eng::SkeletonAnimation& skeleton, const std::string& skinName,
                               const std::string& weapon) {
    Dress(skeleton, "character-base", {skinName, weapon});
}

void GameExtension::SetMixSkin(eng::SkeletonGraphic& skeleton, const std::string& skinName,
                               const std::string& weapon) {
    Dress(skeleton, "character-base", {skinName, weapon});
}

} // namespace loo
