// The record of what was read, and the seal that keeps a source to it: the game's plain content must not
// serve anything its loading scene did not read.

#include "engine/assets/RecordingFileSource.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

class RecordingSource : public ::testing::Test {
protected:
    void SetUp() override {
        // The files are put into the inner source directly, so the recording source starts with an
        // empty record.
        auto files = std::make_shared<eng::MemoryFileSource>("plain");
        files->Add("scenes/loading.json", "{}");
        files->Add("fonts/game.ttf", "font");
        files->Add("levels/level-01.json", "{}");
        files->Add("sounds/ui_click.wav", "RIFF");
        source = std::make_shared<eng::RecordingFileSource>(files);
    }
    std::shared_ptr<eng::RecordingFileSource> source;
};

TEST_F(RecordingSource, RecordsOnlyWhatWasReadAndFound) {
    EXPECT_TRUE(source->Read("scenes/loading.json"));
    EXPECT_TRUE(source->Exists("levels/level-01.json")) << "asking whether a file is there reads nothing";
    // A read that finds nothing leaves no trace in the record checked below.
    EXPECT_FALSE(source->Read("sprites/missing.json"));
    EXPECT_EQ(source->TakeRead(), (std::set<std::string>{"scenes/loading.json"}));
}

TEST_F(RecordingSource, OnceSealedServesOnlyTheFilesReadBefore) {
    ASSERT_TRUE(source->Read("scenes/loading.json"));
    ASSERT_TRUE(source->Read("fonts/game.ttf"));
    source->Seal();
    struct Case {
        const char* m_path;
        bool m_served;
    };
    // The first two files were read before the seal. The other two exist in the inner source but
    // were not read, so they must now look missing.
    for (const Case& c : {Case{"scenes/loading.json", true}, Case{"fonts/game.ttf", true},
                          Case{"levels/level-01.json", false}, Case{"sounds/ui_click.wav", false}}) {
        EXPECT_EQ(source->Read(c.m_path).has_value(), c.m_served) << c.m_path;
        // Exists has to agree with Read; before a seal it answers true for level-01 without any
        // read.
        EXPECT_EQ(source->Exists(c.m_path), c.m_served) << c.m_path;
    }
    // The list comes in order of path, not of reading: the scene was read first but stands second.
    EXPECT_EQ(source->List(""), (std::vector<std::string>{"fonts/game.ttf", "scenes/loading.json"}));
    EXPECT_TRUE(source->List("levels").empty());
    // The loop read the two served files again and asked for two refused ones. The record is a
    // set, so repeats do not add to it.
    EXPECT_EQ(source->TakeRead().size(), 2u) << "a refused read is not recorded";
}

} // namespace
