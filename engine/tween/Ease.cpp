/*
 * Maps normalised time to progress along a chosen curve, and converts between curves and their
 * names. The Out curves are mostly the In curves turned about the centre, 1 - f(1 - t), and the
 * InOut curves join two half-size pieces at 0.5. Evaluate keeps no state and doesn't clamp t; just
 * the elastic cases pin what lies outside 0 to 1. A new curve needs a case in Evaluate and in
 * EaseName, and an entry in kEases to be found by name.
 */
#include "engine/tween/Ease.hpp"

#include "engine/core/Math.hpp"

#include <cmath>

namespace eng {
namespace {

// Back: how far the curve winds up before it leaves (about 10 % of the distance).
constexpr float kBack = 1.70158f;
// About 2.595. Each half of the in-out curve covers half the distance, so the plain constant would
// wind up by only about 5 %; the larger one brings it back to 10 %.
constexpr float kBackInOut = kBack * 1.525f;
// Elastic: one period is a third (a 4.5th for the in-out curve) of the normalised time.
constexpr float kElasticPeriod = 2.0f * kPi / 3.0f;
constexpr float kElasticInOutPeriod = 2.0f * kPi / 4.5f;

float OutBounce(float t) {
    // four parabolas of falling height; each begins where the previous one lands
    constexpr float n = 7.5625f;
    // n is d squared, which makes the pieces meet at 1: at t = 1 / d the first gives n / d² = 1,
    // and the second gives 0.25 + 0.75 = 1.
    constexpr float d = 2.75f;
    if (t < 1.0f / d)
        return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// 2^(10t) scaled to run from exactly 0 to exactly 1, so that neither end needs pinning (the bare power
// starts at 2^-10 and would jump there)
float InExpo(float t) {
    // At t = 1 this is (1024 - 1) / 1023 = 1, at t = 0.5 it is 31 / 1023, about 0.03.
    return (std::exp2(10 * t) - 1) / 1023.0f;
}

float Cube(float x) {
    return x * x * x;
}

} // namespace

// The result may leave 0 to 1 for the back and elastic curves, so callers must not rely on it as a
// bounded fraction.
float Evaluate(Ease ease, float t) {
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
        // The second half mirrors the first: 0.25 gives 0.125 and 0.75 gives 1 - 0.25 / 2 = 0.875.
        return t < 0.5f ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
    case Ease::InCubic:
        return Cube(t);
    case Ease::OutCubic:
        return 1 - Cube(1 - t);
    case Ease::InOutCubic:
        return t < 0.5f ? 4 * Cube(t) : 1 - Cube(2 - 2 * t) / 2;
    case Ease::InQuart:
        return t * Cube(t);
    case Ease::OutQuart:
        return 1 - (1 - t) * Cube(1 - t);
    case Ease::InOutQuart:
        return t < 0.5f ? 8 * t * Cube(t) : 1 - (2 - 2 * t) * Cube(2 - 2 * t) / 2;
    case Ease::InSine:
        return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
        return std::sin(t * kPi / 2);
    case Ease::InOutSine:
        return (1 - std::cos(t * kPi)) / 2;
    case Ease::InExpo:
        return InExpo(t);
    case Ease::OutExpo:
        return 1 - InExpo(1 - t);
    case Ease::InOutExpo:
        return t < 0.5f ? InExpo(2 * t) / 2 : 1 - InExpo(2 - 2 * t) / 2;
    case Ease::InBack:
        return (kBack + 1) * Cube(t) - kBack * t * t;
    case Ease::OutBack:
        return 1 + (kBack + 1) * Cube(t - 1) + kBack * (t - 1) * (t - 1);
    case Ease::InOutBack: {
        const float u = 2 * t;
        if (t < 0.5f)
            return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
        // v runs from -1 to 0 over the second half. At t = 0.5 it is -1 and the result (-1 + 2) /
        // 2 = 0.5, where the first half ends.
        const float v = u - 2;
        return (v * v * ((kBackInOut + 1) * v + kBackInOut) + 2) / 2;
    }
    case Ease::InBounce:
        return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    case Ease::InElastic:
        // The ends are pinned because the bare formula misses 0 at the start by about 0.0005.
        if (t <= 0 || t >= 1)
            return t <= 0 ? 0.0f : 1.0f;
        return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * kElasticPeriod);
    case Ease::OutElastic:
        if (t <= 0 || t >= 1)
            return t <= 0 ? 0.0f : 1.0f;
        return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * kElasticPeriod) + 1;
    case Ease::InOutElastic:
        if (t <= 0 || t >= 1)
            return t <= 0 ? 0.0f : 1.0f;
        // Both halves give 0.5 at t = 0.5, where the sine is at -1.
        if (t < 0.5f)
            return -std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * kElasticInOutPeriod) / 2;
        return std::exp2(10 - 20 * t) * std::sin((20 * t - 11.125f) * kElasticInOutPeriod) / 2 + 1;
    }
    // A value that matches no case moves linearly.
    return t;
}

// The views refer to string literals, so they stay valid for the whole run.
std::string_view EaseName(Ease ease) {
    switch (ease) {
    case Ease::Linear:
        return "Linear";
    case Ease::InQuad:
        return "InQuad";
    case Ease::OutQuad:
        return "OutQuad";
    case Ease::InOutQuad:
        return "InOutQuad";
    case Ease::InCubic:
        return "InCubic";
    case Ease::OutCubic:
        return "OutCubic";
    case Ease::InOutCubic:
        return "InOutCubic";
    case Ease::InQuart:
        return "InQuart";
    case Ease::OutQuart:
        return "OutQuart";
    case Ease::InOutQuart:
        return "InOutQuart";
    case Ease::InSine:
        return "InSine";
    case Ease::OutSine:
        return "OutSine";
    case Ease::InOutSine:
        return "InOutSine";
    case Ease::InExpo:
        return "InExpo";
    case Ease::OutExpo:
        return "OutExpo";
    case Ease::InOutExpo:
        return "InOutExpo";
    case Ease::InBack:
        return "InBack";
    case Ease::OutBack:
        return "OutBack";
    case Ease::InOutBack:
        return "InOutBack";
    case Ease::InBounce:
        return "InBounce";
    case Ease::OutBounce:
        return "OutBounce";
    case Ease::InOutBounce:
        return "InOutBounce";
    case Ease::InElastic:
        return "InElastic";
    case Ease::OutElastic:
        return "OutElastic";
    case Ease::InOutElastic:
        return "InOutElastic";
    }
    return "?";
}

std::optional<Ease> EaseFromName(std::string_view name) {
    // Compares exactly, including case: "inquad" finds nothing. Going through EaseName keeps both
    // directions in step.
    for (Ease e : kEases)
        if (EaseName(e) == name)
            return e;
    return std::nullopt;
}

} // namespace eng
