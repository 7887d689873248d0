// Monsters: waiting for the run, chasing the last character in range, the pursuit law at any frame rate,
// the hit on overlap, idling when a character leaves the range or the level ends.

#include "HazardFixture.hpp"

#include "engine/app/HeadlessApp.hpp"

#include <cmath>

using namespace loo;
using eng::Vector2;
using eng::Vector3;

namespace {

class Monster : public test::HazardFixture {};

// The share is the speed times the step, capped at 1: 10 at 1/60 s gives 1/6 and 2 at 1/5 s gives
// 0.4, while 10 at 1/5 s gives 2 and so counts as 1. A new case has to keep to this relation, as
// the test takes the share as it stands.
struct RateCase {
    const char* name;
    float step;
    float speed;
    float share; // of the remaining distance closed in one frame
};

// A World of its own at the case's frame rate: a monster and a still target 4 units to its right.
class MonsterRate : public test::GameState, public ::testing::WithParamInterface<RateCase> {
protected:
    // The app, which holds the world, is made with the case's own step, since the step decides how
    // far one frame moves the monster. The range of 6 covers the target at 4 from the start.
    void SetUp() override {
        GameState::SetUp();
        app = std::make_unique<eng::HeadlessApp>(GetParam().step);
        eng::World& world = app->GetWorld();
        monster = test::BuildMonster(world, nullptr, {0, 0}, 6, GetParam().speed);
        target = test::BuildTarget(world, nullptr, {4, 0});
        GameController::playerAccidentEvt.Add([this] { ++accidents; });
    }
    void TearDown() override {
        app->GetWorld().Clear();
        app.reset();
        GameState::TearDown();
    }
    std::unique_ptr<eng::HeadlessApp> app;
    ObjectMonster* monster = nullptr;
    eng::GameObject* target = nullptr;
    int accidents = 0;
};

} // namespace

TEST_P(MonsterRate, ClosesItsSpeedTimesTheFrameTimeOfTheRemainingDistanceEachFrameAtMostAllOfIt) {
    const RateCase& c = GetParam();
    app->Frame(); // the target comes within range
    ASSERT_EQ(monster->m_player.Get(), &target->GetTransform());
    // The frame before this found the target without moving the monster, so the pursuit measured
    // below starts at exactly 0.
    GameController::StartRun();
    app->Frame();
    EXPECT_NEAR(monster->GetTransform().GetPosition().x, 4 * c.share, 1e-4f);
    EXPECT_EQ(monster->GetTransform().GetPosition().y, 0);
    app->Frame();
    // Each frame leaves 1 - share of the distance, so two frames leave its square: with 1/6 the
    // monster stands at 0.667 after the first and at 4 * (1 - 25/36) = 1.222 after the second.
    EXPECT_NEAR(monster->GetTransform().GetPosition().x, 4 * (1 - (1 - c.share) * (1 - c.share)), 1e-4f);
    EXPECT_EQ(accidents, 0);
    if (c.share == 1) {
        // onto the target: the overlap begins (enter) at the next physics step and hits at the one after
        // (stay)
        app->Frame();
        EXPECT_EQ(accidents, 1);
        EXPECT_TRUE(monster->m_stop);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FrameRates, MonsterRate,
    ::testing::Values(RateCase{"SixtyFramesASecond", 1.0f / 60.0f, 10, 1.0f / 6.0f},
                      RateCase{"FiveFramesASecondJumpsOntoTheTarget", 1.0f / 5.0f, 10, 1.0f},
                      RateCase{"FiveFramesASecondSlowly", 1.0f / 5.0f, 2, 0.4f},
                      RateCase{"SixtyFramesASecondSlowly", 1.0f / 60.0f, 2, 1.0f / 30.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Monster, ACharacterInRangeBeforeTheRunIsChasedWithRunTheMomentTheRunStarts) {
    auto* monster = AddMonster({0, 0}, 4);
    auto* boy = AddRunner(PlayerType::Boy, {3, 0});
    Begin();
    app->Frames(10);
    EXPECT_EQ(monster->m_player.Get(), &boy->GetTransform());
    EXPECT_EQ(test::Playing(*monster), "idle");
    EXPECT_EQ(monster->GetTransform().GetPosition().x, 0); // waiting: no pursuit before the run

    GameController::StartRun();
    // Checked before another frame runs: StartRun itself has to switch the flag and the animation,
    // while the position changes only in the next frame.
    EXPECT_TRUE(monster->m_ready);
    EXPECT_EQ(test::Playing(*monster), "run");
    app->Frame();
    // One frame closes a sixth of the 3 units between them, to 0.5.
    EXPECT_NEAR(monster->GetTransform().GetPosition().x, 3.0f / 6.0f, 1e-4f);
}

TEST_F(Monster, FacesItsTargetByItsOwnScaleAndKeepsTheOtherScaleComponents) {
    auto* monster = AddMonster({0, 0}, 4, 0); // a rate of 0 holds it still
    monster->GetTransform().SetLocalScale({1, 2, 1});
    eng::GameObject* target = test::BuildTarget(*world, &level->GetTransform(), {-3, 0});
    Begin();
    GameController::StartRun();
    app->Frame();
    EXPECT_EQ(monster->GetTransform().GetLocalScale(), (Vector3{-1, 2, 1}));
    // At (3, 1) the target is about 3.16 away, still inside the range of 4, so the chase goes on
    // and only the side has changed.
    target->GetTransform().SetPosition({3, 1});
    app->Frame();
    EXPECT_EQ(monster->GetTransform().GetLocalScale(), (Vector3{1, 2, 1}));
}

TEST_F(Monster, HitsACharacterThatAlreadyOverlapsItAtTheFirstPhysicsStepOfTheRun) {
    auto* monster = AddMonster({0, 0}, 4);
    auto* boy = AddRunner(PlayerType::Boy, {0.5f, 0});
    Begin();
    Listen();
    // The overlap begins during these frames, so its enter is already past when the run starts and
    // the first step of the run can hit at once.
    app->Frames(10);
    EXPECT_EQ(log.Count("PlayerAccident"), 0); // before the run an overlap does nothing
    GameController::StartRun();
    app->Frame();
    EXPECT_EQ(log.Count("PlayerAccident"), 1);
    EXPECT_TRUE(monster->m_stop);
    EXPECT_TRUE(boy->m_stop);
    EXPECT_EQ(Smokes(), 1);
    EXPECT_EQ(test::Playing(*monster), "idle"); // the board's stop follows at once
    app->AdvanceGameTime(2);
    EXPECT_EQ(log.Count("PlayerAccident"), 1);
    EXPECT_EQ(log.Count("Lose"), 1);
}

TEST_F(Monster, AnyCharacterLeavingTheRangeEndsTheChaseUntilOneEntersAgain) {
    // With a rate of 0 the monster stays at the origin, so the targets' own positions alone decide
    // who is within range.
    auto* monster = AddMonster({0, 0}, 4, 0);
    eng::GameObject* first = test::BuildTarget(*world, &level->GetTransform(), {3, 0});
    eng::GameObject* second = test::BuildTarget(*world, &level->GetTransform(), {-10, 0});
    Begin();
    GameController::StartRun();
    app->Frame();
    ASSERT_EQ(monster->m_player.Get(), &first->GetTransform());
    EXPECT_EQ(test::Playing(*monster), "run");

    second->GetTransform().SetPosition({-3, 0});
    app->Frame();
    EXPECT_EQ(monster->m_player.Get(), &second->GetTransform()); // the last to come within range

    first->GetTransform().SetPosition({10, 0});
    app->Frame();
    EXPECT_FALSE(monster->m_player); // though the one it chased is still in range
    EXPECT_EQ(test::Playing(*monster), "idle");

    // The second target has been in range all along but isn't taken up again; it takes an entry to
    // set a target, so the first one gets the chase.
    first->GetTransform().SetPosition({3, 0});
    app->Frame();
    EXPECT_EQ(monster->m_player.Get(), &first->GetTransform());
    EXPECT_EQ(test::Playing(*monster), "run");
}

TEST_F(Monster, IgnoresObjectsThatAreNoCharacter) {
    auto* monster = AddMonster({0, 0}, 4);
    // Placed where a character would be hit in the first step of the run, so only the tag keeps
    // the monster from reacting.
    test::BuildTarget(*world, &level->GetTransform(), {0.5f, 0})->SetTag("Untagged");
    Begin();
    Listen();
    GameController::StartRun();
    app->Frames(10);
    EXPECT_FALSE(monster->m_player);
    EXPECT_FALSE(monster->m_stop);
    EXPECT_EQ(log.Count("PlayerAccident"), 0);
}

namespace {
// A way for the level to end. raise is a plain function pointer, so a case's lambda can't capture
// anything.
struct EndCase {
    const char* name;
    void (*raise)();
};
class MonsterEnd : public test::HazardFixture, public ::testing::WithParamInterface<EndCase> {};
} // namespace

TEST_P(MonsterEnd, StopsAndIdlesEvenWhileChasingAndChasesNoMore) {
    // At a rate of 1 each frame closes 1/60 of the distance, so three frames move it only about
    // 0.15 of the 3 units and it is still chasing, with no hit, when the end comes.
    auto* monster = AddMonster({0, 0}, 4, 1);
    eng::GameObject* target = test::BuildTarget(*world, &level->GetTransform(), {3, 0});
    Begin();
    Listen();
    GameController::StartRun();
    app->Frames(3);
    ASSERT_EQ(test::Playing(*monster), "run");
    GetParam().raise();
    EXPECT_TRUE(monster->m_stop);
    EXPECT_EQ(test::Playing(*monster), "idle");
    const Vector3 held = monster->GetTransform().GetPosition();
    target->GetTransform().SetPosition({-3, 0}); // out and back in again: nothing
    app->Frames(30);
    EXPECT_EQ(monster->GetTransform().GetPosition(), held);
    EXPECT_EQ(test::Playing(*monster), "idle");
    // The stop doesn't clear the target; the monster holds still because it is stopped, not
    // because it has nothing to chase.
    EXPECT_EQ(monster->m_player.Get(), &target->GetTransform());
}

INSTANTIATE_TEST_SUITE_P(LevelEnds, MonsterEnd,
                         ::testing::Values(EndCase{"TheLastCharacterArrives",
                                                   [] { GameController::Finish(); }},
                                           EndCase{"TheLevelStops", [] { GameController::Stop(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Monster, TheAuthoringOperationPutsTheFollowRangeOnTheCollider) {
    auto* monster = AddMonster({0, 0}, 4);
    // 7 differs from the 4 the monster was built with, so the check passes only if the call
    // carries the new range over.
    monster->m_followRange = 7;
    monster->UpdateFollowRange();
    EXPECT_EQ(monster->m_followCollider->m_radius, 7);
}
