// Walls that hit: once per wall, the character dies and smokes, and the board loses 1.4 s later.

#include "HazardFixture.hpp"

using namespace loo;
using eng::Vector2;
using eng::Vector3;

namespace {

struct WallCase {
    const char* name;
    std::vector<std::pair<Vector2, Vector2>> walls; // centre, size
    int accidents;
};

class Wall : public test::HazardFixture, public ::testing::WithParamInterface<WallCase> {};

} // namespace

// Two characters run side by side up through y = 0 and reach it in the same physics step.
TEST_P(Wall, HitsAtMostOnceAndTheBoardLosesOnePointFourSecondsAfterTheFirstHit) {
    const WallCase& c = GetParam();
    auto* boy = AddRunner(PlayerType::Boy, {-2, -3}, {{-2, 3, 0}});
    auto* girl = AddRunner(PlayerType::Girl, {2, -3}, {{2, 3, 0}});
    std::vector<ObjectWall*> walls;
    for (auto& [at, size] : c.walls)
        walls.push_back(AddHazardWall(at, size)->GetComponent<ObjectWall>());
    Begin();
    Listen();
    GameController::StartRun();
    app->AdvanceGameTime(5);

    EXPECT_EQ(log.Count("PlayerAccident"), c.accidents);
    EXPECT_EQ(Smokes(), c.accidents); // every character that was hit smoked, and only those
    for (ObjectWall* wall : walls)
        EXPECT_TRUE(wall->m_stop);
    EXPECT_TRUE(boy->m_stop && girl->m_stop);
    EXPECT_EQ(log.Count("Stop"), 1);
    EXPECT_EQ(log.Count("Lose"), 1);
    EXPECT_EQ(log.Count("PlayerPee"), 0);
    EXPECT_EQ(log.FrameOf("Lose") - log.FrameOf("PlayerAccident"), 84);
}

INSTANTIATE_TEST_SUITE_P(
    Walls, Wall,
    ::testing::Values(WallCase{"OneWallAcrossBothPaths", {{{0, 0}, {6, 0.5f}}}, 1},
                      WallCase{"AWallOnEachPath", {{{-2, 0}, {1.5f, 0.5f}}, {{2, 0}, {1.5f, 0.5f}}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wall, LeavesAloneAnObjectThatIsNoCharacterAndACharacterThatPassesBesideIt) {
    AddRunner(PlayerType::Boy, {-2, -3}, {{-2, 3, 0}});
    auto* wall = AddHazardWall({0, 0}, {2, 0.5f})->GetComponent<ObjectWall>();
    eng::GameObject* crate = test::BuildTarget(*world, &level->GetTransform(), {0, -3});
    crate->SetTag("Untagged");
    Begin();
    Listen();
    eng::Tweens::DOMove(crate->GetTransform(), {0, 3, 0}, 1);
    GameController::StartRun();
    app->AdvanceGameTime(4);
    EXPECT_FALSE(wall->m_stop);
    EXPECT_EQ(log.Count("PlayerAccident"), 0);
    EXPECT_EQ(log.Count("PlayerPee"), 1);
}
