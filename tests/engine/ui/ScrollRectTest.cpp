// Scroll lists: the normalised position, clamping, dragging, gliding, and buttons inside a list.

#include "UiTestSupport.hpp"

using namespace eng;

namespace {

/// A vertical list: a 600 x 1000 viewport in the middle of the screen, content 2000 high anchored to its top.
class ScrollRectTest : public test::UiWorld {
protected:
    ScrollRectTest() {
        Canvas* canvas = MakeCanvas("UI");
        RectTransform* view =
            MakeRect("list", *canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {600, 1000}});
        view->GetGameObject().AddComponent<UiImage>();
        m_content = MakeRect("content", *view, {{0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 2000}});
        m_scroll = view->GetGameObject().AddComponent<ScrollRect>();
        m_scroll->SetContent(m_content);
        m_scroll->SetInertia(false);
    }

    ScrollRect* m_scroll = nullptr;
    RectTransform* m_content = nullptr;
    static constexpr Vector2 kCentre{540, 960};
};

} // namespace

TEST_F(ScrollRectTest, ReadsAndSetsTheNormalisedPosition) {
    EXPECT_FLOAT_EQ(m_scroll->GetVerticalNormalizedPosition(), 1.0f);
    m_scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(m_content->GetAnchoredPosition().y, 500, 1e-3f);
    EXPECT_NEAR(m_scroll->GetVerticalNormalizedPosition(), 0.5f, 1e-5f);
    m_scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(m_content->GetAnchoredPosition().y, 1000, 1e-3f);
    // past the end stops at the end
    m_scroll->SetVerticalNormalizedPosition(-3);
    EXPECT_NEAR(m_content->GetAnchoredPosition().y, 1000, 1e-3f);
    // the horizontal axis is not scrolled
    m_scroll->SetNormalizedPosition({0.7f, 1});
    EXPECT_FLOAT_EQ(m_content->GetAnchoredPosition().x, 0);
}

TEST_F(ScrollRectTest, FollowsContentThatGrowsOrShrinks) {
    m_scroll->SetVerticalNormalizedPosition(0.5f);
    m_content->SetSizeDelta({0, 3000});
    m_app.Frame();
    // the same top offset of 500 over 2000 hidden units
    EXPECT_NEAR(m_scroll->GetVerticalNormalizedPosition(), 0.75f, 1e-5f);

    // shorter content than the viewport sits at the top
    m_content->SetSizeDelta({0, 800});
    m_app.Frame();
    EXPECT_NEAR(m_content->GetAnchoredPosition().y, 0, 1e-3f);
    EXPECT_FLOAT_EQ(m_scroll->GetVerticalNormalizedPosition(), 1.0f);
}

TEST_F(ScrollRectTest, MovesTheContentWithADragAndStopsAtTheEnds) {
    std::vector<Vector2> changes;
    m_scroll->ValueChanged().Add([&](Vector2 p) { changes.push_back(p); });
    Drag(kCentre, kCentre + Vector2{0, 400});
    EXPECT_NEAR(m_content->GetAnchoredPosition().y, 400, 1e-2f);
    EXPECT_NEAR(m_scroll->GetVerticalNormalizedPosition(), 0.6f, 1e-4f);
    EXPECT_FALSE(changes.empty());

    // a long drag up stops at the bottom of the content, one back down at its top
    Drag(kCentre + Vector2{0, -400}, kCentre + Vector2{0, 450});
    EXPECT_NEAR(m_scroll->GetVerticalNormalizedPosition(), 0.0f, 1e-5f);
    Drag(kCentre + Vector2{0, 450}, kCentre + Vector2{0, -450});
    Drag(kCentre + Vector2{0, 450}, kCentre + Vector2{0, -450});
    EXPECT_NEAR(m_scroll->GetVerticalNormalizedPosition(), 1.0f, 1e-5f);
}

TEST_F(ScrollRectTest, GlidesAfterAFlingAndSlowsToAStop) {
    m_scroll->SetInertia(true);
    Drag(kCentre, kCentre + Vector2{0, 200}, 4);
    const float released = m_content->GetAnchoredPosition().y;
    EXPECT_GT(m_scroll->GetVelocity().y, 0);
    m_app.Frames(10);
    EXPECT_GT(m_content->GetAnchoredPosition().y, released);
    m_app.Frames(600);
    EXPECT_EQ(m_scroll->GetVelocity(), Vector2(0, 0));
    EXPECT_LE(m_content->GetAnchoredPosition().y, 1000 + 1e-3f);

    // a press stops a glide at once
    Drag(kCentre, kCentre + Vector2{0, -200}, 4);
    m_app.PointerDownScreen(kCentre);
    m_app.Frame();
    EXPECT_EQ(m_scroll->GetVelocity(), Vector2(0, 0));
    m_app.PointerUpScreen(kCentre);
    m_app.Frame();
}

TEST_F(ScrollRectTest, ADragTakesThePressFromAButtonInTheList) {
    int clicks = 0;
    Button* item = MakeButton("item", m_content->GetGameObject(), {0, 0}, {500, 300});
    item->GetComponent<RectTransform>()->SetAnchors({0.5f, 1}, {0.5f, 1});
    item->GetComponent<RectTransform>()->SetAnchoredPosition({0, -200});
    item->Clicked().Add([&] { ++clicks; });
    // the item's centre: the list's top (1460) less 200
    const Vector2 onItem{540, 1260};
    Tap(onItem);
    EXPECT_EQ(clicks, 1);

    Drag(onItem, onItem + Vector2{0, 100});
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(m_content->GetAnchoredPosition().y, 100, 1e-2f);
    EXPECT_FALSE(item->IsPressed());
}

TEST_F(ScrollRectTest, ClipsTheContentToTheViewportForThePointer) {
    int clicks = 0;
    Button* item = MakeButton("item", m_content->GetGameObject(), {0, 0}, {500, 300});
    item->GetComponent<RectTransform>()->SetAnchors({0.5f, 1}, {0.5f, 1});
    // below the viewport's bottom (460): in the content, out of sight
    item->GetComponent<RectTransform>()->SetAnchoredPosition({0, -1300});
    item->Clicked().Add([&] { ++clicks; });
    EXPECT_TRUE(item->GetComponent<RectTransform>()->ContainsScreenPoint({540, 300}));
    Tap({540, 300});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(UiInput::PointerOverUi());
}
