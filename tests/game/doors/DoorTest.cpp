// Switches, plates and doors: which character works a pad, the keys it raises, the door's slide and the
// accidents it causes.

#include "DoorsFixture.hpp"

#include "engine/tween/Tween.hpp"

using namespace loo;
using eng::Vector2;

namespace {

class Doors : public test::DoorsLevel {};

constexpr int kSlideFrames = 30; // ObjectDoor::S_TIME at 60 frames a second

// A case picks the pad class through plate, the character that works it and the skin name that
// Worn must report for it.
struct PadCase {
    const char* name;
    bool plate;
    PlayerType type;
    const char* skin;
};

class PadLook : public test::DoorsLevel, public ::testing::WithParamInterface<PadCase> {};

} // namespace

TEST_P(PadLook, StartsOffWearingTheSkinOfItsKind) {
    const PadCase& c = GetParam();
    // Both branches are cast to the shared base because a conditional expression cannot join
    // pointers to two unrelated derived types.
    TriggerPad* pad = c.plate ? static_cast<TriggerPad*>(AddPad<ObjectPress>(c.type, {"a"}, {0, 0}))
                              : static_cast<TriggerPad*>(AddPad<ObjectSwitch>(c.type, {"a"}, {0, 0}));
    // AddPad sets "idle" as the skeleton's starting animation. The pad itself must replace it with
    // "off" during the first frame, so the same question is asked before and after Begin.
    EXPECT_EQ(Playing(*pad->m_skeleton), "idle");
    Begin();
    EXPECT_EQ(Playing(*pad->m_skeleton), "off");
    EXPECT_EQ(Worn(*pad->m_skeleton), c.skin);
}

INSTANTIATE_TEST_SUITE_P(Pads, PadLook,
                         ::testing::Values(PadCase{"SwitchForTheBoy", false, PlayerType::Boy, "2"},
                                           PadCase{"SwitchForTheGirl", false, PlayerType::Girl, "1"},
                                           PadCase{"PlateForTheBoy", true, PlayerType::Boy, "2"},
                                           PadCase{"PlateForTheGirl", true, PlayerType::Girl, "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Doors, APlateOfTheOtherKindRaisesNothingAndStaysOff) {
    auto* boy = AddPlayer(PlayerType::Boy, {-4, -6});
    auto* plate = AddPad<ObjectPress>(PlayerType::Girl, {"a"}, {0, -6});
    auto* door = AddDoor("a", {0, 4});
    Begin();
    Listen();
    ListenKeys();
    // The boy does land on the plate, so only the mismatch between his kind and the plate's m_type
    // can keep it silent.
    Step(boy, {0, -6});
    app->Frames(3);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(Playing(*plate->m_skeleton), "off");
    EXPECT_FALSE(door->m_stop);
}

TEST_F(Doors, OneStepOnAPlateRaisesItsKeysInOrderAndOpensTheDoorOfEach) {
    auto* girl = AddPlayer(PlayerType::Girl, {-4, -6});
    auto* plate = AddPad<ObjectPress>(PlayerType::Girl, {"b", "a"}, {0, -6});
    // subscribed a before b: the order of the keys, not of the doors, decides
    auto* doorA = AddDoor("a", {-3, 4});
    auto* doorB = AddDoor("b", {3, 4});
    Begin();
    std::vector<std::string> opened;
    GameController::triggerEvent.Add([&](std::string key) {
        // by the time a key is heard here every door has heard it too
        opened.push_back(key + (doorA->m_stop ? "A" : "") + (doorB->m_stop ? "B" : ""));
    });
    // The doors are destroyed when their slides end and the raw pointers are then unusable. These
    // references turn false instead, which is what the last two checks read.
    eng::Ref<eng::GameObject> a(&doorA->GetGameObject()), b(&doorB->GetGameObject());
    Step(girl, {0, -6});
    // Each entry is the key followed by the doors stopped so far. Key b comes first and has
    // stopped only door B, giving "bB"; key a then finds both stopped, giving "aAB".
    EXPECT_EQ(opened, (std::vector<std::string>{"bB", "aAB"}));
    EXPECT_EQ(Playing(*plate->m_skeleton), "on");
    app->Frames(kSlideFrames);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(Doors, EveryNewStepOfTheRightCharacterRaisesTheKeysAgain) {
    auto* boy = AddPlayer(PlayerType::Boy, {-4, -6});
    AddPad<ObjectSwitch>(PlayerType::Boy, {"a"}, {0, -6});
    Begin();
    ListenKeys();
    Step(boy, {0, -6});
    // Stepping off ends the contact, so the next step is a new one. Without this move the boy
    // would stay on the switch and raise its key once.
    Step(boy, {-4, -6});
    Step(boy, {0, -6});
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "a"}));
}

struct KeyCase {
    const char* name;
    const char* doorKey;
    const char* raised;
    bool opens;
};

class DoorKey : public test::DoorsLevel, public ::testing::WithParamInterface<KeyCase> {};

// The comparison is exact and case-sensitive, and an empty key is an ordinary value: it matches an
// empty door key and nothing else.
TEST_P(DoorKey, OpensOnlyForItsOwnKeyExactly) {
    const KeyCase& c = GetParam();
    auto* door = AddDoor(c.doorKey, {0, 0});
    Begin();
    GameController::DoTrigger(c.raised);
    EXPECT_EQ(door->m_stop, c.opens);
    // The slide is a tween on the picture's transform, so one tween there means the door is
    // opening and none means the key was ignored.
    EXPECT_EQ(eng::Tweens::System().CountFor(door->m_door->GetTransform()), c.opens ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, DoorKey,
                         ::testing::Values(KeyCase{"SameKey", "red", "red", true},
                                           KeyCase{"OtherCase", "red", "Red", false},
                                           KeyCase{"OtherKey", "red", "blue", false},
                                           KeyCase{"EmptyKeyOpensTheEmptyDoor", "", "", true},
                                           KeyCase{"AKeyDoesNotOpenTheEmptyDoor", "", "red", false},
                                           KeyCase{"TheEmptyKeyDoesNotOpenAKeyedDoor", "red", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Doors, SlidesUpByItsSpritesOwnHeightLinearlyAndIsGoneHalfASecondLater) {
    // drawn twice as big: the slide is still the sprite's own 2 units
    auto* door = AddDoor("a", {0, 0}, 2.0f);
    Begin();
    eng::Ref<eng::GameObject> gone(&door->GetGameObject());
    // The picture is a child of the door, so this reference shows that the child goes together
    // with its parent.
    eng::Ref<eng::Transform> picture(&door->m_door->GetTransform());
    GameController::DoTrigger("a");
    app->Frames(kSlideFrames / 2);
    // After 15 of 30 frames a linear slide has covered half of 2 units, so the picture stands at
    // its starting 0.25 plus 1. Had the scale of 2 counted, it would be at 2.25.
    EXPECT_NEAR(picture->GetLocalPosition().y, 0.25f + 1.0f, 1e-3f);
    // 15 and 14 make 29 frames, the last one on which the door may still exist. The single frame
    // after it completes the slide and removes the door.
    app->Frames(kSlideFrames / 2 - 1);
    EXPECT_TRUE(gone);
    app->Frame();
    EXPECT_FALSE(gone);
    EXPECT_FALSE(picture);
}

TEST_F(Doors, ASecondSwitchOfTheSameKeyWhileTheDoorSlidesChangesNothing) {
    auto* boy = AddPlayer(PlayerType::Boy, {-4, -6});
    AddPad<ObjectSwitch>(PlayerType::Boy, {"a"}, {0, -6});
    AddPad<ObjectSwitch>(PlayerType::Boy, {"a"}, {4, -6});
    auto* door = AddDoor("a", {0, 4});
    Begin();
    ListenKeys();
    eng::Ref<eng::GameObject> gone(&door->GetGameObject());
    eng::Ref<eng::Transform> picture(&door->m_door->GetTransform());
    // the key is raised in the physics step of this frame: the slide's clock starts here
    Step(boy, {0, -6});
    app->Frames(9);
    Step(boy, {4, -6}); // ten frames in
    // Both switches must have raised the key; otherwise an undisturbed slide would prove nothing
    // about how the door takes a second one.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(eng::Tweens::System().CountFor(*picture), 1);
    app->Frames(5); // a quarter second in: halfway, not restarted
    EXPECT_NEAR(picture->GetLocalPosition().y, 0.25f + 1.0f, 1e-3f);
    // 10, 5 and 14 make 29 frames, one short of the end. A slide restarted by the second key at
    // frame ten would last until frame 40 and fail the final check.
    app->Frames(kSlideFrames - 15 - 1);
    EXPECT_TRUE(gone);
    app->Frame();
    EXPECT_FALSE(gone);
}

struct ContactCase {
    const char* name;
    bool opening;
};

class DoorContact : public test::DoorsLevel, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(DoorContact, ACharacterTouchingTheDoorHasAnAccident) {
    auto* boy = AddPlayer(PlayerType::Boy, {0, -6});
    auto* door = AddDoor("a", {0, 0});
    Begin();
    Listen();
    eng::Ref<eng::GameObject> gone(&door->GetGameObject());
    // The slide moves the picture child, while the collider is a separate child that stays where
    // it was. Halfway through, its box still spans y from -1 to 1, so the step to -0.5 below makes
    // contact in both cases.
    if (GetParam().opening) {
        GameController::DoTrigger("a");
        app->Frames(kSlideFrames / 2);
    }
    Step(boy, {0, -0.5f});
    EXPECT_EQ(log.Count("PlayerAccident"), 1);
    EXPECT_TRUE(boy->m_stop) << "the character was told of its accident";
    EXPECT_TRUE(door->m_stop);
    // A full slide's worth of frames is enough for either case: the opening door had 15 left, and
    // a closed door that wrongly began to slide would be gone by now.
    app->Frames(kSlideFrames);
    // a door that was already opening goes on opening; a closed one that hit stays shut
    EXPECT_EQ(!gone, GetParam().opening);
}

INSTANTIATE_TEST_SUITE_P(Doors, DoorContact,
                         ::testing::Values(ContactCase{"WhileClosed", false},
                                           ContactCase{"WhileSliding", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Doors, AClosedDoorThatHitACharacterNoLongerOpens) {
    auto* boy = AddPlayer(PlayerType::Boy, {0, -6});
    auto* door = AddDoor("a", {0, 0});
    Begin();
    // The contact sets the door's m_stop, the same flag an accepted key sets, so the key raised
    // next finds the door already stopped and starts no tween.
    Step(boy, {0, 0});
    GameController::DoTrigger("a");
    EXPECT_EQ(eng::Tweens::System().CountFor(door->m_door->GetTransform()), 0);
}

TEST_F(Doors, ObjectsThatAreNotCharactersTouchTheDoorHarmlessly) {
    auto* door = AddDoor("a", {0, 0});
    // The toilet's centre at y 0.5 lies inside the door's box, which reaches up to 1, and stays
    // there for all the frames that follow.
    AddToilet({PlayerType::Boy}, {0, 0.5f});
    Begin();
    Listen();
    app->Frames(3);
    EXPECT_EQ(log.Count("PlayerAccident"), 0);
    EXPECT_FALSE(door->m_stop);
}

TEST_F(Doors, TakingTheLevelDownMidSlideRaisesNothingAndLeavesNoListener) {
    auto* door = AddDoor("a", {0, 0});
    Begin();
    Listen();
    eng::Ref<eng::Transform> picture(&door->m_door->GetTransform());
    GameController::DoTrigger("a");
    app->Frames(10);
    // Ten of the slide's 30 frames have run, so the tween is still active when its target is taken
    // away. The next frame carries the removal through.
    eng::Destroy(level);
    app->Frame();
    EXPECT_FALSE(picture);
    // This counts the tweens of the whole system, not just the picture's, so the slide must have
    // ended along with the object it moved.
    EXPECT_EQ(eng::Tweens::System().ActiveCount(), 0u);
    // a key raised afterwards must reach no door that is gone
    GameController::DoTrigger("a");
    app->Frames(kSlideFrames);
    // Listening began before the slide, so an empty log covers the teardown as well as the late
    // key.
    EXPECT_TRUE(log.events.empty());
}
