/*
 * Plays whole rounds on the board with simulated touches, from drawing a line to winning or
 * losing. A press on a character starts a line, moves grow it, and a lift either hands the path to
 * a matching toilet or leads to a reset. Once every character has a path the run starts, and
 * arrivals lead to a win while a fight or an accident leads to a loss. Characters, toilets and
 * walls are placed before Begin, and Listen follows it so that the log can tell how often and on
 * which frame each event came.
 */
#include "LevelFixture.hpp"

using namespace loo;
using eng::Vector2;

namespace {
class Board : public test::LevelFixture {};

} // namespace

TEST_F(Board, GrowsAPointEveryOneAndAQuarterUnits) {
    AddPlayer(PlayerType::Boy, {0, -5});
    Begin();
    Down({0, -5});
    ASSERT_TRUE(board->m_currentLine);
    Move({0, -5}); // still: nothing
    Move({0, -3.8f});
    // The press itself stored the first point at y -5. At -3.8 the finger is 1.2 units away, too
    // near for another; at -3.75 the distance is 1.25, which is enough.
    EXPECT_EQ(board->m_currentPath.size(), 1u);
    Move({0, -3.75f});
    EXPECT_EQ(board->m_currentPath.size(), 2u);
    EXPECT_EQ(board->m_currentLine->GetPositionCount(), 2);
}

TEST_F(Board, RefusesASegmentThatCrossesAWallAndGrowsAgainWhenTheFingerComesBack) {
    AddPlayer(PlayerType::Boy, {0, -5});
    AddWall({0, 0}, {4, 1});
    Begin();
    Down({0, -5});
    Move({0, -2});
    // The move covered 3 units and still added a single point: a path does not fill in points
    // between two finger positions.
    ASSERT_EQ(board->m_currentPath.size(), 2u);
    // The wall spans y from -0.5 to 0.5, so the segment from the last point at -2 to 2 crosses it.
    // The refused segment goes to the warning line and the path keeps its two points.
    Move({0, 2}); // straight through the wall
    EXPECT_EQ(board->m_lineWarning->GetPositionCount(), 2);
    EXPECT_EQ(board->m_currentPath.size(), 2u);
    // The new segment is measured from the last accepted point, (0, -2), not from where the finger
    // was refused, so it runs clear of the wall.
    Move({3, -2}); // clear again, far enough for a point
    EXPECT_EQ(board->m_lineWarning->GetPositionCount(), 0);
    EXPECT_EQ(board->m_currentPath.size(), 3u);
}

TEST_F(Board, LiftingWhileTheWarningShowsResetsInTheSameFrameWithoutEndDraw) {
    AddPlayer(PlayerType::Boy, {0, -5});
    AddToilet({PlayerType::Boy}, {0, 5});
    AddWall({0, 0}, {4, 1});
    Begin();
    Listen();
    Down({0, -5});
    Move({0, -2});
    Move({0, 5});
    ASSERT_EQ(board->m_lineWarning->GetPositionCount(), 2);
    // The finger lifts on the boy's own toilet, so the path would be accepted if the warning did
    // not take precedence.
    Up({0, 5});
    EXPECT_EQ(log.Count("EndDraw"), 0);
    EXPECT_EQ(log.Count("Reset"), 1);
    EXPECT_EQ(log.FrameOf("Reset"), eng::Time::FrameCount());
    EXPECT_FALSE(board->m_currentLine);
}

TEST_F(Board, ALiftOnAToiletOfTheWrongKindIsNotAcceptedAndTheLineGoesTwoFramesLater) {
    auto* boy = AddPlayer(PlayerType::Boy, {0, -5});
    auto* girlsToilet = AddToilet({PlayerType::Girl}, {0, 5});
    Begin();
    Listen();
    Draw({{0, -5}, {0, 5}});
    // Draw ends with the lift, so the current frame is the one from which the delay to the reset
    // is counted.
    const std::int64_t lift = eng::Time::FrameCount();
    EXPECT_EQ(log.Count("EndDraw"), 1);
    EXPECT_EQ(log.Count("ActiveToilet"), 0);
    EXPECT_FALSE(girlsToilet->m_finish);
    // Unlike a lift during a warning, a refused lift leaves the line in place at first; it goes
    // with the reset two frames later.
    EXPECT_TRUE(board->m_currentLine);
    app->Frames(2);
    EXPECT_EQ(log.FrameOf("Reset"), lift + 2);
    EXPECT_FALSE(board->m_currentLine);
    EXPECT_FALSE(boy->m_finish);
    EXPECT_FALSE(boy->m_active);
}

TEST_F(Board, ATouchOnNoCharacterStillEndsAndResets) {
    AddPlayer(PlayerType::Boy, {0, -5});
    Begin();
    Listen();
    // There is no character here, so no line is begun, yet the lift must go through the same end
    // and reset.
    Down({4, 4});
    Up({4, 4});
    app->Frames(2);
    EXPECT_EQ(log.Count("EndDraw"), 1);
    EXPECT_EQ(log.Count("Reset"), 1);
    EXPECT_FALSE(board->m_currentLine);
}

TEST_F(Board, TheAcceptedPathEndsExactlyWhereTheFingerLifted) {
    AddPlayer(PlayerType::Boy, {0, -5});
    AddToilet({PlayerType::Boy}, {0, 5});
    Begin();
    Listen();
    Down({0, -5});
    // The finger goes from -4.75 to 4 in steps of 1.25; the bound of 4.01 leaves room for rounding
    // on the last step.
    for (float y = -4.75f; y <= 4.01f; y += 1.25f)
        Move({0, y});
    Up({0.3f, 4.3f});
    ASSERT_EQ(log.Count("UpdatePath"), 1);
    // the lift point went world → screen → world, so it comes back within float rounding
    EXPECT_NEAR(lastPath.back().x, 0.3f, 1e-4f);
    EXPECT_NEAR(lastPath.back().y, 4.3f, 1e-4f);
    // The lift is only about 0.42 units from the finger's last move to (0, 4), too short for
    // ordinary growth, so the lift has to add its own point.
    EXPECT_LT(eng::Vector2::Distance(lastPath[lastPath.size() - 2].xy(), {0.3f, 4.3f}), 1.25f);
    EXPECT_EQ(log.Count("StartRun"), 1); // a single character runs as soon as its path is accepted
}

TEST_F(Board, TheSecondAcceptedPathStartsTheRunWithTheRunSound) {
    AddPlayer(PlayerType::Boy, {-3, -5});
    AddPlayer(PlayerType::Girl, {3, -5});
    AddToilet({PlayerType::Boy}, {-3, 5});
    AddToilet({PlayerType::Girl}, {3, 5});
    Begin();
    Listen();
    // The board works out the number of characters itself, and that number decides how many
    // accepted paths start the run.
    EXPECT_EQ(board->m_playerMax, 2);
    Draw({{-3, -5}, {-3, 5}});
    EXPECT_EQ(log.Count("UpdatePath"), 1);
    EXPECT_EQ(log.Count("StartRun"), 0);
    EXPECT_EQ(board->m_playerCounter, 1);
    // A lift is followed by a reset two frames later, so three frames let it pass before the next
    // line is begun.
    app->Frames(3);
    Draw({{3, -5}, {3, 5}});
    EXPECT_EQ(log.Count("StartRun"), 1);
    EXPECT_EQ(board->m_playerCounter, 0);
    EXPECT_TRUE(board->m_audioRun);
}

TEST_F(Board, BothCharactersFinishingWinsOneAndAHalfSecondsAfterTheLastArrival) {
    auto* boy = AddPlayer(PlayerType::Boy, {-3, -5});
    AddPlayer(PlayerType::Girl, {3, -5});
    auto* t1 = AddToilet({PlayerType::Boy}, {-3, 5});
    auto* t2 = AddToilet({PlayerType::Girl}, {3, 5});
    Begin();
    Listen();
    Draw({{-3, -5}, {-3, 5}});
    app->Frames(3);
    Draw({{3, -5}, {3, 5}});
    const std::int64_t start = log.FrameOf("StartRun");
    // 179 frames and one more make 180, or 3 s, which pins the arrival to a single frame.
    app->Frames(179);
    EXPECT_EQ(log.Count("PlayerPee"), 0);
    app->Frame(); // 3 s at 60 frames a second
    EXPECT_EQ(log.Count("PlayerPee"), 2);
    EXPECT_EQ(log.FrameOf("PlayerPee"), start + 180);
    EXPECT_EQ(log.Count("Finish"), 1);
    EXPECT_TRUE(t1->m_effectWin->IsActiveSelf());
    EXPECT_TRUE(t2->m_effectWin->IsActiveSelf());
    EXPECT_FALSE(board->m_audioRun);
    EXPECT_NEAR(boy->GetTransform().GetPosition().y, 5, 1e-4f);
    // The wait for the win is 1.5 s, or 90 frames from the last arrival: nothing after 89, the win
    // on the next.
    app->Frames(89);
    EXPECT_EQ(log.Count("Win"), 0);
    app->Frame();
    EXPECT_EQ(log.Count("Win"), 1);
    EXPECT_EQ(MainModel::currentPoint, 1);
}

TEST_F(Board, ACharacterCoversAShortAndALongPathInTheSameTime) {
    auto* a = AddPlayer(PlayerType::Boy, {-4, -8});
    auto* b = AddPlayer(PlayerType::Girl, {4, -8});
    Begin();
    a->m_path = {{-4, -8, 0}, {-4, -2, 0}};                                 // 6 units
    b->m_path = {{4, -8, 0}, {4, 8, 0}, {2, 8, 0}, {2, -4, 0}, {4, -4, 0}}; // 30 units
    // The paths are written straight into the characters, so the flag that an accepted drawing
    // would set has to be set by hand as well.
    a->m_finish = b->m_finish = true;
    Listen();
    GameController::StartRun();
    app->Frames(90);
    // Every run lasts 3 s, so after 90 frames this character has done half of its 6 units: from -8
    // to -5.
    EXPECT_NEAR(a->GetTransform().GetPosition().y, -5, 0.02f);
    app->Frames(90);
    EXPECT_EQ(log.Count("PlayerPee"), 2);
    EXPECT_NEAR(a->GetTransform().GetPosition().y, -2, 1e-4f);
    EXPECT_NEAR(b->GetTransform().GetPosition().x, 4, 1e-4f);
}

TEST_F(Board, AFightIsReportedTwiceAndLosesOnceOnePointFourSecondsLater) {
    auto* boy = AddPlayer(PlayerType::Boy, {-3, 0});
    auto* girl = AddPlayer(PlayerType::Girl, {3, 0});
    Begin();
    // The two paths are the same stretch in opposite directions, so the characters must meet on
    // the way.
    boy->m_path = {{-3, 0, 0}, {3, 0, 0}};
    girl->m_path = {{3, 0, 0}, {-3, 0, 0}};
    boy->m_finish = girl->m_finish = true;
    Listen();
    GameController::StartRun();
    ASSERT_TRUE(app->RunUntil([&] { return log.Count("Stop") > 0; }, 400));
    const std::int64_t stop = log.FrameOf("Stop");
    // Two more frames leave time for the second report. Each character reports the fight, and the
    // board must stop only once.
    app->Frames(2);
    EXPECT_EQ(log.Count("PlayerFight"), 2);
    EXPECT_EQ(log.Count("Stop"), 1);
    EXPECT_TRUE(board->m_stop);
    EXPECT_EQ(world->FindWithTag("effect")->GetTransform().GetChildCount(), 1);
    ASSERT_TRUE(app->RunUntil([&] { return log.Count("Lose") > 0; }, 400));
    // 84 frames are 1.4 s at 60 frames a second, counted from the stop and not from the second
    // report.
    EXPECT_EQ(log.FrameOf("Lose") - stop, 84);
    // More frames than a whole run takes, so a second loss or a late arrival would show up here.
    app->Frames(200);
    EXPECT_EQ(log.Count("Lose"), 1);
    EXPECT_EQ(log.Count("PlayerPee"), 0); // stopped runners never arrive
}

TEST_F(Board, AnAccidentAfterAFightChangesNothing) {
    AddPlayer(PlayerType::Boy, {-3, 0});
    Begin();
    Listen();
    // The events are raised directly, without a meeting on the board. The first one stops the
    // board, and the two accidents must add neither another stop nor another loss.
    GameController::PlayerFight({0, 0});
    GameController::PlayerAccident();
    GameController::PlayerAccident();
    app->AdvanceGameTime(2);
    EXPECT_EQ(log.Count("Stop"), 1);
    EXPECT_EQ(log.Count("Lose"), 1);
}

TEST_F(Board, LeavingDuringTheWinWaitRaisesNoWin) {
    AddPlayer(PlayerType::Boy, {0, -5});
    Begin();
    Listen();
    board->m_playerMax = 1;
    GameController::PlayerPee();
    EXPECT_EQ(log.Count("Finish"), 1);
    // A third of the 90-frame wait has passed, so the win is still pending when the level is
    // destroyed; the 3 s afterwards outlast the rest.
    app->Frames(30);
    eng::Destroy(level);
    app->AdvanceGameTime(3);
    EXPECT_EQ(log.Count("Win"), 0);
}

TEST_F(Board, AToiletForBothKindsTakesTheFirstPathAndNoSecond) {
    AddPlayer(PlayerType::Boy, {-3, -5});
    AddPlayer(PlayerType::Girl, {3, -5});
    auto* both = AddToilet({PlayerType::Boy, PlayerType::Girl}, {0, 5});
    Begin();
    Listen();
    Draw({{-3, -5}, {0, 5}});
    EXPECT_TRUE(both->m_finish);
    app->Frames(3);
    // This lift is on the same toilet, which also serves the girl, so only its being taken can
    // refuse her.
    Draw({{3, -5}, {0.2f, 5}});
    EXPECT_EQ(log.Count("ActiveToilet"), 1);
    // The refused line causes a reset within these frames, and that reset must not free the
    // toilet.
    app->Frames(3);
    EXPECT_TRUE(both->m_finish); // a reset leaves a taken toilet taken
}

TEST_F(Board, OneLiftOnOverlappingToiletsIsOnePathAndLeavesTheOtherToiletFree) {
    AddPlayer(PlayerType::Boy, {-3, -5});
    AddPlayer(PlayerType::Girl, {3, -5});
    // two toilets for both kinds whose areas overlap around (0, 5)
    auto* left = AddToilet({PlayerType::Boy, PlayerType::Girl}, {-0.5f, 5});
    auto* right = AddToilet({PlayerType::Boy, PlayerType::Girl}, {0.5f, 5});
    Begin();
    Listen();
    Draw({{-3, -5}, {0, 5}});
    EXPECT_EQ(log.Count("ActiveToilet"), 1);
    EXPECT_EQ(log.Count("UpdatePath"), 1);
    EXPECT_EQ(log.Count("StartRun"), 0) << "the girl has no path yet";
    EXPECT_EQ(board->m_playerCounter, 1);
    // Two booleans that differ mean exactly one is set; which of the two toilets wins is left
    // open.
    EXPECT_NE(left->m_finish, right->m_finish) << "exactly one toilet took the boy";
    app->Frames(3);
    // The same spot again: the taken toilet must be passed over so that the free one underneath
    // accepts the girl's path.
    Draw({{3, -5}, {0, 5}});
    EXPECT_EQ(log.Count("ActiveToilet"), 2);
    EXPECT_EQ(log.Count("StartRun"), 1);
    EXPECT_TRUE(left->m_finish && right->m_finish);
}

TEST_F(Board, ATouchOutsideTheCharacterOrOnOneWithAPathSelectsNothing) {
    auto* boy = AddPlayer(PlayerType::Boy, {0, -5});
    AddToilet({PlayerType::Boy}, {0, 5});
    Begin();
    int selected = 0;
    GameController::activePlayerEvt.Add([&](PlayerType, Vector2, eng::Color) { ++selected; });
    // A press 0.8 units to the side of the character's centre falls outside the area that selects
    // it.
    Down({0.8f, -5});
    Up({0.8f, -5});
    EXPECT_EQ(selected, 0);
    boy->m_finish = true;
    // This press is on the centre, so the flag set just before, which marks a character that
    // already has its path, is the only reason to refuse it.
    Down({0, -5});
    EXPECT_EQ(selected, 0);
}
