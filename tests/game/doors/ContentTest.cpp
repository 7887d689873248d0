// The shipped pieces together: the stage's camera view, the effect prototypes, the door demo level, and
// the level checker tracing the routes of a level's hints.

#include "support/GameFixture.hpp"

#include "game/Game.hpp"
#include "game/gameplay/ObjectDoor.hpp"
#include "game/gameplay/ObjectHint.hpp"
#include "game/gameplay/ObjectSwitch.hpp"
#include "tools/levelplay/LevelPlayer.hpp"

#include "engine/assets/LayeredFileSource.hpp"
#include "engine/core/Camera.hpp"

using namespace loo;

namespace {

// Layers in-memory files with the shipped content, so a test can add a level of its own that
// refers to shipped prototypes by name, as BoyLevel does.
class DoorContent : public test::GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        RegisterEverything();
        memory = std::make_shared<eng::MemoryFileSource>("content");
        store = std::make_unique<eng::AssetStore>(
            std::make_shared<eng::LayeredFileSource>(std::vector<std::shared_ptr<const eng::IFileSource>>{
                memory, OpenContent(DefaultContentDir(), DefaultGeneratedDir())}));
    }
    void TearDown() override {
        // The player was made from the store, so it goes first, and both are gone before the base
        // fixture is torn down.
        player.reset();
        store.reset();
        GameState::TearDown();
    }
    /// A player with the stage and the level `name` on it.
    tools::LevelPlayer& Play(const std::string& name) {
        auto made = tools::LevelPlayer::Create(*store);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // do not compile in a function that has a result.
        EXPECT_TRUE(made) << made.ErrorText();
        // Assigning here destroys the player of an earlier call, so a reference returned by Play
        // is good only until the next call or TearDown.
        player = made ? made.TakeValue() : nullptr;
        if (player) {
            const eng::Status loaded = player->LoadTemplate(name);
            EXPECT_TRUE(loaded) << loaded.ErrorText();
        }
        return *player;
    }

    std::shared_ptr<eng::MemoryFileSource> memory;
    std::unique_ptr<eng::AssetStore> store;
    std::unique_ptr<tools::LevelPlayer> player;
};

/// A one-character level: the boy at (0, -5), his toilet at (0, 5), and `extra` children.
std::string BoyLevel(const std::string& extra, float zoom = 1) {
    // The zoom is written as an override on the board's BoardManager, leaving the prototype itself
    // unchanged. The comma before the extra children is added only when there are some, since JSON
    // allows no comma after the last element.
    return R"({"name": "test", "children": [
        {"prototype": "prototypes/board", "overrides": [{"path": "", "component": "BoardManager", "fields": {"m_cameraZoom": )" +
           std::to_string(zoom) + R"(}}]},
        {"prototype": "prototypes/boy", "transform": {"position": [0, -5]}},
        {"prototype": "prototypes/toilet-boy", "transform": {"position": [0, 5]}})" +
           (extra.empty() ? "" : ",\n" + extra) + "]}";
}

// The route and the drawn line are separate JSON arrays, so that a case can make the two disagree.
std::string Hint(const std::string& path, const std::string& line) {
    return R"({"prototype": "prototypes/hint", "overrides": [
        {"path": "", "component": "ObjectHint", "fields": {"m_path": )" +
           path + R"(}},
        {"path": "line", "component": "LineRenderer", "fields": {"positions": )" +
           line + "}}]}";
}

// One level and its expected outcome: the extra children as JSON text, the name of the result and
// the exact reason the checker gives.
struct TraceCase {
    const char* name;
    std::string extra;
    const char* result;
    const char* reason;
};

class Traced : public DoorContent, public ::testing::WithParamInterface<TraceCase> {};

} // namespace

TEST_P(Traced, TheCheckerTracesTheHintsOfALevelOrElseItsSolution) {
    const TraceCase& c = GetParam();
    // The file is added with its .json ending before Play asks for it by the name without one.
    ASSERT_TRUE(memory->Add("levels/test.json", BoyLevel(c.extra)));
    const tools::PlayOutcome outcome = Play("levels/test").PlaySolution();
    EXPECT_STREQ(outcome.ResultName(), c.result) << outcome.m_reason;
    EXPECT_EQ(outcome.m_reason, c.reason);
}

// A route from (4, 4) to (4, 5), nowhere near the boy at (0, -5). A win with this solution in the
// level therefore shows that the hints were followed instead.
const char* const kWrongSolution =
    R"({"name": "solution", "components": [{"type": "LevelSolution", "fields": {"m_routes": [{"m_points": [[4, 4], [4, 5]]}]}}]})";

// The first two cases win, through hints and then through a solution when there are no hints. The
// others stop as "unfinished" with the reason for the first hint, counted from 1: no points, a
// line ending at (1, 5) where the route ends at (0, 5), or a start at (3, -5), three units beside
// the boy. With neither hints nor a solution, the reason names the missing routes.
INSTANTIATE_TEST_SUITE_P(
    Levels, Traced,
    ::testing::Values(
        TraceCase{"HintsWinAndTakePrecedence",
                  Hint("[[0, -5], [0, 5]]", "[[0, -5], [0, 5]]") + ",\n" + kWrongSolution, "win", "won"},
        TraceCase{
            "ALevelNotMovedToHintsFollowsItsSolution",
            R"({"name": "solution", "components": [{"type": "LevelSolution", "fields": {"m_routes": [{"m_points": [[0, -5], [0, 5]]}]}}]})",
            "win", "won"},
        TraceCase{"AHintRouteWithNoPoint", Hint("[]", "[]"), "unfinished", "hint 1: its route has no point"},
        TraceCase{"AHintLineThatDoesNotFollowItsRoute", Hint("[[0, -5], [0, 5]]", "[[0, -5], [1, 5]]"),
                  "unfinished", "hint 1: its line does not follow its route"},
        TraceCase{"AHintThatStartsNowhere", Hint("[[3, -5], [0, 5]]", "[[3, -5], [0, 5]]"), "unfinished",
                  "hint 1: no character at its first point"},
        TraceCase{"NoRouteAtAll", "", "unfinished", "no hint routes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorContent, TheDemoLevelIsWonWhenTheBoysSwitchOpensTheGirlsDoorInTime) {
    tools::LevelPlayer& level = Play("levels/demo-door");
    std::vector<ObjectHint*> hints;
    level.Stage().Level()->GetComponentsInChildren(hints, true);
    ASSERT_EQ(hints.size(), 2u);
    // Held through a Ref because the door is expected to be gone after the play: the Ref then
    // tests false, where a raw pointer would dangle.
    eng::Ref<ObjectDoor> door(level.Stage().Level()->GetComponentInChildren<ObjectDoor>());
    const tools::PlayOutcome outcome = level.PlaySolution();
    EXPECT_STREQ(outcome.ResultName(), "win") << outcome.m_reason;
    // Exactly one trigger and no accident, so the win came from the switch being used once and not
    // merely from both characters arriving.
    EXPECT_EQ(level.Recorder().Count("DoTrigger"), 1);
    EXPECT_EQ(level.Recorder().Count("PlayerAccident"), 0);
    EXPECT_FALSE(door);
}

TEST_F(DoorContent, TheDemoLevelShowsItsHintsOnItsFirstFrame) {
    tools::LevelPlayer& level = Play("levels/demo-door");
    // The stage is only loaded so far; one frame has to run before the hints' state means anything
    // for this test.
    level.App().Frame();
    std::vector<ObjectHint*> hints;
    level.Stage().Level()->GetComponentsInChildren(hints, true);
    for (ObjectHint* hint : hints)
        EXPECT_TRUE(hint->GetGameObject().IsActiveSelf()) << hint->GetGameObject().GetName();
}

TEST_F(DoorContent, ALevelsZoomScalesTheStageCameraAndBackgroundAndTheNextLevelsDoesNotCompound) {
    ASSERT_TRUE(memory->Add("levels/wide.json", BoyLevel("", 1.5f)));
    ASSERT_TRUE(memory->Add("levels/near.json", BoyLevel("", 0.8f)));
    tools::LevelPlayer& level = Play("levels/wide");
    level.App().Frame();
    eng::Camera* camera = eng::Camera::Main();
    ASSERT_NE(camera, nullptr);
    // The camera and the background are looked up once and checked again after the second level is
    // loaded, so both zooms are measured on the same stage objects.
    eng::Transform* background = level.Stage().Root()->GetTransform().Find("background");
    ASSERT_NE(background, nullptr);
    EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 15);
    EXPECT_FLOAT_EQ(background->GetLocalScale().x, 1.5f);
    const eng::Status loaded = level.LoadTemplate("levels/near");
    ASSERT_TRUE(loaded) << loaded.ErrorText();
    level.App().Frames(2);
    // The size is 10 times the level's own zoom: 15 for 1.5, then 8 for 0.8. Had the second zoom
    // been applied on top of the first, it would be 10 * 1.5 * 0.8 = 12.
    EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 8);
    EXPECT_FLOAT_EQ(background->GetLocalScale().y, 0.8f);
}

TEST_F(DoorContent, TheSmokeAndTheFightCloudRemoveThemselvesOncePlayed) {
    // No LevelPlayer is made in this test, so it brings its own app to run the frames.
    eng::HeadlessApp app;
    for (const char* name : {"prototypes/smoke", "prototypes/fight"}) {
        auto made = store->Instantiate(name);
        ASSERT_TRUE(made.Ok()) << made.ErrorText();
        eng::Ref<eng::GameObject> effect(made.Value());
        // The Ref turns false once the effect has destroyed itself; the limit of 600 makes an
        // effect that stays forever fail instead of hanging the test.
        EXPECT_TRUE(app.RunUntil([&] { return !effect; }, 600)) << name;
    }
}

TEST_F(DoorContent, ThePadPrototypesStartOffInTheSkinOfTheirKind) {
    eng::HeadlessApp app;
    for (const char* name : {"prototypes/switch", "prototypes/plate"}) {
        auto made = store->Instantiate(name);
        ASSERT_TRUE(made.Ok()) << made.ErrorText();
        TriggerPad* trigger = made.Value()->GetComponent<TriggerPad>();
        ASSERT_NE(trigger, nullptr) << name;
        // The kind is changed after instantiation but before the first frame, so that the pad has
        // it when its look is checked.
        trigger->m_type = PlayerType::Girl;
        app.Frame();
        eng::SkeletonAnimation& look = *trigger->m_skeleton;
        EXPECT_EQ(look.GetAnimationState().GetCurrent()->GetAnimation().m_name, "off") << name;
        // The skin worn is compared with the skin named "1" by its number of entries, not by name
        // or address.
        EXPECT_EQ(look.GetSkeleton().GetSkin()->Entries().size(),
                  look.GetSkeleton().Data().FindSkin("1")->Entries().size())
            << name;
    }
}
