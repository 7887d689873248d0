// The level's caption: shown from the start until the first touch on a character, in the stage's caption
// panel; a level's floor replaces the stage's for as long as the level lives.

#include "LevelFixture.hpp"

#include "game/gameplay/CameraView.hpp"
#include "game/gameplay/CaptionView.hpp"
#include "game/gameplay/LevelInfo.hpp"

#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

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

// The designer puts the caption in a band of the board that hides nothing; the screen's shape and the
// camera's zoom must not move it off that band.
TEST_F(Caption, ThePanelIsCentredOnTheLevelsCaptionHeightWhateverTheScreenAndTheZoom) {
    const eng::Vector2 phone{720, 1600}; // taller than the canvas's reference shape
    eng::GameObject* canvasObject = world->CreateGameObject("canvas");
    auto* canvas = canvasObject->AddComponent<eng::Canvas>();
    canvas->SetPixelSize(phone);
    canvasObject->AddComponent<eng::RectTransform>();
    panel->GetTransform().GetParent()->SetParent(&canvasObject->GetTransform(), false);
    auto* viewRect = panel->GetTransform().GetParent()->GetGameObject().AddComponent<eng::RectTransform>();
    viewRect->SetAnchors({0, 0}, {1, 1});
    auto* panelRect = panel->AddComponent<eng::RectTransform>();
    // hung from the top as a template might have it: the view places it all the same
    panelRect->SetAnchors({0.5f, 1}, {0.5f, 1});
    panelRect->SetPivot({0.5f, 1});
    panelRect->SetSizeDelta({900, 160});
    auto* camera = world->FindWithTag("MainCamera")->GetComponent<eng::Camera>();
    camera->SetPixelSize(phone);
    info->m_caption = "Step on the switch to open the door";
    AddPlayer(PlayerType::Boy, {0, -5});
    for (const auto& [size, y] : {std::pair{10.0f, -2.0f}, std::pair{13.0f, 6.5f}}) {
        camera->SetOrthographicSize(size);
        info->m_captionY = y;
        app->Frame();
        const eng::Rect onScreen = panelRect->GetScreenRect();
        const eng::Vector3 wanted = camera->WorldToScreenPoint({0, y, 0});
        EXPECT_NEAR(onScreen.Center().x, wanted.x, 0.5f) << size << " " << y;
        EXPECT_NEAR(onScreen.Center().y, wanted.y, 0.5f) << size << " " << y;
    }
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
