#pragma once
// Helpers shared by the synthesiser tests.

#include "tools/synth/Synth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

namespace synth::test {

/// Parses a recipe that the test expects to be good, failing the test with the messages otherwise.
inline Recipe MustParse(const std::string& json, const std::string& name = "test.json") {
    eng::Result<Recipe> r = ParseRecipe(json, name);
    EXPECT_TRUE(r) << r.ErrorText();
    return r ? r.TakeValue() : Recipe{};
}

/// How a loop's seam compares with the music playing on either side of it.
struct Seam {
    /// Jump from the last sample to the first.
    int m_step = 0;
    /// Change of slope across the seam (the larger of the two second differences that straddle it).
    int m_bend = 0;
    /// The largest step and bend found within `window` samples either side of the seam, not across it.
    int m_nearbyStep = 0;
    int m_nearbyBend = 0;

    /// A click is a seam that jumps or kinks harder than anything the sound itself does near it.
    bool IsSmooth() const { return m_step <= m_nearbyStep + 8 && m_bend <= m_nearbyBend + 8; }
};

inline Seam MeasureSeam(std::span<const std::int16_t> s, std::size_t window = 1024) {
    const auto n = static_cast<std::ptrdiff_t>(s.size());
    window = std::min(window, s.size() / 2 - 1);
    Seam seam;
    auto at = [&](std::ptrdiff_t i) { return static_cast<int>(s[static_cast<std::size_t>((i + n) % n)]); };
    seam.m_step = std::abs(at(0) - at(-1));
    seam.m_bend = std::max(std::abs(at(0) - 2 * at(-1) + at(-2)), std::abs(at(1) - 2 * at(0) + at(-1)));
    auto scan = [&](std::ptrdiff_t from, std::ptrdiff_t to) { // steps and bends wholly inside [from, to]
        for (std::ptrdiff_t i = from + 1; i <= to; ++i)
            seam.m_nearbyStep = std::max(seam.m_nearbyStep, std::abs(at(i) - at(i - 1)));
        for (std::ptrdiff_t i = from + 1; i < to; ++i)
            seam.m_nearbyBend = std::max(seam.m_nearbyBend, std::abs(at(i + 1) - 2 * at(i) + at(i - 1)));
    };
    const auto w = static_cast<std::ptrdiff_t>(window);
    scan(-w, -1);
    scan(0, w);
    return seam;
}

} // namespace synth::test
