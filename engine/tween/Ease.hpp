#pragma once
// Easing curves: pure functions that re-map a tween's normalised time before it is applied.
//
// Every curve maps 0 to 0 and 1 to 1. The Back and Elastic curves leave [0, 1] on the way (an overshoot
// past the end value, or a wind-up before the start), so whatever applies an eased value must accept
// values outside [0, 1].

#include <optional>
#include <string_view>

namespace eng {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    InElastic,
    OutElastic,
    InOutElastic,
};

/// Every curve, in declaration order (for tables, tools and data validation).
inline constexpr Ease kEases[] = {
    Ease::Linear,    Ease::InQuad,      Ease::OutQuad,   Ease::InOutQuad,  Ease::InCubic,
    Ease::OutCubic,  Ease::InOutCubic,  Ease::InQuart,   Ease::OutQuart,   Ease::InOutQuart,
    Ease::InSine,    Ease::OutSine,     Ease::InOutSine, Ease::InExpo,     Ease::OutExpo,
    Ease::InOutExpo, Ease::InBack,      Ease::OutBack,   Ease::InOutBack,  Ease::InBounce,
    Ease::OutBounce, Ease::InOutBounce, Ease::InElastic, Ease::OutElastic, Ease::InOutElastic,
};

/// The eased value of normalised time `t` in [0, 1]; 0 at t = 0 and 1 at t = 1 for every curve.
float Evaluate(Ease ease, float t);

/// The curve's name as written in data files ("OutQuad").
std::string_view EaseName(Ease ease);
/// The curve with that exact name, or nothing when no curve has it (the caller reports the bad name).
[[nodiscard]] std::optional<Ease> EaseFromName(std::string_view name);

} // namespace eng
