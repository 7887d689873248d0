/*
 * Checks how elapsed time becomes a posed skeleton and a sequence of events, first on a tiny
 * inline skeleton, then on the character from the content folder. The fixture's tests share one
 * SkeletonData, a Skeleton and an AnimationState built from it, and a log the event handlers write
 * to. Control runs in a set order: SetAnimation starts an entry, Update moves its time, Apply
 * writes the pose into bones and slots, and UpdateWorldTransform derives the world matrices from
 * that. A test that reads m_world must have gone through the last step, while local values such as
 * m_x are ready after Apply.
 */
#include "engine/skeleton/AnimationState.hpp"
#include "tests/support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using eng::AnimationState;
using eng::Skeleton;
using eng::SkeletonData;

// 1/60 has no exact float value, so time summed over many frames drifts a little. Tests that step
// this way probe away from key times or allow a tolerance.
constexpr float kStep = 1.0f / 60.0f;
// Built from the source directory the build passes in, so the test does not depend on the
// directory it is run from.
const std::string kCharacterPath = std::string(LOO_SOURCE_DIR) + "/content/skeletons/test_character.json";

// One bone "arm" (setup x 1) under a root, one slot; each animation keys one thing over one second.
const char* kDoc = R"({
  "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "x": 1 } ],
  "slots": [ { "name": "hand", "bone": "arm", "color": "#ffffff", "attachment": "open" } ],
  "skins": [ { "name": "default", "attachments": [
      { "slot": "hand", "name": "open", "shapes": [] }, { "slot": "hand", "name": "fist", "shapes": [] } ] } ],
  "animations": [
    { "name": "linear", "timelines": [ { "bone": "arm", "type": "translate", "keys": [
        { "time": 0, "x": 0, "y": 0 }, { "time": 1, "x": 10, "y": 0 } ] } ] },
    { "name": "stepped", "timelines": [ { "bone": "arm", "type": "translate", "keys": [
        { "time": 0, "x": 0, "y": 0, "curve": "stepped" }, { "time": 1, "x": 10, "y": 0 } ] } ] },
    { "name": "smooth", "timelines": [ { "bone": "arm", "type": "translate", "keys": [
        { "time": 0, "x": 0, "y": 0, "curve": "smooth" }, { "time": 1, "x": 10, "y": 0 } ] } ] },
    { "name": "late", "timelines": [ { "bone": "arm", "type": "translate", "keys": [
        { "time": 0.5, "x": 2, "y": 0 }, { "time": 1, "x": 4, "y": 0 } ] } ] },
    { "name": "spin", "timelines": [ { "bone": "arm", "type": "rotate", "keys": [
        { "time": 0, "angle": 350 }, { "time": 1, "angle": 10 } ] } ] },
    { "name": "grow", "timelines": [ { "bone": "arm", "type": "scale", "keys": [
        { "time": 0, "x": 1, "y": 1 }, { "time": 1, "x": 3, "y": 2 } ] } ] },
    { "name": "fade", "timelines": [ { "slot": "hand", "type": "color", "keys": [
        { "time": 0, "color": [1, 1, 1, 1] }, { "time": 1, "color": [0, 0.5, 1, 0] } ] } ] },
    { "name": "grab", "timelines": [ { "slot": "hand", "type": "attachment", "keys": [
        { "time": 0, "name": "fist" }, { "time": 0.5, "name": null } ] } ] }
  ]
})";

// Gives each test fresh objects, so neither the log nor a time scale carries over from another
// test. Animation names passed to the helpers must exist in kDoc.
class AnimationStateTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use the three
    // pointers without checking them.
    void SetUp() override {
        auto result = SkeletonData::Parse(kDoc, "arm.json");
        ASSERT_TRUE(result.Ok()) << (result.Errors().empty() ? "" : result.Errors()[0]);
        m_data = result.Value();
        m_skeleton = std::make_unique<Skeleton>(m_data);
        m_state = std::make_unique<AnimationState>(m_data);
        // Handlers append one line per event, such as "start linear", in the order the events
        // arrive. Count and the log comparison match the whole line, so the wording matters.
        // Capturing this works because the state is a member of the fixture.
        m_state->m_onStart.Add(
            [this](const eng::TrackEntry& e) { m_log.push_back("start " + e.GetAnimation().m_name); });
        m_state->m_onEnd.Add(
            [this](const eng::TrackEntry& e) { m_log.push_back("end " + e.GetAnimation().m_name); });
        m_state->m_onComplete.Add(
            [this](const eng::TrackEntry& e) { m_log.push_back("complete " + e.GetAnimation().m_name); });
    }

    // The ASSERT leaves only this helper, not the calling test, which carries on with whatever was
    // playing before.
    void Play(const char* name, bool loop) {
        auto result = m_state->SetAnimation(name, loop);
        ASSERT_TRUE(result.Ok()) << result.ErrorText();
    }
    /// Advances in fixed frames and poses the skeleton, as a frame loop does.
    void Run(float seconds) {
        // Rounded, not truncated: 3.5 seconds should be 210 frames, but the float quotient may
        // fall just under a whole number and truncation would drop a frame.
        int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) {
            m_state->Update(kStep);
            m_state->Apply(*m_skeleton);
        }
        m_skeleton->UpdateWorldTransform();
    }
    /// Poses the skeleton at exactly `time` seconds into a fresh play of the animation.
    void PoseAt(const char* name, float time) {
        // Restarting puts the time back to 0, so one Update lands on the wanted time without
        // summing frames. It does not loop, so a time past the end shows the held last pose
        // instead of wrapping.
        Play(name, false);
        m_state->Update(time);
        m_state->Apply(*m_skeleton);
        m_skeleton->UpdateWorldTransform();
    }
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), line));
    }
    // Index 1 is "arm" by its place in kDoc's bone list; adding a bone before it would break this.
    eng::Bone& Arm() { return m_skeleton->Bones()[1]; }

    std::shared_ptr<const SkeletonData> m_data;
    std::unique_ptr<Skeleton> m_skeleton;
    std::unique_ptr<AnimationState> m_state;
    std::vector<std::string> m_log;
};

TEST_F(AnimationStateTest, InterpolatesKeysByTheirCurve) {
    struct Case {
        const char* m_animation;
        float m_time;
        float m_expectedX; // bone x: setup 1 plus the keyed translation
    };
    // "linear" at 0.25 is 1 + 2.5 = 3.5. "stepped" holds its first key until the time of the next
    // one is reached. "smooth" follows 3t² - 2t³: at 0.25 that is 0.15625, so x is 2.5625. "late"
    // has no key before 0.5 and shows its first value until then, 1 + 2 = 3; after its last key it
    // stays at 1 + 4 = 5.
    const Case cases[] = {
        {"linear", 0.25f, 3.5f},    {"linear", 0.5f, 6},   {"linear", 2.0f, 11},       {"stepped", 0.5f, 1},
        {"stepped", 0.99f, 1},      {"stepped", 1.0f, 11}, {"smooth", 0.25f, 2.5625f}, {"smooth", 0.5f, 6},
        {"smooth", 0.75f, 9.4375f}, {"late", 0.25f, 3},    {"late", 0.75f, 4},         {"late", 1.5f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.m_animation) + " at " + std::to_string(c.m_time));
        PoseAt(c.m_animation, c.m_time);
        EXPECT_NEAR(Arm().m_x, c.m_expectedX, 1e-4f);
        // World and local x agree because the parent bone sits at the origin with no rotation or
        // scale.
        EXPECT_NEAR(Arm().m_world.tx, c.m_expectedX, 1e-4f);
    }
}

TEST_F(AnimationStateTest, KeysScaleColourAndAttachment) {
    PoseAt("grow", 0.5f);
    EXPECT_NEAR(Arm().m_scaleX, 2, 1e-5f);
    EXPECT_NEAR(Arm().m_scaleY, 1.5f, 1e-5f);

    PoseAt("fade", 0.5f);
    // Half way from (1, 1, 1, 1) to (0, 0.5, 1, 0). Blue is 1 in both keys, so it would prove
    // nothing and is not checked.
    eng::Color c = m_skeleton->Slots()[0].m_color;
    EXPECT_NEAR(c.r, 0.5f, 1e-5f);
    EXPECT_NEAR(c.g, 0.75f, 1e-5f);
    EXPECT_NEAR(c.a, 0.5f, 1e-5f);

    PoseAt("grab", 0.25f);
    ASSERT_NE(m_skeleton->Slots()[0].GetAttachment(), nullptr);
    EXPECT_EQ(m_skeleton->Slots()[0].GetAttachment()->m_name, "fist");
    // Carries on with the same play to 0.75, past the key at 0.5 whose null name empties the slot.
    m_state->Update(0.5f);
    m_state->Apply(*m_skeleton);
    EXPECT_EQ(m_skeleton->Slots()[0].GetAttachment(), nullptr);
}

TEST_F(AnimationStateTest, RotatesTheShortWayRound) {
    // Brings an angle into 0 to 360, so the test does not care whether the pose holds 355 or -5.
    // fmod keeps the sign of its input, hence the correction for negative results.
    auto wrapped = [](float degrees) {
        float d = std::fmod(degrees, 360.0f);
        return d < 0 ? d + 360 : d;
    };
    PoseAt("spin", 0.5f);
    // Adding 180 before the fmod and taking it off after gives a signed distance from zero: 355
    // becomes -5 and 5 stays 5. The long way round would be at 180 here, which comes out as -180.
    EXPECT_NEAR(std::fmod(wrapped(Arm().m_rotation) + 180, 360) - 180, 0, 1e-3f);
    EXPECT_NEAR(Arm().m_world.a, 1, 1e-5f);
    EXPECT_NEAR(Arm().m_world.c, 0, 1e-5f);

    PoseAt("spin", 0.25f);
    EXPECT_NEAR(wrapped(Arm().m_rotation), 355, 1e-3f);

    // Never through the long side: every pose on the way stays within 10 degrees of zero.
    Play("spin", false);
    // Apply comes before Update so that frame 0 checks the very first pose, at 350 degrees; 61
    // passes then reach the last key as well.
    for (int i = 0; i <= 60; ++i) {
        m_state->Apply(*m_skeleton);
        float toZero = std::fabs(std::fmod(wrapped(Arm().m_rotation) + 180, 360) - 180);
        // The two keys lie exactly 10 degrees from zero, so the extra 0.001 is only for float
        // error.
        EXPECT_LE(toZero, 10.001f) << "frame " << i;
        m_state->Update(kStep);
    }
}

TEST_F(AnimationStateTest, CompletesOncePerCycleWhenLooping) {
    Play("linear", true);
    // 210 frames end cycles at 1, 2 and 3 seconds and stop at 3.5, well clear of a boundary where
    // drift could add or lose a completion.
    Run(3.5f);
    EXPECT_EQ(Count("complete linear"), 3);
    EXPECT_EQ(m_state->GetCurrent()->CompletedLoops(), 3);
    // Half way through the fourth cycle.
    EXPECT_NEAR(Arm().m_x, 6, 1e-2f);
}

TEST_F(AnimationStateTest, CompletesOnceAndHoldsTheLastFrameWhenNotLooping) {
    Play("linear", false);
    // Runs for three times the length of the animation, so a completion raised on each frame after
    // the end, or once per second, would show in the count.
    Run(3.0f);
    EXPECT_EQ(Count("complete linear"), 1);
    EXPECT_FLOAT_EQ(Arm().m_x, 11);
    EXPECT_FLOAT_EQ(m_state->GetCurrent()->AnimationTime(), 1);
}

TEST_F(AnimationStateTest, StopsAtTheEndOfTheCycleWhenLoopingIsTurnedOff) {
    Play("linear", true);
    Run(1.5f);
    ASSERT_EQ(Count("complete linear"), 1);
    // Turned off at 1.5 seconds, in the middle of the second cycle. That cycle must still play out
    // to 2 seconds and complete, and then the pose holds; the remaining 1.5 seconds add no third
    // completion.
    m_state->GetCurrent()->m_loop = false;
    Run(2);
    EXPECT_EQ(Count("complete linear"), 2);
    EXPECT_TRUE(m_state->GetCurrent()->IsFinished());
    EXPECT_FLOAT_EQ(Arm().m_x, 11);
}

TEST_F(AnimationStateTest, TimeScaleZeroFreezesThePose) {
    Play("linear", true);
    Run(0.25f);
    float frozen = Arm().m_x;
    EXPECT_NEAR(frozen, 3.5f, 1e-3f);

    m_state->m_timeScale = 0;
    // Five seconds is five cycles at normal speed, so both the pose and the completion count would
    // betray any time leaking through.
    Run(5);
    EXPECT_FLOAT_EQ(Arm().m_x, frozen);
    EXPECT_EQ(Count("complete linear"), 0);

    // The entry's own scale multiplies the state's.
    m_state->m_timeScale = 2;
    m_state->GetCurrent()->m_timeScale = 0.5f;
    // 2 * 0.5 is normal speed, so a quarter of a second takes the entry from 0.25 to 0.5, where x
    // is 1 + 5 = 6.
    Run(0.25f);
    EXPECT_NEAR(Arm().m_x, 6, 1e-3f);
}

TEST_F(AnimationStateTest, RaisesEndThenStartWhenAnAnimationIsReplaced) {
    Play("linear", true);
    Play("spin", false);
    m_state->ClearTrack();
    // The old entry ends before the new one starts, so a handler never sees two animations running
    // at once. Clearing the track raises an end too, but no start.
    EXPECT_EQ(m_log, (std::vector<std::string>{"start linear", "end linear", "start spin", "end spin"}));
    EXPECT_EQ(m_state->GetCurrent(), nullptr);
}

TEST_F(AnimationStateTest, RefusesAnUnknownAnimationAndKeepsPlaying) {
    Play("linear", true);
    eng::TrackEntry* before = m_state->GetCurrent();
    auto result = m_state->SetAnimation("wave", true);
    EXPECT_FALSE(result.Ok());
    // The message must name both the animation asked for and the source name given to Parse.
    EXPECT_NE(result.ErrorText().find("\"wave\""), std::string::npos) << result.ErrorText();
    EXPECT_NE(result.ErrorText().find("arm.json"), std::string::npos) << result.ErrorText();
    // The same entry, not merely the same animation: a refused call must not restart what is
    // playing.
    EXPECT_EQ(m_state->GetCurrent(), before);
    EXPECT_EQ(Count("end linear"), 0);
}

TEST_F(AnimationStateTest, LetsACompletionHandlerStartTheNextAnimation) {
    // Calls SetAnimation from inside the completion event. The name check keeps the completions of
    // "linear" from restarting it.
    m_state->m_onComplete.Add([this](const eng::TrackEntry& e) {
        if (e.GetAnimation().m_name == "stepped")
            Play("linear", true);
    });
    Play("stepped", true);
    // Lands on 2.5 cycles' worth in one step: the first completion replaces the entry, so the second
    // completion of the same step belongs to an entry that has ended and is not raised.
    m_state->Update(2.5f);
    m_state->Apply(*m_skeleton);
    EXPECT_EQ(Count("complete stepped"), 1);
    EXPECT_EQ(Count("end stepped"), 1);
    ASSERT_NE(m_state->GetCurrent(), nullptr);
    EXPECT_EQ(m_state->GetCurrent()->GetAnimation().m_name, "linear");
    // With the start as the last line, nothing of the 2.5 seconds has completed a cycle of the new
    // animation.
    EXPECT_EQ(m_log.back(), "start linear");
}

TEST_F(AnimationStateTest, PutsWhatTheOldAnimationKeyedBackToSetupPose) {
    PoseAt("grab", 0.75f);
    EXPECT_EQ(m_skeleton->Slots()[0].GetAttachment(), nullptr);
    // "linear" does not key the slot, so without a return to setup the hand would stay empty, as
    // "grab" left it.
    PoseAt("linear", 0.5f);
    ASSERT_NE(m_skeleton->Slots()[0].GetAttachment(), nullptr);
    EXPECT_EQ(m_skeleton->Slots()[0].GetAttachment()->m_name, "open");
    EXPECT_NEAR(Arm().m_x, 6, 1e-5f);
}

TEST_F(AnimationStateTest, DoesNotAllocatePerFrame) {
    // The fixture's logging handlers build strings; a game's handler need not.
    m_state->m_onStart.Clear();
    m_state->m_onEnd.Clear();
    m_state->m_onComplete.Clear();
    int completions = 0;
    m_state->m_onComplete.Add([&completions](const eng::TrackEntry&) { ++completions; });
    // The last key of "grab" is at 0.5, so that is the length of its cycle.
    Play("grab", true);
    Run(0.1f); // warm-up
    int drawn = 0;
    // Created after setup and warm-up, so that only the frames in the loop are counted.
    const test::AllocationCounter allocations;
    for (int i = 0; i < 240; ++i) {
        m_state->Update(kStep);
        m_state->Apply(*m_skeleton);
        m_skeleton->UpdateWorldTransform();
        for (const eng::DrawnAttachment& d : m_skeleton->VisibleAttachments())
            drawn += static_cast<int>(d.Shapes().size()) + 1;
    }
    EXPECT_EQ(allocations.Count(), 0);
    // 6 warm-up frames and 240 counted ones make 4.1 seconds, which holds 8 whole cycles of 0.5.
    EXPECT_EQ(completions, 8);
    // "fist" has no shapes, so it adds 1 per frame. The key that empties the hand falls on the end
    // of the cycle, where looping has already gone back to the start, so all 240 frames draw it.
    EXPECT_EQ(drawn, 240);
}

// ---- on the test character ------------------------------------------------------------------------------

struct Pose {
    std::vector<eng::Affine2> m_bones;
    std::vector<eng::Color> m_colors;
    // Names, not pointers: after a change of skin the same name stands for a different attachment
    // object.
    std::vector<std::string> m_attachments;
};

// Copies values, so the snapshot stays as it was when the skeleton changes later. World transforms
// must be up to date before the call. An empty slot is recorded as "-", which keeps the lists in
// step with the slots.
Pose Capture(const Skeleton& skeleton) {
    Pose pose;
    for (const eng::Bone& b : skeleton.Bones())
        pose.m_bones.push_back(b.m_world);
    for (const eng::Slot& s : skeleton.Slots()) {
        pose.m_colors.push_back(s.m_color);
        pose.m_attachments.push_back(s.GetAttachment() ? s.GetAttachment()->m_name : "-");
    }
    return pose;
}

TEST(AnimationStateOnCharacter, RedressingWhileAnimatingKeepsThePoseAndShowsTheNewSkin) {
    auto result = SkeletonData::Load(kCharacterPath);
    ASSERT_TRUE(result.Ok()) << result.Errors()[0];
    auto data = result.Value();
    const eng::Skin* blue = data->FindSkin("blue");

    struct Case {
        const char* m_animation;
        float m_time;
    };
    for (Case c : {Case{"run", 0.3f}, Case{"dead", 0.5f}, Case{"idle", 1.85f}, Case{"win", 0.2f}}) {
        SCOPED_TRACE(c.m_animation);
        Skeleton skeleton(data);
        AnimationState state(data);
        skeleton.SetSkin(data->FindSkin("red"));
        skeleton.SetSlotsToSetupPose();
        ASSERT_TRUE(state.SetAnimation(c.m_animation, true).Ok());
        // How many frames this makes does not matter, since the time stands still between the two
        // snapshots.
        for (float t = 0; t < c.m_time; t += kStep) {
            state.Update(kStep);
            state.Apply(skeleton);
        }
        skeleton.UpdateWorldTransform();
        Pose before = Capture(skeleton);

        eng::Skin dress("dress");
        dress.AddSkin(*blue);
        dress.AddSkin(*data->FindSkin("hat"));
        skeleton.SetOwnedSkin(dress);
        // Makes the slots take their attachments from the new skin, but also discards the colours
        // and attachments the animation had set.
        skeleton.SetSlotsToSetupPose();
        // Applying without an Update poses the same moment again and restores what the reset
        // discarded. Leaving it out would show setup faces and colours for a frame.
        state.Apply(skeleton);
        skeleton.UpdateWorldTransform();
        Pose after = Capture(skeleton);

        EXPECT_EQ(after.m_bones, before.m_bones);
        EXPECT_EQ(after.m_colors, before.m_colors);
        for (std::size_t i = 0; i < before.m_attachments.size(); ++i) {
            // The hat slot is the one expected to differ, as the hat skin is new in this outfit.
            if (data->Slots()[i].m_name != "hat") {
                EXPECT_EQ(after.m_attachments[i], before.m_attachments[i]) << data->Slots()[i].m_name;
            }
        }
        // Compares the attachment object itself, because the name "body" would match in the red
        // skin as well.
        EXPECT_EQ(skeleton.FindSlot("body")->GetAttachment(),
                  blue->GetAttachment(data->FindSlotIndex("body"), "body"));
        EXPECT_NE(skeleton.FindSlot("hat")->GetAttachment(), nullptr);
    }
}

TEST(AnimationStateOnCharacter, DeadFallsOverAndStaysDown) {
    auto result = SkeletonData::Load(kCharacterPath);
    ASSERT_TRUE(result.Ok()) << result.Errors()[0];
    Skeleton skeleton(result.Value());
    AnimationState state(result.Value());
    int completions = 0;
    state.m_onComplete.Add([&completions](const eng::TrackEntry&) { ++completions; });
    skeleton.SetSkin(result.Value()->FindSkin("red"));
    ASSERT_TRUE(state.SetAnimation("dead", false).Ok());
    // Three seconds in all, long enough to show that the fall completes once and the last pose
    // holds.
    for (int i = 0; i < 180; ++i) {
        state.Update(kStep);
        state.Apply(skeleton);
    }
    skeleton.UpdateWorldTransform();
    EXPECT_EQ(completions, 1);
    // Lying on its side: the head is beside the feet, not above them.
    eng::Vector2 head = skeleton.FindBone("head")->m_world.Translation();
    EXPECT_GT(std::fabs(head.x), 0.6f);
    EXPECT_LT(head.y, 0.6f);
    EXPECT_EQ(skeleton.FindSlot("eyes")->GetAttachment()->m_name, "eyes_dead");
}

} // namespace
