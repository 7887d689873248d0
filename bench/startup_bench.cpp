// How long a player waits for the game: from the start of the process to a home screen that takes a
// tap, in a headless run of the real start-up (`looline-tool game --real-time --until-home`: the loading
// scene, the encrypted bundle decrypted on worker threads, the main scene, the home screen's reveal), its
// frames paced on the clock at 60 a second as the window paces them. Each run is a fresh process with a
// fresh data folder (with no consent form to answer); the clock starts just before the process is
// created and stops when the process says the home screen is interactive. The line to read is
//     median: S s   ratio to the 2.5 s floor: R   (target <= 2.55 s)
// The floor is the 2-second bar plus the 0.5-second reveal. The start-up's own order adds frames on top of
// it, and the next line prints the floor they make: the frames the run took to the interactive home screen
// at 1/60 s each. They are, at 60 a second:
//   frames   1-120  the bar's 2 s (its tween is started while the loading scene is built, before the first
//                   frame, so the first frame already advances it); the bundle was ready long before, so
//                   loading-end and the activation request come in frame 120 itself
//   frame      121  the main scene replaces the loading scene; the scene manager's first frame asks for
//                   the home screen
//   frames 122-124  the scene manager's three one-frame waits (before the old screen goes, before the
//                   template is picked, before it is built: the home screen exists from frame 124)
//   frame      125  the zero-second delay ends on the next frame: the reveal's fade starts
//   frames 126-155  the fade's 0.5 s (created in frame 125, it shows its start value there)
// so 155 frames, 2.583 s, before the process's own start is counted.
//
// Then the memory: the process's peak resident size, and the bundle pipeline's growth of it (from the
// moment the bundle starts loading to the main scene waiting at its activation point) against the size
// of the bundle file: the ciphertext is never held whole beside the plaintext, so about 1.0 plus what the
// main scene's objects take.
//
//   startup_bench [--runs N] [--tool PATH] [--bundle FILE]
//
// Arguments of Google Benchmark (--benchmark_...) are accepted and ignored, so bench/run can pass its
// own to every program. On a shared machine quote the median, not a single run.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

struct RunFigures {
    double m_seconds = 0;
    long m_peakRssKiB = 0;
    double m_pipelineGrowthBytes = -1;
    double m_bundleBytes = -1;
    /// Process creation to the runner's start (loading the program, its libraries, static set-up).
    double m_processSeconds = -1;
    /// The runner's start: the store, the content, the loading scene built; no frame yet.
    double m_beginSeconds = -1;
    /// Frames run until the home screen took a tap.
    double m_frames = -1;
};

/// The number after "\"key\":" in a JSON line, if any (the runner's outcome line is flat).
std::optional<double> NumberAfter(const std::string& line, const std::string& key) {
    const std::string needle = "\"" + key + "\":";
    const std::size_t at = line.find(needle);
    if (at == std::string::npos)
        return std::nullopt;
    const char* start = line.c_str() + at + needle.size();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start)
        return std::nullopt;
    return value;
}

std::optional<RunFigures> RunOnce(const std::string& tool, const std::string& bundle, int index) {
    std::random_device rd;
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("looline-startup-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(data);
    {
        // a player whose region needs no consent: a new player's consent form waits for a person, and a
        // returning player, who answered it before, never sees it either
        std::ofstream settings(data / "settings.json");
        settings << R"({"consent": {"required": false}})"
                 << "\n";
    }
    int out[2];
    if (pipe(out) != 0) {
        std::perror("startup_bench: pipe");
        return std::nullopt;
    }
    std::vector<std::string> args = {tool,          "--data-dir",   data.string(), "game",
                                     "--real-time", "--until-home", "--until",     "30"};
    if (!bundle.empty()) {
        args.push_back("--bundle");
        args.push_back(bundle);
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto began = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("startup_bench: fork");
        return std::nullopt;
    }
    const std::string errors = (data / "stderr.txt").string();
    if (child == 0) {
        // what the game logs would interleave with the figures; it is shown when a run fails
        if (FILE* err = std::fopen(errors.c_str(), "w"))
            dup2(fileno(err), STDERR_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        std::perror("startup_bench: exec");
        _exit(127);
    }
    close(out[1]);

    RunFigures figures;
    bool home = false;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            const std::string line = pending.substr(0, nl);
            if (line.find("\"homeInteractive\":true") == std::string::npos)
                continue;
            if (!home)
                figures.m_seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            home = true;
            figures.m_pipelineGrowthBytes = NumberAfter(line, "pipelineRssGrowthBytes").value_or(-1);
            figures.m_bundleBytes = NumberAfter(line, "bundleBytes").value_or(-1);
            if (const auto wall = NumberAfter(line, "wallSeconds"))
                figures.m_processSeconds = figures.m_seconds - *wall;
            figures.m_beginSeconds = NumberAfter(line, "startSeconds").value_or(-1);
            figures.m_frames = NumberAfter(line, "frame").value_or(-1);
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    figures.m_peakRssKiB = usage.ru_maxrss;
    const bool ok = home && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) {
        std::fprintf(stderr, "startup_bench: run %d did not reach an interactive home screen (status %d):\n",
                     index, status);
        if (FILE* err = std::fopen(errors.c_str(), "r")) {
            char line[1024];
            while (std::fgets(line, sizeof line, err))
                std::fputs(line, stderr);
            std::fclose(err);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    if (!ok)
        return std::nullopt;
    return figures;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string tool = LOO_TOOL;
    std::string bundle;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "startup_bench: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--runs") {
            const std::string v = value();
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end || n < 1 || n > 100) {
                std::fprintf(stderr, "startup_bench: --runs takes 1 to 100, not \"%s\"\n", v.c_str());
                return 2;
            }
            runs = static_cast<int>(n);
        } else if (a == "--tool") {
            tool = value();
        } else if (a == "--bundle") {
            bundle = value();
        } else if (a.rfind("--benchmark_", 0) == 0) {
            continue;
        } else {
            std::fprintf(stderr, "usage: startup_bench [--runs N] [--tool PATH] [--bundle FILE]\n");
            return 2;
        }
    }

    std::vector<double> seconds, rss, growth, process, begin, frames;
    double bundleBytes = -1;
    // one run first that is not counted: it brings the programs and the bundle into the page cache
    if (!RunOnce(tool, bundle, 0))
        return 1;
    for (int i = 1; i <= runs; ++i) {
        const std::optional<RunFigures> run = RunOnce(tool, bundle, i);
        if (!run)
            return 1;
        std::printf("run %d: %.3f s to an interactive home screen (process start %.3f s, loading scene built "
                    "%.3f s, then the frames), peak resident %.1f MiB\n",
                    i, run->m_seconds, run->m_processSeconds, run->m_beginSeconds,
                    static_cast<double>(run->m_peakRssKiB) / 1024.0);
        seconds.push_back(run->m_seconds);
        rss.push_back(static_cast<double>(run->m_peakRssKiB) * 1024.0);
        if (run->m_pipelineGrowthBytes >= 0)
            growth.push_back(run->m_pipelineGrowthBytes);
        bundleBytes = run->m_bundleBytes;
        process.push_back(run->m_processSeconds);
        begin.push_back(run->m_beginSeconds);
        frames.push_back(run->m_frames);
    }
    const double median = Median(seconds);
    std::printf("start to interactive home: median %.3f s (min %.3f, max %.3f, %d runs)\n", median,
                *std::min_element(seconds.begin(), seconds.end()),
                *std::max_element(seconds.begin(), seconds.end()), runs);
    std::printf("median: %.3f s   ratio to the 2.5 s floor: %.3f   (target <= 2.55 s)\n", median,
                median / 2.5);
    // the same in every run: the frame count is fixed by the start-up's order, not by the machine
    const double frameCount = Median(frames);
    if (frameCount > 0) {
        const double frameFloor = frameCount / 60.0;
        std::printf(
            "floor of the start-up's frames: %.0f frames x 1/60 s = %.3f s (2.5 s floor + %.0f frames); "
            "measured %.3f s = that floor + %.3f s\n",
            frameCount, frameFloor, frameCount - 150.0, median, median - frameFloor);
    }
    std::printf(
        "of which before the first frame: process start %.3f s, loading scene built %.3f s (medians)\n",
        Median(process), Median(begin));
    std::printf("peak resident size: median %.1f MiB\n", Median(rss) / (1024.0 * 1024.0));
    if (!growth.empty() && bundleBytes > 0)
        std::printf(
            "bundle pipeline growth of the resident size / bundle size: %.2f   (%.0f of %.0f bytes)\n",
            Median(growth) / bundleBytes, Median(growth), bundleBytes);
    else
        std::printf("bundle pipeline memory: not reported by the runner\n");
    return 0;
}
