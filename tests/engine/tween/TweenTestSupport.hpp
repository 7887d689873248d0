#pragma once
// A World stepped at 1/60 s with one object to move, and comparisons for the values tweens write.

#include "engine/core/Core.hpp"
#include "engine/tween/Tween.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace test {

inline ::testing::AssertionResult Near(eng::Vector3 actual, eng::Vector3 expected, float tolerance = 1e-4f) {
    const eng::Vector3 d = actual - expected;
    if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

/// Runs a callback once, in its first Update: a stand-in for game code that starts tweens mid-frame.
class OnFirstUpdate : public eng::Component {
    LOO_COMPONENT(OnFirstUpdate, eng::Component)
public:
    std::function<void()> m_action;
    void Update() override {
        if (auto action = std::move(m_action)) {
            m_action = nullptr;
            action();
        }
    }
};

class Tweening : public ::testing::Test {
protected:
    eng::World world; // resets the clocks and the time scale
    eng::TweenSystem& tweens = world.GetSystem<eng::TweenSystem>();
    eng::GameObject* mover = world.CreateGameObject("mover");
    eng::Transform& tr = mover->GetTransform();

    void Frames(int n) { world.StepFrames(n, 1.0f / 60.0f); }
    float X() const { return tr.GetLocalPosition().x; }
};

} // namespace test
