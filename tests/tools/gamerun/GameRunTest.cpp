// The whole game headless from its first frame, with the real loading scene, the real bundle and the
// real main scene: the start-up's order, a tap through real hit testing, and game data that cannot load.

#include "tools/gamerun/GameRunner.hpp"

#include "game/audio/SoundManager.hpp"
#include "game/services/RemoteConfig.hpp"
#include "support/LoopbackServer.hpp"

#include "platform/remoteconfig/RemoteConfig.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/prefs/Prefs.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"
#include "platform/ads/LocalAdsMediation.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace {

using Json = nlohmann::json;

// Drives the whole game without a window and checks the JSON lines it reports. Tests either hand
// Run or RunScript a complete run and search the returned lines afterwards, or call Start and step
// the game frame by frame through m_runner while m_lines fills. Everything the player owns lies in
// a temporary data folder, which has to be prepared before the game starts and can be read back
// once it is gone. The search helpers give an index or -1, and tests prove an order of events by
// starting one search where the last one ended. GameRunAds adds the local advertisements and the
// analytics file.
class GameRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // A random name keeps runs at the same time apart, and the data folder is made here
        // because the helpers write into it before any game exists.
        m_dir = std::filesystem::temp_directory_path() / ("looline-gamerun-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir / "data");
    }
    void TearDown() override {
        // a game still running goes before its folder does
        m_runner.reset();
        // the service's settings are the process's: a test that pointed it at its server must not point
        // the next test's there
        plat::RemoteConfigService::Configure({});
        // A folder that cannot be removed must not throw out of TearDown, hence the error_code
        // form.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    /// The test's data folder, and the built bundle unless the test names another.
    void UseTestFolders(loo::GameStartOptions& start) const {
        // The data folder is replaced without a look at what the test set, so no run touches a
        // real player's files. The bundle is filled in just when empty, which lets a test pass a
        // broken one.
        start.m_dataDir = m_dir / "data";
        if (start.m_bundlePath.empty())
            start.m_bundlePath = LOO_BUNDLE_FILE;
    }
    /// Runs the game and returns its JSON lines.
    std::vector<Json> Run(loo::tools::GameRunOptions options) {
        UseTestFolders(options.m_start);
        std::vector<Json> lines;
        {
            // The inner block destroys the runner before lines is returned, because its callback
            // writes into that local vector by reference.
            loo::tools::GameRunner runner(
                [&](const std::string& line) { lines.push_back(Json::parse(line)); });
            // The outcome goes into m_ok since the return value is taken by the lines; callers
            // check it before they trust an index.
            m_ok = runner.Run(std::move(options));
        }
        return lines;
    }
    /// Runs the game script `name` of content/scripts/game and returns its JSON lines.
    std::vector<Json> RunScript(const std::string& name) {
        loo::tools::GameRunOptions options;
        options.m_commands = Script(name);
        return Run(std::move(options));
    }
    /// Starts the game to be driven frame by frame through m_runner; its lines collect in m_lines. A
    /// game started before is taken down first.
    bool Start(loo::GameStartOptions start = {}) {
        // The old game goes first and the lines are cleared second, so that nothing it reports
        // while closing ends up among the lines of the new one.
        m_runner.reset();
        m_lines.clear();
        UseTestFolders(start);
        m_runner = std::make_unique<loo::tools::GameRunner>(
            [this](const std::string& line) { m_lines.push_back(Json::parse(line)); });
        return m_runner->Start(start);
    }
    // The search includes the line at `from` itself and gives -1 when nothing matches. To ask for
    // a later line of the same event, start one further on.
    static int IndexOf(const std::vector<Json>& lines, const std::string& event, int from = 0) {
        for (int i = from; i < static_cast<int>(lines.size()); ++i)
            if (lines[static_cast<std::size_t>(i)].value("event", "") == event)
                return i;
        return -1;
    }
    static int Count(const std::vector<Json>& lines, const std::string& event) {
        int n = 0;
        for (const Json& l : lines)
            n += l.value("event", "") == event;
        return n;
    }
    /// The first "Screen" line that shows `screen`, or -1.
    static int ScreenAt(const std::vector<Json>& lines, const std::string& screen) {
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            if (lines[static_cast<std::size_t>(i)].value("event", "") == "Screen" &&
                lines[static_cast<std::size_t>(i)].value("screen", "") == screen)
                return i;
        return -1;
    }
    // Reads the file on disk, not the open store, so it shows what was really saved. A missing
    // file gives an empty string.
    std::string StoreText() const {
        std::ifstream in(m_dir / "data" / "prefs.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    /// The player's store as an earlier run left it: `fill` sets what the player had earned.
    void SeedStore(const std::function<void(eng::PrefStore&)>& fill) {
        // Call this before the game starts: the preference store is one for the whole process. A
        // failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_TRUE(eng::Prefs::Open(m_dir / "data").Ok());
        fill(eng::Prefs::Store());
        ASSERT_TRUE(eng::Prefs::Store().Flush().Ok());
        // Flushed and closed, the file holds the values and the process has no store open when the
        // game comes to start.
        eng::Prefs::Close();
    }
    /// A store of a player who has come some way.
    void SeedStore() {
        // The test of damaged game data looks for these same values in the saved file afterwards,
        // so change them in both places.
        SeedStore([](eng::PrefStore& store) {
            store.SetInt("map-level", 3);
            store.SetInt("player-point", 40);
            store.SetString("player-collection", "robot");
            store.SetString("unlock-skins", "1,2,3,4");
        });
    }
    /// A returning player: the consent form was answered on an earlier run.
    void ConsentAnswered() const {
        // Written straight to the file that holds the stored answer, so the game finds the
        // question settled without a form being tapped.
        std::ofstream(m_dir / "data" / "consent.json") << R"({"answer": "accepted"})";
    }
    void WriteSettings(const std::string& json) const {
        std::ofstream(m_dir / "data" / "settings.json") << json;
    }

    /// The commands of a game script of content/scripts/game.
    static std::vector<loo::tools::GameCommand> Script(const std::string& name) {
        const std::string file = std::string(LOO_GAME_SCRIPTS) + "/" + name;
        std::ifstream in(file);
        auto script = loo::tools::ParseGameScript(std::string(std::istreambuf_iterator<char>(in), {}), file);
        // A file that could not be opened has its fail bit set, so neither good() nor eof() holds.
        // These are EXPECTs because a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(in.good() || in.eof()) << file;
        EXPECT_TRUE(script.Ok()) << script.ErrorText();
        if (!script)
            return {};
        EXPECT_FALSE(script->empty()) << file;
        return script.TakeValue();
    }
    /// The first line from `from` on for which `match` holds, or -1.
    static int Find(const std::vector<Json>& lines, const std::function<bool(const Json&)>& match,
                    int from = 0) {
        // A negative start counts as 0, so the -1 of a failed search can be passed on: the search
        // then covers all lines and does not index before the first.
        for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
            if (match(lines[static_cast<std::size_t>(i)]))
                return i;
        return -1;
    }
    // The strings are captured by value, as the returned function outlives the arguments. A line
    // without a level reads as -1 and so cannot pass for level 0, the tutorial.
    static std::function<bool(const Json&)> ScreenOf(const std::string& screen, int level) {
        return [=](const Json& l) {
            return l.value("event", "") == "Screen" && l.value("screen", "") == screen &&
                   l.value("level", -1) == level;
        };
    }
    // Compares the complete list, so ["Win"] does not match while a second popup is open. For no
    // popups pass Json::array(): an empty Json is null, which does not equal an empty array. Each
    // "Popup" line must carry the "popups" key, because reading it from a const object adds no
    // default.
    static std::function<bool(const Json&)> PopupsAre(const Json& popups) {
        return [=](const Json& l) { return l.value("event", "") == "Popup" && l["popups"] == popups; };
    }
    static std::function<bool(const Json&)> Event(const std::string& name) {
        return [=](const Json& l) { return l.value("event", "") == name; };
    }

    std::filesystem::path m_dir;
    // Set by Run alone; a game driven through Start reports through that function's return value.
    bool m_ok = false;
    // Its callback writes into m_lines, which is declared later and therefore destroyed earlier.
    // That is why TearDown resets the runner while both still exist.
    std::unique_ptr<loo::tools::GameRunner> m_runner;
    std::vector<Json> m_lines;
};

TEST_F(GameRun, TheStartUpRaisesTheServicesInOrderAndOpensTheHomeScreenAfterTheBar) {
    loo::tools::GameRunOptions options;
    // An upper limit for a run that never gets home; the one that succeeds ends sooner, through
    // m_untilHome.
    options.m_untilSeconds = 30;
    options.m_untilHome = true;
    const auto lines = Run(std::move(options));
    ASSERT_TRUE(m_ok);
    int at = 0;
    for (const char* step :
         {"InitAppOpen", "InitBundle", "InitRemoteConfig", "InitAds", "InitAttribution", "InitInappUpdate"}) {
        // The search goes on from the step before, so a step that came too early is not found and
        // gives -1, just like one that is missing. Either way the comparison fails, as `at` starts
        // at 0 and does not fall.
        const int next = IndexOf(lines, step, at);
        ASSERT_GE(next, at) << step << " missing or out of order";
        at = next;
    }
    EXPECT_EQ(Count(lines, "BundleComplete"), 1) << "completeEvent is raised once";
    EXPECT_EQ(Count(lines, "BundleFailed"), 0);
    const int home = ScreenAt(lines, "home");
    ASSERT_GE(home, 0);
    // the bar takes 2 s: the main scene cannot be there before frame 120
    EXPECT_GE(lines[static_cast<std::size_t>(home)]["frame"].get<int>(), 120);
    // Starting at the home line leaves out any SceneReady reported before the home screen showed.
    const int ready = IndexOf(lines, "SceneReady", home);
    ASSERT_GT(ready, home);
    EXPECT_EQ(lines[static_cast<std::size_t>(ready)]["scene"], 0);
    EXPECT_EQ(lines.back()["outcome"], "home");
}

TEST_F(GameRun, ATapOnACoveredButtonIsRefusedAndAnUncoveredOneGoesThrough) {
    // a returning player, whose consent form does not cover the screen any more
    ConsentAnswered();
    ASSERT_TRUE(Start());
    loo::tools::GameRunner& runner = *m_runner;
    // A reference and not a copy: the vector grows with each frame and the checks below need its
    // latest lines.
    const std::vector<Json>& lines = m_lines;
    // while the home screen is being revealed, the fade's input blocker lies over the play button
    ASSERT_TRUE(runner.RunUntil(
        [&] { return runner.Screen() == loo::tools::GameScreen::Home && runner.RevealFrame() > 0; }));
    runner.Frame();
    EXPECT_FALSE(runner.Tap("play"));
    ASSERT_GE(IndexOf(lines, "TapRefused"), 0);
    // The refusal names the object that lay on top, which shows the tap failed through hit testing
    // and not because the button was missing.
    EXPECT_EQ(lines[static_cast<std::size_t>(IndexOf(lines, "TapRefused"))]["by"], "block");
    // A name that is not on screen is refused in the same way, as a plain false.
    EXPECT_FALSE(runner.Tap("no-such-button"));
    ASSERT_TRUE(runner.RunUntil([&] { return runner.HomeInteractive(); }));
    // The same tap as before goes through now that the reveal is over, so the cover was the sole
    // reason for the refusal.
    EXPECT_TRUE(runner.Tap("play"));
    EXPECT_TRUE(runner.RunUntil([&] { return runner.Screen() == loo::tools::GameScreen::Game; }));
}

TEST_F(GameRun, GameDataThatCannotLoadShowsTheMessageAndLeavesThePlayersDataAlone) {
    // a copy cut short, the real one under another identifier, and none at all
    const std::filesystem::path truncated = m_dir / "truncated";
    {
        std::ifstream in(LOO_BUNDLE_FILE, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        // Makes sure the bundle is there and not tiny: half of more than 64 bytes still leaves a
        // cut file, where an empty one would be a different case.
        ASSERT_GT(bytes.size(), 64u);
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    struct Case {
        const char* m_name;
        std::filesystem::path m_bundle;
        std::string m_appId;
    };
    // The second case takes the untouched bundle and changes just the application identifier, so
    // its failure can come from nothing else.
    for (const Case& c :
         {Case{"truncated", truncated, ""}, Case{"another identifier", LOO_BUNDLE_FILE, "com.other.game"},
          Case{"missing", m_dir / "no-such-file", ""}}) {
        SCOPED_TRACE(c.m_name);
        // The passes share one data folder, so the player's values are written again before each
        // run and a loss in one pass cannot hide in the next.
        SeedStore();
        loo::tools::GameRunOptions options;
        options.m_start.m_bundlePath = c.m_bundle;
        options.m_start.m_applicationId = c.m_appId;
        // The bar is full after 2 s, so 4 s leave as long again for a home screen that must not
        // come.
        options.m_untilSeconds = 4;
        const auto lines = Run(std::move(options));
        EXPECT_EQ(Count(lines, "BundleFailed"), 1);
        EXPECT_EQ(Count(lines, "BundleComplete"), 0);
        const int damaged = ScreenAt(lines, "damaged");
        ASSERT_GE(damaged, 0);
        EXPECT_GE(lines[static_cast<std::size_t>(damaged)]["frame"].get<int>(), 120)
            << "only once the bar is full";
        EXPECT_EQ(ScreenAt(lines, "home"), -1);
        EXPECT_EQ(lines.back()["outcome"], "damaged");
        // The closing line still reports the seeded level 3: failing to load did not fall back to
        // a new player's progress.
        EXPECT_EQ(lines.back()["mapLevel"], 3);
        const std::string store = StoreText();
        // Looks for bare pieces of text, so the check does not depend on how the store lays out
        // its JSON.
        for (const char* kept : {"\"player-point\"", "40", "robot", "1,2,3,4"})
            EXPECT_NE(store.find(kept), std::string::npos) << kept << " lost from " << store;
    }
}

TEST_F(GameRun, LevelsAndClipsComeFromTheBundleNotFromLooseFiles) {
    // beside the program: the content without any level, the generated files without any sound, and a
    // level that the bundle does not hold; the game must not notice the first two nor take the third
    namespace fs = std::filesystem;
    const fs::path content = m_dir / "content", generated = m_dir / "generated";
    fs::copy(LOO_SOURCE_CONTENT_DIR, content, fs::copy_options::recursive);
    // The copy loses its levels but keeps an empty levels folder, into which the stray level goes.
    fs::remove_all(content / "levels");
    fs::create_directories(content / "levels");
    std::ofstream(content / "levels" / "level-loose.json") << R"({"name": "level-loose"})";
    fs::create_directories(generated);
    // Fonts are the one thing copied from the generated files. A clip found below can therefore
    // not have come from this folder.
    fs::copy(fs::path(LOO_GENERATED_CONTENT_DIR) / "fonts", generated / "fonts", fs::copy_options::recursive);

    loo::GameStartOptions start;
    start.m_contentDir = content;
    start.m_generatedDir = generated;
    ASSERT_TRUE(Start(start));
    loo::tools::GameRunner& runner = *m_runner;
    const std::vector<Json>& lines = m_lines;
    // the consent form is the device's: it still draws from the plain content
    ASSERT_TRUE(runner.RunUntil([&] { return runner.Tap("accept"); }, 120));
    ASSERT_TRUE(runner.RunUntil([&] { return runner.HomeInteractive(); }));
    // The pointer is checked before use, since the sound manager exists only while a game that
    // made it is up.
    auto* sounds = loo::SoundManager::s_api.Get();
    ASSERT_NE(sounds, nullptr);
    for (const char* clip : {"ui_click", "music_home", "run", "popup"})
        EXPECT_NE(sounds->GetClip(clip), nullptr) << clip;
    ASSERT_TRUE(runner.Tap("play"));
    ASSERT_TRUE(runner.RunUntil([&] { return IndexOf(lines, "LevelReady") >= 0; }));
    EXPECT_EQ(runner.Screen(), loo::tools::GameScreen::Game);
    // Asks the running game's own file store for the path. The file does lie in the content
    // folder, so a fallback to loose files would find it.
    EXPECT_FALSE(runner.Game()->Store().Files().Exists("levels/level-loose.json"))
        << "a loose file is not part of the game once the loading scene is up";
}

TEST_F(GameRun, EveryButtonOfTheHomeAndGameScreensTakesAPressAtItsCentre) {
    // the developer panel's invisible corner buttons lie above the screens and must not cover them
    WriteSettings(R"({"consent": {"required": false}})");
    ASSERT_TRUE(Start());
    loo::tools::GameRunner& runner = *m_runner;
    // Collects the names of the widgets a press would reach at this moment. The set folds equal
    // names into one, so count() gives 0 or 1 and says nothing about duplicates.
    auto pressable = [&] {
        std::set<std::string> names;
        for (const auto& p : runner.Pressables())
            names.insert(p.m_widget->GetGameObject().GetName());
        return names;
    };
    ASSERT_TRUE(runner.RunUntil([&] { return runner.HomeInteractive(); }));
    const std::set<std::string> home = pressable();
    for (const char* name : {"play", "collection", "settings"})
        EXPECT_EQ(home.count(name), 1u) << "home screen: " << name;
    // the developer panel's three hidden buttons, none of them under the advertisement banner
    for (const char* name : {"cheat-top-left", "cheat-top-right", "cheat-bottom-right"})
        EXPECT_EQ(home.count(name), 1u)
            << "the hidden button " << name << " is still there, beside the others";
    ASSERT_TRUE(runner.Tap("play"));
    // Waits for a button of the new screen and not for the screen's name, because the screen may
    // be named while a cover still takes the presses.
    ASSERT_TRUE(runner.RunUntil([&] { return pressable().count("replay") == 1; }));
    const std::set<std::string> game = pressable();
    for (const char* name : {"back", "replay", "hint", "next"})
        EXPECT_EQ(game.count(name), 1u) << "game screen: " << name;
}

TEST_F(GameRun, ATapOnAGameScreenButtonStaysOnTheUiAndADrawingThatEndsOverOneStillEnds) {
    // a returning player on level 1, where no advertisement can be shown: every button but next acts at once
    ASSERT_TRUE(eng::Prefs::Open(m_dir / "data").Ok());
    // This is the highest completed level, so 0, the tutorial, makes "play" open level 1.
    eng::Prefs::Store().SetInt("map-level", 0);
    ASSERT_TRUE(eng::Prefs::Store().Flush().Ok());
    eng::Prefs::Close();
    std::ofstream(m_dir / "data" / "settings.json")
        << R"({"consent": {"required": false}, "ads": {"fill": 0}})";
    std::vector<std::string> errors;
    // Gathers error lines from all of the game while the presses run; warnings and lower levels
    // are let through unrecorded.
    const int sink = eng::Log::AddSink([&](eng::LogLevel level, std::string_view line) {
        if (level == eng::LogLevel::Error)
            errors.emplace_back(line);
    });
    loo::tools::GameRunner runner([](const std::string&) {});
    loo::GameStartOptions start;
    start.m_dataDir = m_dir / "data";
    start.m_bundlePath = LOO_BUNDLE_FILE;
    ASSERT_TRUE(runner.Start(start));
    // Gives the point where a press would reach the named object, or nullopt while it is absent or
    // covered. The place is looked up at each call, as it may change with the screen.
    auto reachable = [&](const std::string& name) {
        for (const auto& p : runner.Pressables())
            if (p.m_widget->GetGameObject().GetName() == name)
                return std::optional<eng::Vector2>(p.m_at);
        return std::optional<eng::Vector2>();
    };
    // The totals run from the start of the game, so the checks below compare a value taken before
    // an action with one taken after it.
    auto count = [&](const char* event) { return runner.Recorder().Count(event); };
    auto run = [&](int frames) {
        for (int frame = 0; frame < frames; ++frame)
            runner.Frame();
    };
    // Both halves are needed: the screen can already be the game's while the replay button is
    // still covered.
    auto onTheGameScreen = [&] {
        return runner.Screen() == loo::tools::GameScreen::Game && reachable("replay").has_value();
    };
    // A failed ASSERT inside a lambda leaves just the lambda. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    auto playFromHome = [&] {
        ASSERT_TRUE(runner.RunUntil([&] { return runner.HomeInteractive(); }));
        ASSERT_TRUE(runner.Tap("play"));
        ASSERT_TRUE(runner.RunUntil(onTheGameScreen));
    };
    ASSERT_NO_FATAL_FAILURE(playFromHome());

    // a drawing from the girl that ends over the back button: the board ends it, the button does nothing
    const std::optional<eng::Vector2> back = reachable("back");
    ASSERT_TRUE(back);
    // A fixed screen point that must lie on the girl in level 1. If the level is laid out anew,
    // the ActivePlayer check below fails first and points here.
    const eng::Vector2 girl{296, 513};
    runner.App().PointerDownScreen(girl);
    runner.Frame();
    ASSERT_EQ(count("ActivePlayer"), 1) << "the drawing began on the girl";
    // The finger travels in 40 steps with a frame after each, so the board sees a drawn path and
    // not one jump. Step 1 is 1/40 of the way, and step 40 gives a factor of 1, the button's own
    // point.
    for (int step = 1; step <= 40; ++step) {
        runner.App().PointerMoveScreen(eng::Vector2::Lerp(girl, *back, static_cast<float>(step) / 40));
        runner.Frame();
    }
    // Taken after the drag and before the lift, so that what follows can be laid to the lift
    // alone.
    const int resetsBefore = count("Reset"), coversBefore = count("DoSceneTrasition");
    runner.App().PointerUpScreen(*back);
    // 60 frames are one second, which gives a late reset or scene change time to show.
    run(60);
    EXPECT_GT(count("Reset"), resetsBefore) << "the lift over the button ended the drawing, off every toilet";
    EXPECT_EQ(runner.Screen(), loo::tools::GameScreen::Game);
    EXPECT_EQ(count("DoSceneTrasition"), coversBefore)
        << "the back button, not pressed where the drawing began, did nothing";

    // every button of the game screen: none of its presses reaches the board. Next waits on a video that
    // cannot come and the cover stays, so it is last.
    for (const char* name : {"hint", "replay", "back", "next"}) {
        SCOPED_TRACE(name);
        // The press on "back" leads home, so the pass for "next" has to play its way in again.
        // After "hint" and "replay" the wait below is enough.
        if (runner.Screen() == loo::tools::GameScreen::Home) {
            ASSERT_NO_FATAL_FAILURE(playFromHome());
        }
        ASSERT_TRUE(runner.RunUntil(onTheGameScreen));
        // Counted once the screen is ready, so events raised while the level was being set up are
        // not laid to the tap.
        const int drawings = count("ActivePlayer"), ends = count("EndDraw"), resets = count("Reset");
        ASSERT_TRUE(runner.Tap(name));
        run(90);
        EXPECT_EQ(count("ActivePlayer"), drawings) << "the tap started no drawing";
        EXPECT_EQ(count("EndDraw"), ends) << "and ended none";
        EXPECT_EQ(count("Reset"), resets);
    }
    EXPECT_EQ(count("ShowNotice"), 2) << "hint and next, without a video, said so";
    eng::Log::RemoveSink(sink);
    // Comparing with an empty vector, where empty() would do, makes a failure print the collected
    // lines.
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(GameRun, TheNoticeLandsClearOfTheLevelLabelAndTheTutorialsCaption) {
    // No store is seeded, so this is a new player and "play" opens the tutorial with its caption.
    // A fill of 0 means no video comes, which is what brings up the notice.
    std::ofstream(m_dir / "data" / "settings.json")
        << R"({"consent": {"required": false}, "ads": {"fill": 0}})";
    loo::tools::GameRunner runner([](const std::string&) {});
    loo::GameStartOptions start;
    start.m_dataDir = m_dir / "data";
    start.m_bundlePath = LOO_BUNDLE_FILE;
    ASSERT_TRUE(runner.Start(start));
    ASSERT_TRUE(runner.RunUntil([&] { return runner.HomeInteractive(); }));
    ASSERT_TRUE(runner.Tap("play"));
    auto hintReachable = [&] {
        for (const auto& p : runner.Pressables())
            if (p.m_widget->GetGameObject().GetName() == "hint")
                return true;
        return false;
    };
    ASSERT_TRUE(runner.RunUntil(hintReachable));
    ASSERT_TRUE(runner.Tap("hint")) << "no video: the notice shows";
    // 45 frames are 0.75 s, against the 30 frames of the slide, so the notice is measured at rest.
    for (int frame = 0; frame < 45; ++frame) // the slide in takes half a second
        runner.Frame();
    eng::World& world = runner.App().GetWorld();
    // the active object of that name whose parent has the other name (any parent for an empty one)
    auto bounds = [&](const std::string& parent, const std::string& name) -> std::optional<eng::Rect> {
        for (eng::RectTransform* rect : world.FindObjectsOfType<eng::RectTransform>()) {
            const eng::GameObject& object = rect->GetGameObject();
            const eng::Transform* up = object.GetTransform().GetParent();
            // An object without a parent is skipped even when any parent will do. Inactive objects
            // are skipped as well, since a hidden one of the same name would give bounds that
            // nobody sees.
            if (object.GetName() == name && up &&
                (parent.empty() || up->GetGameObject().GetName() == parent) && object.IsActiveInHierarchy())
                if (const auto layout = rect->GetLayout())
                    return layout->ScreenBounds();
        }
        return std::nullopt;
    };
    const auto notice = bounds("", "notice");
    const auto label = bounds("safe", "level");
    const auto caption = bounds("caption", "panel");
    // All three must be there before they are compared; a missing one would otherwise be
    // dereferenced below.
    ASSERT_TRUE(notice && label && caption) << "the notice, the level label and the tutorial's caption show";
    // The comparisons are strict, so boxes that just touch do not overlap: a box from y 0 to 100
    // and one that starts at y 100 give 100 < 100, which is false.
    auto overlap = [](const eng::Rect& a, const eng::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    EXPECT_FALSE(overlap(*notice, *label));
    EXPECT_FALSE(overlap(*notice, *caption));
    // The notice slides in, so it must also have come to rest wholly on the 1920 high screen and
    // not partly beyond an edge.
    EXPECT_GE(notice->y, 0);
    EXPECT_LE(notice->y + notice->height, 1920);
}

TEST_F(GameRun, TheTutorialIsWonFromTheHomeScreenAndTheWinPopupsNextOpensLevelOne) {
    const auto lines = RunScript("tutorial-win-next.txt");
    ASSERT_TRUE(m_ok);
    const int home = Find(lines, ScreenOf("home", 0));
    const int play =
        Find(lines, [](const Json& l) { return l.value("event", "") == "Tap" && l["name"] == "play"; });
    // Searched from the tap onward, so the game screen counts as an answer to "play" and not
    // merely as something that showed at some time.
    const int game = Find(lines, ScreenOf("game", 0), play);
    ASSERT_GE(home, 0);
    ASSERT_GT(play, home);
    ASSERT_GT(game, play);
    const int win = Find(lines, Event("Win"), game);
    ASSERT_GT(win, game);
    // the tutorial's one point is counted before the popup shows it
    const int popup = Find(lines, PopupsAre({"Win"}), win);
    ASSERT_GT(popup, 0);
    EXPECT_EQ(lines[static_cast<std::size_t>(popup)]["level"], 0);
    // The point is read from the popup's own line, the state at that moment, and again from level
    // 1's line below, so it must survive the change of level.
    EXPECT_EQ(lines[static_cast<std::size_t>(popup)]["points"], 1);
    const int next =
        Find(lines, [](const Json& l) { return l.value("event", "") == "Tap" && l["name"] == "next"; });
    ASSERT_GT(next, popup)
        << "the win popup's next was pressed, not the covered skip button of the same name";
    EXPECT_GT(Find(lines, PopupsAre(Json::array()), next), next) << "the win popup closes";
    const int level1 = Find(lines, ScreenOf("game", 1), next);
    ASSERT_GT(level1, next);
    EXPECT_EQ(lines[static_cast<std::size_t>(level1)]["points"], 1);
    // Searched over the whole run: the script waits long enough before each tap that none meets a
    // cover.
    EXPECT_EQ(Find(lines, Event("TapRefused")), -1);
    EXPECT_EQ(lines.back()["outcome"], "game");
    EXPECT_EQ(lines.back()["mapLevel"], 0) << "next stored the tutorial as completed";
}

TEST_F(GameRun, AFightLosesTheLevelAndTheLosePopupsHomeButtonGoesHome) {
    const auto lines = RunScript("fight-lose-home.txt");
    ASSERT_TRUE(m_ok);
    const int level2 = Find(lines, ScreenOf("game", 2));
    ASSERT_GE(level2, 0) << "levels 0 and 1 were won on the way";
    // One point each for the tutorial and level 1, 1 + 1 = 2.
    EXPECT_EQ(lines[static_cast<std::size_t>(level2)]["points"], 2);
    const int fight = Find(lines, Event("PlayerFight"), level2);
    const int lose = Find(lines, Event("Lose"), level2);
    ASSERT_GT(fight, level2);
    ASSERT_GT(lose, fight);
    // The search begins at level 2, because the two levels played on the way have wins of their
    // own.
    EXPECT_EQ(Find(lines, Event("Win"), level2), -1);
    const int popup = Find(lines, PopupsAre({"Lose"}), lose);
    ASSERT_GT(popup, lose);
    EXPECT_EQ(lines[static_cast<std::size_t>(popup)]["level"], 2);
    EXPECT_EQ(lines[static_cast<std::size_t>(popup)]["points"], 2) << "a loss takes no point away";
    // Home now offers level 2, the one just lost, while the stored progress checked at the end
    // stays at 1.
    const int home = Find(lines, ScreenOf("home", 2), popup);
    ASSERT_GT(home, popup);
    EXPECT_GT(Find(lines, PopupsAre(Json::array()), popup), popup);
    EXPECT_EQ(Find(lines, Event("TapRefused")), -1);
    EXPECT_EQ(lines.back()["outcome"], "home");
    EXPECT_EQ(lines.back()["mapLevel"], 1) << "the lost level is not stored as completed";
}

TEST_F(GameRun, ANewPlayerAnswersTheConsentFormOnceAndIsNotAskedAgain) {
    // Both passes use the same data folder. Start takes the first game down, so the second can
    // know the answer from disk alone.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Start());
        // Taken anew in each pass, because Start replaces the runner and a reference kept from the
        // first would dangle.
        loo::tools::GameRunner& runner = *m_runner;
        if (run == 1) {
            // the form covers the loading screen, and then the home screen, until it is answered
            ASSERT_TRUE(runner.RunUntil([&] { return runner.Tap("accept"); }, 120));
            EXPECT_GE(IndexOf(m_lines, "TapRefused"), 0) << "nothing to press before the form is up";
            // Read while the first game still runs: the answer is saved when it is given, not when
            // the game closes.
            std::ifstream stored(m_dir / "data" / "consent.json");
            EXPECT_NE(std::string(std::istreambuf_iterator<char>(stored), {}).find("accepted"),
                      std::string::npos);
        }
        ASSERT_TRUE(runner.RunUntil([&] { return runner.HomeInteractive(); }));
        // One more frame before the absence of the form is checked, so that one about to open gets
        // its chance.
        runner.Frame();
        if (run == 2) {
            EXPECT_FALSE(runner.Tap("accept")) << "no form the second time";
        }
        EXPECT_TRUE(runner.Tap("play")) << "nothing covers the home screen";
    }
}

TEST(GameScript, TapLinesKeepTheirPlaceAmongThePointerCommands) {
    // The text also covers a comment after a command: "tap play # the home screen's" must give the
    // name "play" and nothing more.
    auto script = loo::tools::ParseGameScript("wait 3\ntap play # the home screen's\ndown 10 20\n", "s.txt");
    ASSERT_TRUE(script.Ok()) << script.ErrorText();
    ASSERT_EQ(script->size(), 3u);
    EXPECT_EQ((*script)[0].m_pointer.m_kind, loo::tools::PointerCommand::Kind::Wait);
    EXPECT_EQ((*script)[1].m_tap, "play");
    // Lines count from 1, and a tap carries its line in the pointer part like the other commands.
    EXPECT_EQ((*script)[1].m_pointer.m_line, 2);
    EXPECT_EQ((*script)[2].m_pointer.m_kind, loo::tools::PointerCommand::Kind::Down);
}

TEST(GameScript, ReportsItsOwnErrorsBeforeThePointerScriptsWithTheirLines) {
    auto script = loo::tools::ParseGameScript("wait 3\ndown 1\ntap play\ntap\n", "s.txt");
    ASSERT_FALSE(script.Ok());
    ASSERT_EQ(script.Errors().size(), 2u);
    EXPECT_EQ(script.Errors()[0], "s.txt:4: \"tap\" takes one object name");
    EXPECT_EQ(script.Errors()[1], "s.txt:2: \"down\" takes a point: X Y");
}

TEST_F(GameRun, TheStartUpFetchesTheRemoteConfigurationAtItsStepAndCachesItForTheNextStart) {
    if (!test::LoopbackServer::Available())
        GTEST_SKIP() << "cpp-httplib is not installed (scripts/bootstrap installs it)";
    test::LoopbackServer server;
    // Both values differ from the defaults, so finding them in force shows that they came from
    // this server. The answer is in place before the game can ask.
    server.Set("/config.json", R"({"SHOW_INTER_AT_LEVEL": 7, "SHOW_ADS_BANNER": false})");
    WriteSettings(R"({"remoteConfig": {"url": ")" + server.Url("/config.json") + R"("}})");
    ASSERT_TRUE(Start());
    // the answer comes from another thread: frames at a pace it can keep up with
    ASSERT_TRUE(m_runner->RunUntil(
        [&] {
            // With at most 5000 frames, a pause of 1 ms each gives the request at least 5 s of
            // real time; without it the frames could run out before the other thread has answered.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return IndexOf(m_lines, "LoadConfigSuccess") >= 0;
        },
        5000));
    // in force in the running game
    EXPECT_EQ(loo::RemoteConfig::Current().levelShowInterstitial, 7);
    EXPECT_FALSE(loo::RemoteConfig::Current().showAdBanner);
    // Takes the game down before its store file is read. The collected lines stay, as they belong
    // to the fixture and are cleared by Start.
    m_runner.reset();
    EXPECT_EQ(loo::RemoteConfig::Current().levelShowInterstitial, 1)
        << "nothing lingers once the game is gone";
    const std::vector<Json>& lines = m_lines;
    const int step = IndexOf(lines, "InitRemoteConfig");
    ASSERT_GE(step, 0);
    EXPECT_GT(IndexOf(lines, "LoadConfigSuccess"), step);
    EXPECT_EQ(Count(lines, "LoadConfigSuccess"), 1);
    // One start asks the server exactly once, even though many frames pass while the answer is on
    // its way.
    EXPECT_EQ(server.Hits("/config.json"), 1);
    const std::string store = StoreText();
    // Only the key is looked for: its presence in the player's file is what lets a later start use
    // the fetched values.
    EXPECT_NE(store.find("\"SHOW_INTER_AT_LEVEL\""), std::string::npos) << store;
}

} // namespace

// The test advertisements of the local ads service, quick enough for a test, for a player who has come
// `mapLevel` far; the analytics lines the run wrote come back through Analytics().
class GameRunAds : public GameRun {
protected:
    // Seeds progress, settings and consent, in any order but before the run. `ads` is pasted in as
    // it stands, so it must be a complete JSON object.
    void Prepare(int mapLevel, const std::string& ads) {
        SeedStore([&](eng::PrefStore& store) { store.SetInt("map-level", mapLevel); });
        WriteSettings(R"({"ads": )" + ads + "}");
        ConsentAnswered();
    }
    std::vector<std::string> Analytics() const {
        std::vector<std::string> names;
        // The file holds one JSON object per line, and the names come back in the order written.
        // Without a file the list is empty, so a check that something is absent needs another
        // beside it that something is present.
        std::ifstream in(m_dir / "data" / "analytics.jsonl");
        for (std::string line; std::getline(in, line);)
            names.push_back(Json::parse(line).value("event", ""));
        return names;
    }
    static bool Has(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // Matches taps that went through; a refused one is reported under TapRefused and does not
    // count.
    static std::function<bool(const Json&)> TapOf(const std::string& name) {
        return [=](const Json& l) { return l.value("event", "") == "Tap" && l.value("name", "") == name; };
    }
};

TEST_F(GameRunAds, AHintBoughtWithAVideoWatchedToTheEndShowsTheHint) {
    // Completed level 0 puts the player on level 1. The half second of latency and the four
    // seconds of video have to fit the waits in the script, so change them together.
    Prepare(0, R"({"latency": 0.5, "rewardedLength": 4})");
    const auto lines = RunScript("ads-hint-video-watched.txt");
    ASSERT_TRUE(m_ok);
    const int hint = Find(lines, TapOf("hint"));
    ASSERT_GT(hint, Find(lines, ScreenOf("game", 1)));
    // The first hint of the run must be the first one after the tap. An earlier hint would give
    // two different indexes; if there is none at all both are -1, which the later check catches.
    EXPECT_EQ(Find(lines, Event("Hint")), Find(lines, Event("Hint"), hint))
        << "no hint before it is asked for";
    // The close button is named through the service's own constant, so a renamed button is
    // followed here, though not in the script's text.
    const int close = Find(lines, TapOf(plat::LocalAdsMediation::kRewardedClose), hint);
    ASSERT_GT(close, hint);
    EXPECT_GT(Find(lines, Event("Hint"), close), close) << "the hint shows after the watched video";
    EXPECT_EQ(Find(lines, Event("TapRefused")), -1);
    const auto analytics = Analytics();
    EXPECT_TRUE(Has(analytics, "rewarded_show"));
    EXPECT_TRUE(Has(analytics, "rewarded_show_complete"));
}

TEST_F(GameRunAds, AVideoClosedEarlyShowsNoHintAndReportsNoReward) {
    Prepare(0, R"({"latency": 0.5, "rewardedLength": 4})");
    const auto lines = RunScript("ads-hint-video-skipped.txt");
    ASSERT_TRUE(m_ok);
    // If the tap on "hint" is missing, the inner search gives -1 and the outer one starts at the
    // first line.
    const int close = Find(lines, TapOf(plat::LocalAdsMediation::kRewardedClose), Find(lines, TapOf("hint")));
    ASSERT_GT(close, 0) << "the video was on screen and closed";
    EXPECT_EQ(Find(lines, Event("Hint")), -1);
    EXPECT_EQ(Find(lines, Event("ShowNotice")), -1)
        << "a skipped video is no failure to tell the player about";
    const auto analytics = Analytics();
    // The show is reported in both outcomes; the completed one alone tells a watched video from a
    // skipped one.
    EXPECT_TRUE(Has(analytics, "rewarded_show"));
    EXPECT_FALSE(Has(analytics, "rewarded_show_complete"));
}

TEST_F(GameRunAds, TheInterstitialComesOnlyOnceLevelTwoIsCompletedAndLeadsOnToTheNextLevel) {
    Prepare(0, R"({"latency": 0.5, "interstitialCloseAfter": 3})");
    const auto lines = RunScript("ads-interstitial-after-level-2.txt");
    ASSERT_TRUE(m_ok);
    const int first = Find(lines, TapOf("next"));
    const int level2 = Find(lines, ScreenOf("game", 2), first);
    ASSERT_GT(level2, first);
    // Equal indexes mean that no loading cover came between the first "next" and level 2: the
    // first one after the tap is also the first one after the level opened.
    EXPECT_EQ(Find(lines, Event("ActiveLoading"), first), Find(lines, Event("ActiveLoading"), level2))
        << "no advertisement between levels 1 and 2: the highest completed level was 1";
    const int second = Find(lines, TapOf("next"), level2);
    ASSERT_GT(second, level2);
    const int covered = Find(lines, Event("ActiveLoading"), second);
    ASSERT_GT(covered, second) << "level 2 counted as completed when its win began, so the gate is open";
    // The tap is searched from the cover onward, so the close button has to belong to the
    // advertisement that level 2 brought.
    const int close = Find(lines, TapOf(plat::LocalAdsMediation::kInterstitialClose), covered);
    ASSERT_GT(close, covered) << "the close button showed after the countdown";
    EXPECT_GT(Find(lines, ScreenOf("game", 3), close), close) << "level 3 opens once the interstitial closed";
    EXPECT_EQ(Find(lines, Event("TapRefused")), -1);
    // Levels 1 and 2 were completed on the way and level 3 is just open, so the stored progress is
    // 2.
    EXPECT_EQ(lines.back()["mapLevel"], 2);
    const auto analytics = Analytics();
    // Names are matched letter for letter, in exactly the spelling the analytics file carries.
    for (const char* name :
         {"INTERSTITIAL_NEXT", "interstial_show", "interstial_show_completed", "ad_impression"})
        EXPECT_TRUE(Has(analytics, name)) << name;
}
