#include "tests/tools/synth/SynthTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using synth::Render;
using synth::test::MeasureSeam;
using synth::test::MustParse;

int Peak(const eng::WavData& pcm) {
    int peak = 0;
    for (std::int16_t s : pcm.m_samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

/// Upward zero crossings between two frames: the number of cycles of a plain tone.
int Cycles(const eng::WavData& pcm, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (pcm.m_samples[i - 1] < 0 && pcm.m_samples[i] >= 0)
            ++n;
    return n;
}

TEST(SynthRender, LastsAsLongAsTheRecipeSaysAtAnySampleRate) {
    // Two beats of notes and a rest at 120 a minute is 1 s, and the last release adds 0.1 s.
    const synth::Recipe recipe = MustParse(R"({"tempo": 120, "layers": [
        {"wave": "square", "envelope": {"release": 0.1}, "notes": ["C5 1", "rest 0.5", "E5 0.5"]}]})");
    EXPECT_EQ(Render(recipe).m_pcm.m_samples.size(), 48510u);
    const synth::RenderedClip low = Render(recipe, {22050});
    EXPECT_EQ(low.m_pcm.m_sampleRate, 22050);
    EXPECT_EQ(low.m_pcm.m_channels, 1);
    EXPECT_EQ(low.m_pcm.m_samples.size(), 24255u);
    EXPECT_EQ(synth::FrameCount(recipe, 22050), 24255u);
}

TEST(SynthRender, PlaysTheNotesAtTheirPitchAndTimes) {
    // A4 for half a second, silence, then A5 for half a second.
    const synth::Recipe recipe = MustParse(R"({"gain": 0.5, "layers": [
        {"wave": "sine", "envelope": {"attack": 0.001, "release": 0.001}, "notes": ["A4 0.5", "rest 0.25", "A5 0.5"]}]})");
    const eng::WavData pcm = Render(recipe).m_pcm;
    EXPECT_NEAR(Cycles(pcm, 0, 22050), 220, 1);
    for (std::size_t i = 22050 + 100; i < 33075; ++i)
        ASSERT_EQ(pcm.m_samples[i], 0) << "frame " << i;
    EXPECT_NEAR(Cycles(pcm, 33075, 55125), 440, 1);
    EXPECT_NEAR(Peak(pcm), 0.5 * 32767, 40);
}

TEST(SynthRender, SlidesThePitchAlongTheChosenCurve) {
    // From 200 Hz to 800 Hz over 1 s, counting the cycles of the first half: halfway the exponential slide
    // is at 400 Hz, the linear one at 500 Hz.
    const char* recipe = R"({"layers": [{"wave": "sine", "slide": "%s", "envelope": {"release": 0},
                                         "tone": {"frequency": 200, "to": 800, "duration": 1}}]})";
    char text[512];
    std::snprintf(text, sizeof text, recipe, "exponential");
    const eng::WavData exponential = Render(MustParse(text)).m_pcm;
    std::snprintf(text, sizeof text, recipe, "linear");
    const eng::WavData linear = Render(MustParse(text)).m_pcm;
    // Exponential: cycles = integral of 200 * 4^t from 0 to 0.5 = 200 / ln 4 ~ 144.
    EXPECT_NEAR(Cycles(exponential, 0, 22050), 144, 2);
    // Linear: integral of 200 + 600 t from 0 to 0.5 = 175.
    EXPECT_NEAR(Cycles(linear, 0, 22050), 175, 2);
}

TEST(SynthRender, IsDeterministic) {
    const synth::Recipe recipe = MustParse(R"({"layers": [
        {"wave": "pink", "lowpass": {"from": 300, "to": 5000}, "tone": {"duration": 0.2}},
        {"wave": "saw", "vibrato": {"rate": 6, "depth": 0.5}, "notes": ["C4 0.1", "G4 0.1"]}]})");
    EXPECT_EQ(Render(recipe).m_pcm.m_samples, Render(recipe).m_pcm.m_samples);
}

TEST(SynthRender, NoiseSeedsGiveDifferentNoise) {
    const std::string a = R"({"layers": [{"wave": "noise", "seed": 1, "tone": {"duration": 0.05}}]})";
    const std::string b = R"({"layers": [{"wave": "noise", "seed": 2, "tone": {"duration": 0.05}}]})";
    EXPECT_NE(Render(MustParse(a)).m_pcm.m_samples, Render(MustParse(b)).m_pcm.m_samples);
}

TEST(SynthRender, ALoopsLastReleaseComesBackInAtItsStart) {
    // The final note is held to the loop's end; its release must sound at the start, as when the loop
    // repeats.
    const synth::Recipe recipe = MustParse(R"({"loop": true, "tempo": 240, "gain": 0.5, "layers": [
        {"wave": "triangle", "envelope": {"attack": 0.01, "decay": 0.05, "sustain": 0.6, "release": 0.2},
         "notes": ["rest 1", "E5 1", "G5 1", "C6 1"]}]})");
    const eng::WavData pcm = Render(recipe).m_pcm;
    ASSERT_EQ(pcm.m_samples.size(), 44100u);
    EXPECT_GT(std::abs(pcm.m_samples[100]) + std::abs(pcm.m_samples[101]), 500);
    const synth::test::Seam seam = MeasureSeam(pcm.m_samples);
    EXPECT_TRUE(seam.IsSmooth()) << "step " << seam.m_step << " bend " << seam.m_bend << " nearby "
                                 << seam.m_nearbyStep << "/" << seam.m_nearbyBend;
    // First and last samples are neighbours in the loop.
    EXPECT_LE(std::abs(pcm.m_samples.front() - pcm.m_samples.back()), seam.m_nearbyStep + 8);
}

TEST(SynthRender, NoiseAndFiltersCarryOverALoopsSeam) {
    // Brown noise through a low-pass has a slowly wandering level; restarting it at the seam would jump.
    const synth::Recipe recipe = MustParse(R"({"loop": true, "gain": 0.8, "layers": [
        {"wave": "brown", "lowpass": 200, "envelope": {"attack": 0, "release": 0}, "tone": {"duration": 0.5}},
        {"wave": "sine", "highpass": 50, "envelope": {"attack": 0, "release": 0}, "tone": {"frequency": 60, "duration": 0.5}}]})");
    const eng::WavData pcm = Render(recipe).m_pcm;
    const synth::test::Seam seam = MeasureSeam(pcm.m_samples);
    EXPECT_TRUE(seam.IsSmooth()) << "step " << seam.m_step << " bend " << seam.m_bend << " nearby "
                                 << seam.m_nearbyStep << "/" << seam.m_nearbyBend;
}

TEST(SynthRender, TheSeamCheckCatchesAToneThatStopsMidCycle) {
    // 440.25 cycles in a second: the loop ends a quarter of a cycle late, at the sine's crest.
    const synth::Recipe recipe = MustParse(R"({"loop": true, "gain": 0.5, "layers": [
        {"wave": "sine", "envelope": {"attack": 0, "release": 0}, "tone": {"frequency": 440.25, "duration": 1}}]})");
    EXPECT_FALSE(MeasureSeam(Render(recipe).m_pcm.m_samples).IsSmooth());
}

TEST(SynthRender, SoftClipsAnOverloadedMixBelowFullScale) {
    const synth::Recipe recipe = MustParse(R"({"gain": 4, "layers": [
        {"wave": "square", "notes": ["C4 0.2"]}, {"wave": "saw", "notes": ["G4 0.2"]}]})");
    const synth::RenderedClip clip = Render(recipe);
    EXPECT_GT(clip.m_peak, 4.0);
    EXPECT_LT(Peak(clip.m_pcm), 32767);
    EXPECT_GT(Peak(clip.m_pcm), 32000);
}

TEST(SynthRender, NormalizesThePeakToTheTarget) {
    const synth::Recipe recipe = MustParse(R"({"normalize": 0.5, "layers": [
        {"wave": "sine", "gain": 3, "notes": ["C4 0.2"]}, {"wave": "triangle", "gain": 2, "notes": ["E4 0.2"]}]})");
    const synth::RenderedClip clip = Render(recipe);
    EXPECT_NEAR(clip.m_peak, 0.5, 1e-9);
    EXPECT_NEAR(Peak(clip.m_pcm), 0.5 * 32767, 1);
}

TEST(SynthRender, StartsAndEndsAtSilenceWithTheDefaultEnvelope) {
    for (const char* wave : {"sine", "square", "triangle", "saw", "noise", "pink", "brown"}) {
        const bool noise =
            std::string(wave) == "noise" || std::string(wave) == "pink" || std::string(wave) == "brown";
        const std::string recipe = std::string(R"({"layers": [{"wave": ")") + wave + R"(", "notes": [")" +
                                   (noise ? "hit" : "A4") + R"( 0.1"]}]})";
        const eng::WavData pcm = Render(MustParse(recipe)).m_pcm;
        EXPECT_LT(std::abs(pcm.m_samples.front()), 200) << wave;
        EXPECT_LT(std::abs(pcm.m_samples.back()), 50) << wave;
        EXPECT_GT(Peak(pcm), 5000) << wave;
    }
}

} // namespace
