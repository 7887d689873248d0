#pragma once
// The test character and skeleton objects built the way templates build them; the log recorder is the
// shared one (tests/support/LogCapture.hpp).

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/core/Log.hpp"
#include "engine/skeleton/SkeletonAnimation.hpp"
#include "engine/skeleton/SkeletonAssets.hpp"
#include "tests/support/LogCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skeleton_test {

inline std::string ContentRoot() {
    return std::string(LOO_SOURCE_DIR) + "/content";
}

/// content/skeletons/test_character.json, read through the asset kind's loader.
inline std::shared_ptr<const eng::SkeletonData> Character() {
    eng::DirectoryFileSource files(ContentRoot());
    eng::Result<std::shared_ptr<const eng::SkeletonData>> result =
        eng::LoadSkeletonAsset(files, "skeletons/test_character");
    EXPECT_TRUE(result.Ok()) << (result.Errors().empty() ? "" : result.Errors()[0]);
    return result.Value();
}

/// Field values as a template would write them.
struct Fields {
    std::string m_skin = "red";
    std::string m_animation = "run";
    bool m_loop = true;
    float m_timeScale = 1;
    bool m_unscaledTime = false;
};

/// A SkeletonAnimation filled in while detached, then adopted into the World: the template path, where the
/// fields are set before Awake.
inline eng::SkeletonAnimation* AddCharacter(eng::World& world, const Fields& fields,
                                            std::string name = "hero") {
    auto object = std::make_unique<eng::GameObject>(std::move(name));
    auto* skeleton = object->AddComponent<eng::SkeletonAnimation>();
    skeleton->m_skeletonData = Character();
    skeleton->m_initialSkin = fields.m_skin;
    skeleton->m_startingAnimation = fields.m_animation;
    skeleton->m_startingLoop = fields.m_loop;
    skeleton->m_timeScale = fields.m_timeScale;
    skeleton->m_unscaledTime = fields.m_unscaledTime;
    world.Adopt(std::move(object));
    return skeleton;
}

/// Undoes Time::SetTimeScale at the end of a test.
struct TimeScaleGuard {
    ~TimeScaleGuard() { eng::Time::SetTimeScale(1); }
};

} // namespace skeleton_test
