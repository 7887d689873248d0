// looline-tool shot --screen home|game: the game's screens from the main scene, rendered headless.

#include "app/Tool.hpp"
#include "app/ToolOptions.hpp"

#include "tools/levelplay/PointerScript.hpp"
#include "tools/screens/ScreenRig.hpp"

#include "game/core/MainController.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"
#include "game/scenes/GameSceneManager.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/core/World.hpp"
#include "engine/render/RenderSystem.hpp"

#include <charconv>
#include <cstdio>

namespace loo::tools {

namespace {

// Accepts a text only if all of it is one int: "12x" stops at the x, and an empty or overflowing
// text gives an error code. "12x" still leaves 12 in out, so callers must heed the result.
bool ParseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && p == end;
}

constexpr const char* kScreenUsage =
    "usage: looline-tool shot --screen home|game --out FILE.png [--level N] [--map-level N] [--at SECONDS]\n"
    "                         [--size WxH]\n";

} // namespace

// Returns 2 for a bad command line, 1 when the services, the scene or the picture fail, and 0 once
// the file is written.
int RunScreenShot(ToolContext& context, const std::vector<std::string>& args) {
    std::string screen, out;
    // A mapLevel of -2 stands for "not given": --map-level accepts -1 and up, so no argument can
    // produce it.
    int level = 0, mapLevel = -2, width = 1080, height = 1920;
    float at = 0.6f;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options come in pairs, and the value is checked before the name. A lone unknown word at
        // the end is therefore reported as lacking a value.
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "looline-tool shot: %s needs a value\n%s", a.c_str(), kScreenUsage);
            return 2;
        }
        const std::string& v = args[++i];
        bool ok = true;
        if (a == "--screen")
            screen = v;
        else if (a == "--out")
            out = v;
        else if (a == "--level")
            ok = ParseInt(v, level) && level >= 0;
        else if (a == "--map-level")
            ok = ParseInt(v, mapLevel) && mapLevel >= -1;
        else if (a == "--at" || a == "--size") {
            // the shared readers state their limits themselves
            std::string error;
            // Both branches leave error empty on success and keep the earlier value on failure, so
            // the one test after them serves both options.
            if (a == "--at") {
                const auto parsed = ParseNumberOption("--at", v, 0, kMaxPlaySeconds, "seconds");
                error = parsed ? "" : parsed.ErrorText();
                at = parsed ? *parsed : at;
            } else {
                const auto size = ParseSizeOption("--size", v);
                error = size ? "" : size.ErrorText();
                width = size ? size->m_width : width;
                height = size ? size->m_height : height;
            }
            if (!error.empty()) {
                std::fprintf(stderr, "looline-tool shot: %s\n", error.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "looline-tool shot: unexpected argument \"%s\"\n%s", a.c_str(),
                         kScreenUsage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "looline-tool shot: bad value \"%s\" for %s\n", v.c_str(), a.c_str());
            return 2;
        }
    }
    // screen starts empty, so leaving out --screen ends here too.
    if ((screen != "home" && screen != "game") || out.empty()) {
        std::fputs(kScreenUsage, stderr);
        return 2;
    }
    // The same width and height go to RenderSceneToPng at the end; change them together.
    eng::HeadlessApp app(1.0f / 60.0f, width, height);
    if (auto made = CreateRunServices(*context.m_store); !made) {
        std::fprintf(stderr, "looline-tool shot: %s\n", made.ErrorText().c_str());
        return 1;
    }
    // Set ahead of LoadMainScene so that the scene is loaded with this level already in place. -1
    // is passed on like any other value.
    if (mapLevel >= -1)
        ConfigLoader::SetMapLevel(mapLevel);
    if (auto loaded = LoadMainScene(*context.m_store); !loaded) {
        std::fprintf(stderr, "looline-tool shot: %s\n", loaded.ErrorText().c_str());
        return 1;
    }
    auto* manager = app.GetWorld().FindObjectOfType<GameSceneManager>();
    if (!manager) {
        std::fputs("looline-tool shot: the main scene has no GameSceneManager\n", stderr);
        return 1;
    }
    app.Frames(6); // the home screen built on the first frames
    // The game screen is opened from the home screen, with the level handed to MainModel before
    // the scene is opened. For home, --level is parsed but has no effect.
    if (screen == "game") {
        MainModel::InitGameInfo(level);
        MainController::OpenScene(SceneType::Game);
        app.Frames(6);
    }
    // The --at time counts from here, after the frames that build the chosen screen, and not from
    // the start of the app.
    app.AdvanceGameTime(at);
    if (const eng::Status written = eng::RenderSceneToPng(app.GetWorld(), out, width, height); !written) {
        std::fprintf(stderr, "looline-tool shot: %s\n", written.ErrorText().c_str());
        return 1;
    }
    std::printf("wrote %s\n", out.c_str());
    return 0;
}

} // namespace loo::tools
