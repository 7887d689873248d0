/*
 * Checks rendering a folder of JSON recipes into WAV files, using real files on disk. Each test
 * gets an empty temporary folder, which is removed afterwards. A bad recipe turns the whole batch
 * into an error, yet clips from good recipes are still written, so the test inspects both the
 * errors and the output folder.
 */
#include "tools/synth/Synth.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class SynthFiles : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_dir = fs::temp_directory_path() / ("loo-synth-test-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        // Only the recipe folder is made here; RenderDirectory has to create the nested output
        // folder itself.
        fs::create_directories(m_dir / "recipes");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void Write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before a test renders it.
        std::ofstream(m_dir / "recipes" / name, std::ios::binary) << text;
    }

    fs::path m_dir;
};

TEST_F(SynthFiles, RendersEveryGoodRecipeAndNamesEveryBadOne) {
    Write("pop.json", R"({"layers": [{"wave": "sine", "tone": {"frequency": 600, "duration": 0.05}}]})");
    Write("broken.json", R"({"layers": [{"wave": "sqare", "tone": {"frequency": 600, "duration": 0.05}}]})");
    Write("notes.txt", "not a recipe, and not read");

    const auto batch = synth::RenderDirectory(m_dir / "recipes", m_dir / "out" / "sounds");
    ASSERT_FALSE(batch);
    // A second error would mean that notes.txt had been read as a recipe.
    ASSERT_EQ(batch.Errors().size(), 1u);
    EXPECT_THAT(batch.Errors()[0], HasSubstr("broken.json: /layers/0/wave: unknown wave \"sqare\""));

    // the good recipe's clip is written all the same
    std::ifstream in(m_dir / "out" / "sounds" / "pop.wav", std::ios::binary);
    ASSERT_TRUE(in);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // Read back with the game's own loader: what the build writes is what the game accepts.
    auto wav = eng::ReadWav(bytes, "pop.wav");
    ASSERT_TRUE(wav) << wav.ErrorText();
    EXPECT_EQ(wav->m_sampleRate, synth::kDefaultSampleRate);
    EXPECT_EQ(wav->m_channels, 1);
    EXPECT_EQ(wav->m_bitsPerSample, 16);
    // 0.05 s + 0.02 s = 0.07 s, and 0.07 * 44100 = 3087 frames.
    EXPECT_EQ(wav->FrameCount(), 3087u); // 0.05 s and the default 0.02 s release

    // Nothing half-made is left behind: no clip for the bad recipe, no temporary files.
    std::vector<fs::path> made;
    for (const fs::directory_entry& e : fs::directory_iterator(m_dir / "out" / "sounds"))
        made.push_back(e.path().filename());
    EXPECT_EQ(made, std::vector<fs::path>{"pop.wav"});
}

TEST_F(SynthFiles, ReportsAMissingRecipeFolder) {
    const auto batch = synth::RenderDirectory(m_dir / "nowhere", m_dir / "out");
    // A missing folder must be an error, not an empty batch that succeeds.
    ASSERT_FALSE(batch);
    ASSERT_EQ(batch.Errors().size(), 1u);
    EXPECT_THAT(batch.Errors()[0], HasSubstr("nowhere: cannot list the folder"));
}

} // namespace
