// looline-tool game: the whole game headless, from the first frame of the start-up.

#include "app/Tool.hpp"
#include "app/ToolOptions.hpp"

#include "tools/gamerun/GameRunner.hpp"

#include <cmath>
#include <cstdio>

namespace loo::tools {

namespace {
// Plays the whole game without a window for the command-line tool. The tool's folders and the
// arguments are gathered into one set of run options, which the runner then takes over. Its lines
// go to standard output and complaints about the arguments to standard error. The exit code is 0
// when the runner reports success, 1 when it does not, and 2 when the arguments or the script are
// refused before any run.
const char* kGameUsage =
    "usage: looline-tool game [--script FILE] [--shot SECONDS FILE]... [--until SECONDS] [--app-id ID]\n"
    "                         [--bundle FILE] [--until-home] [--real-time]\n";

} // namespace

int RunGame(ToolContext& context, const std::vector<std::string>& args) {
    GameRunOptions options;
    options.m_start.m_dataDir = context.m_dataDir;
    options.m_start.m_contentDir = context.m_contentDir;
    options.m_start.m_generatedDir = context.m_generatedDir;
    // Returns the exit code as well as printing, so a caller can report and leave in one
    // statement.
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "looline-tool game: %s\n%s", why.c_str(), kGameUsage);
        return 2;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that lacks its value matches no branch below and is reported as an unexpected
        // argument.
        const bool hasValue = i + 1 < args.size();
        if (a == "--script" && hasValue) {
            const std::string file = args[++i];
            const eng::Result<std::string> text = ReadInputFile(file);
            if (!text)
                return fail(text.ErrorText());
            eng::Result<std::vector<GameCommand>> script = ParseGameScript(*text, file);
            if (!script.Ok()) {
                // A script can hold several mistakes, so each is printed on its own line, without
                // the usage text.
                for (const std::string& e : script.Errors())
                    std::fprintf(stderr, "%s\n", e.c_str());
                return 2;
            }
            options.m_commands = script.TakeValue();
        } else if (a == "--shot" && i + 2 < args.size()) {
            GameShot shot;
            auto seconds = ParseNumberOption("--shot", args[i + 1], 0, 3600, "seconds");
            if (!seconds)
                return fail(seconds.ErrorText());
            shot.m_seconds = seconds.Value();
            shot.m_path = args[i + 2];
            // Skips both values: with --shot at 0 the seconds are at 1 and the file at 2, and the
            // loop goes on at 3.
            i += 2;
            options.m_shots.push_back(std::move(shot));
        } else if (a == "--until" && hasValue) {
            auto seconds = ParseNumberOption("--until", args[++i], 0, 3600, "seconds");
            if (!seconds)
                return fail(seconds.ErrorText());
            options.m_untilSeconds = seconds.Value();
        } else if (a == "--app-id" && hasValue) {
            options.m_start.m_applicationId = args[++i];
        } else if (a == "--bundle" && hasValue) {
            options.m_start.m_bundlePath = args[++i];
        } else if (a == "--until-home") {
            options.m_untilHome = true;
        } else if (a == "--real-time") {
            options.m_realTime = true;
        } else {
            return fail("unexpected argument \"" + a + "\"");
        }
    }
    GameRunner runner([](const std::string& line) { std::printf("%s\n", line.c_str()); });
    // The options are moved into the runner and must not be read after this.
    const bool ok = runner.Run(std::move(options));
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace loo::tools
