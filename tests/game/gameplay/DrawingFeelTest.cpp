// How drawing feels, on top of the path rules: the line's end follows the finger while the path keeps its
// points, a refused line flashes red and fades, and the toilet that would take the line glows under the
// finger.

#include "LevelFixture.hpp"

#include "game/gameplay/ToiletGlow.hpp"

using namespace loo;

namespace {

class Drawing : public test::LevelFixture {
protected:
    ToiletGlow* AddGlow(ObjectToilet* toilet) {
        eng::GameObject* glow = world->CreateGameObject("glow", &toilet->GetTransform());
        auto* g = toilet->GetGameObject().AddComponent<ToiletGlow>();
        g->m_toilet = toilet;
        g->m_glow = glow;
        glow->SetActive(false);
        return g;
    }
    static bool Shown(const ToiletGlow* g) { return g->m_glow->IsActiveSelf(); }
    /// The character prototypes' touch shape: the drawn body from feet to hair, outside the physics.
    static void TouchOnTheBody(ObjectPlayer* p) {
        auto* body = p->GetGameObject().AddComponent<eng::BoxCollider2D>();
        body->m_size = {1.4f, 2.16f};
        body->m_offset = {0, 0.23f};
        body->SetEnabled(false);
        p->m_collider = body;
    }
    /// Who a touch at `at` selects: the kinds raised, in order.
    std::vector<PlayerType> Touch(eng::Vector2 at) {
        std::vector<PlayerType> selected;
        eng::Subscriptions subs;
        subs.Add(GameController::activePlayerEvt,
                 [&selected](PlayerType type, eng::Vector2, eng::Color) { selected.push_back(type); });
        Down(at);
        Up(at);
        app->Frames(3); // the refused line's reset
        return selected;
    }
};

} // namespace

TEST_F(Drawing, TheLinesEndFollowsTheFingerButThePathKeepsItsSpacing) {
    AddPlayer(PlayerType::Boy, {0, -5});
    Begin();
    Down({0, -5});
    Move({0, -4.4});
    ASSERT_TRUE(board->m_currentTip);
    EXPECT_EQ(board->m_currentPath.size(), 1u);
    EXPECT_EQ(board->m_currentLine->GetPositionCount(), 1);
    ASSERT_EQ(board->m_currentTip->GetPositionCount(), 2);
    EXPECT_EQ(board->m_currentTip->GetPosition(1), eng::Vector3(0, -4.4f, 0));
    Move({0, -3.7f});
    EXPECT_EQ(board->m_currentPath.size(), 2u);
    EXPECT_EQ(board->m_currentTip->GetPosition(0), eng::Vector3(0, -3.7f, 0));
}

TEST_F(Drawing, TheTipHidesWhileTheWarningShows) {
    AddPlayer(PlayerType::Boy, {0, -5});
    AddWall({0, -3}, {4, 0.5f});
    Begin();
    Down({0, -5});
    Move({0, -4.5f});
    Move({0, -2});
    EXPECT_EQ(board->m_lineWarning->GetPositionCount(), 2);
    EXPECT_EQ(board->m_currentTip->GetPositionCount(), 0);
}

TEST_F(Drawing, ARefusedLineFlashesRedThenFadesAway) {
    AddPlayer(PlayerType::Boy, {0, -5});
    Begin();
    Draw({{0, -5}, {0, 0}});
    // lifted on the floor: the reset two frames later refuses the line
    eng::LineRenderer* line = nullptr;
    for (auto* l : world->FindObjectsOfType<eng::LineRenderer>())
        if (l != board->m_lineWarning.Get() && l->GetPositionCount() > 2)
            line = l;
    ASSERT_NE(line, nullptr);
    eng::Ref<eng::LineRenderer> kept = line;
    app->Frames(3);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(board->m_currentLine);
    EXPECT_EQ(kept->GetStartColor(), eng::Color::FromRgb(0xff3b30));
    app->AdvanceRealTime(BoardManager::kRefusedFlash + BoardManager::kRefusedFade * 0.5f);
    ASSERT_TRUE(kept);
    EXPECT_LT(kept->GetStartColor().a, 0.8f);
    EXPECT_GT(kept->GetStartColor().a, 0.2f);
    app->AdvanceRealTime(BoardManager::kRefusedFade);
    app->Frame();
    EXPECT_FALSE(kept);
}

TEST_F(Drawing, OnlyTheToiletThatWouldTakeTheLineGlowsUnderTheFinger) {
    AddPlayer(PlayerType::Boy, {0, -5});
    ToiletGlow* boys = AddGlow(AddToilet({PlayerType::Boy}, {-3, 5}));
    ToiletGlow* girls = AddGlow(AddToilet({PlayerType::Girl}, {3, 5}));
    Begin();
    Down({0, -5});
    Move({-3, 4.8f});
    EXPECT_TRUE(Shown(boys));
    Move({3, 4.8f});
    EXPECT_FALSE(Shown(boys));
    EXPECT_FALSE(Shown(girls)) << "the girl's toilet does not take the boy";
    Move({-3, 5});
    EXPECT_TRUE(Shown(boys));
    Up({-3, 5});
    EXPECT_FALSE(Shown(boys));
    // the toilet is taken now: it no longer glows for a touch
    Down({-3, 5});
    Move({-3, 5.2f});
    EXPECT_FALSE(Shown(boys));
}

TEST_F(Drawing, ATouchAnywhereOnTheBodyGrabsTheCharacterAndOneJustBesideItDoesNot) {
    ObjectPlayer* boy = AddPlayer(PlayerType::Boy, {0, -5});
    TouchOnTheBody(boy);
    Begin();
    struct Case {
        const char* where;
        eng::Vector2 at;
        bool grabs;
    };
    const Case cases[] = {
        {"the hair", {0, -3.85f}, true},        {"the feet", {0, -5.8f}, true},
        {"a hand", {0.65f, -5}, true},          {"the centre", {0, -5}, true},
        {"above the hair", {0, -3.5f}, false},  {"below the feet", {0, -6.1f}, false},
        {"beside the hand", {0.8f, -5}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Touch(c.at).size(), c.grabs ? 1u : 0u) << c.where;
}

TEST_F(Drawing, WhereTwoBodiesOverlapOneTouchGrabsOnlyTheNearerCharacter) {
    // closer than two bodies' width, yet their contact circles (0.55) stay apart
    ObjectPlayer* boy = AddPlayer(PlayerType::Boy, {-0.6f, 0}, 0.55f);
    ObjectPlayer* girl = AddPlayer(PlayerType::Girl, {0.6f, 0}, 0.55f);
    TouchOnTheBody(boy);
    TouchOnTheBody(girl);
    Begin();
    Listen();
    EXPECT_EQ(Touch({0.05f, 0.6f}), std::vector<PlayerType>{PlayerType::Girl});
    EXPECT_EQ(Touch({-0.05f, -0.6f}), std::vector<PlayerType>{PlayerType::Boy});
    // the girl with a path no longer takes touches: the boy's body does, even nearer her centre
    girl->m_finish = true;
    EXPECT_EQ(Touch({0.05f, 0.6f}), std::vector<PlayerType>{PlayerType::Boy});
    // the bodies overlap, and still nobody fights: only the contact circles touch anything
    app->Frames(30);
    EXPECT_EQ(log.Count("PlayerFight"), 0);
    EXPECT_EQ(eng::Physics2D::OverlapPoint({0, 0.9f}), nullptr);
}
