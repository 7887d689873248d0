/*
 * Checks the easing curves as plain functions of a progress from 0 to 1: end points, known values,
 * symmetry, continuity and the lookup by name. Tests that loop over kEases pick up a curve added
 * to that list, while the pair, symmetry and value tables are kept by hand.
 */
#include "engine/tween/Ease.hpp"

#include "engine/core/Math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace eng;

namespace {
std::string Named(Ease e) {
    return std::string(EaseName(e));
}
} // namespace

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (Ease e : kEases) {
        EXPECT_NEAR(Evaluate(e, 0.0f), 0.0f, 1e-6f) << Named(e);
        EXPECT_NEAR(Evaluate(e, 1.0f), 1.0f, 1e-6f) << Named(e);
    }
}

TEST(Ease, CurvesHaveTheirKnownValuesInBetween) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // The expected values come from the formulas, not from Evaluate. InOutQuad at 0.25 is half of
    // InQuad at 0.5, so 0.125. InExpo is (2^5 - 1) / (2^10 - 1) = 31 / 1023, scaled so that it
    // starts at exactly 0. InBack gives about -0.088, below its start.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.25f, (1 - std::sqrt(0.5f)) / 2},
        {Ease::InExpo, 0.5f, 31.0f / 1023},
        {Ease::InOutExpo, 0.5f, 0.5f},
        // the wind-up before the start and the overshoot past the end
        {Ease::InBack, 0.5f, 2.70158f * 0.125f - 1.70158f * 0.25f},
        {Ease::OutBack, 0.5f, 1 - (2.70158f * 0.125f - 1.70158f * 0.25f)},
        {Ease::InOutBack, 0.5f, 0.5f},
        // the first bounce lands exactly on the end value
        {Ease::OutBounce, 1 / 2.75f, 1.0f},
        {Ease::OutBounce, 0.5f, 7.5625f * (0.5f - 1.5f / 2.75f) * (0.5f - 1.5f / 2.75f) + 0.75f},
        {Ease::OutElastic, 0.1f, 1.25f},
        {Ease::InOutElastic, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << Named(c.ease) << " at " << c.t;
}

// Tests Out(t) = 1 - In(1 - t). For the quadratic pair at t = 0.25, In(0.75) is 0.5625, so Out
// must be 0.4375.
TEST(Ease, EachOutCurveIsItsInCurvePlayedBackwards) {
    const std::pair<Ease, Ease> pairs[] = {
        {Ease::InQuad, Ease::OutQuad},     {Ease::InCubic, Ease::OutCubic},
        {Ease::InQuart, Ease::OutQuart},   {Ease::InSine, Ease::OutSine},
        {Ease::InExpo, Ease::OutExpo},     {Ease::InBack, Ease::OutBack},
        {Ease::InBounce, Ease::OutBounce}, {Ease::InElastic, Ease::OutElastic},
    };
    for (auto [in, out] : pairs)
        for (int i = 0; i <= 100; ++i) {
            // Divided afresh from the integer, so no rounding error builds up and the last sample
            // is exactly 1.
            const float t = i / 100.0f;
            EXPECT_NEAR(Evaluate(out, t), 1 - Evaluate(in, 1 - t), 1e-5f) << Named(out) << " at " << t;
        }
}

// Values at equal distances from the middle must add up to 1, as 0.125 and 0.875 do for InOutQuad
// at 0.25 and 0.75. At t = 0.5 this forces the value 0.5.
TEST(Ease, InOutCurvesAreSymmetricAboutTheMiddle) {
    const Ease inOut[] = {Ease::Linear,     Ease::InOutQuad,   Ease::InOutCubic,
                          Ease::InOutQuart, Ease::InOutSine,   Ease::InOutExpo,
                          Ease::InOutBack,  Ease::InOutBounce, Ease::InOutElastic};
    for (Ease e : inOut)
        for (int i = 0; i <= 100; ++i) {
            const float t = i / 100.0f;
            EXPECT_NEAR(Evaluate(e, t) + Evaluate(e, 1 - t), 1.0f, 1e-5f) << Named(e) << " at " << t;
        }
}

TEST(Ease, NoCurveJumps) {
    // the pieces of the piecewise curves (in-out halves, bounces) must meet; no curve is steeper than
    // about 20, so neighbouring samples 1e-5 apart differ by far less than 5e-4
    constexpr int kSamples = 100000;
    for (Ease e : kEases) {
        // Starting from the value at 0 brings the very first step under the check as well.
        float previous = Evaluate(e, 0.0f);
        for (int i = 1; i <= kSamples; ++i) {
            const float value = Evaluate(e, static_cast<float>(i) / kSamples);
            // A slope of 20 moves the value by 2e-4 per step, which leaves room below the limit.
            // ASSERT stops at the first jump instead of reporting up to 100000 samples.
            ASSERT_LT(std::fabs(value - previous), 5e-4f) << Named(e) << " at " << i << "/" << kSamples;
            previous = value;
        }
    }
}

TEST(Ease, NamesReadBackAndUnknownNamesAreRefused) {
    for (Ease e : kEases) {
        auto back = EaseFromName(EaseName(e));
        // Checked with ASSERT because the next line dereferences the result.
        ASSERT_TRUE(back.has_value()) << Named(e);
        EXPECT_EQ(*back, e);
    }
    // Names must match exactly: a different case is refused here, and so is a trailing space
    // below.
    EXPECT_FALSE(EaseFromName("outquad").has_value());
    EXPECT_FALSE(EaseFromName("").has_value());
    EXPECT_FALSE(EaseFromName("OutQuad ").has_value());
}
