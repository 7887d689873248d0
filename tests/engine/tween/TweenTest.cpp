/*
 * Steps a World in fixed 1/60 s frames and checks where tweens have put their targets, which
 * callbacks have fired and what the handles report. Many tests move 60 units in one second with a
 * linear ease, so the x coordinate reads directly as the number of steps taken. Ends are often
 * pinned from both sides: one frame short nothing may have completed, and one frame later the end
 * value and a single completion must be there. Path tests compare the transform with
 * AlongPolyline, a reference that shares no code with the tween. Callbacks capture locals of the
 * test by reference, so those locals must outlive every step that can still call them.
 */
#include "tests/engine/tween/TweenTestSupport.hpp"

#include <vector>

using namespace eng;
using test::Near;
using test::Tweening;

namespace {

// Where a walker ends up after `distance` along the polyline, written apart from the tween's own code.
Vector3 AlongPolyline(const std::vector<Vector3>& points, float distance) {
    // Uses up the distance segment by segment. With segments of 1, 9 and 2 units and a distance of
    // 6, the first leaves 5, and 5 of 9 along the second is the answer.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float length = Vector3::Distance(points[i - 1], points[i]);
        // Taking equality here means that whatever is carried on to the next segment is greater
        // than zero, so a later segment of zero length is passed over instead of dividing 0 by 0.
        if (distance <= length)
            return Vector3::Lerp(points[i - 1], points[i], distance / length);
        distance -= length;
    }
    // Reached when the distance exceeds the whole length: the walker stays on the last point. The
    // list must not be empty.
    return points.back();
}

} // namespace

// ---- timing ------------------------------------------------------------------------------------------

TEST_F(Tweening, ATweenCreatedBetweenFramesHasAdvancedOneStepAfterTheNextFrame) {
    // 60 units over 60 frames is one unit a frame, so a tween that missed its first frame, or
    // stepped twice in it, would be off by a whole unit.
    auto h = Tweens::DOLocalMoveX(tr, 60, 1).SetEase(Ease::Linear);
    Frames(1);
    EXPECT_NEAR(X(), 1.0f, 1e-4f);
    Frames(29);
    EXPECT_NEAR(X(), 30.0f, 1e-4f);
    EXPECT_NEAR(h.Elapsed(), 0.5f, 1e-5f);
}

TEST_F(Tweening, ATweenCreatedDuringUpdateShowsItsStartValueInThatFrameAndEndsOneDurationLater) {
    TweenHandle h;
    int completed = 0;
    tr.SetLocalPosition({5, 0, 0});
    // The action runs inside the World's own frame, so the tween is born while that frame is being
    // processed, unlike one made between two calls of Frames.
    mover->AddComponent<test::OnFirstUpdate>()->m_action = [&] {
        h = Tweens::DOLocalMoveX(tr, 65, 1).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    };
    Frames(1);
    // The tween has started, and so has read its start value of 5, but no time has been spent on
    // it: a step here would already show 6.
    EXPECT_TRUE(h.IsStarted());
    EXPECT_FLOAT_EQ(X(), 5.0f);
    Frames(1);
    EXPECT_NEAR(X(), 6.0f, 1e-4f);
    // 60 frames have now run, but the first only started the tween, so it has taken 59 steps and
    // is one short of its end.
    Frames(58);
    EXPECT_EQ(completed, 0);
    Frames(1); // frame 61: 60 steps after the frame it was created in
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(X(), 65.0f);
}

TEST_F(Tweening, ATweenStartedByACompletionCallbackContinuesWithoutAGap) {
    // the follow-up is first stepped in the next frame, by that frame's delta
    Tweens::DOLocalMoveX(tr, 60, 1).SetEase(Ease::Linear).OnComplete([&] {
        Tweens::DOLocalMoveX(tr, 120, 1).SetEase(Ease::Linear);
    });
    Frames(60);
    EXPECT_FLOAT_EQ(X(), 60.0f);
    // The follow-up starts from the 60 that the first tween left and covers 60 units in a second,
    // so one step gives 61. A lost frame would still show 60.
    Frames(1);
    EXPECT_NEAR(X(), 61.0f, 1e-4f);
    Frames(59);
    EXPECT_FLOAT_EQ(X(), 120.0f);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(Tweening, ADelayWaitsAndTheStartValuesAreTakenWhenItEnds) {
    int updates = 0;
    auto h =
        Tweens::DOLocalMoveX(tr, 70, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnUpdate([&] { ++updates; });
    // The delay of 0.5 s is 30 frames. These 10 and the 19 below leave it one frame short, so
    // neither a start nor an update may have happened.
    Frames(10);
    tr.SetLocalPosition({10, 0, 0}); // moved while the tween waits: it must start from here
    Frames(19);
    EXPECT_FALSE(h.IsStarted());
    EXPECT_EQ(updates, 0);
    EXPECT_FLOAT_EQ(X(), 10.0f);
    Frames(1); // 0.5 s: the delay is over
    EXPECT_TRUE(h.IsStarted());
    EXPECT_FLOAT_EQ(X(), 10.0f);
    Frames(30);
    // Halfway from 10 to 70 is 40. Had the start value been taken at creation, when x was 0, this
    // would be 35.
    EXPECT_NEAR(X(), 40.0f, 1e-4f);
    // A full second has passed since creation, but Elapsed leaves out the half second of delay.
    EXPECT_NEAR(h.Elapsed(), 0.5f, 1e-5f);
    Frames(30);
    EXPECT_FLOAT_EQ(X(), 70.0f);
    EXPECT_FALSE(h.IsActive());
}

TEST_F(Tweening, DelaysAndTweensEndInTheirLastFrameWhicheverWayTheStepRounds) {
    // in float, 1/50 s, 1/25 s and 0.11 s round below their true values, 1/60 s and 0.1 s above: summed,
    // the first kind falls just short of the delay and the duration
    struct Case {
        float step;
        int frames; // the delay and the tween take half of them each
    };
    for (Case c :
         {Case{1 / 60.0f, 60}, Case{1 / 50.0f, 50}, Case{1 / 25.0f, 50}, Case{0.1f, 10}, Case{0.11f, 10}}) {
        // The product is rounded once, while time that is added up step by step is rounded at each
        // addition, so the two can differ in their last bits. The frame count must be even for the
        // halves to add up to it.
        const float half = c.step * static_cast<float>(c.frames / 2);
        int completed = 0;
        auto h = Tweens::DOLocalMoveX(tr, 1, half).SetDelay(half).OnComplete([&] { ++completed; });
        // Stops one frame before the delay should end, so starting early fails here and starting
        // late fails after the next single step. The same pair of checks then brackets the
        // completion.
        world.StepFrames(c.frames / 2 - 1, c.step);
        EXPECT_FALSE(h.IsStarted()) << c.step;
        world.StepFrames(1, c.step);
        EXPECT_TRUE(h.IsStarted()) << c.step;
        world.StepFrames(c.frames / 2 - 1, c.step);
        EXPECT_EQ(completed, 0) << c.step;
        world.StepFrames(1, c.step);
        EXPECT_EQ(completed, 1) << c.step;
    }
}

TEST_F(Tweening, TimeScaleZeroFreezesScaledTweensButNotUnscaledOnes) {
    Transform& other = world.CreateGameObject("other")->GetTransform();
    auto scaled = Tweens::DOLocalMoveX(tr, 60, 1).SetEase(Ease::Linear);
    // SetUpdate(true) puts this tween on unscaled time; the other keeps the default and follows
    // the time scale.
    auto unscaled = Tweens::DOLocalMoveX(other, 60, 1).SetEase(Ease::Linear).SetUpdate(true);
    Frames(15);
    Time::SetTimeScale(0);
    Frames(30);
    // The scaled tween keeps its 15 steps, while the unscaled one has counted all 45 frames.
    EXPECT_NEAR(X(), 15.0f, 1e-4f);
    EXPECT_NEAR(other.GetLocalPosition().x, 45.0f, 1e-4f);
    // A time scale of zero is not a pause: the tween still counts as playing and goes on without a
    // call to Play.
    EXPECT_TRUE(scaled.IsPlaying());
    Time::SetTimeScale(1);
    Frames(15);
    EXPECT_NEAR(X(), 30.0f, 1e-4f);
    EXPECT_FALSE(unscaled.IsActive());
    EXPECT_FLOAT_EQ(other.GetLocalPosition().x, 60.0f);
}

TEST_F(Tweening, PauseHoldsATweenWherePlayFindsIt) {
    auto h = Tweens::DOLocalMoveX(tr, 60, 1).SetEase(Ease::Linear);
    Frames(15);
    h.Pause();
    EXPECT_FALSE(h.IsPlaying());
    // A paused tween keeps its place in the system, so its handle stays valid for Play.
    EXPECT_TRUE(h.IsActive());
    Frames(20);
    EXPECT_NEAR(X(), 15.0f, 1e-4f);
    h.Play();
    // The 20 paused frames are not made up for: 15 steps before and 15 after give 30.
    Frames(15);
    EXPECT_NEAR(X(), 30.0f, 1e-4f);
}

TEST_F(Tweening, ZeroDurationWritesTheEndValueInTheFirstStep) {
    int completed = 0;
    // With no duration there is no fraction of time to work out, so the end value and the
    // completion must both come from the one step.
    Tweens::DOScale(tr, 3.0f, 0).OnComplete([&] { ++completed; });
    Frames(1);
    EXPECT_EQ(tr.GetLocalScale(), (Vector3{3, 3, 3}));
    EXPECT_EQ(completed, 1);
}

// ---- tween kinds and options ---------------------------------------------------------------------------

TEST_F(Tweening, TheDefaultEaseIsOutQuad) {
    // No SetEase here. OutQuad is 1 - (1 - t)^2, which at half time gives 0.75, and 0.75 of 60 is
    // 45; a linear default would give 30.
    Tweens::DOLocalMoveX(tr, 60, 1);
    Frames(30);
    EXPECT_NEAR(X(), 45.0f, 1e-3f);
}

TEST_F(Tweening, EachTransformTweenWritesItsOwnValue) {
    tr.SetLocalPosition({1, 2, 3});
    tr.SetLocalScale({2, 2, 2});
    tr.SetLocalEulerAngles({0, 0, 10});
    Tweens::DOLocalMoveY(tr, 12, 1).SetEase(Ease::Linear);
    Tweens::DOLocalMoveZ(tr, -7, 1).SetEase(Ease::Linear);
    Tweens::DOScale(tr, Vector3{4, 6, 2}, 1).SetEase(Ease::Linear);
    // 10 to 370 degrees is a full turn. The angle must run through 190 and stay at 370; wrapping
    // it or taking the shortest way round would leave the object standing still.
    Tweens::DORotateZ(tr, 370, 1).SetEase(Ease::Linear);
    Frames(30);
    // the two coordinate tweens share the position without overwriting each other; x stays put
    EXPECT_TRUE(Near(tr.GetLocalPosition(), {1, 7, -2}));
    EXPECT_TRUE(Near(tr.GetLocalScale(), {3, 4, 2}));
    EXPECT_NEAR(tr.GetLocalEulerAngles().z, 190.0f, 1e-3f);
    Frames(30);
    // Compared exactly, unlike the halfway values: the last step has to land on the end value with
    // no rounding left over.
    EXPECT_EQ(tr.GetLocalPosition(), (Vector3{1, 12, -7}));
    EXPECT_EQ(tr.GetLocalScale(), (Vector3{4, 6, 2}));
    EXPECT_FLOAT_EQ(tr.GetLocalEulerAngles().z, 370.0f);
}

TEST_F(Tweening, MoveWorksInWorldSpaceAndLocalMoveInTheParentsSpace) {
    GameObject* parent = world.CreateGameObject("parent");
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    // The scale makes the two spaces differ by more than an offset: local (1, 1, 0) is world (10 +
    // 2 * 1, 2 * 1, 0) = (12, 2, 0), which is where the second walker ends.
    parent->GetTransform().SetLocalScale({2, 2, 1});
    Transform& a = world.CreateGameObject("a", &parent->GetTransform())->GetTransform();
    Transform& b = world.CreateGameObject("b", &parent->GetTransform())->GetTransform();
    Tweens::DOMove(a, {14, 4, 0}, 1).SetEase(Ease::Linear);
    Tweens::DOLocalMove(b, {1, 1, 0}, 1).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_TRUE(Near(a.GetPosition(), {12, 2, 0}));
    EXPECT_TRUE(Near(b.GetLocalPosition(), {0.5f, 0.5f, 0}));
    Frames(30);
    EXPECT_TRUE(Near(a.GetPosition(), {14, 4, 0}));
    EXPECT_TRUE(Near(b.GetPosition(), {12, 2, 0}));
}

TEST_F(Tweening, FloatAndColourTweensGoThroughTheirGetterAndSetter) {
    float fill = 0.2f;
    Color tint = Color::White();
    int reads = 0;
    // The object passed first is the tween's target and ties it to that object's life; the value
    // itself is reached only through the two lambdas.
    Tweens::DOFloat(
        Ref<Object>(mover),
        [&] {
            ++reads;
            return fill;
        },
        [&](float v) { fill = v; }, 1.0f, 1)
        .SetEase(Ease::Linear);
    Tweens::DOColor(
        Ref<Object>(mover), [&] { return tint; }, [&](Color c) { tint = c; }, Color::Clear(), 1)
        .SetEase(Ease::Linear);
    Frames(30);
    // Halfway from 0.2 to 1 is 0.2 + 0.8 * 0.5 = 0.6.
    EXPECT_NEAR(fill, 0.6f, 1e-5f);
    EXPECT_NEAR(tint.a, 0.5f, 1e-5f);
    EXPECT_NEAR(tint.r, 0.5f, 1e-5f);
    Frames(30);
    EXPECT_FLOAT_EQ(fill, 1.0f);
    EXPECT_EQ(tint, Color::Clear());
    EXPECT_EQ(reads, 1); // the start value is read once
}

// ---- paths ---------------------------------------------------------------------------------------------

TEST_F(Tweening, PathsOfAnyLengthTakeTheSetDuration) {
    struct Case {
        const char* name;
        std::vector<Vector3> points;
    };
    const Case cases[] = {
        {"6 units", {{2, 0, 0}, {2, 4, 0}}},
        {"30 units", {{10, 0, 0}, {10, 20, 0}}},
    };
    for (const Case& c : cases) {
        // The transform's own position is the path's first point, so each case has to begin at the
        // origin again for its length to be the one in its name.
        tr.SetPosition({0, 0, 0});
        int completed = 0;
        auto h = Tweens::DOPath(tr, c.points, 1.5f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
        // 1.5 s is 90 frames. One frame short, even the 6 unit path has 6 / 90 = 0.067 units to
        // go, far more than the tolerance of Near.
        Frames(89);
        EXPECT_TRUE(h.IsActive()) << c.name;
        EXPECT_EQ(completed, 0) << c.name;
        EXPECT_FALSE(Near(tr.GetPosition(), c.points.back())) << c.name;
        Frames(1);
        EXPECT_EQ(completed, 1) << c.name;
        EXPECT_EQ(tr.GetPosition(), c.points.back()) << c.name;
    }
}

TEST_F(Tweening, APathKeepsOneSpeedOverUnequalSegments) {
    // segments of 1, 9, 2 and 0 units: the walker must not slow down on the short ones
    const std::vector<Vector3> points{{1, 0, 0}, {1, 9, 0}, {3, 9, 0}, {3, 9, 0}};
    // The tween is given only the points to walk to, while the reference needs the starting
    // position as well.
    const std::vector<Vector3> withStart{{0, 0, 0}, {1, 0, 0}, {1, 9, 0}, {3, 9, 0}, {3, 9, 0}};
    Tweens::DOPath(tr, points, 1).SetEase(Ease::Linear);
    for (int frame = 1; frame <= 60; ++frame) {
        Frames(1);
        // 12 units in 60 frames is 0.2 a frame, so the segments take 5, 45, 10 and 0 frames.
        // ASSERT ends the test at the first frame that is off, as the later ones would fail too.
        ASSERT_TRUE(Near(tr.GetPosition(), AlongPolyline(withStart, 12.0f * frame / 60)))
            << "frame " << frame;
    }
    EXPECT_EQ(tr.GetPosition(), (Vector3{3, 9, 0}));
}

TEST_F(Tweening, APathsEaseMapsTimeOntoTheLengthWalked) {
    const std::vector<Vector3> withStart{{0, 0, 0}, {1, 0, 0}, {1, 9, 0}};
    Tweens::DOPath(tr, {withStart[1], withStart[2]}, 1).SetEase(Ease::OutQuad);
    Frames(30);
    // At half time OutQuad gives 0.75, so 7.5 of the 10 units are walked: 1 along x and 6.5 up, at
    // (1, 6.5, 0).
    EXPECT_TRUE(Near(tr.GetPosition(), AlongPolyline(withStart, 10 * 0.75f)));
}

TEST_F(Tweening, AnOvershootingEaseRunsPastTheEndAlongTheLastSegment) {
    Tweens::DOPath(tr, {{0, 4, 0}, {3, 4, 0}}, 1).SetEase(Ease::OutBack);
    float furthest = 0;
    // Stops one frame before the end, because the last step returns to the end point and is
    // checked separately.
    for (int frame = 0; frame < 59; ++frame) {
        Frames(1);
        if (tr.GetPosition().x > 3) {
            // The last segment runs along x at y = 4, so a walker carried on in its direction
            // keeps that y exactly.
            EXPECT_FLOAT_EQ(tr.GetPosition().y, 4.0f);
            furthest = std::max(furthest, tr.GetPosition().x);
        }
    }
    // OutBack overshoots by about a tenth of the distance: 0.7 of the 7 units
    EXPECT_NEAR(furthest, 3.7f, 0.05f);
    Frames(1);
    EXPECT_EQ(tr.GetPosition(), (Vector3{3, 4, 0}));
}

TEST_F(Tweening, APathStartsWhereTheTransformIsWhenTheDelayEnds) {
    Tweens::DOPath(tr, {{10, 0, 0}}, 1).SetEase(Ease::Linear).SetDelay(0.25f);
    Frames(5);
    tr.SetPosition({0, 10, 0});
    // 10 frames finish the 15 frame delay and 30 are half of the walk. From (0, 10, 0) to (10, 0,
    // 0) that is (5, 5, 0); a start taken at creation would give (5, 0, 0).
    Frames(10 + 30);
    EXPECT_TRUE(Near(tr.GetPosition(), {5, 5, 0}));
}

TEST_F(Tweening, AWorldPathIgnoresTheParentAndALocalPathFollowsIt) {
    GameObject* parent = world.CreateGameObject("parent");
    parent->GetTransform().SetLocalPosition({100, 0, 0});
    Transform& worldWalker = world.CreateGameObject("w", &parent->GetTransform())->GetTransform();
    Transform& localWalker = world.CreateGameObject("l", &parent->GetTransform())->GetTransform();
    Tweens::DOPath(worldWalker, {{100, 4, 0}, {104, 4, 0}}, 1).SetEase(Ease::Linear);
    Tweens::DOLocalPath(localWalker, {{0, 4, 0}, {4, 4, 0}}, 1).SetEase(Ease::Linear);
    Frames(45);
    // Both paths are 8 units long, 4 up and 4 across, so after 45 frames 6 units are walked: all
    // of the first segment and half of the second.
    EXPECT_TRUE(Near(worldWalker.GetPosition(), {102, 4, 0}));
    EXPECT_TRUE(Near(localWalker.GetLocalPosition(), {2, 4, 0}));
    // Moving the parent in mid-walk separates the two kinds: the world walker must still reach x =
    // 104, while the local one is carried along and ends at world x = 4.
    parent->GetTransform().SetLocalPosition({0, 0, 0});
    Frames(15);
    EXPECT_TRUE(Near(worldWalker.GetPosition(), {104, 4, 0}));
    EXPECT_TRUE(Near(localWalker.GetPosition(), {4, 4, 0}));
}

TEST_F(Tweening, AnEmptyPathHoldsTheTransformForItsDuration) {
    tr.SetPosition({1, 2, 0});
    int completed = 0;
    // With no points only the starting position is left, yet the tween still lasts its 30 frames
    // and completes, so code waiting on its callback is not stuck.
    Tweens::DOPath(tr, {}, 0.5f).OnComplete([&] { ++completed; });
    Frames(29);
    EXPECT_EQ(tr.GetPosition(), (Vector3{1, 2, 0}));
    EXPECT_EQ(completed, 0);
    Frames(1);
    EXPECT_EQ(completed, 1);
}

// ---- loops ---------------------------------------------------------------------------------------------

TEST_F(Tweening, EndlessLoopsRestartFromTheStartValuesAndNeverComplete) {
    tr.SetLocalPosition({6, 0, 0});
    int completed = 0;
    auto h =
        Tweens::DOLocalMoveX(tr, 66, 1).SetEase(Ease::Linear).SetLoops(-1).OnComplete([&] { ++completed; });
    Frames(30);
    EXPECT_NEAR(X(), 36.0f, 1e-3f);
    Frames(30);
    // The frame that ends a loop already shows the start of the next one, 6 and not 66.
    EXPECT_NEAR(X(), 6.0f, 1e-3f);
    EXPECT_EQ(h.CompletedLoops(), 1);
    Frames(15);
    EXPECT_NEAR(X(), 21.0f, 1e-3f);
    // 75 frames have run, so this brings the total to 600, which is ten loops of 60.
    Frames(600 - 75);
    EXPECT_EQ(h.CompletedLoops(), 10);
    EXPECT_TRUE(h.IsActive());
    EXPECT_EQ(completed, 0);
}

TEST_F(Tweening, FiniteLoopsEndOnTheEndValueAndCompleteOnce) {
    int completed = 0;
    auto h =
        Tweens::DOLocalMoveX(tr, 60, 0.5f).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++completed; });
    Frames(89);
    // Three loops of 30 frames make 90. At frame 89 the third loop is 29 frames in, at 2 units a
    // frame: 58.
    EXPECT_EQ(h.CompletedLoops(), 2);
    EXPECT_NEAR(X(), 58.0f, 1e-3f);
    Frames(1);
    EXPECT_EQ(completed, 1);
    // The last loop does not wrap to the start as the earlier ones do; it stays on the end value.
    EXPECT_FLOAT_EQ(X(), 60.0f);
    Frames(60);
    EXPECT_EQ(completed, 1);
}

TEST_F(Tweening, YoyoLoopsRunEveryOtherLoopBackwards) {
    int completed = 0;
    Tweens::DOLocalMoveX(tr, 60, 1).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([&] {
        ++completed;
    });
    // 60 frames forwards and 15 back leave 45. The second loop ends at frame 120 on the start
    // value, which is therefore where the whole tween completes.
    Frames(75);
    EXPECT_NEAR(X(), 45.0f, 1e-3f);
    Frames(15);
    EXPECT_NEAR(X(), 30.0f, 1e-3f);
    Frames(30);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(X(), 0.0f);
}

// ---- kill ----------------------------------------------------------------------------------------------

TEST_F(Tweening, KillWithoutCompletingLeavesTheValueAndFiresNoCompletion) {
    int completed = 0, killed = 0;
    auto h =
        Tweens::DOLocalMoveX(tr, 60, 1).SetEase(Ease::Linear).OnComplete([&] { ++completed; }).OnKill([&] {
            ++killed;
        });
    Frames(30);
    h.Kill();
    EXPECT_FALSE(h.IsActive());
    // A handle whose tween has ended can still be asked, and answers zero instead of the half
    // second the tween had reached.
    EXPECT_EQ(h.Elapsed(), 0.0f);
    Frames(60);
    EXPECT_NEAR(X(), 30.0f, 1e-4f);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(Tweening, KillWithCompleteJumpsToTheEndAndFiresOnce) {
    struct Case {
        const char* name;
        int framesBefore;
        float delay;
        int loops;
        LoopType loopType;
        // The x expected straight after Kill(true). An endless tween has no last loop, so it takes
        // the end value of a single one; the fourth yoyo loop runs backwards and so ends at 0.
        float end;
    };
    const Case cases[] = {
        {"halfway", 30, 0, 1, LoopType::Restart, 60},
        {"still in its delay", 10, 1, 1, LoopType::Restart, 60},
        {"endless", 100, 0, -1, LoopType::Restart, 60},
        {"even yoyo loops end at the start", 30, 0, 4, LoopType::Yoyo, 0},
    };
    for (const Case& c : cases) {
        // The case before left x at its own end value, and each tween reads its start from the
        // transform.
        tr.SetLocalPosition({0, 0, 0});
        int completed = 0, killed = 0;
        auto h = Tweens::DOLocalMoveX(tr, 60, 1)
                     .SetDelay(c.delay)
                     .SetLoops(c.loops, c.loopType)
                     .OnComplete([&] { ++completed; })
                     .OnKill([&] { ++killed; });
        Frames(c.framesBefore);
        h.Kill(true);
        EXPECT_FLOAT_EQ(X(), c.end) << c.name;
        h.Complete(); // a second ending does nothing
        // Long enough for a tween that was still alive to move x or to call back a second time.
        Frames(120);
        EXPECT_FLOAT_EQ(X(), c.end) << c.name;
        EXPECT_EQ(completed, 1) << c.name;
        // Completing through Kill fires both callbacks, whereas a plain Kill fires only OnKill.
        EXPECT_EQ(killed, 1) << c.name;
    }
}

TEST_F(Tweening, KillAllEndsTheTweensOfOneTargetOnly) {
    Transform& other = world.CreateGameObject("other")->GetTransform();
    int completed = 0;
    Tweens::DOLocalMoveX(tr, 60, 1).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Tweens::DOScale(tr, 5.0f, 1).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Tweens::DOLocalMoveX(other, 60, 1).SetEase(Ease::Linear);
    float alpha = 1;
    Tweens::DOFloat(
        Ref<Object>(mover), [&] { return alpha; }, [&](float a) { alpha = a; }, 0, 1);
    Frames(30);
    EXPECT_EQ(tweens.CountFor(tr), 2);
    // the transform tweens target the Transform, not its object
    EXPECT_EQ(tweens.KillAll(tr), 2);
    // KillAll returns how many tweens it ended, so a second call finds none.
    EXPECT_EQ(tweens.KillAll(tr), 0);
    EXPECT_EQ(tweens.CountFor(tr), 0);
    EXPECT_EQ(tweens.CountFor(*mover), 1);
    Frames(30);
    EXPECT_NEAR(X(), 30.0f, 1e-4f);
    EXPECT_FLOAT_EQ(other.GetLocalPosition().x, 60.0f);
    EXPECT_EQ(completed, 0);
    // The float tween targets the object, so killing those of its Transform left it running to its
    // end.
    EXPECT_FLOAT_EQ(alpha, 0.0f);
}

TEST_F(Tweening, KillAllWithCompleteFinishesEveryTweenOfTheTarget) {
    int completed = 0;
    Tweens::DOLocalMoveX(tr, 60, 1).OnComplete([&] { ++completed; });
    // Still waiting in its 2 s delay when KillAll comes; it must be taken to its end value and
    // complete all the same.
    Tweens::DOScale(tr, 5.0f, 1).SetDelay(2).OnComplete([&] { ++completed; });
    Frames(10);
    // Goes through Tweens::System() instead of the fixture's reference; the count of 2 shows that
    // it reaches the system these tweens were started in.
    EXPECT_EQ(Tweens::System().KillAll(tr, true), 2);
    EXPECT_FLOAT_EQ(X(), 60.0f);
    EXPECT_EQ(tr.GetLocalScale(), (Vector3{5, 5, 5}));
    EXPECT_EQ(completed, 2);
}
