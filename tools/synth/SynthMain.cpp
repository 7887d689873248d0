// looline-synth: renders sound recipes to WAVE files. The work is done by the tool_synth library; this only
// reads the command line.

#include "tools/synth/Synth.hpp"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads the arguments once, left to right, into the options, a mode flag and a list of paths, and
// starts rendering only when the whole line has been accepted. Options can therefore stand before,
// between or after the two paths. The exit status is 0 for success or help, 1 when rendering fails
// and 2 for a refused command line.
constexpr const char* kUsage = "usage: looline-synth [--rate HZ] RECIPE.json OUT.wav\n"
                               "       looline-synth [--rate HZ] --all RECIPE_DIR OUT_DIR\n"
                               "Renders sound recipes to 16-bit mono WAVE files (44100 Hz unless --rate).\n";

int Usage(const char* problem) {
    std::fprintf(stderr, "looline-synth: %s\n%s", problem, kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The views point into argv, which lasts as long as the process, so nothing is copied.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    synth::RenderOptions options;
    bool all = false;
    std::vector<std::string_view> paths;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--all") {
            all = true;
        } else if (a == "--rate") {
            // Checked before the increment below, which would otherwise index past the last
            // argument.
            if (i + 1 == args.size())
                return Usage("--rate needs a number");
            const std::string_view v = args[++i];
            int rate = 0;
            auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), rate);
            // from_chars stops quietly at the first character it can't use: "48000Hz" gives 48000
            // with no error, and only the end pointer shows the leftover "Hz".
            if (ec != std::errc() || ptr != v.data() + v.size() || rate < synth::kMinSampleRate ||
                rate > synth::kMaxSampleRate)
                return Usage("--rate must be a whole number of Hz from 8000 to 192000");
            options.m_sampleRate = rate;
        } else if (a.starts_with("--")) {
            return Usage("unknown option");
        } else {
            paths.push_back(a);
        }
    }
    if (paths.size() != 2)
        return Usage("expected two paths");

    if (all) {
        const auto written = synth::RenderDirectory(paths[0], paths[1], options);
        for (const std::string& e : written.Errors())
            std::fprintf(stderr, "%s\n", e.c_str());
        // One failed recipe is enough for status 1, even when other clips were written.
        if (!written)
            return 1;
        // %s needs a terminated string, which a string_view doesn't promise, hence the copy.
        std::printf("looline-synth: %zu clips written to %s\n", written->size(),
                    std::string(paths[1]).c_str());
        return 0;
    }
    const eng::Status written = synth::RenderFile(paths[0], paths[1], options);
    if (!written) {
        std::fprintf(stderr, "%s\n", written.ErrorText().c_str());
        return 1;
    }
    return 0;
}
