// Hints: hidden until Hint, a hand gliding along the route in two seconds over and over, hidden again at
// the first selection.

#include "DoorsFixture.hpp"

#include "engine/core/Log.hpp"
#include "engine/tween/Tween.hpp"

using namespace loo;
using eng::Vector2;
using eng::Vector3;

namespace {

class Hints : public test::DoorsLevel {
protected:
    static Vector3 Hand(const ObjectHint* hint) { return hint->m_hand->GetPosition(); }
    // Reads the object's own active flag, whatever the state of its parents.
    static bool Shown(const ObjectHint* hint) { return hint->GetGameObject().IsActiveSelf(); }
};

struct GlideCase {
    const char* name;
    int frames;
    float x;
};

class HintGlide : public Hints, public ::testing::WithParamInterface<GlideCase> {};

} // namespace

TEST_F(Hints, IsHiddenOnCreationAndShowsOnHintWithTheHandOnTheFirstPoint) {
    auto* hint = AddHint({{1, -4, 0}, {1, 4, 0}});
    Begin();
    EXPECT_FALSE(Shown(hint));
    // The hint is inactive at this point and still has to hear the hub, so its subscription must
    // not depend on the object being active.
    GameController::Hint();
    EXPECT_TRUE(Shown(hint));
    // No frame has run since the call, so Hint itself must put the hand on the first point.
    EXPECT_EQ(Hand(hint), (Vector3{1, -4, 0}));
    EXPECT_EQ(hint->m_line->GetPositionCount(), 2);
}

TEST_P(HintGlide, TheHandCrossesAFourUnitRouteInTwoSecondsThenStartsOver) {
    auto* hint = AddHint({{0, 0, 0}, {4, 0, 0}});
    Begin();
    GameController::Hint();
    app->Frames(GetParam().frames);
    // The hand covers 4 units in 2 s, or 2 units a second. After 135 frames, 2.25 s, it is a
    // quarter second into the second glide and stands at 0.5; a hand that travelled back instead
    // of starting over would be at 3.5.
    EXPECT_NEAR(Hand(hint).x, GetParam().x, 1e-3f);
    EXPECT_EQ(Hand(hint).y, 0);
}

INSTANTIATE_TEST_SUITE_P(Times, HintGlide,
                         ::testing::Values(GlideCase{"HalfASecond", 30, 1}, GlideCase{"OneSecond", 60, 2},
                                           GlideCase{"OneAndAHalfSeconds", 90, 3},
                                           GlideCase{"BackNearTheStartAfterTwoAndAQuarter", 135, 0.5f},
                                           GlideCase{"AndAgainInTheThirdGlide", 270, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hints, ASecondHintRestartsTheGlideInsteadOfRunningTwo) {
    auto* hint = AddHint({{0, 0, 0}, {4, 0, 0}});
    Begin();
    GameController::Hint();
    // 45 frames bring the hand to 1.5 units, well away from the start, so the return to 0 is
    // visible.
    app->Frames(45);
    GameController::Hint();
    EXPECT_EQ(Hand(hint).x, 0);
    EXPECT_EQ(eng::Tweens::System().CountFor(*hint->m_hand), 1);
    app->Frames(30);
    // Half a second after the restart the hand is at 1. Had the first glide simply gone on, it
    // would be at 2.5.
    EXPECT_NEAR(Hand(hint).x, 1, 1e-3f);
}

TEST_F(Hints, SelectingAnyCharacterHidesEveryHintAndStopsItsHand) {
    AddPlayer(PlayerType::Boy, {-3, -6});
    AddPlayer(PlayerType::Girl, {3, -6});
    auto* boys = AddHint({{-3, -6, 0}, {-3, 6, 0}}, "hint-boy");
    auto* girls = AddHint({{3, -6, 0}, {3, 6, 0}}, "hint-girl");
    Begin();
    GameController::Hint();
    app->Frames(20);
    // One press on one character has to hide both hints, so the kind of character a hint is meant
    // for plays no part.
    Down({3, -6}); // the girl
    EXPECT_FALSE(Shown(boys));
    EXPECT_FALSE(Shown(girls));
    EXPECT_EQ(eng::Tweens::System().CountFor(*boys->m_hand), 0);
    EXPECT_EQ(eng::Tweens::System().CountFor(*girls->m_hand), 0);
    // and a hint bought later shows them again
    Up({3, -6});
    // Hiding must not end the subscription, or this second request would go unheard.
    GameController::Hint();
    EXPECT_TRUE(Shown(boys));
    EXPECT_TRUE(Shown(girls));
}

TEST_F(Hints, ABoardThatAsksForTheHintShowsItOnTheFirstFrame) {
    auto* hint = AddHint({{0, -5, 0}, {0, 5, 0}});
    // Begin() adds the board and runs the first frame; ask for the hint before that frame
    eng::GameObject* boardObject = world->CreateGameObject("asking-board", &level->GetTransform());
    // The flag is set after the component is added but before a frame has run, which is early
    // enough for the board to act on it.
    boardObject->AddComponent<BoardManager>()->m_activeHint = true;
    EXPECT_FALSE(Shown(hint));
    app->Frame();
    EXPECT_TRUE(Shown(hint));
    EXPECT_EQ(eng::Tweens::System().CountFor(*hint->m_hand), 1);
}

TEST_F(Hints, ARouteWithNoPointStaysHiddenAndDoesNotFail) {
    auto* hint = AddHint({});
    Begin();
    std::vector<std::string> warnings;
    const int sink = eng::Log::AddSink([&](eng::LogLevel level, std::string_view line) {
        if (level >= eng::LogLevel::Warning)
            warnings.emplace_back(line);
    });
    GameController::Hint();
    app->Frames(5);
    // Selecting a character tells hints to hide, and here that reaches one that was never shown
    // and has no glide to stop.
    GameController::ActivePlayer(PlayerType::Boy, {0, 0}, eng::Color::White());
    // The sink writes to a local vector, so it is removed before the test can return.
    eng::Log::RemoveSink(sink);
    EXPECT_FALSE(Shown(hint));
    // One warning in total: the request reports the empty route, and neither the frames nor the
    // selection after it add another.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"hint\""), std::string::npos) << warnings[0];
}

TEST_F(Hints, AuthoringAPointRedrawsTheLineAndPutsTheHandOnTheFirstPoint) {
    auto* hint = AddHint({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
    hint->UpdatePath({-1, 0, 0}, 0);
    // Only the point at index 0 moves the hand; changing index 1 redraws the line and leaves the
    // hand where it is.
    hint->UpdatePath({1, 2, 0}, 1);
    EXPECT_EQ(hint->m_line->GetPositions(), (std::vector<Vector3>{{-1, 0, 0}, {1, 2, 0}, {2, 0, 0}}));
    EXPECT_EQ(Hand(hint), (Vector3{-1, 0, 0}));
}
