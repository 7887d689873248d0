// The hazards in the shipped content: the demo levels played headless (their solutions win, the obvious
// lines end in an accident), and every car and monster of the content keeps its route line on its route
// and its follow range on its collider.

#include "support/GameFixture.hpp"

#include "game/Game.hpp"
#include "game/gameplay/ObjectCar.hpp"
#include "game/gameplay/ObjectMonster.hpp"
#include "tools/levelplay/LevelPlayer.hpp"

#include "engine/app/HeadlessApp.hpp"

using namespace loo;

namespace {

struct PlayCase {
    const char* name;
    const char* level;
    /// Empty: the level's own solution.
    const char* script;
    tools::PlayResult result;
    const char* reason;
};

class DemoLevel : public test::GameState, public ::testing::WithParamInterface<PlayCase> {
protected:
    void SetUp() override {
        GameState::SetUp();
        RegisterEverything();
    }
};

class HazardContent : public test::GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        RegisterEverything();
    }
};

// The girl goes around the middle of the level: her route in the solutions.
constexpr const char* kGirlAround = "trace 12 3 -7 4.8 -4 4.8 4 3 7\n";

const std::string kStraight = "wait 2\ntrace 12 -3 -7 -3 7\nwait 3\ntrace 12 3 -7 3 7\nrun 8\n";
const std::string kBoyStraight =
    std::string("wait 2\ntrace 12 -3 -7 -3 7\nwait 3\n") + kGirlAround + "run 8\n";
// under the hazard wall (0, -4), 3 x 0.6, close enough for the boy's body to brush it
const std::string kBoyUnderTheWall =
    std::string("wait 2\ntrace 12 -3 -7 -3 -4.7 0 -4.7 -2.5 -4.7 -4.8 -2 -4.8 4 -3 7\nwait 3\n") +
    kGirlAround + "run 8\n";

} // namespace

TEST_P(DemoLevel, EndsTheWayItsRoutesSay) {
    const PlayCase& c = GetParam();
    eng::AssetStore store(OpenContent(DefaultContentDir(), DefaultGeneratedDir()));
    auto made = tools::LevelPlayer::Create(store);
    ASSERT_TRUE(made) << made.ErrorText();
    std::unique_ptr<tools::LevelPlayer> player = made.TakeValue();
    const eng::Status loaded = player->LoadTemplate(c.level);
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    tools::PlayOutcome outcome;
    if (std::string(c.script).empty()) {
        outcome = player->PlaySolution();
    } else {
        auto script = tools::ParsePointerScript(c.script, c.name);
        ASSERT_TRUE(script.Ok()) << script.ErrorText();
        outcome = player->Run(*script);
    }
    EXPECT_EQ(outcome.m_result, c.result) << outcome.m_reason;
    EXPECT_EQ(outcome.m_reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Hazards, DemoLevel,
    ::testing::Values(PlayCase{"CarSolution", "levels/demo-car", "", tools::PlayResult::Win, "won"},
                      PlayCase{"CarStraightLines", "levels/demo-car", kStraight.c_str(),
                               tools::PlayResult::Lose, "accident"},
                      PlayCase{"MonsterSolution", "levels/demo-monster", "", tools::PlayResult::Win, "won"},
                      PlayCase{"MonsterBoyStraight", "levels/demo-monster", kBoyStraight.c_str(),
                               tools::PlayResult::Lose, "accident"},
                      PlayCase{"MonsterBoyUnderTheWall", "levels/demo-monster", kBoyUnderTheWall.c_str(),
                               tools::PlayResult::Lose, "accident"}),
    [](const auto& info) { return std::string(info.param.name); });

// The authoring operations are what keep these in step; a hand-edited level can break them.
TEST_F(HazardContent, EveryCarDrawsItsRouteAndEveryMonsterSensesItsRange) {
    auto files = OpenContent(DefaultContentDir(), DefaultGeneratedDir());
    eng::AssetStore store(files);
    eng::HeadlessApp app;
    std::vector<std::string> names = {"prototypes/car", "prototypes/monster"};
    for (const std::string& file : files->List("levels"))
        if (file.size() > 5 && file.ends_with(".json"))
            names.push_back(file.substr(0, file.size() - 5));
    int cars = 0, monsters = 0;
    for (const std::string& name : names) {
        auto made = store.Instantiate(name);
        ASSERT_TRUE(made.Ok()) << made.ErrorText();
        std::vector<ObjectCar*> carList;
        made.Value()->GetComponentsInChildren(carList, true);
        for (ObjectCar* car : carList) {
            ++cars;
            ASSERT_TRUE(car->m_line && car->m_car) << name << ": " << car->GetGameObject().GetName();
            EXPECT_EQ(car->m_line->GetPositions(), car->path())
                << name << ": " << car->GetGameObject().GetName();
            EXPECT_GT(car->LoopDuration(), 0) << name;
        }
        std::vector<ObjectMonster*> monsterList;
        made.Value()->GetComponentsInChildren(monsterList, true);
        for (ObjectMonster* monster : monsterList) {
            ++monsters;
            ASSERT_TRUE(monster->m_followCollider && monster->m_skeleton) << name;
            EXPECT_EQ(monster->m_followCollider->m_radius, static_cast<float>(monster->m_followRange))
                << name;
            EXPECT_NE(monster->m_skeleton->GetSkeleton().Data().FindAnimation("run"), nullptr) << name;
            EXPECT_NE(monster->m_skeleton->GetSkeleton().Data().FindAnimation("idle"), nullptr) << name;
        }
        eng::Destroy(made.Value());
        app.Frame();
    }
    EXPECT_GE(cars, 3); // the prototype and the demo's two
    EXPECT_GE(monsters, 2);
}
