// looline-tool: what the level designers and CI run.

#include "app/Tool.hpp"

#include "game/Game.hpp"
#include "game/data/MainModel.hpp"
#include "game/scenes/GameAssetManager.hpp"

#include "engine/sdl/SdlLibrary.hpp"

#include "platform/analytics/Analytics.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// One text serves three cases: --help sends it to stdout, a missing command and an unknown one
// send it to stderr. It contains a bare percent sign ("95 % of runs"), so it has to go through
// fputs or a %s argument and must not become a printf format itself.
const char* kUsage = R"(usage: looline-tool [--content DIR] [--generated DIR] [--data-dir DIR] COMMAND [ARGS]

commands:
  play LEVEL --script FILE   run a level headless with scripted pointer input; print every hub event
                             with its frame number as JSON lines, ending with the outcome.
                             LEVEL is a level number (0 is the first) or a template name (levels/level-01)
  check-levels [TEMPLATE...]  prove every level of the catalogue (or the named level templates) fair: its
                             hint routes win over a sweep of lift moments (0-10 s) and with jittered inner
                             points, each trap script levels/scripts/<level>-*.txt loses, and straight
                             lines lose where the level claims a trap (95 % of runs each); a table of win
                             shares and slack, the run time and peak memory; exit 1 on a failure.
                             --step S, --until S (the sweep), --jitter-runs N, --jitter UNITS,
                             --slack-every S, --jobs N (worker processes), --speed UNITS_PER_S,
                             --quick (one run of each, no sweep)
  shot LEVEL --out FILE.png  render a level to PNG with no display: by default along its solution,
                             --at SECONDS after the run started (default 1); or --script FILE;
                             --size WxH (default 1080x1920)
  shot --test-scene FILE.png render the runtime's showcase scene (content/demo/test-scene) to PNG with
                             no display, --at SECONDS into its animations (default 0.7); --size WxH
  shot --popup NAME --out FILE.png
                             render a popup in one of its states over a level (NAME: win, win-reached,
                             win-rescue, win-boss, lose, rescue-1s, rescue-4s, shop, collection, boss,
                             collection-boss, settings, update, cheat, app-open-ad, rewarded-earned,
                             rewarded-long); --size WxH
  shot --sprite NAME --out FILE.png   one sprite of the content (sprites/app-icon…) fitted into a
                             square PNG with a transparent background, --size N pixels (default 256)
  pack [--app-id ID] [--out FILE] [--scene NAME]
                             check the main scene (default scenes/main) and everything it uses, and write
                             them encrypted as the bundle (default: "game" beside this program) for the
                             application identifier ID (default: the build's)
  shot --screen home|game --out FILE.png   render the home or the game screen of the main scene to
                             PNG: --level N (game), --map-level N (stored progress), --at SECONDS
                             after the screen opened (default 0.6), --size WxH
  game [--script FILE] [--shot SECONDS FILE]... [--until SECONDS] [--app-id ID] [--bundle FILE]
                             the whole game headless from its first frame (loading screen, bundle, home
                             and game screens) on the fixed step: pointer scripts in screen pixels plus
                             "tap NAME" (tools/gamerun/GameRunner.hpp), PNG shots at SECONDS of real
                             time, hub events, screen changes and the outcome as JSON lines; runs
                             --until SECONDS in all (default 8). --until-home ends at the interactive
                             home screen and --real-time paces the frames on the clock (start-up timing)
  soak [--runs N] [--seed S] [--seconds S] [--stuck S] [--shots DIR] [--bundle FILE]
                             the monkey soak: N runs (default 1) of the whole game headless, S seconds
                             each (default 60), with random presses on whatever can be pressed, drags,
                             lines, level solutions, the back key, typing and network drops; a run fails
                             when nothing can be pressed for --stuck seconds (default 30), progress goes
                             down or is not what the store holds after leaving; run k's seed is S + k;
                             --shots DIR keeps a PNG of a failed run's screen.
                             Peak RSS at the start and the end; exit 1 with the seed to replay on a
                             failure (tools/gamerun/Soak.hpp)
  demo                       the showcase scene in a window; Play counts clicks, Reset clears them, Esc
                             quits (window options as for preview)
  preview [LEVEL]            a window to play levels with the mouse: R replays, N / Right the next level,
                             P / Left the previous one, Esc quits (window options: --window WxH,
                             --fullscreen, --max-frames N, --screenshot-after N FILE,
                             --renderer auto|gpu|software, --frame-stats)

options:
  --content DIR     the authored content (default: the source tree's content/)
  --generated DIR   files made at build time: sounds, the font (default: the build tree's content/)
  --data-dir DIR    where the preference store lives (default: a fresh temporary folder)
  --help            this text
)";

// Two draws from the random device are joined into the folder name, so that runs going on side by
// side get folders of their own. The folder exists when this returns; OpenToolContext arranges its
// removal.
std::filesystem::path TempDataDir() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("looline-tool-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

namespace loo::tools {

// Turns the parsed options into a usable context: fills in the paths that were not given, opens
// the content, then the player's data, then the local services. main calls it once, before any
// subcommand, because the subcommands use context.m_store without checking it. On failure the
// error text is returned for main to print, and no subcommand runs.
eng::Status OpenToolContext(ToolContext& context) {
    RegisterEverything();
    // An empty path means the option was not given, so a folder named on the command line is kept
    // and only a gap is filled.
    if (context.m_contentDir.empty())
        context.m_contentDir = DefaultContentDir();
    if (context.m_generatedDir.empty())
        context.m_generatedDir = DefaultGeneratedDir();
    // Checked before the store is opened, so a mistyped --content is reported with its path. The
    // generated folder gets no such check here.
    if (!std::filesystem::is_directory(context.m_contentDir))
        return eng::Fail("no content folder at " + context.m_contentDir.string());
    context.m_store =
        std::make_unique<eng::AssetStore>(OpenContent(context.m_contentDir, context.m_generatedDir));
    // Remembered now, because m_dataDir is filled in both cases from here on, and the end of this
    // function must still know whether the folder is the tool's own or the user's.
    bool temporary = context.m_dataDir.empty();
    if (temporary) {
        context.m_dataDir = TempDataDir();
    } else {
        // a folder named for the first time is made here, as the game makes its own: the store writes
        // into it as soon as the player's data is read, and a missing folder would lose that write
        std::error_code ec;
        // The return value is also false when the folder already exists, which is fine here, so
        // only the error code tells a failure.
        std::filesystem::create_directories(context.m_dataDir, ec);
        if (ec)
            return eng::Fail(context.m_dataDir.string() + ": cannot create the data folder: " + ec.message());
    }
    // the player's data is read before any level can end and save it, as the game's loading screen does
    MainModel::OpenStore(context.m_dataDir);
    MainModel::Load();
    // what the game reports goes where a person can read it: JSON lines next to the preference store
    plat::Services::UseLocalServices(context.m_dataDir);
    // Only a folder made by TempDataDir is removed at exit. One named with --data-dir stays, with
    // its preference store and reports, for the next run to read.
    if (temporary) {
        // atexit takes a plain function, so the lambda cannot capture the path and reads it from a
        // static. The static is constructed before the handler is registered, and exit undoes
        // things in reverse order, so the path is still alive when the handler uses it.
        static std::filesystem::path toRemove;
        toRemove = context.m_dataDir;
        // Runs on a return from main and on std::exit, but not when the process is killed or
        // aborts. The error code keeps remove_all from throwing during exit; a folder that cannot
        // be removed is left behind.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(toRemove, ec);
        });
    }
    return eng::Success();
}

} // namespace loo::tools

// Reads the tool's own options up to the command, checks the command's name, opens the context and
// hands the remaining words to one Run function, whose result becomes the exit code. Before that
// point, 2 means a wrong command line and 1 means the context could not be opened.
int main(int argc, char** argv) {
    loo::tools::ToolContext context;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances the loop's own index, so the option's value is not looked at again as a word.
        // The next word is taken whatever it looks like: "--content --help" names a folder called
        // "--help".
        auto value = [&](std::filesystem::path& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "looline-tool: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            out = argv[++i];
        };
        // These options count only while rest is empty, that is, before the command. "--data-dir d
        // play 0" sets the folder, while "play 0 --data-dir d" leaves all four words in rest, and
        // play has to deal with the last two itself.
        if (rest.empty() && a == "--content")
            value(context.m_contentDir);
        else if (rest.empty() && a == "--generated")
            value(context.m_generatedDir);
        else if (rest.empty() && a == "--data-dir")
            value(context.m_dataDir);
        else if (rest.empty() && (a == "--help" || a == "-h")) {
            // Answered as soon as it is met, before OpenToolContext, so asking for help makes no
            // data folder. The paths printed below are the defaults, even when --content or
            // --generated came earlier on the line.
            std::fputs(kUsage, stdout);
            // where this copy reads from: an installed one under its prefix, a build its source tree
            std::printf("\nthis program reads:\n  content    %s\n  generated  %s\n  bundle     %s\n",
                        loo::DefaultContentDir().c_str(), loo::DefaultGeneratedDir().c_str(),
                        loo::GameAssetManager::DefaultBundlePath().c_str());
            return 0;
        } else
            rest.push_back(a);
    }
    if (rest.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // A copy, not a reference: the erase on the next line moves the following words down over the
    // first element.
    const std::string command = rest.front();
    rest.erase(rest.begin());
    // Checked before the context is opened, so a mistyped command costs no temporary folder. Keep
    // this list in step with the branches below: a name added here without a branch of its own
    // would run check-levels.
    if (command != "play" && command != "check-levels" && command != "preview" && command != "shot" &&
        command != "demo" && command != "pack" && command != "game" && command != "soak") {
        std::fprintf(stderr, "looline-tool: unknown command \"%s\"\n\n%s", command.c_str(), kUsage);
        return 2;
    }
    if (const eng::Status opened = loo::tools::OpenToolContext(context); !opened) {
        std::fprintf(stderr, "looline-tool: %s\n", opened.ErrorText().c_str());
        return 1;
    }
    if (command == "play")
        return loo::tools::RunPlay(context, rest);
    if (command == "shot") {
        // every shot draws onto a software surface: without a working SDL this command can do nothing,
        // which is the machine's setup at fault rather than a picture that failed
        if (const eng::Result<eng::SdlApi>& sdl = eng::LoadSdl(); !sdl) {
            std::fprintf(stderr, "looline-tool shot: cannot draw: %s\n", sdl.ErrorText().c_str());
            return 2;
        }
        // The kind of shot is chosen by looking for its flag anywhere among the arguments, in a
        // fixed order: popup, sprite, screen, test scene, then a plain level. With both --popup
        // and --test-scene the popup wins. The arguments are passed on whole, so the chosen
        // function meets its flag again and parses it itself.
        const bool testScene = std::find(rest.begin(), rest.end(), "--test-scene") != rest.end();
        if (std::find(rest.begin(), rest.end(), "--popup") != rest.end())
            return loo::tools::RunPopupShot(context, rest);
        if (std::find(rest.begin(), rest.end(), "--sprite") != rest.end())
            return loo::tools::RunSpriteShot(context, rest);
        if (std::find(rest.begin(), rest.end(), "--screen") != rest.end())
            return loo::tools::RunScreenShot(context, rest);
        return testScene ? loo::tools::RunTestSceneShot(context, rest) : loo::tools::RunShot(context, rest);
    }
    if (command == "demo")
        return loo::tools::RunDemo(context, rest);
    if (command == "preview")
        return loo::tools::RunPreview(context, rest);
    if (command == "pack")
        return loo::tools::RunPack(context, rest);
    if (command == "game")
        return loo::tools::RunGame(context, rest);
    if (command == "soak")
        return loo::tools::RunSoak(context, rest);
    // Reached by elimination: every other name accepted by the check above has returned by now.
    return loo::tools::RunCheckLevels(context, rest);
}
