// Cars: the loop time from the last segment, the facing from each step, standing routes, the sound when
// the car comes into view, halting at a hit while other cars drive on.

#include "HazardFixture.hpp"

#include "engine/core/Camera.hpp"

#include <cmath>

using namespace loo;
using eng::Vector2;
using eng::Vector3;

namespace {

constexpr float kStep = 1.0f / 60.0f;

int FramesFor(float seconds) {
    return static_cast<int>(std::lround(seconds / kStep));
}

class Car : public test::HazardFixture {};

struct LoopCase {
    const char* name;
    std::vector<Vector3> path;
    float speed;
    float loopSeconds;
    Vector2 halfway; // where the body is half a loop in
};

class CarLoop : public test::HazardFixture, public ::testing::WithParamInterface<LoopCase> {};

struct FacingCase {
    const char* name;
    Vector3 to; // the route runs from the origin to here
    float degrees;
};

class CarFacing : public test::HazardFixture, public ::testing::WithParamInterface<FacingCase> {};

struct StandCase {
    const char* name;
    std::vector<Vector3> path;
    Vector2 expected;
};

class CarStanding : public test::HazardFixture, public ::testing::WithParamInterface<StandCase> {};

} // namespace

// Routes far off screen: no sound, only the drive.
TEST_P(CarLoop, TakesTheLastSegmentOverTheSpeedForAWholeDriveAndRestartsAtTheFirstPoint) {
    const LoopCase& c = GetParam();
    auto* car = AddCar(c.path, c.speed);
    Begin(); // the car's first frame: placed on its first point, the tween starts with no time passed
    EXPECT_NEAR(car->LoopDuration(), c.loopSeconds, 1e-5f);
    eng::Transform& body = *car->m_car;
    EXPECT_NEAR(body.GetPosition().x, c.path.front().x, 1e-5f);
    EXPECT_NEAR(body.GetPosition().y, c.path.front().y, 1e-5f);

    const int half = FramesFor(c.loopSeconds / 2);
    app->Frames(half);
    EXPECT_NEAR(body.GetPosition().x, c.halfway.x, 1e-3f);
    EXPECT_NEAR(body.GetPosition().y, c.halfway.y, 1e-3f);
    EXPECT_EQ(car->Drive().CompletedLoops(), 0);
    app->Frames(FramesFor(c.loopSeconds) - half);
    EXPECT_EQ(car->Drive().CompletedLoops(), 1);
    EXPECT_NEAR(body.GetPosition().x, c.path.front().x, 1e-3f);
    EXPECT_NEAR(body.GetPosition().y, c.path.front().y, 1e-3f);
    app->Frames(FramesFor(c.loopSeconds) * 3);
    EXPECT_EQ(car->Drive().CompletedLoops(), 4); // endless
    EXPECT_TRUE(car->Drive().IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(
    Routes, CarLoop,
    ::testing::Values(
        LoopCase{"TwoUnitsAtFive", {{10, 0, 0}, {10, 2, 0}}, 5, 0.4f, {10, 1}},
        // twelve units in 0.4 s: a longer route makes a faster car
        LoopCase{"ALongRouteWithAShortLastSegment", {{0, 20, 0}, {10, 20, 0}, {10, 22, 0}}, 5, 0.4f, {6, 20}},
        LoopCase{"TheSameRouteWithTenUnitsLast", {{0, 20, 0}, {10, 20, 0}, {10, 30, 0}}, 5, 2.0f, {10, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(CarFacing, TurnsItsBodyAboutTheDepthAxisTowardsEachStep) {
    const FacingCase& c = GetParam();
    auto* car = AddCar({{0, 0, 0}, c.to}, 5);
    eng::Transform& body = *car->m_car;
    body.SetLocalEulerAngles({0, 0, 33}); // whatever the template says, the drive decides
    Begin();
    app->Frames(5);
    const Vector3 angles = body.GetLocalEulerAngles();
    if (std::fabs(c.degrees) == 180)
        EXPECT_NEAR(std::fabs(angles.z), 180, 1e-3f);
    else
        EXPECT_NEAR(angles.z, c.degrees, 1e-3f);
    EXPECT_EQ(angles.x, 0);
    EXPECT_EQ(angles.y, 0);
}

INSTANTIATE_TEST_SUITE_P(Directions, CarFacing,
                         ::testing::Values(FacingCase{"Right", {4, 0, 0}, 0}, FacingCase{"Up", {0, 4, 0}, 90},
                                           FacingCase{"Left", {-4, 0, 0}, 180},
                                           FacingCase{"Down", {0, -4, 0}, -90},
                                           FacingCase{"UpAndRight", {4, 4, 0}, 45}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CarStanding, StandsWithARouteOfFewerThanTwoPoints) {
    const StandCase& c = GetParam();
    auto* car = AddCar(c.path, 5);
    car->m_car->SetLocalPosition({1, 1, 0});
    Begin();
    app->Frames(60);
    EXPECT_FALSE(car->Drive().IsActive());
    EXPECT_EQ(car->m_car->GetPosition().x, c.expected.x);
    EXPECT_EQ(car->m_car->GetPosition().y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(Routes, CarStanding,
                         ::testing::Values(StandCase{"OnePointPlacesItThere", {{3, -2, 0}}, {3, -2}},
                                           StandCase{"NoPointLeavesItWhereTheTemplatePutIt", {}, {1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Car, AnUnusableSpeedIsReportedAndTheCarStandsAtItsFirstPoint) {
    auto* car = AddCar({{-2, 0, 0}, {2, 0, 0}}, 0);
    Begin();
    app->Frames(30);
    EXPECT_FALSE(car->Drive().IsActive());
    EXPECT_EQ(car->m_car->GetPosition().x, -2);
}

TEST_F(Car, HaltsWhereItHitsACharacterAndStopsItsSoundWhileAnotherCarDrivesOn) {
    auto* boy = AddRunner(PlayerType::Boy, {0, 0});
    auto* hitting = AddCar({{-4, 0, 0}, {4, 0, 0}});
    auto* passing = AddCar({{-4, 6, 0}, {4, 6, 0}});
    Listen();
    Begin();
    // its body starts where its object is, on the character, but is on its route before the first step
    EXPECT_EQ(log.Count("PlayerAccident"), 0);
    // both routes are in view from the first frame, so both engines run
    eng::Ref<eng::GameObject> hittingSound = hitting->m_sound;
    eng::Ref<eng::GameObject> passingSound = passing->m_sound;
    ASSERT_TRUE(hittingSound && passingSound);

    ASSERT_TRUE(app->RunUntil([&] { return log.Count("PlayerAccident") > 0; }, 120));
    EXPECT_TRUE(hitting->m_stop);
    EXPECT_FALSE(passing->m_stop);
    EXPECT_FALSE(hitting->Drive().IsActive());
    EXPECT_TRUE(boy->m_stop);
    EXPECT_EQ(Smokes(), 1);
    const Vector3 halted = hitting->m_car->GetPosition();
    const Vector3 before = passing->m_car->GetPosition();
    EXPECT_LT(halted.x, 0); // it met the character's edge, not its centre

    app->Frames(20);
    EXPECT_FALSE(hittingSound);
    EXPECT_FALSE(hitting->m_sound);
    EXPECT_TRUE(passingSound);
    EXPECT_EQ(hitting->m_car->GetPosition(), halted);
    EXPECT_NE(passing->m_car->GetPosition().x, before.x);
    EXPECT_EQ(log.Count("PlayerAccident"), 1);
    EXPECT_EQ(log.Count("Stop"), 1);
    // neither the stop nor a win halts a car that hit nothing
    EXPECT_TRUE(passing->Drive().IsPlaying());
}

TEST_F(Car, StartsItsSoundWhenItsRouteComesIntoView) {
    auto* car = AddCar({{20, 0, 0}, {24, 0, 0}});
    Begin();
    app->Frames(10);
    EXPECT_FALSE(car->m_sound);
    EXPECT_TRUE(sound->Sounds().empty());

    eng::Camera::Main()->GetTransform().SetPosition({22, 0, -10});
    app->Frame();
    ASSERT_TRUE(car->m_sound);
    auto* player = car->m_sound->GetComponent<AudioHelper>();
    ASSERT_NE(player, nullptr);
    eng::AudioSource* source = player->m_source.Get();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetClip(), carSound);
    EXPECT_FALSE(source->GetLoop());
    EXPECT_TRUE(source->IsPlaying());
    eng::Ref<eng::GameObject> first = car->m_sound;
    app->Frames(10); // staying in view starts nothing more
    EXPECT_EQ(car->m_sound.Get(), first.Get());
    EXPECT_EQ(sound->Sounds().size(), 1u);
}

TEST_F(Car, ATweenDoesNotOutliveTheLevel) {
    auto* car = AddCar({{-4, 0, 0}, {4, 0, 0}});
    Begin();
    app->Frames(5);
    ASSERT_TRUE(car->Drive().IsPlaying());
    eng::Destroy(level);
    app->Frame();
    EXPECT_EQ(eng::Tweens::System().ActiveCount(), 0u);
}

TEST_F(Car, TheAuthoringOperationsKeepTheRouteLineOnTheRoute) {
    auto* car = AddCar({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
    car->UpdatePath({5, 5, 0}, 1);
    EXPECT_EQ(car->path()[1], (Vector3{5, 5, 0}));
    EXPECT_EQ(car->m_line->GetPositions(), car->path());
    car->m_path.push_back({0, 2, 0});
    car->UpdateLine();
    EXPECT_EQ(car->m_line->GetPositionCount(), 4);
    EXPECT_EQ(car->m_line->GetPositions(), car->path());
}
