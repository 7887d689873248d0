// Hit testing front to back and the delivery of presses and clicks.

#include "UiTestSupport.hpp"

using namespace eng;

namespace {

class UiInputTest : public test::UiWorld {
protected:
    /// A button in the middle of the screen that counts its clicks.
    Button* MakeCountingButton(GameObject& parent, int& clicks, Vector2 position = {0, 0}) {
        Button* button = MakeButton("button", parent, position);
        button->Clicked().Add([&clicks] { ++clicks; });
        return button;
    }
    static constexpr Vector2 kCentre{540, 960};
};

} // namespace

TEST_F(UiInputTest, ClicksTheButtonUnderThePointer) {
    Canvas* canvas = MakeCanvas("UI");
    int clicks = 0;
    MakeCountingButton(canvas->GetGameObject(), clicks);
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
    Tap({100, 100});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, ATransparentBlockerOnTopKeepsTheClickFromTheButtonAndTheGame) {
    Canvas* canvas = MakeCanvas("UI");
    int clicks = 0;
    MakeCountingButton(canvas->GetGameObject(), clicks);
    UiImage* blocker = MakeBlocker("blocker", canvas->GetGameObject());

    m_app.PointerDownScreen(kCentre);
    m_app.Frame();
    EXPECT_TRUE(UiInput::PointerOverUi());
    EXPECT_TRUE(UiInput::PointerDownOverUi());
    EXPECT_EQ(UiSystem().Raycast(kCentre).m_graphic, blocker);
    m_app.PointerUpScreen(kCentre);
    m_app.Frame();
    EXPECT_EQ(clicks, 0);

    // without the blocker the same tap reaches the button
    blocker->GetGameObject().SetActive(false);
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, ABlockerThatDoesNotTakeRaycastsLetsThePointerThrough) {
    Canvas* canvas = MakeCanvas("UI");
    int clicks = 0;
    MakeCountingButton(canvas->GetGameObject(), clicks);
    MakeBlocker("raycasts off", canvas->GetGameObject())->SetRaycastTarget(false);
    UiImage* grouped = MakeBlocker("group lets through", canvas->GetGameObject());
    grouped->GetGameObject().AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, HitsTheCanvasWithTheHighestSortingOrderFirst) {
    // the popup canvas comes first in the hierarchy but sorts above the screen
    Canvas* popup = MakeCanvas("Popup", 10);
    Canvas* screen = MakeCanvas("Screen", 0);
    int screenClicks = 0, popupClicks = 0;
    MakeCountingButton(screen->GetGameObject(), screenClicks);
    MakeCountingButton(popup->GetGameObject(), popupClicks);
    Tap(kCentre);
    EXPECT_EQ(popupClicks, 1);
    EXPECT_EQ(screenClicks, 0);

    // lowering the popup below the screen hands the pointer to the screen
    popup->SetSortingOrder(-1);
    Tap(kCentre);
    EXPECT_EQ(popupClicks, 1);
    EXPECT_EQ(screenClicks, 1);
    const std::vector<Canvas*> order = UiSystem().CanvasesInDrawOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order.front(), popup);
}

TEST_F(UiInputTest, WithinACanvasTheLastDrawnGraphicIsHit) {
    Canvas* canvas = MakeCanvas("UI");
    int first = 0, second = 0, child = 0;
    Button* a = MakeCountingButton(canvas->GetGameObject(), first);
    MakeCountingButton(canvas->GetGameObject(), second);
    Tap(kCentre);
    EXPECT_EQ(second, 1);
    // a child draws right after its parent, so the parent's later siblings still cover it
    Button* inner = MakeButton("inner", a->GetGameObject(), {0, 0}, {100, 100});
    inner->Clicked().Add([&child] { ++child; });
    Tap(kCentre);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(child, 0);
    a->GetTransform().SetAsLastSibling();
    Tap(kCentre);
    EXPECT_EQ(child, 1);
    EXPECT_EQ(first, 0);
}

TEST_F(UiInputTest, TellsForOneFrameThatThePointerWentDownAnywhere) {
    Canvas* canvas = MakeCanvas("UI");
    int clicks = 0;
    MakeCountingButton(canvas->GetGameObject(), clicks);
    m_app.Frame();
    EXPECT_FALSE(UiInput::PointerDownThisFrameAnywhere());

    // off the UI: down anywhere, but not over UI
    m_app.PointerDownScreen({100, 100});
    m_app.Frame();
    EXPECT_TRUE(UiInput::PointerDownThisFrameAnywhere());
    EXPECT_FALSE(UiInput::PointerDownOverUi());
    EXPECT_FALSE(UiInput::PointerOverUi());
    m_app.Frame();
    EXPECT_FALSE(UiInput::PointerDownThisFrameAnywhere());
    m_app.PointerUpScreen({100, 100});
    m_app.Frame();
    EXPECT_FALSE(UiInput::PointerDownThisFrameAnywhere());

    // on the button, which takes the press: still a press anywhere
    m_app.PointerDownScreen(kCentre);
    m_app.Frame();
    EXPECT_TRUE(UiInput::PointerDownThisFrameAnywhere());
    EXPECT_TRUE(UiInput::PointerDownOverUi());
    m_app.Frame();
    EXPECT_FALSE(UiInput::PointerDownThisFrameAnywhere());
    EXPECT_TRUE(UiInput::PressStartedOnUi());
}

TEST_F(UiInputTest, ANonInteractableButtonIgnoresClicksButStillBlocks) {
    Canvas* canvas = MakeCanvas("UI");
    int below = 0, clicks = 0;
    MakeCountingButton(canvas->GetGameObject(), below);
    Button* button = MakeCountingButton(canvas->GetGameObject(), clicks);
    button->SetInteractable(false);
    Tap(kCentre);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(below, 0);
    EXPECT_TRUE(UiInput::PointerOverUi());
    EXPECT_EQ(button->GetTargetGraphic()->GetStateTint(), button->GetDisabledColor());

    // a group above can switch interaction off as well
    button->SetInteractable(true);
    auto* group = button->GetGameObject().AddComponent<CanvasGroup>();
    group->SetInteractable(false);
    Tap(kCentre);
    EXPECT_EQ(clicks, 0);
    group->SetInteractable(true);
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, AClickIsCancelledWhenThePointerLeavesFar) {
    Canvas* canvas = MakeCanvas("UI");
    int clicks = 0;
    Button* button = MakeCountingButton(canvas->GetGameObject(), clicks);

    // a wobble within the button's reach is still a click
    m_app.PointerDownScreen(kCentre);
    m_app.Frame();
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(button->GetTargetGraphic()->GetStateTint(), button->GetPressedColor());
    m_app.PointerMoveScreen(kCentre + Vector2{170, 0});
    m_app.Frame();
    m_app.PointerUpScreen(kCentre + Vector2{170, 0});
    m_app.Frame();
    EXPECT_EQ(clicks, 1);

    // leaving far cancels, even when the pointer comes back before the release
    m_app.PointerDownScreen(kCentre);
    m_app.Frame();
    m_app.PointerMoveScreen(kCentre + Vector2{0, 400});
    m_app.Frame();
    EXPECT_FALSE(button->IsPressed());
    m_app.PointerMoveScreen(kCentre);
    m_app.Frame();
    m_app.PointerUpScreen(kCentre);
    m_app.Frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, APressedButtonShrinksAndComesBack) {
    Canvas* canvas = MakeCanvas("UI");
    int clicks = 0;
    Button* button = MakeCountingButton(canvas->GetGameObject(), clicks);
    const Rect normal = button->GetComponent<RectTransform>()->GetScreenRect();
    m_app.PointerDownScreen(kCentre);
    m_app.Frames(20);
    EXPECT_FLOAT_EQ(button->VisualScale(), button->GetPressScale());
    const Rect pressed = button->GetComponent<RectTransform>()->GetScreenRect();
    EXPECT_NEAR(pressed.width, normal.width * button->GetPressScale(), 1e-3f);
    // the Transform's own scale is left alone for tweens
    EXPECT_EQ(button->GetTransform().GetLocalScale(), Vector3(1, 1, 1));
    m_app.PointerUpScreen(kCentre);
    m_app.Frames(20);
    EXPECT_FLOAT_EQ(button->VisualScale(), 1.0f);
}

TEST_F(UiInputTest, AMaskClipsHitsToItsRectangle) {
    Canvas* canvas = MakeCanvas("UI");
    RectTransform* window =
        MakeRect("window", *canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 200}});
    window->GetGameObject().AddComponent<RectMask>();
    int clicks = 0;
    // a button far bigger than the window: only its part inside the window takes the pointer
    MakeCountingButton(window->GetGameObject(), clicks, {0, 0})
        ->GetComponent<RectTransform>()
        ->SetSizeDelta({800, 800});
    Tap(kCentre + Vector2{300, 0});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(UiInput::PointerOverUi());
    Tap(kCentre + Vector2{90, 0});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, HitTestsWorkForAHalfSizeScreen) {
    Screen::SetSize(540, 960);
    Canvas* canvas = MakeCanvas("UI");
    int clicks = 0;
    MakeCountingButton(canvas->GetGameObject(), clicks, {200, 300});
    // canvas (740, 1260) is pixel (370, 630)
    Tap({370, 630});
    EXPECT_EQ(clicks, 1);
    Tap({740, 1260});
    EXPECT_EQ(clicks, 1);
}
