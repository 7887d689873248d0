/*
 * Drives the whole game without a window, from scripts or from tests, and reports what happens as
 * JSON lines to one sink. ParseGameScript turns text into commands; Run starts the game, executes
 * the commands, lets the game play on to its end time and writes an outcome line. Frames run
 * through Frame, which steps the app, reports a changed screen or popup list and then takes the
 * shots that have come due. Taps and the questions about what can be pressed share one hit test,
 * Reaches, so they agree on what covers a widget. Listeners on process-wide events keep the state
 * the runner cannot read from the world, and the destructor undoes them after the game is gone.
 */
#include "tools/gamerun/GameRunner.hpp"

#include "game/core/MainController.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"
#include "game/scenes/GameAssetManager.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/scenes/LoadingScene.hpp"
#include "game/ui/PopupManager.hpp"

#include "engine/core/Time.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Ui.hpp"
#include "platform/ads/AdsMediation.hpp"
#include "platform/appopen/LocalAppOpen.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace loo::tools {

using OJson = nlohmann::ordered_json;

// Two parsers share the text: "tap" lines are taken out here, the rest goes to ParsePointerScript,
// and the two results are merged again by line number. Errors from both are gathered before
// failing, so one call shows them all, the tap errors first.
eng::Result<std::vector<GameCommand>> ParseGameScript(const std::string& text,
                                                      const std::string& sourceName) {
    std::vector<std::string> errors;
    // "tap" lines are ours; every other line goes to the pointer-script parser with its line number kept
    std::istringstream lines(text);
    std::string line, rest;
    std::vector<std::pair<int, std::string>> taps;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Without a '#', find returns npos and substr keeps the whole line. Only the copy used to
        // recognise a tap is cut; the pointer parser gets the line with its comment.
        std::string code = line.substr(0, line.find('#'));
        std::istringstream in(code);
        std::string verb, name, extra;
        if ((in >> verb) && verb == "tap") {
            // Exactly one word must follow: a missing name and a second word are both errors.
            if (!(in >> name) || (in >> extra))
                errors.push_back(sourceName + ":" + std::to_string(number) +
                                 ": \"tap\" takes one object name");
            else
                taps.emplace_back(number, name);
            rest += "\n";
        } else {
            rest += line + "\n";
        }
    }
    eng::Result<std::vector<PointerCommand>> pointer = ParsePointerScript(rest, sourceName);
    if (!pointer)
        errors.insert(errors.end(), pointer.Errors().begin(), pointer.Errors().end());
    if (!errors.empty())
        return eng::Fail(std::move(errors));
    // In a merged command a non-empty m_tap marks a tap and an empty one a pointer command;
    // Execute and Run tell them apart by that alone.
    std::vector<GameCommand> commands;
    auto tap = [&](const std::pair<int, std::string>& t) {
        GameCommand c;
        c.m_pointer.m_line = t.first;
        c.m_tap = t.second;
        commands.push_back(std::move(c));
    };
    std::size_t t = 0;
    for (PointerCommand& c : *pointer) {
        for (; t < taps.size() && taps[t].first < c.m_line; ++t)
            tap(taps[t]);
        commands.push_back(GameCommand{std::move(c), {}});
    }
    // Taps after the last pointer command, or the whole script when it holds nothing but taps.
    for (; t < taps.size(); ++t)
        tap(taps[t]);
    return commands;
}

// These words go into the "Screen" and outcome lines and into the soak's counts, so whoever reads
// those lines depends on their spelling.
const char* GameScreenName(GameScreen screen) {
    switch (screen) {
    case GameScreen::None:
        return "none";
    case GameScreen::Loading:
        return "loading";
    case GameScreen::Damaged:
        return "damaged";
    case GameScreen::Home:
        return "home";
    case GameScreen::Game:
        return "game";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so that a
    // compiler can warn when a new screen lacks a name.
    return "?";
}

namespace {
/// A size line of /proc/self/status ("VmRSS:", "VmHWM:") in bytes, 0 where there is none.
long long ResidentBytes(const char* key) {
    // The kernel writes such a line as "VmRSS:   1234 kB". The key must stand at the start of the
    // line; atoll then skips the blanks and stops at the unit, and 1234 times 1024 gives 1263616
    // bytes.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(key)) * 1024;
    return 0;
}

// Adds a listener and returns the call that removes it again. The returned function holds a
// reference to the event, so the event must outlive it; the ones used here are static members.
template <class... A, class F> std::function<void()> Listen(eng::Event<A...>& e, F fn) {
    const std::uint64_t token = e.Add(std::function<void(A...)>(fn));
    return [&e, token] { e.Remove(token); };
}
} // namespace

GameRunner::GameRunner(std::function<void(const std::string&)> sink) : m_sink(std::move(sink)) {
    // The fixed step is what makes game time a matter of counting frames. The screen size is the
    // one TakeDueShots renders at, so script points and picture pixels match.
    m_app = std::make_unique<eng::HeadlessApp>(1.0f / 60.0f, 1080, 1920);
    // the platform stand-ins' replies from their workers (the ads service's too) are waited for in the same
    // way, so their notifications land on the frame they would on an idle machine
    m_app->SetBackgroundWork([] {
        return GameAssetManager::AnyBackgroundWorkPending() || plat::DelayedWork::AnyInFlight() ||
               plat::AdsMediation::Current().BackgroundWorkPending();
    });
    m_recorder = std::make_unique<EventRecorder>([this](const HubEvent& e) { m_sink(e.ToJsonLine()); });
    // the hubs' events come from the recorder; these are the bundle manager's and the runner's own
    m_unsubscribe = {
        Listen(GameAssetManager::completeEvent,
               [this] {
                   // Read at completion, the high-water mark still shows memory the pipeline has
                   // already given back, which the current resident size would miss.
                   m_pipelinePeakRss = ResidentBytes("VmHWM:");
                   Emit("BundleComplete");
               }),
        Listen(SystemController::initBundleEvent, [this] { m_pipelineStartRss = ResidentBytes("VmRSS:"); }),
        Listen(GameAssetManager::failEvent,
               [this](const std::string& reason) {
                   Emit("BundleFailed", {{"reason", reason}});
               }),
        Listen(MainController::readySceneEvent, [this](SceneType s) { m_homeReady = s == SceneType::Home; }),
        Listen(MainController::openSceneEvent, [this](SceneType) { m_homeReady = false; }),
        Listen(MainController::sceneTransitionEvent,
               [this](bool isOpen, GameCallback) {
                   // Only a fade that uncovers the screen counts; one that covers it leaves the
                   // frame as it was.
                   if (isOpen)
                       m_revealFrame = eng::Time::FrameCount();
               }),
    };
}

GameRunner::~GameRunner() {
    // the game goes before the listeners, so that its last events are heard, and the World before the hubs
    m_app->GetWorld().Clear();
    m_start.reset();
    for (auto& unsubscribe : m_unsubscribe)
        unsubscribe();
    // The recorder writes through m_sink, so it lasts until the game it listens to has been
    // destroyed.
    m_recorder.reset();
}

// The JSON type keeps insertion order, so a line starts with its frame and event name and the
// arguments follow. An argument called "frame" or "event" would overwrite the runner's own value.
void GameRunner::Emit(const std::string& name, OJson args) {
    OJson line = {{"frame", eng::Time::FrameCount()}, {"event", name}};
    for (auto it = args.begin(); it != args.end(); ++it)
        line[it.key()] = it.value();
    m_sink(line.dump());
}

// The order of the questions decides when scenes overlap: as long as a loading scene exists it is
// the answer, and the game scene goes before the home scene.
GameScreen GameRunner::Screen() const {
    eng::World& world = m_app->GetWorld();
    if (auto* loading = world.FindObjectOfType<LoadingScene>())
        return loading->ShowsDamaged() ? GameScreen::Damaged : GameScreen::Loading;
    if (world.FindObjectOfType<GameScene>())
        return GameScreen::Game;
    if (world.FindObjectOfType<HomeScene>())
        return GameScreen::Home;
    return GameScreen::None;
}

// State is compared after the frame, so a line carries the number of the frame that made the
// change. m_screen begins as None, so the first "Screen" line comes with the first frame that
// shows a scene. Shots come last and therefore show the state just reported.
void GameRunner::Frame() {
    m_app->Frame();
    if (GameScreen now = Screen(); now != m_screen) {
        m_screen = now;
        Emit("Screen", WithProgress({{"screen", GameScreenName(now)}}));
    }
    // The lists are compared in order, so popups that change places give a new line as well.
    if (std::vector<std::string> now = Popups(); now != m_popups) {
        m_popups = std::move(now);
        Emit("Popup", WithProgress({{"popups", m_popups}}));
    }
    TakeDueShots();
}

// Needs m_shots sorted by time, as Run leaves it, because only the front is looked at. The loop
// takes several shots due at the same frame.
void GameRunner::TakeDueShots() {
    // The small tolerance covers rounding: sixtieths added up may end a hair below the time asked
    // for, and the shot would slip by a whole frame.
    while (!m_shots.empty() && eng::Time::UnscaledTime() + 1e-6 >= m_shots.front().m_seconds) {
        // A copy, since the next line erases the element. A shot is taken off the list before it
        // is written, so one that fails is reported once and not tried again.
        const GameShot shot = m_shots.front();
        m_shots.erase(m_shots.begin());
        if (const eng::Status written = eng::RenderSceneToPng(m_app->GetWorld(), shot.m_path, 1080, 1920);
            written) {
            Emit("Shot", {{"seconds", shot.m_seconds}, {"file", shot.m_path}});
        } else {
            Emit("ShotFailed", {{"file", shot.m_path}, {"error", written.ErrorText()}});
            m_failed = true;
        }
    }
}

namespace {
/// The widgets the pointer could press: active, enabled and interactable.
std::vector<eng::Selectable*> LiveWidgets(const eng::World& world, const std::string* name) {
    // With a null name every live widget is collected. The order is the one in which the world
    // visits its objects, and Tap depends on it when names repeat.
    std::vector<eng::Selectable*> out;
    world.ForEachObject(
        [&](eng::GameObject& go) {
            if (name && go.GetName() != *name)
                return;
            for (const auto& c : go.GetComponents())
                if (auto* s = dynamic_cast<eng::Selectable*>(c.get());
                    s && s->IsActiveAndEnabled() && s->IsInteractable())
                    out.push_back(s);
        },
        false);
    return out;
}

/// Where a press reaches `widget`, or why it does not: the press goes to the first press handler from the
/// graphic hit at the centre of the widget's rect up its parents, as the UI input delivers it.
bool Reaches(eng::World& world, const eng::Selectable& widget, eng::Vector2& at, std::string& coveredBy) {
    auto* rect = widget.GetGameObject().GetComponent<eng::RectTransform>();
    // `at` is set whether or not the press arrives. A widget without a RectTransform is tested at
    // the lower-left corner of the screen.
    at = rect ? rect->GetScreenRect().Center() : eng::Vector2{};
    const eng::UiHit hit = world.GetSystem<eng::UiInputSystem>().Raycast(at);
    if (!hit) {
        coveredBy = "nothing";
        return false;
    }
    // A hit on a button's label climbs to the button, which is the first enabled press handler on
    // the way, and counts as reaching it. Any other handler met first would swallow the press, so
    // its name is the answer.
    for (const eng::GameObject* go = &hit.m_graphic->GetGameObject(); go; go = go->GetParent())
        for (const auto& c : go->GetComponents())
            if (dynamic_cast<eng::IPointerPressHandler*>(c.get()) && c->IsActiveAndEnabled()) {
                if (c.get() == &widget)
                    return true;
                coveredBy = go->GetName();
                return false;
            }
    // The graphic blocks the pointer although nothing above it handles presses, so the graphic
    // itself is named.
    coveredBy = hit.m_graphic->GetGameObject().GetName();
    return false;
}
} // namespace

// Only the centre is tried: a widget whose middle is covered is left out even when its edge is
// free. The name of what covers it is thrown away here.
std::vector<GameRunner::Pressable> GameRunner::Pressables() const {
    eng::World& world = m_app->GetWorld();
    std::vector<Pressable> out;
    std::string coveredBy;
    for (eng::Selectable* widget : LiveWidgets(world, nullptr)) {
        eng::Vector2 at;
        if (Reaches(world, *widget, at, coveredBy))
            out.push_back({widget, at});
    }
    return out;
}

std::vector<std::string> GameRunner::Popups() const {
    std::vector<std::string> open;
    const PopupManager* manager = m_app->GetWorld().FindObjectOfType<PopupManager>();
    if (!manager)
        return open;
    // opening order, as the manager stacks them; a copy on its way out no longer counts
    for (const eng::Ref<eng::GameObject>& copy : manager->m_prev)
        for (const auto& [name, type] : eng::EnumNames<PopupType>::List())
            if (copy && manager->GetPopup(type) == copy.Get())
                open.emplace_back(name);
    // The developer panel is kept apart from the stack, so it is always listed last, whenever it
    // was opened.
    if (const eng::GameObject* cheat = manager->m_cheat.Get(); cheat && cheat->IsActiveInHierarchy())
        open.emplace_back("Cheat");
    return open;
}

// Level and points are read at the moment of the call, so a line shows them as they were when it
// was written.
OJson GameRunner::WithProgress(OJson line) const {
    line["level"] = MainModel::gameInfo.level;
    line["points"] = MainModel::currentPoint;
    return line;
}

bool GameRunner::HomeInteractive() const {
    // m_homeReady comes from the controller's events: set when the home scene reports ready,
    // cleared as soon as any scene is opened. The costlier search for widgets runs only after
    // that.
    if (!m_homeReady || Screen() != GameScreen::Home)
        return false;
    // interactive: a tap on play in the next frame would press it (nothing, the fade's blocker least of
    // all, lies over it any more)
    eng::World& world = m_app->GetWorld();
    const std::string play = "play";
    eng::Vector2 at;
    std::string coveredBy;
    for (const eng::Selectable* widget : LiveWidgets(world, &play))
        if (Reaches(world, *widget, at, coveredBy))
            return true;
    return false;
}

// A refused tap runs no frame and does not mark the run as failed; the line in the sink and the
// return value are its only traces. An accepted one runs two frames.
bool GameRunner::Tap(const std::string& name) {
    eng::World& world = m_app->GetWorld();
    const std::vector<eng::Selectable*> candidates = LiveWidgets(world, &name);
    if (candidates.empty()) {
        Emit("TapRefused", {{"name", name}, {"reason", "no active button of that name"}});
        return false;
    }
    eng::Vector2 at;
    std::string firstCover;
    const eng::Selectable* pressed = nullptr;
    // Stops at the first candidate the pointer reaches, which also leaves `at` at that widget's
    // centre. If none is reached, the report names what covers the first one.
    for (const eng::Selectable* widget : candidates) {
        std::string coveredBy;
        if (Reaches(world, *widget, at, coveredBy)) {
            pressed = widget;
            break;
        }
        if (firstCover.empty())
            firstCover = coveredBy;
    }
    if (!pressed) {
        Emit("TapRefused", {{"name", name}, {"reason", "covered"}, {"by", firstCover}});
        return false;
    }
    // Written before the press, so that the events it causes follow it in the output.
    Emit("Tap", {{"name", name}, {"pos", OJson::array({at.x, at.y})}});
    m_app->PointerDownScreen(at);
    // Pointer down and up each get a frame of their own, so the game sees a press that is held
    // before it is released.
    Frame();
    m_app->PointerUpScreen(at);
    Frame();
    return true;
}

void GameRunner::Execute(const GameCommand& command) {
    if (!command.m_tap.empty()) {
        Tap(command.m_tap);
        return;
    }
    const PointerCommand& c = command.m_pointer;
    switch (c.m_kind) {
    case PointerCommand::Kind::Wait:
        for (int i = 0; i < c.m_frames; ++i)
            Frame();
        break;
    // An absolute frame number: at frame 320, a command for frame 300 runs nothing and the script
    // goes on.
    case PointerCommand::Kind::At:
        while (eng::Time::FrameCount() < c.m_frames)
            Frame();
        break;
    case PointerCommand::Kind::Seconds: {
        // Relative to the moment the command begins, unlike the frame number above.
        const double until = eng::Time::UnscaledTime() + c.m_seconds;
        while (eng::Time::UnscaledTime() + 1e-6 < until)
            Frame();
        break;
    }
    case PointerCommand::Kind::Down:
        m_app->PointerDownScreen(c.m_points[0]);
        Frame();
        break;
    case PointerCommand::Kind::Move:
        m_app->PointerMoveScreen(c.m_points[0]);
        Frame();
        break;
    case PointerCommand::Kind::Up:
        m_app->PointerUpScreen(c.m_points[0]);
        Frame();
        break;
    case PointerCommand::Kind::Trace: {
        const auto traced = TracePoints(c.m_points, c.m_speed, m_app->StepSeconds());
        if (!traced || traced->empty()) {
            // a trace that cannot advance is refused, not looped on: the run is reported as failed
            if (!traced)
                Emit("ScriptFailed", {{"error", traced.ErrorText()}});
            m_failed = !traced;
            break;
        }
        const std::vector<eng::Vector2>& path = *traced;
        m_app->PointerDownScreen(path.front());
        Frame();
        // The first point is the press and the others are moves; the release repeats the last
        // point in a frame of its own. A path of 10 points therefore takes 11 frames.
        for (std::size_t i = 1; i < path.size(); ++i) {
            m_app->PointerMoveScreen(path[i]);
            Frame();
        }
        m_app->PointerUpScreen(path.back());
        Frame();
        break;
    }
    // Runs no frame here: Run reads the seconds itself and turns them into the end time.
    case PointerCommand::Kind::Run:
        break;
    }
}

bool GameRunner::Start(GameStartOptions options) {
    auto start = GameStart::Begin(std::move(options));
    if (!start) {
        m_sink(OJson{{"error", start.ErrorText()}}.dump());
        return false;
    }
    m_start = start.TakeValue();
    // Shots asked for at time zero are taken now, before any frame has run.
    TakeDueShots();
    return true;
}

// The condition is tested before each frame and once more after the last, so a limit of 3 frames
// means up to 4 tests and a limit of 0 just asks once.
bool GameRunner::RunUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition())
            return true;
        Frame();
    }
    return condition();
}

bool GameRunner::Run(GameRunOptions options) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    m_shots = std::move(options.m_shots);
    // TakeDueShots needs this order; the stable sort keeps shots with equal times as they were
    // given.
    std::stable_sort(m_shots.begin(), m_shots.end(),
                     [](const GameShot& a, const GameShot& b) { return a.m_seconds < b.m_seconds; });
    if (!Start(std::move(options.m_start)))
        return false;
    const double startSeconds = std::chrono::duration<double>(Clock::now() - began).count();

    float extra = 0;
    // A "run" command only sets `extra`, and the last one counts, wherever it stands in the
    // script.
    for (const GameCommand& c : options.m_commands) {
        if (c.m_tap.empty() && c.m_pointer.m_kind == PointerCommand::Kind::Run)
            extra = c.m_pointer.m_seconds;
        Execute(c);
    }
    // The later of the two ends wins. With 8 s asked for and "run 3", a script that ends at 10.5 s
    // runs on to 13.5 s, while one that ends at 2 s still runs to 8 s.
    const double until = std::max<double>(options.m_untilSeconds, eng::Time::UnscaledTime() + extra);
    // The schedule starts after the script and moves on by fixed steps, not from the end of each
    // frame, so a slow frame is made up by shorter sleeps after it.
    Clock::time_point frameAt = Clock::now();
    while (eng::Time::UnscaledTime() + 1e-6 < until) {
        if (options.m_untilHome && HomeInteractive())
            break;
        if (options.m_realTime) {
            // paced like the window: a frame every 1/60 s of the wall clock
            frameAt += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(frameAt);
        }
        Frame();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - began).count();
    OJson outcome = {{"outcome", GameScreenName(Screen())},
                     {"frame", eng::Time::FrameCount()},
                     {"seconds", eng::Time::UnscaledTime()},
                     {"mapLevel", ConfigLoader::GetMapLevel()}};
    if (options.m_untilHome) {
        outcome["homeInteractive"] = HomeInteractive();
        outcome["wallSeconds"] = wall;
        // of which: opening the store and the content and building the loading scene, before any frame
        outcome["startSeconds"] = startSeconds;
        // the floor: the 2-second bar and the 0.5-second reveal
        outcome["ratioToFloor"] = wall / 2.5;
        // what reading, decrypting and checking the bundle and preparing its scene added to the process
        if (m_pipelineStartRss > 0 && m_pipelinePeakRss > 0)
            outcome["pipelineRssGrowthBytes"] =
                std::max<long long>(0, m_pipelinePeakRss - m_pipelineStartRss);
        // The overload with an error code does not throw; if the size cannot be read, the field is
        // just left out.
        std::error_code ec;
        if (const auto bytes = std::filesystem::file_size(GameAssetManager::Settings().m_bundlePath, ec); !ec)
            outcome["bundleBytes"] = bytes;
    }
    m_sink(outcome.dump());
    // What is still in the list never came due, and a picture that was asked for but not taken
    // fails the run.
    for (const GameShot& shot : m_shots) {
        m_sink(OJson{{"error", "the run ended before the shot at " + std::to_string(shot.m_seconds) + " s"},
                     {"file", shot.m_path}}
                   .dump());
        m_failed = true;
    }
    return !m_failed;
}

} // namespace loo::tools
