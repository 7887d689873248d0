/*
 * Runs the SkeletonAnimation component in a headless app with a fixed step and checks its pose,
 * timing, events, bounds and log messages. Most tests add a character to the fixture's world,
 * advance a number of frames, and compare the result with hand-computed times or with
 * ReferencePose, which drives the same animation without the component. Since the component
 * computes its pose when it is read, several tests vary when and through which call the first read
 * happens. Attachments are compared by address with those of the skeleton data.
 */
#include "SkeletonTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using eng::SkeletonAnimation;
using skeleton_test::AddCharacter;
using skeleton_test::Character;
using skeleton_test::Fields;
using test::LogCapture;

// The fixture's app runs on this same step, so n frames at normal speed advance an animation by n
// * kStep.
constexpr float kStep = 1.0f / 60.0f;

std::vector<eng::Affine2> WorldPose(const eng::Skeleton& skeleton) {
    std::vector<eng::Affine2> pose;
    for (const eng::Bone& bone : skeleton.Bones())
        pose.push_back(bone.m_world);
    return pose;
}

/// The pose the core reaches on its own: the same animation advanced by the same steps.
std::vector<eng::Affine2> ReferencePose(const char* skin, const char* animation, int steps, float step) {
    auto data = Character();
    eng::Skeleton skeleton(data);
    eng::AnimationState state(data);
    skeleton.SetSkin(data->FindSkin(skin));
    EXPECT_TRUE(state.SetAnimation(animation, true).Ok());
    for (int i = 0; i < steps; ++i)
        state.Update(step);
    // The updates only move the animation's time, so applying once at the end is enough. Apply
    // changes the skeleton's local values, and the world transforms returned here must be
    // recomputed from them afterwards.
    state.Apply(skeleton);
    skeleton.UpdateWorldTransform();
    return WorldPose(skeleton);
}

void ExpectSamePose(const std::vector<eng::Affine2>& actual, const std::vector<eng::Affine2>& expected) {
    // The fatal check stops the loop from indexing past the shorter list. It leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].a, expected[i].a, 1e-5f);
        EXPECT_NEAR(actual[i].b, expected[i].b, 1e-5f);
        EXPECT_NEAR(actual[i].c, expected[i].c, 1e-5f);
        EXPECT_NEAR(actual[i].d, expected[i].d, 1e-5f);
        EXPECT_NEAR(actual[i].tx, expected[i].tx, 1e-5f);
        EXPECT_NEAR(actual[i].ty, expected[i].ty, 1e-5f);
    }
}

const eng::Attachment* SkinAttachment(const eng::SkeletonData& data, const char* skin, const char* slot,
                                      const char* name) {
    return data.FindSkin(skin)->GetAttachment(data.FindSlotIndex(slot), name);
}

void ExpectRectNear(eng::Rect actual, eng::Rect expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.width, expected.width, 1e-4f);
    EXPECT_NEAR(actual.height, expected.height, 1e-4f);
}

class SkeletonAnimationTest : public ::testing::Test {
protected:
    // The app has to be declared before the world reference, because members are initialized in
    // declaration order and the reference is obtained from the app.
    eng::HeadlessApp m_app{kStep};
    eng::World& m_world = m_app.GetWorld();
};

TEST_F(SkeletonAnimationTest, IsPosedFromAwakeAndFollowsItsAnimationEveryFrame) {
    SkeletonAnimation* hero = AddCharacter(m_world, {});
    ASSERT_TRUE(hero->HasSkeleton());
    eng::Skeleton& skeleton = hero->GetSkeleton();
    const eng::SkeletonData& data = skeleton.Data();

    // Before any frame: wearing the skin and standing in the first frame of "run", not in setup pose.
    EXPECT_EQ(skeleton.FindSlot("body")->GetAttachment(), SkinAttachment(data, "red", "body", "body"));
    // These are the values of "run" at time 0. The body's -8 is what tells it from the setup pose,
    // where that bone stands at 0.
    EXPECT_FLOAT_EQ(skeleton.FindBone("legL")->m_rotation, 30);
    EXPECT_FLOAT_EQ(skeleton.FindBone("body")->m_rotation, -8);
    ExpectSamePose(WorldPose(skeleton), ReferencePose("red", "run", 0, kStep));

    m_app.Frames(9);
    ASSERT_NE(hero->GetAnimationState().GetCurrent(), nullptr);
    // Nine steps are 0.15 s, well inside the 0.5 s cycle of "run", so the expected time needs no
    // wrapping.
    EXPECT_NEAR(hero->GetAnimationState().GetCurrent()->AnimationTime(), 9 * kStep, 1e-5f);
    // the world transforms, not only the local pose, moved on
    ExpectSamePose(WorldPose(skeleton), ReferencePose("red", "run", 9, kStep));
    EXPECT_LT(skeleton.FindBone("legL")->m_rotation, 30);
}

TEST_F(SkeletonAnimationTest, APoseReadOnlyNowAndThenIsTheSameAsOneReadEveryFrame) {
    // the pose is computed when something reads it, so a skeleton read every frame and one left alone
    // must agree whenever the second is read, through any of the ways in
    SkeletonAnimation* watched = AddCharacter(m_world, {});
    SkeletonAnimation* alone = AddCharacter(m_world, {});
    for (int i = 0; i < 17; ++i) {
        m_app.Frame();
        (void)watched->GetSkeleton();
    }
    ExpectSamePose(WorldPose(alone->GetSkeleton()), ReferencePose("red", "run", 17, kStep));
    ExpectSamePose(WorldPose(watched->GetSkeleton()), ReferencePose("red", "run", 17, kStep));

    // a change of animation with no read in between, then bounds as the first read
    ASSERT_TRUE(watched->SetAnimation("win", false));
    ASSERT_TRUE(alone->SetAnimation("win", false));
    (void)watched->GetSkeleton();
    m_app.Frames(3);
    (void)watched->GetSkeleton();
    m_app.Frames(2);
    const std::optional<eng::Rect> watchedBounds = watched->ComputeWorldBounds();
    const std::optional<eng::Rect> aloneBounds = alone->ComputeWorldBounds();
    // Both optionals are dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(watchedBounds && aloneBounds);
    ExpectRectNear(*aloneBounds, *watchedBounds);
    ExpectSamePose(WorldPose(alone->GetSkeleton()), WorldPose(watched->GetSkeleton()));
}

TEST_F(SkeletonAnimationTest, AdvancesByItsTimeScaleOnGameOrRealTime) {
    struct Case {
        const char* m_name;
        float m_timeScale;
        float m_gameTimeScale;
        bool m_unscaledTime;
        // The expected advance is the component's own scale times the step, and times the game's
        // scale unless unscaled time is chosen. At half speed with the game paused, unscaled time
        // still gives 0.5 * kStep, where game time would give 0.
        float m_secondsPerFrame;
    };
    const Case cases[] = {
        {"plain", 1, 1, false, kStep},
        {"double speed", 2, 1, false, 2 * kStep},
        {"frozen by its own time scale", 0, 1, false, 0},
        {"game paused", 1, 0, false, 0},
        {"slow motion", 1, 0.5f, false, 0.5f * kStep},
        {"popup while the game is paused", 1, 0, true, kStep},
        {"popup at half speed, game paused", 0.5f, 0, true, 0.5f * kStep},
        {"popup frozen by its own time scale", 0, 1, true, 0},
    };
    // The time scale is set through a static call and so outlasts a single test. The guard is
    // created before the loop changes it for the first time.
    skeleton_test::TimeScaleGuard restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        eng::Time::SetTimeScale(c.m_gameTimeScale);
        Fields fields;
        fields.m_animation = "idle";
        fields.m_timeScale = c.m_timeScale;
        fields.m_unscaledTime = c.m_unscaledTime;
        SkeletonAnimation* hero = AddCharacter(m_world, fields);
        const std::vector<eng::Affine2> start = WorldPose(hero->GetSkeleton());

        m_app.Frames(12);
        // The expected time is not wrapped, so it has to stay within one cycle of "idle". The
        // fastest case reaches 12 * 2 / 60 = 0.4 s.
        EXPECT_NEAR(hero->GetAnimationState().GetCurrent()->AnimationTime(), 12 * c.m_secondsPerFrame, 1e-5f);
        // A frozen character must match its starting pose exactly, not within a tolerance, because
        // no time at all may have passed.
        if (c.m_secondsPerFrame == 0)
            EXPECT_EQ(WorldPose(hero->GetSkeleton()), start);
        else
            EXPECT_NE(WorldPose(hero->GetSkeleton()), start);
        eng::Destroy(&hero->GetGameObject());
        m_app.Frame();
    }
}

TEST_F(SkeletonAnimationTest, HoldsThePoseAndSaysSoOnceWhenTheTimeScaleIsNegative) {
    LogCapture log;
    Fields fields;
    fields.m_timeScale = -1;
    SkeletonAnimation* hero = AddCharacter(m_world, fields);
    const std::vector<eng::Affine2> start = WorldPose(hero->GetSkeleton());

    m_app.Frames(10);
    EXPECT_EQ(WorldPose(hero->GetSkeleton()), start);
    EXPECT_EQ(hero->GetAnimationState().GetCurrent()->AnimationTime(), 0);
    // Ten frames ran with the bad value, yet the message appears once, so it is not repeated for
    // each frame.
    EXPECT_EQ(log.Count({"hero", "time scale -1"}), 1);

    hero->m_timeScale = 1;
    m_app.Frames(3);
    // The time counts from 0 again with 3 steps, which shows that the ten held frames were neither
    // subtracted nor saved up.
    EXPECT_NEAR(hero->GetAnimationState().GetCurrent()->AnimationTime(), 3 * kStep, 1e-5f);
}

TEST_F(SkeletonAnimationTest, ReportsUnknownSkinsAndAnimationsByObjectAndFile) {
    LogCapture log;
    Fields fields;
    fields.m_skin = "purple";
    fields.m_animation = "fly";
    SkeletonAnimation* hero = AddCharacter(m_world, fields);

    // Unknown names do not stop the skeleton from being created. It just wears no skin and plays
    // nothing, and each bad name is logged with the object and the data file.
    ASSERT_TRUE(hero->HasSkeleton());
    EXPECT_EQ(hero->GetSkeleton().GetSkin(), nullptr);
    EXPECT_EQ(hero->GetAnimationState().GetCurrent(), nullptr);
    EXPECT_EQ(log.Count({"hero", "purple", "test_character.json"}), 1);
    EXPECT_EQ(log.Count({"hero", "fly", "test_character.json"}), 1);

    ASSERT_TRUE(hero->SetAnimation("run", true));
    EXPECT_FALSE(hero->SetAnimation("moonwalk", false));
    EXPECT_EQ(log.Count({"hero", "moonwalk"}), 1);
    // A failed request leaves the running animation in place instead of stopping it.
    EXPECT_EQ(hero->GetAnimationState().GetCurrent()->GetAnimation().m_name, "run");
}

TEST_F(SkeletonAnimationTest, ShowsTheFirstFrameOfANewAnimationAtOnce) {
    SkeletonAnimation* hero = AddCharacter(m_world, {});
    m_app.Frames(5);

    ASSERT_TRUE(hero->SetAnimation("win", false));
    // no frame in between: the renderer of this frame would draw this
    EXPECT_FLOAT_EQ(hero->GetSkeleton().FindBone("armL")->m_rotation, -20 - 140);
    EXPECT_EQ(hero->GetSkeleton().FindSlot("mouth")->GetAttachment()->m_name, "grin");
    // what "run" keyed and "win" does not goes back to setup pose
    EXPECT_FLOAT_EQ(hero->GetSkeleton().FindBone("body")->m_rotation, 0);
}

TEST_F(SkeletonAnimationTest, AnEffectDestroysItselfAtItsFirstCompletion) {
    Fields fields;
    fields.m_animation = "win";
    fields.m_loop = false;
    SkeletonAnimation* effect = AddCharacter(m_world, fields, "effect");
    int completions = 0;
    std::int64_t completedAt = 0;
    effect->GetAnimationState().m_onComplete.Add(
        [&, self = eng::Ref<eng::GameObject>(&effect->GetGameObject())](const eng::TrackEntry&) {
            ++completions;
            completedAt = eng::Time::FrameCount();
            if (self)
                eng::Destroy(self.Get());
        });
    eng::Ref<SkeletonAnimation> alive(effect);
    // This is the number of the first frame that will advance the effect. The count below adds 1
    // because both ends are included: completing in the first frame itself would be one frame.
    const std::int64_t first = eng::Time::FrameCount() + 1;

    // The limit of 120 frames is 2 s, far beyond the animation's length, so an effect that never
    // goes away fails the test instead of hanging it.
    ASSERT_TRUE(m_app.RunUntil([&] { return !alive; }, 120));
    EXPECT_EQ(completions, 1);
    // "win" lasts 0.8 s: 48 frames, give or take the rounding of the sum of steps
    EXPECT_NEAR(static_cast<double>(completedAt - first + 1), 48, 1);
    // Further frames show that the completion is not reported again once the effect has gone.
    m_app.Frames(2);
    EXPECT_EQ(completions, 1);
}

TEST_F(SkeletonAnimationTest, AnEffectMarkedToGoLeavesAfterItsFirstCycle) {
    // looping on purpose: the first completion of any animation ends the effect
    auto object = std::make_unique<eng::GameObject>("smoke");
    auto* smoke = object->AddComponent<SkeletonAnimation>();
    smoke->m_skeletonData = Character();
    smoke->m_startingAnimation = "run";
    smoke->m_destroyOnComplete = true;
    m_world.Adopt(std::move(object));
    eng::Ref<SkeletonAnimation> alive(smoke);
    SkeletonAnimation* stays = AddCharacter(m_world, {}, "stays");

    // With a cycle of 0.5 s, 27 frames reach 0.45 s and the effect must still exist. Six more make
    // 0.55 s, past the first completion.
    m_app.Frames(27);
    EXPECT_TRUE(alive);
    m_app.Frames(6);
    EXPECT_FALSE(alive);
    EXPECT_NE(m_world.FindByName("stays"), nullptr);
    // The second character plays under the same conditions without the flag, so it has completed
    // one loop and is still there.
    EXPECT_EQ(stays->GetAnimationState().GetCurrent()->CompletedLoops(), 1);
}

TEST_F(SkeletonAnimationTest, CompletesEveryCycleOfALoop) {
    SkeletonAnimation* hero = AddCharacter(m_world, {});
    int completions = 0;
    hero->GetAnimationState().m_onComplete.Add([&](const eng::TrackEntry& entry) {
        ++completions;
        EXPECT_EQ(entry.GetAnimation().m_name, "run");
    });
    // "run" lasts 0.5 s
    m_app.Frames(27);
    EXPECT_EQ(completions, 0);
    // The total is now 67 frames, about 1.12 s, which passes the cycle ends at 0.5 s and 1.0 s but
    // not the one at 1.5 s.
    m_app.Frames(40);
    EXPECT_EQ(completions, 2);
}

TEST_F(SkeletonAnimationTest, RedressingWhileRunningShowsTheNewSkinInTheCurrentPose) {
    SkeletonAnimation* hero = AddCharacter(m_world, {});
    m_app.Frames(20);
    eng::Skeleton& skeleton = hero->GetSkeleton();
    const eng::SkeletonData& data = skeleton.Data();
    const std::vector<eng::Affine2> before = WorldPose(skeleton);
    ASSERT_EQ(skeleton.FindSlot("hat")->GetAttachment(), nullptr);

    eng::Skin dress("blue with hat");
    dress.AddSkin(*data.FindSkin("blue"));
    dress.AddSkin(*data.FindSkin("hat"));
    // The order of these three calls matters. The new skin must be worn before the slots are
    // reset, so that the reset finds the hat in it. Applying the animation last puts back whatever
    // it keys on the slots, which the reset would otherwise leave at setup values.
    skeleton.SetOwnedSkin(std::move(dress));
    skeleton.SetSlotsToSetupPose();
    hero->GetAnimationState().Apply(skeleton);

    // Redressing touches slots only, so the bones must match exactly although no frame has passed.
    EXPECT_EQ(WorldPose(skeleton), before);
    EXPECT_EQ(skeleton.FindSlot("body")->GetAttachment(), SkinAttachment(data, "blue", "body", "body"));
    EXPECT_EQ(skeleton.FindSlot("hat")->GetAttachment(), SkinAttachment(data, "hat", "hat", "hat"));

    // the run goes on in the new clothes
    m_app.Frames(10);
    EXPECT_NEAR(hero->GetAnimationState().GetCurrent()->AnimationTime(), std::fmod(30 * kStep, 0.5f), 1e-5f);
    EXPECT_EQ(skeleton.FindSlot("legL")->GetAttachment(), SkinAttachment(data, "blue", "legL", "leg"));
    EXPECT_EQ(skeleton.FindSlot("hat")->GetAttachment(), SkinAttachment(data, "hat", "hat", "hat"));
    // The reference wears red while the hero now wears blue. That is fine here, because only bone
    // transforms are compared and the skin decides just the attachments.
    ExpectSamePose(WorldPose(skeleton), ReferencePose("red", "run", 30, kStep));
}

TEST_F(SkeletonAnimationTest, BoundsFollowTheObjectAndTheSkeletonsFlip) {
    Fields fields;
    // With the animation frozen, the bounds can change only through the transform and flip edits
    // below. The scale goes back to 1 for the last check.
    fields.m_timeScale = 0;
    SkeletonAnimation* hero = AddCharacter(m_world, fields);
    eng::Transform& transform = hero->GetTransform();
    const eng::Rect home = hero->GetBounds();
    // a character about a unit and a half tall standing on its origin
    EXPECT_GT(home.height, 1.2f);
    EXPECT_LT(home.height, 2.0f);
    EXPECT_NEAR(home.y, 0, 0.1f);
    EXPECT_LT(home.x, 0);
    EXPECT_GT(home.x + home.width, 0);

    transform.SetLocalPosition({3, 2, 0});
    ExpectRectNear(hero->GetBounds(), {home.x + 3, home.y + 2, home.width, home.height});

    transform.SetLocalScale({2, 2, 1});
    // Scaling happens about the object's own origin before it is moved, so home.x is doubled first
    // and the offset of 3 is added unscaled.
    ExpectRectNear(hero->GetBounds(), {2 * home.x + 3, 2 * home.y + 2, 2 * home.width, 2 * home.height});

    // mirrored about the object's position, by the object's scale or by the skeleton's own flip
    const eng::Rect mirrored{3 - (home.x + home.width), home.y + 2, home.width, home.height};
    transform.SetLocalScale({-1, 1, 1});
    ExpectRectNear(hero->GetBounds(), mirrored);
    transform.SetLocalScale({1, 1, 1});
    hero->GetSkeleton().m_scaleX = -1;
    // The flip is written straight into a skeleton field, and a frame passes before the bounds are
    // read. The object's own scale above shows in them at once.
    m_app.Frame();
    ExpectRectNear(hero->GetBounds(), mirrored);

    // and they move with the pose from frame to frame
    hero->m_timeScale = 1;
    m_app.Frames(8);
    const eng::Rect running = hero->GetBounds();
    // The change in position and the change in width are added up, since a new pose may show in
    // either one.
    EXPECT_GT(std::fabs(running.x - mirrored.x) + std::fabs(running.width - mirrored.width), 0.01f);
}

/// Turns the skeleton it is given around during its Update, as a character's movement code does.
class Turner : public eng::Component {
    LOO_COMPONENT(Turner, eng::Component)
public:
    eng::Ref<SkeletonAnimation> m_target;
    void Update() override {
        // Only the field is written, with no call to recompute the transforms, so the component
        // itself has to pick up the change.
        if (m_target)
            m_target->GetSkeleton().m_scaleX = -1;
    }
};

TEST_F(SkeletonAnimationTest, AFlipMadeLaterInTheFrameShowsInThatFrame) {
    Fields fields;
    fields.m_timeScale = 0;
    SkeletonAnimation* hero = AddCharacter(m_world, fields);
    const eng::Rect facingRight = hero->GetBounds();
    // the turner updates after the skeleton, which comes first in the hierarchy
    auto* turner = m_world.CreateGameObject("input")->AddComponent<Turner>();
    turner->m_target = hero;

    m_app.Frame();
    // The negative determinant shows that the flip has reached the bones' world transforms and not
    // just the skeleton's field.
    EXPECT_LT(hero->GetSkeleton().FindBone("root")->m_world.Determinant(), 0);
    // The object stands at the origin, so the mirrored left edge is simply the negated right edge.
    ExpectRectNear(hero->GetBounds(), {-(facingRight.x + facingRight.width), facingRight.y, facingRight.width,
                                       facingRight.height});
}

TEST_F(SkeletonAnimationTest, MadeInCodeItWaitsForItsDataAndWarnsWhenNoneCame) {
    LogCapture log;
    auto* bare = m_world.CreateGameObject("bare")->AddComponent<SkeletonAnimation>();
    auto* late = m_world.CreateGameObject("late")->AddComponent<SkeletonAnimation>();
    EXPECT_FALSE(bare->HasSkeleton());
    // Without data there is nothing to measure, so the result is an empty optional and not a
    // rectangle of size zero.
    EXPECT_EQ(bare->ComputeWorldBounds(), std::nullopt);
    EXPECT_FALSE(bare->SetAnimation("run", true));
    EXPECT_EQ(log.Count({"bare", "run"}), 1);

    late->m_initialSkin = "blue";
    late->m_startingAnimation = "idle";
    // The skin and the animation are named beforehand because this call builds the skeleton and
    // applies both at once, as the checks right after it show without a frame in between.
    late->SetSkeletonData(Character());
    ASSERT_TRUE(late->HasSkeleton());
    EXPECT_EQ(late->GetSkeleton().GetSkin(), late->GetSkeleton().Data().FindSkin("blue"));
    EXPECT_EQ(late->GetAnimationState().GetCurrent()->GetAnimation().m_name, "idle");

    m_app.Frames(3);
    // The missing data is reported once over three frames. The other object got its data before
    // the first frame and so is never reported.
    EXPECT_EQ(log.Count({"bare", "no skeleton data"}), 1);
    EXPECT_EQ(log.Count({"late", "no skeleton data"}), 0);
    EXPECT_NEAR(late->GetAnimationState().GetCurrent()->AnimationTime(), 3 * kStep, 1e-5f);
}

} // namespace
