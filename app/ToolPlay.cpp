// The headless subcommands: play and shot.

#include "app/Tool.hpp"
#include "app/ToolOptions.hpp"

#include "tools/levelplay/LevelPlayer.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/render/RenderSystem.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace loo::tools {

namespace {

// Tells a level number from a template name. "3" is a number; "3abc" is not, since stoi uses one
// character of four; "-1" parses but is negative, so it too is tried as a template name. The
// number may be written even when the result is false, so read it only on true.
bool ParseLevelArg(const std::string& arg, int& number) {
    if (arg.empty())
        return false;
    std::size_t used = 0;
    // stoi throws both when there are no digits and when the value does not fit an int. Either way
    // the text is not a level number, and OpenLevel goes on to look it up as a template.
    try {
        number = std::stoi(arg, &used);
    } catch (...) {
        return false;
    }
    return used == arg.size() && number >= 0;
}

/// A player with the level LEVEL (a number, or a template name) on stage; prints why and gives null when
/// it cannot. The sink, when given, hears the hub events from the level's very first one.
std::unique_ptr<LevelPlayer> OpenLevel(ToolContext& context, const std::string& level,
                                       std::function<void(const HubEvent&)> sink = {}) {
    eng::Result<std::unique_ptr<LevelPlayer>> made = LevelPlayer::Create(*context.m_store);
    if (!made) {
        std::fprintf(stderr, "%s\n", made.ErrorText().c_str());
        return nullptr;
    }
    std::unique_ptr<LevelPlayer> player = made.TakeValue();
    // Set before the level is loaded, or the events sent during loading would be lost.
    if (sink)
        player->SetEventSink(std::move(sink));
    int number = 0;
    const eng::Status loaded =
        ParseLevelArg(level, number) ? player->LoadNumber(number) : player->LoadTemplate(level);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.ErrorText().c_str());
        return nullptr;
    }
    return player;
}

/// The pointer script at `path`, read and parsed; prints why under `tool`'s name and gives nothing when
/// it cannot.
std::optional<std::vector<PointerCommand>> ReadScript(const char* tool, const std::string& path) {
    const eng::Result<std::string> text = ReadInputFile(path);
    if (!text) {
        std::fprintf(stderr, "looline-tool %s: %s\n", tool, text.ErrorText().c_str());
        return std::nullopt;
    }
    eng::Result<std::vector<PointerCommand>> script = ParsePointerScript(*text, path);
    // A parse can fail with several errors at once, and each gets its own line, so a script can be
    // corrected in one go.
    if (!script) {
        for (const std::string& e : script.Errors())
            std::fprintf(stderr, "%s\n", e.c_str());
        return std::nullopt;
    }
    return script.TakeValue();
}

} // namespace

// Returns 2 for a wrong command line and 1 when the script or the level cannot be loaded. Once the
// run has been made it returns 0, whether the level was won or lost, so a caller must read the
// outcome from the last line of output.
int RunPlay(ToolContext& context, const std::vector<std::string>& args) {
    std::string level, scriptPath;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A closing --script without a file fails this test and is taken as a plain word: "play
        // --script" makes it the level and ends in the usage text, "play 0 --script" reports it as
        // unexpected. Both return 2.
        if (args[i] == "--script" && i + 1 < args.size())
            scriptPath = args[++i];
        else if (level.empty())
            level = args[i];
        else {
            std::fprintf(stderr, "looline-tool play: unexpected argument \"%s\"\n", args[i].c_str());
            return 2;
        }
    }
    if (level.empty() || scriptPath.empty()) {
        std::fputs("usage: looline-tool play LEVEL --script FILE\n", stderr);
        return 2;
    }
    // Read before the level is opened, so a bad script ends the command with no event lines on
    // stdout.
    std::optional<std::vector<PointerCommand>> script = ReadScript("play", scriptPath);
    if (!script)
        return 1;
    auto player =
        OpenLevel(context, level, [](const HubEvent& e) { std::printf("%s\n", e.ToJsonLine().c_str()); });
    if (!player)
        return 1;
    PlayOutcome outcome = player->Run(*script);
    // Dumped without indentation, this is a single line like the events before it, so the whole
    // output can be read as JSON lines.
    nlohmann::ordered_json end = {
        {"frame", outcome.m_frame}, {"outcome", outcome.ResultName()}, {"reason", outcome.m_reason}};
    std::printf("%s\n", end.dump().c_str());
    return 0;
}

int RunShot(ToolContext& context, const std::vector<std::string>& args) {
    std::string level, out, scriptPath;
    float at = 1.0f;
    int width = 1080, height = 1920;
    bool solution = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Returns a reference, so running out of arguments needs a string that outlives the call,
        // hence the static. The empty text is then refused further on: by the strict parsers for
        // --at and --size, by the check after the loop for --out, by ReadScript for --script.
        auto next = [&]() -> const std::string& {
            static const std::string none;
            return i + 1 < args.size() ? args[++i] : none;
        };
        if (a == "--out")
            out = next();
        else if (a == "--at") {
            const auto parsed = ParseNumberOption("--at", next(), 0, kMaxPlaySeconds, "seconds");
            if (!parsed) {
                std::fprintf(stderr, "looline-tool shot: %s\n", parsed.ErrorText().c_str());
                return 2;
            }
            at = *parsed;
        } else if (a == "--script") {
            // A script replaces the solution run, and with it the use of --at: that value is still
            // checked, but the script's own length then decides the moment of the picture.
            scriptPath = next();
            solution = false;
        } else if (a == "--size") {
            const auto size = ParseSizeOption("--size", next());
            if (!size) {
                std::fprintf(stderr, "looline-tool shot: %s\n", size.ErrorText().c_str());
                return 2;
            }
            width = size->m_width;
            height = size->m_height;
        } else if (level.empty())
            level = a;
        else {
            std::fprintf(stderr, "looline-tool shot: unexpected argument \"%s\"\n", a.c_str());
            return 2;
        }
    }
    if (level.empty() || out.empty()) {
        std::fputs(
            "usage: looline-tool shot LEVEL --out FILE.png [--at SECONDS] [--script FILE] [--size WxH]\n",
            stderr);
        return 2;
    }
    auto player = OpenLevel(context, level);
    if (!player)
        return 1;
    if (solution) {
        PlayOutcome o = player->PlaySolutionUntil(at);
        std::printf("after %.2f s of the run: %s (%s)\n", at, o.ResultName(), o.m_reason.c_str());
    } else {
        std::optional<std::vector<PointerCommand>> script = ReadScript("shot", scriptPath);
        if (!script)
            return 1;
        // the picture is taken where the script ends; a closing "run S" of the script says how long after
        const bool runs = std::any_of(script->begin(), script->end(), [](const PointerCommand& c) {
            return c.m_kind == PointerCommand::Kind::Run;
        });
        // The search above accepts a Run anywhere in the script, not just at its end. Only a
        // script with none gets this one, with all its numbers zero, so it adds no waiting time of
        // its own.
        if (!runs)
            script->push_back(PointerCommand{PointerCommand::Kind::Run, 0, 0, 0, {}, 0});
        player->Run(*script);
    }
    // The player still owns the world here and has to outlive this call; the scene is drawn as the
    // run left it.
    if (const eng::Status written = eng::RenderSceneToPng(player->App().GetWorld(), out, width, height);
        !written) {
        std::fprintf(stderr, "looline-tool shot: %s\n", written.ErrorText().c_str());
        return 1;
    }
    std::printf("wrote %s\n", out.c_str());
    return 0;
}

} // namespace loo::tools
