// looline-tool soak: the monkey soak of the whole game (tools/gamerun/Soak.hpp).

#include "app/Tool.hpp"
#include "app/ToolOptions.hpp"

#include "tools/gamerun/Soak.hpp"

#include "engine/core/Log.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace loo::tools {

namespace {
const char* kSoakUsage =
    "usage: looline-tool soak [--runs N] [--seed S] [--seconds S] [--stuck S] [--shots DIR]\n"
    "                          [--bundle FILE]\n";

// Formats bytes with one decimal: 1572864 becomes "1.5 MiB". Even the largest 64-bit count takes
// 19 characters, so the buffer suffices.
std::string Mib(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

} // namespace

int RunSoak(ToolContext& context, const std::vector<std::string>& args) {
    SoakOptions options;
    options.m_start.m_dataDir = context.m_dataDir;
    options.m_start.m_contentDir = context.m_contentDir;
    options.m_start.m_generatedDir = context.m_generatedDir;
    // Prints the reason with the usage and yields the exit code 2, so each branch can report and
    // leave in one statement.
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "looline-tool soak: %s\n%s", why.c_str(), kSoakUsage);
        return 2;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that stands last without its value matches no branch and falls through to the
        // final else, as in: unexpected argument "--runs".
        const bool hasValue = i + 1 < args.size();
        if (a == "--runs" && hasValue) {
            auto runs = ParseWholeOption("--runs", args[++i], 1, 100000000, "a whole number");
            if (!runs)
                return fail(runs.ErrorText());
            // The upper limit of 100000000 given to the parser fits an int, so this cast loses
            // nothing.
            options.m_runs = static_cast<int>(runs.Value());
        } else if (a == "--seed" && hasValue) {
            // the seeds of the runs count up from here, so leave room for them below the top
            auto seed = ParseWholeOption("--seed", args[++i], 0, std::int64_t{1} << 53, "a whole number");
            if (!seed)
                return fail(seed.ErrorText());
            // The parser's lower limit of 0 rules out a negative number turning into a huge seed.
            // From the top seed, 2^53, even 100000000 runs counting up by one stay far below 2^64.
            options.m_seed = static_cast<std::uint64_t>(seed.Value());
        } else if (a == "--seconds" && hasValue) {
            auto seconds = ParseNumberOption("--seconds", args[++i], 1, 3600, "seconds");
            if (!seconds)
                return fail(seconds.ErrorText());
            options.m_runSeconds = seconds.Value();
        } else if (a == "--stuck" && hasValue) {
            auto seconds = ParseNumberOption("--stuck", args[++i], 0.5f, 3600, "seconds");
            if (!seconds)
                return fail(seconds.ErrorText());
            options.m_stuckSeconds = seconds.Value();
        } else if (a == "--shots" && hasValue) {
            options.m_failureShots = args[++i];
        } else if (a == "--bundle" && hasValue) {
            options.m_start.m_bundlePath = args[++i];
        } else {
            return fail("unexpected argument \"" + a + "\"");
        }
    }
    // Each line is flushed at once: stdout is usually block-buffered when piped to a file, and a
    // crash in a run would lose the lines still waiting.
    options.m_report = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    // the game's log would drown the report; its errors are counted and listed at the end
    eng::Log::SetStderrEnabled(false);
    // The memory figures are taken before the first run so that they can be compared with those in
    // the closing line.
    std::printf("soak: %d runs of %.0f s from seed %llu; peak RSS at the start %s (resident %s)\n",
                options.m_runs, options.m_runSeconds, static_cast<unsigned long long>(options.m_seed),
                Mib(PeakRssBytes()).c_str(), Mib(CurrentRssBytes()).c_str());
    std::fflush(stdout);
    // A steady clock, so that a change of the system time during a long soak cannot distort the
    // duration. Building the Soak is timed as well.
    const auto began = std::chrono::steady_clock::now();
    Soak soak(options);
    const SoakSummary& summary = soak.RunAll();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Nothing returns between switching the log off and this line. An early return added there
    // would have to switch it on again, or later errors would not reach stderr.
    eng::Log::SetStderrEnabled(true);
    std::printf("soak: what the runs saw (in how many runs for screens and popups, how often otherwise):\n");
    for (const auto& [what, count] : summary.m_seen)
        std::printf("  %-48s %ld\n", what.c_str(), count);
    if (!summary.m_errors.empty()) {
        std::printf("soak: error lines of the game's log:\n");
        for (const auto& [line, count] : summary.m_errors)
            std::printf("  %6ld x %s\n", count, line.c_str());
    }
    // Game time is frames divided by 60: 36000 frames are 600 s, and in 20 s of wall time that
    // makes 1800 frames/s. The rate is printed as 0 if no time was measured, which avoids a
    // division by zero.
    std::printf(
        "soak: %d runs, %d failed, %ld frames (%.0f s of game) in %.1f s of wall time (%.0f frames/s); "
        "peak RSS at the end %s (resident %s)\n",
        summary.m_runs, summary.m_failed, summary.m_frames, summary.m_frames / 60.0, wall,
        wall > 0 ? summary.m_frames / wall : 0.0, Mib(PeakRssBytes()).c_str(),
        Mib(CurrentRssBytes()).c_str());
    // Only the count of failed runs decides the exit code here; the error lines listed above are
    // printed but not tested.
    return summary.m_failed == 0 ? 0 : 1;
}

} // namespace loo::tools
