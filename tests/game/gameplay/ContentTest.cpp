// The shipped content: every template loads, and broken data names its file and the place inside it.

#include "support/GameFixture.hpp"

#include "game/Game.hpp"
#include "game/scenes/LevelStage.hpp"
#include "game/ui/GameExtension.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/LayeredFileSource.hpp"

using namespace loo;

namespace {

class Content : public test::GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        RegisterEverything();
    }
    std::shared_ptr<eng::IFileSource> Over(std::shared_ptr<eng::MemoryFileSource> memory) {
        return std::make_shared<eng::LayeredFileSource>(std::vector<std::shared_ptr<const eng::IFileSource>>{
            memory, OpenContent(DefaultContentDir(), DefaultGeneratedDir())});
    }
};

} // namespace

TEST_F(Content, EveryTemplateOfTheContentLoads) {
    eng::AssetStore store(OpenContent(DefaultContentDir(), DefaultGeneratedDir()));
    for (const char* dir : {"prototypes", "levels", "config"}) {
        auto report = store.ValidateAll(dir);
        EXPECT_TRUE(report.Ok()) << report.ErrorText();
    }
}

TEST_F(Content, ABrokenLevelNamesItsFileAndThePlaceInside) {
    auto memory = std::make_shared<eng::MemoryFileSource>("content");
    ASSERT_TRUE(memory->Add("levels/level-02.json", R"({"name": "level-02", "children": [
        {"prototype": "prototypes/board"},
        {"prototype": "prototypes/boy", "overrides": [{"path": "", "component": "ObjectPlayer", "fields": {"m_timeMove": "fast"}}]}
    ]})"));
    eng::HeadlessApp app;
    eng::AssetStore store(Over(memory));
    const auto stage = LevelStage::Create(store);
    ASSERT_FALSE(stage);
    const std::string error = stage.ErrorText();
    EXPECT_NE(error.find("content/levels/level-02.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/children/1/overrides/0/fields/m_timeMove"), std::string::npos) << error;
}

TEST_F(Content, ABrokenConfigurationNamesItsFileAndThePlaceInside) {
    auto memory = std::make_shared<eng::MemoryFileSource>("content");
    ASSERT_TRUE(memory->Add("config/game-config.json",
                            R"({"name": "ConfigLoader", "components": [{"type": "ConfigLoader",
        "fields": {"config": {"skinsBoy": ["1"], "progressSkin": [{"skin": "robot", "points": 10}]}}}]})"));
    eng::HeadlessApp app;
    eng::AssetStore store(Over(memory));
    const auto stage = LevelStage::Create(store);
    ASSERT_FALSE(stage);
    const std::string error = stage.ErrorText();
    EXPECT_NE(error.find("content/config/game-config.json"), std::string::npos) << error;
    EXPECT_NE(error.find("progressSkin/0/points"), std::string::npos) << error;
}

TEST_F(Content, EveryConfiguredSkinDressesTheCharacterAndDressingTwiceLeavesOnlyTheSecond) {
    eng::HeadlessApp app;
    eng::AssetStore store(OpenContent(DefaultContentDir(), DefaultGeneratedDir()));
    auto boy = store.Instantiate("prototypes/boy");
    ASSERT_TRUE(boy.Ok()) << boy.ErrorText();
    auto* look = boy.Value()->GetComponentInChildren<eng::SkeletonAnimation>();
    ASSERT_NE(look, nullptr);
    auto config = store.Instantiate("config/game-config");
    ASSERT_TRUE(config.Ok()) << config.ErrorText();
    const GameConfigObject& c = config.Value()->GetComponent<ConfigLoader>()->config;
    for (const auto& list : {c.skinsBoy, c.skinsGirl})
        for (const std::string& skin : list)
            EXPECT_NE(look->GetSkeleton().Data().FindSkin(skin), nullptr) << skin;

    look->SetAnimation("run", true);
    app.Frames(5);
    GameExtension::SetSkin(*look, "7"); // the caped hero
    GameExtension::SetSkin(*look, "1");
    const eng::Skin* worn = look->GetSkeleton().GetSkin();
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(worn->Name(), "character-base");
    const eng::Skin* plain = look->GetSkeleton().Data().FindSkin("1");
    EXPECT_EQ(worn->Entries().size(), plain->Entries().size());
}
