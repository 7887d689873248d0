// The level's caption: shown from the start until the first touch on a character, in the stage's caption
// panel; a level's floor replaces the stage's for as long as the level lives.

#include "LevelFixture.hpp"

#include "game/gameplay/CameraView.hpp"
#include "game/gameplay/CaptionView.hpp"
#include "game/gameplay/LevelInfo.hpp"

#include "engine/render/SpriteRenderer.hpp"

using namespace loo;

namespace {

class Caption : public test::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        eng::GameObject* view = world->CreateGameObject("caption");
        panel = world->CreateGameObject("panel", &view->GetTransform());
        panel->SetActive(false);
        eng::GameObject* label = world->CreateGameObject("text", &panel->GetTransform());
        text = label->AddComponent<eng::Text>();
        auto* captionView = view->AddComponent<CaptionView>();
        captionView->m_panel = panel;
        captionView->m_text = text;
        info = level->AddComponent<LevelInfo>();
    }
    eng::GameObject* panel = nullptr;
    eng::Text* text = nullptr;
    LevelInfo* info = nullptr;
};

} // namespace

TEST_F(Caption, ShowsUntilTheFirstTouchOnACharacter) {
    info->m_caption = "Draw a line to the toilet";
    AddPlayer(PlayerType::Boy, {0, -5});
    Begin();
    EXPECT_EQ(info->ShownCaption(), "Draw a line to the toilet");
    EXPECT_TRUE(panel->IsActiveSelf());
    EXPECT_EQ(text->GetText(), "Draw a line to the toilet");

    // a touch on the floor is not a drawing: the caption stays
    Down({3, 3});
    Up({3, 3});
    app->Frames(3);
    EXPECT_TRUE(panel->IsActiveSelf());

    Down({0, -5});
    EXPECT_EQ(info->ShownCaption(), "");
    EXPECT_FALSE(panel->IsActiveSelf());
    // it does not come back when that drawing is refused
    Up({4, 4});
    app->Frames(3);
    EXPECT_FALSE(panel->IsActiveSelf());
}

TEST_F(Caption, ALevelWithoutCaptionShowsNoPanel) {
    Begin();
    app->Frames(2);
    EXPECT_FALSE(panel->IsActiveSelf());
}

TEST_F(Caption, TheLevelsFloorLiesUnderItAndTheStagesComesBack) {
    eng::GameObject* background = world->CreateGameObject("background");
    auto* renderer = background->AddComponent<eng::SpriteRenderer>();
    auto stageFloor = std::make_shared<eng::VectorSprite>();
    auto levelFloor = std::make_shared<eng::VectorSprite>();
    renderer->SetSprite(stageFloor);
    world->CreateGameObject("camera-view")->AddComponent<CameraView>()->m_background =
        &background->GetTransform();
    info->m_floor = levelFloor;
    Begin();
    EXPECT_EQ(renderer->GetSprite(), levelFloor);
    eng::Destroy(level);
    app->Frame();
    EXPECT_EQ(renderer->GetSprite(), stageFloor);
}
