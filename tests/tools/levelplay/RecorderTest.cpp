// The level player's recorder hears every hub event with its named arguments, and the level's components
// leave no subscription behind when they go.

#include "support/GameFixture.hpp"
#include "support/HubSubscribers.hpp"

#include "game/Game.hpp"
#include "tools/levelplay/LevelPlayer.hpp"

#include <map>

using namespace loo;

namespace {

class Recorder : public test::GameState {};

// every hub event with the argument names it lists, in the hubs' order
std::vector<std::pair<std::string, std::vector<std::string>>> ListedEvents() {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    auto collect = [&out](const char* name, auto&, auto... argumentNames) {
        out.emplace_back(name, std::vector<std::string>{argumentNames...});
    };
    GameController::ForEachEvent(collect);
    MainController::ForEachEvent(collect);
    SystemController::ForEachEvent(collect);
    return out;
}

} // namespace

TEST_F(Recorder, WritesALineForEveryHubEventNamedAfterItsOperationWithItsArguments) {
    tools::EventRecorder recorder;
    // raise each listed event once with default arguments
    auto raise = [](const char*, auto& event, auto...) {
        [&event]<class... A>(const eng::Event<A...>&) { event.Raise(A{}...); }(event);
    };
    GameController::ForEachEvent(raise);
    MainController::ForEachEvent(raise);
    SystemController::ForEachEvent(raise);

    const auto listed = ListedEvents();
    ASSERT_EQ(recorder.Events().size(), listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const tools::HubEvent& e = recorder.Events()[i];
        EXPECT_EQ(e.m_name, listed[i].first);
        std::vector<std::string> keys;
        for (auto it = e.m_args.begin(); it != e.m_args.end(); ++it)
            keys.push_back(it.key());
        EXPECT_EQ(keys, listed[i].second) << e.m_name;
    }
}

TEST_F(Recorder, WritesEachArgumentAsData) {
    tools::EventRecorder recorder;
    GameController::ActivePlayer(PlayerType::Girl, {1.5f, -2}, eng::Color(1, 0, 1));
    GameController::UpdatePath(PlayerType::Boy, {{0, 0, 0}, {1, 2, 0}});
    MainController::changeSkinEvent.Raise("3", "4");
    MainController::DoSceneTrasition(true, [] {});
    MainController::updateLevelResultEvent.Raise(LevelResult{true, 7});
    std::vector<std::string> lines;
    for (auto& e : recorder.Events())
        lines.push_back(e.m_name + " " + e.m_args.dump());
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  R"(ActivePlayer {"type":"Girl","pos":[1.5,-2.0],"color":[1.0,0.0,1.0,1.0]})",
                  R"(UpdatePath {"type":"Boy","path":[[0.0,0.0],[1.0,2.0]]})",
                  R"(ChangeSkin {"boy":"3","girl":"4"})", R"(DoSceneTrasition {"isOpen":true,"action":true})",
                  R"(UpdateLevelResult {"result":{"isComplete":true,"level":7}})"}));
}

TEST_F(Recorder, StopsListeningWhenItGoes) {
    {
        tools::EventRecorder recorder;
        EXPECT_FALSE(test::HubSubscribers().empty());
    }
    EXPECT_EQ(test::HubSubscribers(), (std::map<std::string, std::size_t>{}));
}

// Every level of the catalogue in turn on one stage, then the stage taken down: a component that kept a
// subscription past its destruction would show as a count that grows from level to level, or one left at
// the end.
TEST_F(Recorder, LevelsLeaveNoSubscriptionBehindWhenTheyAreReplacedOrTakenDown) {
    RegisterEverything();
    eng::AssetStore store(OpenContent(DefaultContentDir(), DefaultGeneratedDir()));
    auto made = tools::LevelPlayer::Create(store);
    ASSERT_TRUE(made) << made.ErrorText();
    std::unique_ptr<tools::LevelPlayer> player = made.TakeValue();
    const int levels = player->Stage().LevelCount();
    ASSERT_GT(levels, 1);

    std::map<int, std::map<std::string, std::size_t>> byLevel;
    for (int pass = 0; pass < 2; ++pass)
        for (int n = 0; n < levels; ++n) {
            const eng::Status loaded = player->LoadNumber(n);
            ASSERT_TRUE(loaded) << loaded.ErrorText();
            player->App().Frame(); // the previous level's deferred destruction
            auto now = test::HubSubscribers();
            if (pass == 0)
                byLevel[n] = now;
            else
                EXPECT_EQ(now, byLevel[n]) << "level " << n << " seen a second time";
        }
    EXPECT_GT(byLevel[0]["StartRun"], 1u) << "the level's own components listen, not only the recorder";

    player.reset();
    EXPECT_EQ(test::HubSubscribers(), (std::map<std::string, std::size_t>{}));
}
