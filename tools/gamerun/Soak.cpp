/*
 * Plays the real game over and over with random input and reports runs that crash, get stuck, lose
 * progress or fail to load. RunAll gives each run its own seed; RunOne gives it an empty folder
 * and a Monkey, which fills the store and the settings, starts a GameRunner and acts until the
 * time is up or something fails. The game's frames all go through Monkey::Step, which keeps the
 * clock, ends network outages and looks at the screen every few frames. The first failure stops
 * the run, and its seed gives the replay command. Counts of what was seen gather in one summary
 * shared by the runs.
 */
#include "tools/gamerun/Soak.hpp"

#include "tools/gamerun/GameRunner.hpp"

#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"
#include "game/gameplay/ObjectPlayer.hpp"
#include "game/gameplay/ObjectToilet.hpp"
#include "game/scenes/LevelLoader.hpp"
#include "game/ui/PopupManager.hpp"
#include "game/ui/popups/PopupBoss.hpp"

#include "engine/core/Camera.hpp"
#include "engine/core/Input.hpp"
#include "engine/core/Log.hpp"
#include "engine/prefs/Prefs.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"
#include "platform/reachability/Reachability.hpp"
#include "platform/settings/TesterSettings.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <set>

namespace loo::tools {

namespace {

// Must equal the step GameRunner gives its app, because m_clock counts game time by adding this
// once a frame.
constexpr float kStep = 1.0f / 60.0f;
/// Frames between the checks of what is on screen (a quarter of a second): the widget search walks the
/// whole tree, too dear for every frame of 10,000 runs.
constexpr int kCheckEvery = 15;
/// How many of the game's last lines a failure shows.
constexpr std::size_t kLastLines = 40;
/// Pixels a second at which the monkey's finger moves (about ten world units a second).
constexpr float kTraceSpeed = 960;

// What a crash reports: written when a run starts, so the handler only has to write it out.
char g_crashReport[512] = "soak: crashed before the first run\n";

// A signal handler may not allocate or use stdio, so it only writes bytes that were prepared
// beforehand. _exit ends the process without running destructors or exit handlers, which could
// trip over the broken state.
extern "C" void OnCrash(int signal) {
    const char* name = signal == SIGABRT ? "an abort (an assertion?)" : "a crash";
    (void)!write(STDERR_FILENO, "soak: ", 6);
    (void)!write(STDERR_FILENO, name, std::strlen(name));
    (void)!write(STDERR_FILENO, " in ", 4);
    (void)!write(STDERR_FILENO, g_crashReport, std::strlen(g_crashReport));
    _exit(1);
}

// Two decimals, so 8 becomes "8.00". The same text goes into messages, the generated settings and
// the replay command, where a run length is thus rounded to a hundredth of a second.
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", s);
    return text;
}

// Two names give "[A, B]", an empty list "[]".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? ", " : "") + names[i];
    return out + "]";
}

// One run of the game with its random player. It keeps references to the options and the summary,
// so both must outlive it. m_result.m_ok doubles as the stop sign: Fail clears it, and the loops
// that run frames test it.
class Monkey {
public:
    Monkey(const SoakOptions& options, std::uint64_t seed, std::filesystem::path dir, SoakSummary& summary)
        : m_options(options), m_seed(seed), m_rng(seed), m_dir(std::move(dir)), m_summary(summary) {}

    ~Monkey() {
        // The game goes first, so that it never runs on a network other than the one the soak gave
        // it.
        m_runner.reset();
        // the next user of the process-wide reachability gets the machine's interfaces back
        plat::Reachability::Set(std::make_unique<plat::InterfaceReachability>());
    }

    // The store and the settings must be in the folder before Launch, which hands that folder to
    // the game. If either step fails, Launch refuses to start and Finish still gathers the result.
    // The time is game time, and an action under way at the limit is played to its end.
    SoakRunResult Play() {
        SeedStore();
        WriteSettings();
        if (!Launch())
            return Finish();
        while (m_result.m_ok && m_clock < m_options.m_runSeconds) {
            Act();
            // A pause of up to a third of a second, so that actions also fall into running
            // animations.
            Steps(Between(0, 20));
        }
        return Finish();
    }

private:
    // ---- the game ---------------------------------------------------------------------------------------

    /// A player who has come some way, most of the time: the popups look different with points, bosses
    /// reached and levels done. Some runs start as a new player. Levels past the catalogue's end come up
    /// too: the store may hold any number.
    void SeedStore() {
        // One run in four starts as a new player: the folder is left without a store.
        const int kind = Between(0, 3);
        Seen(kind == 0 ? "store new" : "store seeded");
        if (kind == 0)
            return;
        eng::PrefStore store = eng::PrefStore::Open(m_dir);
        store.SetInt(DataKey::MAP_LEVEL, Between(-1, 70));
        store.SetInt(DataKey::POINT, Between(0, 420));
        store.SetInt(DataKey::MUSIC, Between(0, 1));
        store.SetInt(DataKey::SOUND, Between(0, 1));
        // True for one player in five.
        store.SetInt(DataKey::REMOVE_ADS, Between(0, 4) == 0);
        // bosses the player claimed; "yesterday" stands for one a later version of the game dropped
        static constexpr const char* kBosses[] = {"robot", "dino", "ghost", "pirate", "yesterday"};
        std::vector<std::string> claimed;
        for (const char* boss : kBosses)
            if (Between(0, 2) == 0)
                claimed.emplace_back(boss);
        store.SetString(DataKey::COLLECTION, MainModel::Join(claimed));
        // Written out now, before Launch lets the game open the same folder.
        if (auto flushed = store.Flush(); !flushed)
            Fail("the seeded store could not be written: " + flushed.ErrorText());
    }

    /// The platform stand-ins set up differently from run to run through the testers' settings: consent
    /// asked or not, failing, ads filling or not, a store offering an update or failing, a phone's branches,
    /// a cut-out. The network stays the soak's own (forceOffline is never set).
    void WriteSettings() {
        // Settings given from outside are used as they stand and draw nothing from the generator,
        // so the same seed then leads to other actions than it does with drawn settings.
        std::string text = m_options.m_settings;
        if (text.empty()) {
            // `percent` out of 100 equally likely numbers, 0 to 99: at 10, the numbers 0 to 9 give
            // true. The result is the JSON word, ready to be pasted in.
            auto chance = [&](int percent) { return Between(0, 99) < percent ? "true" : "false"; };
            auto tier = [&] {
                static constexpr const char* kFills[] = {"0", "0.5", "1"};
                return std::string("{\"fill\": ") + kFills[Between(0, 2)] +
                       ", \"latency\": " + Seconds(Uniform(0, 3)) + "}";
            };
            static constexpr const char* kPlatforms[] = {"desktop", "android", "ios"};
            // Between(0, 9) is zero once in ten, so one run in ten gets a cut-out of 1 to 200 and
            // the others get 0.
            text = std::string("{\"screen\": {\"safeAreaLeft\": ") +
                   std::to_string(Between(0, 9) ? 0 : Between(1, 200)) +
                   "},\n \"platform\": {\"simulate\": \"" + kPlatforms[Between(0, 2)] +
                   "\"},\n \"appOpen\": {\"tiers\": [" + tier() + ", " + tier() + ", " + tier() +
                   "], \"showFails\": " + chance(10) + "},\n \"consent\": {\"required\": " + chance(80) +
                   ", \"updateFails\": " + chance(10) + ", \"formFails\": " + chance(10) +
                   "},\n \"store\": {\"updateAvailable\": " + chance(40) + ", \"checkFails\": " + chance(10) +
                   ", \"reviewFails\": " + chance(20) + ", \"latency\": " + Seconds(Uniform(0, 2)) + "}}\n";
        }
        // settings the game would refuse would test nothing: a renamed key must stop the soak here
        if (auto parsed = plat::TesterSettings::Parse(text, plat::TesterSettings::kFileName); !parsed) {
            Fail("the soak's testers' settings are refused: " + parsed.ErrorText());
            return;
        }
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the game starts.
        std::ofstream(m_dir / plat::TesterSettings::kFileName) << text;
    }

    // Serves the first start and each relaunch. The folder stays the same, so a relaunched game
    // finds what the last one stored.
    bool Launch() {
        if (!m_result.m_ok)
            return false;
        m_runner = std::make_unique<GameRunner>([this](const std::string& line) { Remember(line); });
        GameStartOptions start = m_options.m_start;
        start.m_dataDir = m_dir;
        // Drawn from the run's own generator, so that what this popup picks at random repeats with
        // the seed.
        PopupBoss::SeedForTests(static_cast<unsigned>(m_rng()));
        if (!m_runner->Start(start)) {
            Fail("the game did not start");
            return false;
        }
        // the network is the soak's to switch, not the machine's
        auto network = std::make_unique<plat::FixedReachability>(true);
        // Ownership moves to Reachability on the next line; the plain pointer is kept to switch
        // the network later.
        m_network = network.get();
        plat::Reachability::Set(std::move(network));
        // The new network starts online, so an outage left from before a relaunch is forgotten.
        // The stuck timer starts afresh too, which gives loading the full allowance.
        m_networkBackAt = -1;
        m_lastReactive = m_clock;
        return true;
    }

    // The only place where the soak runs a frame. Calling the runner's Frame elsewhere would let
    // the clock, the network outages and the checks fall behind the game.
    void Step() {
        m_runner->Frame();
        m_clock += kStep;
        ++m_summary.m_frames;
        // A negative time means that no outage is under way.
        if (m_networkBackAt >= 0 && m_clock >= m_networkBackAt) {
            m_network->Set(true);
            m_networkBackAt = -1;
            Remember("{\"monkey\":\"network back\"}");
        }
        if (++m_sinceCheck >= kCheckEvery) {
            m_sinceCheck = 0;
            Check();
        }
    }

    // Ends early when a check fails, so the game does not move on far from the state that failed.
    void Steps(int frames) {
        for (int i = 0; i < frames && m_result.m_ok; ++i)
            Step();
    }

    // The rules a healthy game keeps: its data loads, something can be pressed at least once
    // within the stuck time, the points never fall, and the completed level falls only after the
    // developer panel has been seen.
    void Check() {
        const GameScreen screen = m_runner->Screen();
        const std::vector<std::string> popups = m_runner->Popups();
        m_screens.insert(GameScreenName(screen));
        m_popups.insert(popups.begin(), popups.end());
        // Remembered for the rest of the run, since the panel can set the level back at any time
        // after it was opened.
        if (std::find(popups.begin(), popups.end(), "Cheat") != popups.end())
            m_cheatOpened = true;
        if (screen == GameScreen::Damaged) {
            Fail("the game data did not load (the damaged screen shows)");
            return;
        }
        // Anything that can be pressed restarts the timer. With a limit of 20 s and the last
        // pressable widget seen at 12 s, the run fails at the first check from 32 s on.
        if (!m_runner->Pressables().empty())
            m_lastReactive = m_clock;
        else if (m_clock - m_lastReactive >= m_options.m_stuckSeconds) {
            Fail("stuck: nothing the pointer can press for " + Seconds(m_clock - m_lastReactive) +
                 " s on the screen \"" + GameScreenName(screen) + "\" with the popups " + JoinNames(popups));
            return;
        }
        // Before the model is loaded, its level and points mean nothing yet.
        if (!MainModel::IsLoaded())
            return;
        const int level = ConfigLoader::GetMapLevel();
        const int points = MainModel::currentPoint;
        if (m_progressKnown) {
            if (points < m_points)
                Fail("the points went down from " + std::to_string(m_points) + " to " +
                     std::to_string(points));
            else if (level < m_level && !m_cheatOpened)
                Fail("the completed level went down from " + std::to_string(m_level) + " to " +
                     std::to_string(level));
        }
        // The first look only sets the mark to compare with. The marks are not reset by a
        // relaunch, so progress lost across a restart is noticed as well.
        const bool first = !m_progressKnown;
        m_progressKnown = true;
        m_points = first ? points : std::max(m_points, points);
        // The mark normally only rises. Once the panel has been open it follows the game instead:
        // a level set from 12 back to 9 makes 9 the new mark.
        m_level = first || m_cheatOpened ? level : std::max(m_level, level);
    }

    /// The player left from the home screen: what the game had must be what the store holds, and the game
    /// starts again from it.
    void Relaunch() {
        // Read while the game is still up; after the runner is gone these are the values the store
        // has to match.
        const int level = ConfigLoader::GetMapLevel();
        const int points = MainModel::currentPoint;
        const bool loaded = MainModel::IsLoaded();
        // Must come before the reset, because the events are kept in the runner's recorder and go
        // with it.
        CountEvents();
        m_runner.reset();
        Seen("quit and start again");
        if (loaded) {
            // Opened only after the game has been destroyed, so it shows what a player would find
            // at the next start. A key that was never written reads as the game's default, which
            // keeps a new player's untouched store from failing.
            eng::PrefStore store = eng::PrefStore::Open(m_dir);
            const int storedLevel = store.GetInt(DataKey::MAP_LEVEL, DataDefault::MAP_LEVEL);
            const int storedPoints = store.GetInt(DataKey::POINT, DataDefault::POINT);
            if (storedLevel != level || storedPoints != points) {
                Fail("after leaving the game the store holds level " + std::to_string(storedLevel) + " and " +
                     std::to_string(storedPoints) + " points; the game had level " + std::to_string(level) +
                     " and " + std::to_string(points) + " points");
                return;
            }
        }
        // The result can be ignored: a failed start has already gone through Fail, which ends the
        // run.
        Launch();
    }

    // ---- the monkey's hands -----------------------------------------------------------------------------

    void Act() {
        // weights: most of the time a press on something that takes it, as a player's finger does
        struct Choice {
            int m_weight;
            void (Monkey::*m_act)();
        };
        static constexpr Choice kChoices[] = {
            {40, &Monkey::PressWidget}, {8, &Monkey::PressAnywhere}, {10, &Monkey::Drag},
            {14, &Monkey::DrawLine},    {8, &Monkey::Solve},         {4, &Monkey::Key},
            {3, &Monkey::Type},         {10, &Monkey::Wait},         {1, &Monkey::HiddenSequence},
            {2, &Monkey::DropNetwork},
        };
        int total = 0;
        for (const Choice& c : kChoices)
            total += c.m_weight;
        // The weights add up to 100. A pick of 50 passes PressWidget (50 - 40 = 10) and
        // PressAnywhere (10 - 8 = 2) and lands on Drag, since 2 is below 10.
        int pick = Between(0, total - 1);
        for (const Choice& c : kChoices) {
            if (pick < c.m_weight) {
                (this->*c.m_act)();
                return;
            }
            pick -= c.m_weight;
        }
    }

    // Takes holdFrames + 2 frames. The pointer is lifted even when a check fails during the hold.
    void Press(eng::Vector2 at, int holdFrames) {
        m_runner->App().PointerDownScreen(at);
        Step();
        Steps(holdFrames);
        m_runner->App().PointerUpScreen(at);
        Step();
    }

    void PressWidget() {
        const std::vector<GameRunner::Pressable> widgets = m_runner->Pressables();
        if (widgets.empty())
            return Wait();
        const GameRunner::Pressable& w =
            widgets[static_cast<std::size_t>(Between(0, int(widgets.size()) - 1))];
        // The name is read now, because the widget may be gone after the next frame.
        const std::string name = w.m_widget->GetGameObject().GetName();
        Seen("press " + name);
        Remember("{\"monkey\":\"press\",\"name\":\"" + name + "\"}");
        // Up to 8 pixels off the centre each way, as a finger would be; on a very small widget the
        // press can land beside it.
        Press(w.m_at + eng::Vector2{Uniform(-8, 8), Uniform(-8, 8)}, Between(0, 6));
    }

    void PressAnywhere() {
        Seen("action press anywhere");
        Press(ScreenPoint(), Between(0, 30));
    }

    // A straight stroke between two random points, which may cross widgets or the level alike.
    // DrawLine comes here when there is no character to start from.
    void Drag() {
        Seen("action drag");
        Trace({ScreenPoint(), ScreenPoint()}, Uniform(200, 3000));
    }

    /// A line from a character, to a toilet or anywhere, straight or with a bend.
    void DrawLine() {
        eng::World& world = m_runner->App().GetWorld();
        const std::vector<ObjectPlayer*> players = world.FindObjectsOfType<ObjectPlayer>();
        // Without a main camera, world positions cannot be turned into pixels.
        if (players.empty() || !eng::Camera::Main())
            return Drag();
        Seen("action line from a character");
        const std::vector<ObjectToilet*> toilets = world.FindObjectsOfType<ObjectToilet>();
        const ObjectPlayer* from = players[static_cast<std::size_t>(Between(0, int(players.size()) - 1))];
        std::vector<eng::Vector2> points{
            m_runner->App().WorldToScreen(from->GetGameObject().GetTransform().GetPosition().xy())};
        // Half the lines get a bend at a random point.
        if (Between(0, 1) == 0)
            points.push_back(ScreenPoint());
        // With a toilet in the level, three lines in four end at one; it is picked at random and
        // need not belong to the character.
        if (!toilets.empty() && Between(0, 3) != 0) {
            const ObjectToilet* to = toilets[static_cast<std::size_t>(Between(0, int(toilets.size()) - 1))];
            points.push_back(
                m_runner->App().WorldToScreen(to->GetGameObject().GetTransform().GetPosition().xy()));
        } else {
            points.push_back(ScreenPoint());
        }
        Trace(points, Uniform(400, 2400));
    }

    /// The level's own solution, so that levels are won and what follows a win comes up.
    void Solve() {
        eng::World& world = m_runner->App().GetWorld();
        const LevelLoader* loader = world.FindObjectOfType<LevelLoader>();
        const eng::GameObject* level = loader ? loader->m_levelObj.Get() : nullptr;
        // No level is loaded, so there is nothing to solve, and a random line is tried instead.
        if (!level || !eng::Camera::Main())
            return DrawLine();
        std::string problem;
        // The routes are copied out before the first frame runs, so the level object is not
        // touched again while they are drawn.
        const std::vector<TracedRoute> routes = CollectRoutes(*level, problem);
        Seen("action solve");
        for (const TracedRoute& route : routes) {
            // Earlier routes may have ended the level or brought a failure, so both are asked
            // again before each one.
            if (!m_result.m_ok || !eng::Camera::Main())
                return;
            // The cast drops the fraction: a delay of 0.51 s is 30.6 steps and waits 30 frames.
            Steps(static_cast<int>(route.m_delay / kStep));
            std::vector<eng::Vector2> points;
            // Converted just before drawing, so that the pixels fit the camera as it is after the
            // waiting.
            for (eng::Vector2 p : route.m_points)
                points.push_back(m_runner->App().WorldToScreen(p));
            Trace(points, kTraceSpeed);
            Steps(2);
        }
    }

    void Key() {
        Seen("action back key");
        eng::Input::FeedKey("Escape");
        Step();
        // as the window does after the frame that saw the key
        if (m_result.m_ok && GameStart::OnBackKey() == GameStart::BackAction::Quit)
            Relaunch();
    }

    void Type() {
        Seen("action type");
        // Besides plain numbers, these try what a number field may choke on: a value too big for
        // 32 bits, letters, and a minus sign alone. They are fed whether or not a field has the
        // focus. The index below has to match the length of the table.
        static constexpr const char* kTexts[] = {"1", "12", "-3", "0", "999999999999", "abc", "-", "7"};
        eng::Input::FeedText(kTexts[Between(0, 7)]);
        // The text gets a frame of its own before a key may follow.
        Step();
        if (Between(0, 2) == 0) {
            eng::Input::FeedKey(Between(0, 1) ? "Backspace" : "Return");
            Step();
        }
    }

    void Wait() {
        Seen("action wait");
        Steps(Between(10, 240));
    }

    /// The three invisible corner buttons in their order: chance alone would almost never open the panel.
    void HiddenSequence() {
        const PopupManager* manager = m_runner->App().GetWorld().FindObjectOfType<PopupManager>();
        if (!manager)
            return Wait();
        Seen("action hidden sequence");
        // Pressed through their rects and not looked up among the pressable widgets. A button that
        // is gone or has no rect ends the sequence.
        for (const eng::Ref<eng::Button>& button : manager->m_cheatButtons) {
            const eng::Button* b = button.Get();
            const auto* rect = b ? b->GetGameObject().GetComponent<eng::RectTransform>() : nullptr;
            if (!rect || !m_result.m_ok)
                return;
            Press(rect->GetScreenRect().Center(), 1);
            Steps(Between(0, 20));
        }
    }

    void DropNetwork() {
        // One outage at a time; a second would overwrite the time at which the first ends.
        if (m_networkBackAt >= 0)
            return Wait();
        Seen("action network drops");
        m_network->Set(false);
        // Step switches the network on again: an outage begun at 30 s and drawn as 4 s ends with
        // the first frame at or after 34 s.
        m_networkBackAt = m_clock + Uniform(0.5f, 8.0f);
        Remember("{\"monkey\":\"network drops\"}");
    }

    // Plays a path as the runner's own trace command does, one point a frame. A path that cannot
    // be traced is passed over, since random points are no error of the game. After a failure the
    // moves stop, but the pointer is still lifted.
    void Trace(const std::vector<eng::Vector2>& points, float speed) {
        auto traced = TracePoints(points, speed, kStep);
        if (!traced || traced->empty())
            return;
        const std::vector<eng::Vector2>& path = *traced;
        m_runner->App().PointerDownScreen(path.front());
        Step();
        for (std::size_t i = 1; i < path.size() && m_result.m_ok; ++i) {
            m_runner->App().PointerMoveScreen(path[i]);
            Step();
        }
        m_runner->App().PointerUpScreen(path.back());
        Step();
    }

    // ---- bookkeeping ------------------------------------------------------------------------------------

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    // Unlike Between, which can return both its ends, the range here nominally leaves out the high
    // one. The standard does not fix how distributions turn random bits into values, so a seed
    // repeats its run only with the same standard library.
    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_rng); }
    eng::Vector2 ScreenPoint() {
        return {Uniform(0, float(eng::Screen::Width())), Uniform(0, float(eng::Screen::Height()))};
    }

    // Counted for this run alone; Finish adds the counts to the summary.
    void Seen(const std::string& what) { ++m_seenThisRun[what]; }

    // Game lines and the monkey's own notes share one queue of bounded length, so a failure shows
    // them in the order they happened.
    void Remember(const std::string& line) {
        m_last.push_back(line);
        if (m_last.size() > kLastLines)
            m_last.pop_front();
    }

    // Only the first failure counts, as later ones may just follow from it. The picture needs a
    // running game, so failures before the start or after the runner is gone come without one.
    void Fail(const std::string& why) {
        if (!m_result.m_ok)
            return;
        m_result.m_ok = false;
        m_result.m_failure = why + " (at " + Seconds(m_clock) + " s of the run)";
        if (!m_options.m_failureShots.empty() && m_runner) {
            const std::filesystem::path file =
                m_options.m_failureShots / ("soak-" + std::to_string(m_seed) + ".png");
            if (const eng::Status shot = eng::RenderSceneToPng(m_runner->App().GetWorld(), file, 1080, 1920))
                m_result.m_failure += "; the screen then: " + file.string();
            else
                m_result.m_failure += "; no picture of the screen: " + shot.ErrorText();
        }
    }

    // Adds up everything the recorder holds, so it must run once for each runner, just before that
    // runner is destroyed; a second call would count its events twice.
    void CountEvents() {
        if (!m_runner)
            return;
        for (const HubEvent& e : m_runner->Recorder().Events())
            ++m_seenThisRun["event " + e.m_name];
    }

    SoakRunResult Finish() {
        CountEvents();
        m_runner.reset();
        // Presses, actions and events add their full counts, while a screen or popup adds one for
        // each run that showed it. A popup opened five times in one run therefore counts once.
        for (const auto& [what, count] : m_seenThisRun)
            m_summary.m_seen[what] += count;
        for (const std::string& s : m_screens)
            ++m_summary.m_seen["screen " + s];
        for (const std::string& p : m_popups)
            ++m_summary.m_seen["popup " + p];
        if (!m_result.m_ok)
            m_result.m_lastLines.assign(m_last.begin(), m_last.end());
        return m_result;
    }

    const SoakOptions& m_options;
    std::uint64_t m_seed;
    std::mt19937_64 m_rng;
    std::filesystem::path m_dir;
    SoakSummary& m_summary;
    SoakRunResult m_result;
    std::unique_ptr<GameRunner> m_runner;
    // Not owned: valid as long as Reachability holds the object Launch gave it.
    plat::FixedReachability* m_network = nullptr;
    double m_networkBackAt = -1;
    // Seconds of game time in this run, carried on across relaunches, unlike the time of the game
    // itself.
    double m_clock = 0;
    // The value of m_clock when a check last found something to press.
    double m_lastReactive = 0;
    int m_sinceCheck = 0;
    bool m_progressKnown = false;
    bool m_cheatOpened = false;
    int m_level = 0;
    int m_points = 0;
    std::deque<std::string> m_last;
    std::map<std::string, long> m_seenThisRun;
    std::set<std::string> m_screens;
    std::set<std::string> m_popups;
};

} // namespace

Soak::Soak(SoakOptions options) : m_options(std::move(options)) {}

std::string Soak::ReplayCommand(std::uint64_t seed, float runSeconds) {
    return "looline-tool soak --runs 1 --seed " + std::to_string(seed) + " --seconds " + Seconds(runSeconds);
}

SoakRunResult Soak::RunOne(int run, std::uint64_t seed) {
    // Written before anything else, so that a crash while the folder or the game is being prepared
    // already names this run.
    std::snprintf(g_crashReport, sizeof g_crashReport, "run %d (seed %llu); replay: %s\n", run,
                  static_cast<unsigned long long>(seed), ReplayCommand(seed, m_options.m_runSeconds).c_str());
    const std::filesystem::path dir = m_options.m_start.m_dataDir / ("run-" + std::to_string(seed));
    std::error_code ec;
    // A run that crashed never got to its own clean-up, so a replay of the same seed could
    // otherwise start from the old store.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    // Logged errors do not fail a run; they are counted by text. Cutting them at 200 characters
    // keeps the keys short and groups longer lines that begin alike.
    const int errorSink = eng::Log::AddSink([this](eng::LogLevel level, std::string_view line) {
        if (level == eng::LogLevel::Error)
            ++m_summary.m_errors[std::string(line.substr(0, 200))];
    });
    SoakRunResult result;
    {
        // The inner block destroys the monkey, and with it any game still running, before the log
        // sink and the folder go.
        Monkey monkey(m_options, seed, dir, m_summary);
        result = monkey.Play();
    }
    eng::Log::RemoveSink(errorSink);
    // Input belongs to the process, so keys or text left from this run must not reach the next
    // one.
    eng::Input::Reset();
    std::filesystem::remove_all(dir, ec);
    ++m_summary.m_runs;
    m_summary.m_failed += !result.m_ok;
    return result;
}

// Installs the crash handlers for the whole process and leaves them in place afterwards.
const SoakSummary& Soak::RunAll() {
    struct sigaction action {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        sigaction(signal, &action, nullptr);
    auto report = [&](const std::string& line) {
        if (m_options.m_report)
            m_options.m_report(line);
    };
    // About 20 progress lines for a long soak: 10,000 runs report every 500. The lower bound of 1
    // keeps a soak of fewer than 20 runs from dividing by zero below.
    const int progressEvery = std::max(1, m_options.m_runs / 20);
    for (int run = 0; run < m_options.m_runs && m_summary.m_failed < m_options.m_maxFailures; ++run) {
        // Run 7 of a soak that starts at seed 100 uses 107, so the replay is a single run with 107
        // as its first seed.
        const std::uint64_t seed = m_options.m_seed + static_cast<std::uint64_t>(run);
        const SoakRunResult result = RunOne(run, seed);
        if (!result.m_ok) {
            report("soak: run " + std::to_string(run) + " (seed " + std::to_string(seed) +
                   ") failed: " + result.m_failure);
            report("soak: replay: " + ReplayCommand(seed, m_options.m_runSeconds));
            report("soak: the game's last lines before it:");
            for (const std::string& line : result.m_lastLines)
                report("  " + line);
        }
        // The last run gets no progress line, as the caller has the summary right after it.
        if ((run + 1) % progressEvery == 0 && run + 1 < m_options.m_runs)
            report("soak: " + std::to_string(run + 1) + " runs, " + std::to_string(m_summary.m_failed) +
                   " failed, resident " + std::to_string(CurrentRssBytes() / 1024) + " KiB");
    }
    return m_summary;
}

std::int64_t PeakRssBytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024; // Linux gives kibibytes
}

std::int64_t CurrentRssBytes() {
    // The first two numbers are the total and the resident size, both in pages. With pages of 4096
    // bytes, 5000 resident pages are 20,480,000 bytes. Where the file cannot be read, the answer
    // is 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

} // namespace loo::tools
