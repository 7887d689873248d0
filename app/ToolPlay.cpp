// The headless subcommands: play and check-levels.

#include "app/Tool.hpp"
#include "app/ToolOptions.hpp"

#include "tools/levelplay/LevelPlayer.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/render/RenderSystem.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace loo::tools {

namespace {

bool ParseLevelArg(const std::string& arg, int& number) {
    if (arg.empty())
        return false;
    std::size_t used = 0;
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
    std::string error;
    auto player = LevelPlayer::Create(*context.m_store, error);
    if (!player) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    if (sink)
        player->SetEventSink(std::move(sink));
    int number = 0;
    const bool loaded =
        ParseLevelArg(level, number) ? player->LoadNumber(number, error) : player->LoadTemplate(level, error);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    return player;
}

double PeakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace

int RunPlay(ToolContext& context, const std::vector<std::string>& args) {
    std::string level, scriptPath;
    for (std::size_t i = 0; i < args.size(); ++i) {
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
    const eng::Result<std::string> text = ReadInputFile(scriptPath);
    if (!text) {
        std::fprintf(stderr, "looline-tool play: %s\n", text.ErrorText().c_str());
        return 1;
    }
    auto script = ParsePointerScript(*text, scriptPath);
    if (!script.Ok()) {
        for (auto& e : script.m_errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    auto player =
        OpenLevel(context, level, [](const HubEvent& e) { std::printf("%s\n", e.ToJsonLine().c_str()); });
    if (!player)
        return 1;
    PlayOutcome outcome = player->Run(script.m_commands);
    nlohmann::ordered_json end = {
        {"frame", outcome.m_frame}, {"outcome", outcome.ResultName()}, {"reason", outcome.m_reason}};
    std::printf("%s\n", end.dump().c_str());
    return 0;
}

int RunCheckLevels(ToolContext& context, const std::vector<std::string>& args) {
    float speed = 12.0f;
    // level templates named on the command line are checked instead of the catalogue (new levels before
    // they join it)
    std::vector<std::string> templates;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--speed" && i + 1 < args.size()) {
            const auto parsed = ParseNumberOption("--speed", args[++i], kMinTraceSpeed, kMaxTraceSpeed,
                                                  "world units a second");
            if (!parsed) {
                std::fprintf(stderr, "looline-tool check-levels: %s\n", parsed.ErrorText().c_str());
                return 2;
            }
            speed = *parsed;
        } else if (args[i].rfind("--", 0) != 0)
            templates.push_back(args[i]);
        else {
            std::fprintf(stderr, "looline-tool check-levels: unexpected argument \"%s\"\n", args[i].c_str());
            return 2;
        }
    }
    std::string error;
    int count = static_cast<int>(templates.size());
    if (templates.empty()) {
        auto probe = LevelPlayer::Create(*context.m_store, error);
        if (!probe) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        count = probe->Stage().LevelCount();
    }
    if (count == 0) {
        std::fputs("check-levels: the level catalogue is empty\n", stderr);
        return 1;
    }
    int failures = 0;
    std::int64_t frames = 0;
    double simulated = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        auto player = LevelPlayer::Create(*context.m_store, error);
        std::string name;
        PlayOutcome outcome;
        if (!player) {
            outcome.m_reason = error;
        } else {
            name = templates.empty() ? player->Stage().LevelName(i) : templates[static_cast<std::size_t>(i)];
            const bool loaded =
                templates.empty() ? player->LoadNumber(i, error) : player->LoadTemplate(name, error);
            if (!loaded)
                outcome.m_reason = error;
            else
                outcome = player->PlaySolution(speed);
            frames += player->FramesRun();
            simulated += eng::Time::UnscaledTime();
        }
        const bool won = outcome.m_result == PlayResult::Win;
        failures += !won;
        std::printf("level %2d (%s): %s%s%s\n", i, name.c_str(),
                    won ? "won" : "FAILED: ", won ? "" : outcome.m_reason.c_str(),
                    won ? (" in " + std::to_string(outcome.m_frame) + " frames").c_str() : "");
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%d of %d levels won; %lld frames simulated (%.1f s of game) in %.3f s: %.0f frames/s, %.0f times "
        "real time; peak memory %.1f MB\n",
        count - failures, count, static_cast<long long>(frames), simulated, wall,
        wall > 0 ? frames / wall : 0.0, wall > 0 ? simulated / wall : 0.0, PeakMemoryMb());
    return failures == 0 ? 0 : 1;
}

int RunShot(ToolContext& context, const std::vector<std::string>& args) {
    std::string level, out, scriptPath;
    float at = 1.0f;
    int width = 1080, height = 1920;
    bool solution = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
        const eng::Result<std::string> text = ReadInputFile(scriptPath);
        if (!text) {
            std::fprintf(stderr, "looline-tool shot: %s\n", text.ErrorText().c_str());
            return 1;
        }
        auto script = ParsePointerScript(*text, scriptPath);
        if (!script.Ok()) {
            for (auto& e : script.m_errors)
                std::fprintf(stderr, "%s\n", e.c_str());
            return 1;
        }
        script.m_commands.push_back(PointerCommand{PointerCommand::Kind::Run, 0, 0, 0, {}, 0});
        player->Run(script.m_commands);
    }
    std::string error;
    if (!eng::RenderSceneToPng(player->App().GetWorld(), out, width, height, error)) {
        std::fprintf(stderr, "looline-tool shot: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s\n", out.c_str());
    return 0;
}

} // namespace loo::tools
