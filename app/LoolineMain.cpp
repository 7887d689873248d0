// looline: the game in a window.

#include "game/GameStart.hpp"
#include "game/core/GameController.hpp"
#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/types/BuildSettings.hpp"

#include "engine/app/WindowApp.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/core/Input.hpp"
#include "engine/core/Log.hpp"
#include "platform/appfacts/AppFacts.hpp"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Takes the game from the command line to a running window and back out again. The arguments
// become window options and start options first; then the window opens, the listeners are
// attached, the game begins and the frame loop runs until something requests a quit. The log class
// only listens to the controllers' events and steers nothing. The exit code is 2 for a bad command
// line, 1 when the data folder, the window or the game cannot be had, and otherwise the loop's own
// status, with 0 for the help and version texts.
const char* kUsage = R"(usage: looline [OPTIONS]

  --data-dir DIR    where the player's progress lives (default: $XDG_DATA_HOME/looline, else
                    ~/.local/share/looline); settings.json there holds the testers' settings
  --window WxH      window size in points (default 540x960); the game keeps 9:16 inside it
  --fullscreen      fill the screen
  --renderer auto|gpu|software
                    what draws the window (default auto: the GPU when the machine has one, else our
                    own software raster, far lighter than GL drawing in software)
  --frame-stats     at the end, log the frames a second and how long a frame's work took
  --app-id ID       the application identifier to start as (testers: a bundle made for another
                    identifier must not load)
  --bundle FILE     the encrypted game data (default: the file "game" beside this program)
  --version         the version
  --help            this text

Esc is the back key: on the game screen it goes home, on the home screen it quits.
)";

/// What a tester (and the window test) reads in the log: each screen once revealed, with its label, each
/// popup asked for, and each won level.
class ProgressLog {
public:
    // The handlers capture nothing and look up the scene or the level when an event fires, so no
    // pointer to a replaced scene is kept here.
    ProgressLog() {
        m_subs.Add(loo::MainController::readySceneEvent, [](loo::SceneType scene) {
            eng::World& world = eng::World::Current();
            if (scene == loo::SceneType::Home) {
                auto* home = world.FindObjectOfType<loo::HomeScene>();
                eng::Log::Info("looline: home screen ready: ",
                               home && home->m_textLevel ? home->m_textLevel->GetText() : std::string("?"));
            } else {
                // Every scene type other than Home lands here and is logged as the game screen.
                auto* game = world.FindObjectOfType<loo::GameScene>();
                eng::Log::Info("looline: game screen ready: ",
                               game && game->m_textLevel ? game->m_textLevel->GetText() : std::string("?"));
            }
        });
        m_subs.Add(loo::MainController::openPopupEvent, [](loo::PopupType type, bool) {
            // Indexed by the enum's value, so the order must follow PopupType: value 1 logs "Win",
            // and 8 or more logs "?".
            static constexpr const char* kNames[] = {"Skins",  "Win",    "Lose", "Setting",
                                                     "Update", "Rescue", "Boss", "Collection"};
            const auto index = static_cast<std::size_t>(type);
            eng::Log::Info("looline: popup requested: ", index < std::size(kNames) ? kNames[index] : "?");
        });
        m_subs.Add(loo::GameController::winEvt,
                   [] { eng::Log::Info("looline: level ", loo::MainModel::gameInfo.level, " won"); });
    }

private:
    eng::Subscriptions m_subs;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    eng::WindowAppOptions window;
    window.m_window.m_title = "Loo Line";
    std::vector<std::string> rest;
    // The window options are parsed first and the loop below sees only what lands in rest, so a
    // bad window option ends the run even when --help is also given.
    if (const eng::Status parsed = eng::ParseWindowAppArgs(args, window, rest); !parsed) {
        std::fprintf(stderr, "looline: %s\n", parsed.ErrorText().c_str());
        return 2;
    }
    loo::GameStartOptions start;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        // Steps i onto the value, so the loop's own increment lands on the next option: with
        // "--bundle x" i goes from 0 to 1, then 2. An empty value counts as missing, but one that
        // looks like an option is accepted, so "--data-dir --version" names a folder.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= rest.size() || rest[i + 1].empty()) {
                std::fprintf(stderr, "looline: %s needs %s\n", a.c_str(), what);
                return nullptr;
            }
            return &rest[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("looline %s\n", loo::build::kVersion);
            return 0;
        } else if (a == "--data-dir") {
            const std::string* v = value("a folder");
            if (!v)
                return 2;
            start.m_dataDir = *v;
        } else if (a == "--app-id") {
            const std::string* v = value("an identifier");
            if (!v)
                return 2;
            start.m_applicationId = *v;
        } else if (a == "--bundle") {
            const std::string* v = value("a file");
            if (!v)
                return 2;
            start.m_bundlePath = *v;
        } else {
            std::fprintf(stderr, "looline: unknown option \"%s\"\n\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    // Empty can only mean the option was not given, since value() refuses empty text. The default
    // is looked up only then, so its failure cannot stop a run that names its folder.
    if (start.m_dataDir.empty()) {
        auto dir = loo::GameStart::DefaultDataDir();
        if (!dir) {
            std::fprintf(stderr, "looline: %s\n", dir.ErrorText().c_str());
            return 1;
        }
        start.m_dataDir = dir.TakeValue();
    }

    // Must be set before the app is constructed from these options. The key test comes first
    // because OnBackKey also acts on the key, and the short circuit keeps it from being called on
    // other frames.
    window.m_onFrame = [](eng::WindowApp& app) {
        if (eng::Input::KeyDown("Escape") && loo::GameStart::OnBackKey() == loo::GameStart::BackAction::Quit)
            app.RequestQuit();
    };
    eng::WindowApp app(window);
    if (const eng::Status opened = app.Open(); !opened) {
        std::fprintf(stderr, "looline: %s\n", opened.ErrorText().c_str());
        return 1;
    }
    // the player hears the game: music and sounds go to the device (silently on none, with a log line)
    app.GetWorld().GetSystem<eng::AudioSystem>().UseMixer();
    // Subscribed before the game begins, so that the first screen's event is not missed.
    ProgressLog progress;
    // an installed update restarts the game: here the window closes and the player starts it again
    plat::AppFacts::SetRestarter([&app] { app.RequestQuit(); });
    // Must stay in scope until the World is cleared. Locals are destroyed in reverse order, so
    // this result goes before app does, which is why the scene is cleared by hand after the loop.
    auto game = loo::GameStart::Begin(start);
    if (!game) {
        std::fprintf(stderr, "looline: %s\n", game.ErrorText().c_str());
        return 1;
    }
    const int status = app.Run();
    // the scene goes while the store and the bundle it was built from are still there
    app.GetWorld().Clear();
    return status;
}
