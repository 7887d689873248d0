// What the tool does to a player's stored progress: a level won headless adds its points and keeps
// everything else the player had.

#include "tests/app/ToolRun.hpp"

#include "engine/prefs/Prefs.hpp"

using eng::PrefStore;

namespace {

using ToolStore = test::ToolDir;

// The store is filled and flushed in an inner scope, so its values are on disk and the object is
// gone before the tool, a separate process, opens the same folder. After the run the folder is
// opened again and compared: player-point must have grown, the other nine values must be equal to
// what was set here.
TEST_F(ToolStore, AWonLevelKeepsEveryStoredValueAndAddsItsPoints) {
    const std::filesystem::path data = m_dir / "data";
    std::filesystem::create_directories(data);
    {
        auto opened = PrefStore::Open(data);
        ASSERT_TRUE(opened.LoadStatus().Ok()) << opened.LoadStatus().ErrorText();
        PrefStore& store = opened;
        store.SetInt("player-point", 40);
        store.SetString("player-collection", "robot");
        store.SetString("current-skin-boy", "3");
        store.SetString("current-skin-girl", "4");
        store.SetString("unlock-skins", "1,2,3,4");
        store.SetInt("remove-ads", 1);
        store.SetInt("map-level", 7);
        store.SetInt("music-setting", 0);
        store.SetInt("sound-setting", 0);
        store.SetInt("rate-us", 1);
        ASSERT_TRUE(store.Flush());
    }
    // the first level: the boy walks straight up to his toilet
    const auto script = Write("win.txt", "wait 2\ntrace 12 0 -5 0 5\nrun 10\n");
    const test::ToolRun run = test::RunTool({"--data-dir", data.string(), "play", "0", "--script", script});
    // RunTool gives -1 when the tool did not exit on its own and 127 when it could not be started,
    // so stderr is printed with the failure.
    ASSERT_EQ(run.m_exitCode, 0) << run.m_err;
    ASSERT_NE(run.m_out.find("\"outcome\":\"win\""), std::string::npos) << run.m_out << run.m_err;

    auto reopened = PrefStore::Open(data);
    ASSERT_TRUE(reopened.LoadStatus().Ok()) << reopened.LoadStatus().ErrorText();
    const PrefStore& store = reopened;
    // Greater than 40, not an exact sum: the test does not fix how many points the level is worth.
    EXPECT_GT(store.GetInt("player-point"), 40);
    EXPECT_EQ(store.GetString("player-collection"), "robot");
    EXPECT_EQ(store.GetString("current-skin-boy"), "3");
    EXPECT_EQ(store.GetString("current-skin-girl"), "4");
    EXPECT_EQ(store.GetString("unlock-skins"), "1,2,3,4");
    EXPECT_EQ(store.GetInt("remove-ads"), 1);
    EXPECT_EQ(store.GetInt("map-level"), 7);
    EXPECT_EQ(store.GetInt("music-setting"), 0);
    EXPECT_EQ(store.GetInt("sound-setting"), 0);
    EXPECT_EQ(store.GetInt("rate-us"), 1);
}

TEST_F(ToolStore, ADataFolderThatDoesNotExistYetIsMadeAndTheWinIsSavedInIt) {
    // Neither "new" nor "data" exists, so two levels of folders have to be made.
    const std::filesystem::path data = m_dir / "new" / "data";
    const auto script = Write("win.txt", "wait 2\ntrace 12 0 -5 0 5\nrun 10\n");
    const test::ToolRun run = test::RunTool({"--data-dir", data.string(), "play", "0", "--script", script});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_err;
    EXPECT_EQ(run.m_err.find("could not be saved"), std::string::npos) << run.m_err;

    auto reopened = PrefStore::Open(data);
    ASSERT_TRUE(reopened.LoadStatus().Ok()) << reopened.LoadStatus().ErrorText();
    // Nothing was stored beforehand, so a positive number can only come from this win.
    EXPECT_GT(static_cast<const PrefStore&>(reopened).GetInt("player-point"), 0);
}

TEST_F(ToolStore, ADataFolderThatCannotBeMadeIsRefusedBeforeAnythingRuns) {
    // a file stands where the folder would go
    const std::filesystem::path file = Write("taken", "not a folder");
    // A regular file cannot have children, so making the folder fails whatever rights the user
    // has. A read-only folder would not stop root.
    const test::ToolRun run = test::RunTool({"--data-dir", (file / "data").string(), "play", "0"});
    EXPECT_NE(run.m_exitCode, 0);
    EXPECT_NE(run.m_err.find("cannot create the data folder"), std::string::npos) << run.m_err;
}

} // namespace
