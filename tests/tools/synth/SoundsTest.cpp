// Checks every recipe the game ships: it loads, renders without clipping, and loops without a click.

#include "tests/tools/synth/SynthTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Recipes come from listing the folder, so a new one is covered without touching this test. A
// recipe that fails to load or read back ends the whole run through ASSERT; an EXPECT failure lets
// the remaining checks and recipes go on.
TEST(GameSounds, EveryRecipeRendersCleanly) {
    const auto list = synth::ListRecipes(LOO_SOUNDS_DIR);
    ASSERT_TRUE(list) << list.ErrorText();
    // An empty list would skip the loop and pass with nothing checked.
    ASSERT_FALSE(list->empty()) << "no recipes in " << LOO_SOUNDS_DIR;
    for (const std::filesystem::path& file : *list) {
        const std::string name = file.stem().string();
        const eng::Result<synth::Recipe> recipe = synth::LoadRecipe(file);
        ASSERT_TRUE(recipe) << recipe.ErrorText();
        const synth::RenderedClip clip = synth::Render(*recipe);
        const std::vector<std::int16_t>& s = clip.m_pcm.m_samples;

        // The mix must not lean on the soft clipper: that would be distortion, only quieter.
        EXPECT_LT(clip.m_peak, 1.0) << name;
        int peak = 0;
        // Widening to int lets -32768 count as 32768, so full scale of either sign fails the bound
        // below.
        for (std::int16_t v : s)
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_LT(peak, 32767) << name;
        EXPECT_GT(peak, 3000) << name << " is nearly silent";

        if (recipe->m_loop) {
            // The clip is measured as a ring, last sample joined to first. The seam may exceed the
            // largest nearby step or bend by 8: with a nearby step of 200, 208 passes and 209
            // fails.
            const synth::test::Seam seam = synth::test::MeasureSeam(s);
            EXPECT_TRUE(seam.IsSmooth()) << name << ": step " << seam.m_step << " bend " << seam.m_bend
                                         << " nearby " << seam.m_nearbyStep << "/" << seam.m_nearbyBend;
        } else {
            // A one-shot fades in from and out to silence.
            EXPECT_LT(std::abs(s.front()), 300) << name;
            EXPECT_LT(std::abs(s.back()), 100) << name;
        }

        auto back = eng::ReadWav(eng::WriteWav(clip.m_pcm), name);
        ASSERT_TRUE(back) << back.ErrorText();
        EXPECT_EQ(back->m_samples, s) << name;
    }
}

// The test above sees only files that exist, so a missing clip has to be caught by name here.
TEST(GameSounds, TheGameHasEveryClipItPlays) {
    for (const char* name : {"ui_click", "beat_up", "run", "music_win", "music_home", "music_game",
                             "accident", "play", "lose", "car", "door", "switch", "popup"})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(LOO_SOUNDS_DIR) /
                                                     (std::string(name) + ".json")))
            << name;
}

} // namespace
