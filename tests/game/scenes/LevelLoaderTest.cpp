/*
 * Checks which level the loader builds for a level number, what is reported around it, what
 * progress a win stores and when the level is destroyed. SetUp goes to the home screen and then
 * adds two recorders: readyAt takes the number of reports sent by the time a level is ready,
 * opened takes the screens requested. Load does its work within the call, so the tests read the
 * results without running a frame.
 */
#include "ScreensFixture.hpp"

#include "game/core/GameController.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/RemoteConfig.hpp"

using loo::SceneType;

namespace test {
namespace {

class LevelLoading : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        LoadMain();
        RunUntilShown(SceneType::Home);
        // Reports from the start-up are dropped, so the first entry, and the counts in readyAt,
        // belong to the level.
        m_analytics->m_events.clear();
        loo::GameController::loadLevelEndEvent.Add(
            [this] { readyAt.push_back(m_analytics->m_events.size()); });
        loo::MainController::openSceneEvent.Add([this](SceneType t) { opened.push_back(t); });
    }
    /// The loader asked for level n, as the game screen does on its first frame.
    void Load(int n) {
        // The number has to be stored before Init, which sets the loader to work on it.
        loo::MainModel::InitGameInfo(n);
        loo::GameController::Init();
    }
    loo::GameConfigObject& Config() { return loo::ConfigLoader::instance->config; }

    std::vector<std::size_t> readyAt;
    std::vector<SceneType> opened;
};

TEST_F(LevelLoading, ALevelIsAnnouncedAndThenReportedUnderTheLoader) {
    Load(4);
    EXPECT_EQ(LevelName(), "level-05");
    ASSERT_EQ(readyAt, std::vector<std::size_t>{0}) << "nothing reported before the level is ready";
    EXPECT_EQ(AnalyticsNames().front(), "LEVEL_START_4");
    EXPECT_EQ(loader->m_levelStart, 4);
    EXPECT_TRUE(opened.empty());
}

TEST_F(LevelLoading, TheRemoteTableSubstitutesALevelWhenItsSubstituteExists) {
    struct Case {
        const char* substitute;
        const char* shown;
    };
    // The table goes by the level's name, 03, not by its number, 2; a substitute that is empty or
    // doesn't exist falls back to the level itself.
    for (Case c : {Case{"09", "level-09"}, Case{"no-such-level", "level-03"}, Case{"", "level-03"}}) {
        RemoteValues().testLevels = {{"03", c.substitute}};
        Load(2);
        EXPECT_EQ(LevelName(), c.shown) << "substitute \"" << c.substitute << "\"";
        EXPECT_EQ(loader->m_levelStart, 2) << "the report keeps the level number";
        loo::MainController::OpenScene(SceneType::Game);
        app->Frame();
    }
}

TEST_F(LevelLoading, TheOrderCyclesPastItsEnd) {
    const int count = static_cast<int>(Config().m_levelConfig.size());
    // With ten levels this would ask for 11, which wraps to index 1.
    Load(count + 1);
    EXPECT_EQ(LevelName(), "level-" + Config().m_levelConfig[1]);
}

TEST_F(LevelLoading, AMissingLevelSendsThePlayerHomeWithoutAnyReport) {
    struct Case {
        std::vector<std::string> order;
        std::map<std::string, std::string> substitutes;
    };
    for (const Case& c :
         {Case{{}, {}}, Case{{"nowhere"}, {}}, Case{{"nowhere"}, {{"nowhere", "also-nowhere"}}}}) {
        Config().m_levelConfig = c.order;
        RemoteValues().testLevels = c.substitutes;
        // Only the requests are cleared; readyAt and the reports have to stay empty through all
        // the cases.
        opened.clear();
        Load(0);
        EXPECT_FALSE(loader->m_levelObj);
        EXPECT_EQ(opened, std::vector<SceneType>{SceneType::Home});
        EXPECT_TRUE(readyAt.empty());
        EXPECT_TRUE(m_analytics->m_events.empty());
    }
}

TEST_F(LevelLoading, WithLoadFromCacheAWinRecordsTheLevelWhenTheWinSequenceBegins) {
    Config().loadFromCache = true;
    loo::ConfigLoader::SetMapLevel(3);
    Load(5);
    loo::GameController::Finish();
    EXPECT_EQ(loo::ConfigLoader::GetMapLevel(), 5);
    // a replay of an earlier level stores nothing
    loo::ConfigLoader::SetMapLevel(5);
    Load(2);
    loo::GameController::Finish();
    EXPECT_EQ(loo::ConfigLoader::GetMapLevel(), 5);
}

TEST_F(LevelLoading, WithoutLoadFromCacheTheLoaderNeverTouchesTheProgress) {
    Config().loadFromCache = false;
    Load(5);
    loo::GameController::Finish();
    // The value -1 means that no level is stored, so the win wrote nothing.
    EXPECT_EQ(loo::ConfigLoader::GetMapLevel(), -1);
}

TEST_F(LevelLoading, OpeningAnyScreenDestroysTheLevelInTheFrameOfTheRequest) {
    for (SceneType next : {SceneType::Game, SceneType::Home}) {
        Load(1);
        eng::Ref<eng::GameObject> level = loader->m_levelObj;
        loo::MainController::OpenScene(next);
        // The request marks the level at once; the object goes with the next frame, when the Ref
        // turns false.
        EXPECT_TRUE(level->IsPendingDestroy());
        app->Frame();
        EXPECT_FALSE(level);
    }
}

} // namespace
} // namespace test
