// check-levels: every level of the catalogue (or the named templates) proven fair over a sweep of lift
// moments and wobbly fingers, its traps proven to lose, one line of the table per level.
//
// The hubs and the World are one per process, so the levels are checked in worker processes (fork), each
// taking every Nth level and sending its reports back as JSON lines through a pipe.

#include "app/Tool.hpp"
#include "app/ToolOptions.hpp"

#include "tools/levelplay/LevelCheck.hpp"
#include "tools/levelplay/PointerScript.hpp"

#include "game/data/MainModel.hpp"

#include "engine/core/Log.hpp"
#include "platform/analytics/Analytics.hpp"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace loo::tools {

namespace {

using Json = nlohmann::json;

// The largest values check-levels' options take: beyond them a run only takes longer, never tells more.
constexpr float kMaxJitter = 20;
constexpr int kMaxJitterRuns = 10000;
constexpr int kMaxJobs = 256;

Json ShareJson(const RunShare& s) {
    return {{"runs", s.m_runs}, {"hits", s.m_hits}};
}
RunShare ShareFrom(const Json& j) {
    RunShare s;
    s.m_runs = j.at("runs").get<int>();
    s.m_hits = j.at("hits").get<int>();
    return s;
}

Json ToJson(int index, const LevelReport& r) {
    Json traps = Json::array();
    for (const TrapShare& t : r.m_traps)
        traps.push_back({{"name", t.m_name}, {"lost", ShareJson(t.m_lost)}});
    Json j = {{"index", index},
              {"label", r.m_label},
              {"moving", r.m_moving},
              {"hint", ShareJson(r.m_hintWins)},
              {"jitter", ShareJson(r.m_jitterWins)},
              {"traps", traps},
              {"slack", r.m_slack},
              {"slackCapped", r.m_slackCapped},
              {"failures", r.m_failures},
              {"frames", r.m_frames},
              {"seconds", r.m_gameSeconds}};
    if (r.m_straightLost)
        j["straight"] = ShareJson(*r.m_straightLost);
    return j;
}

LevelReport FromJson(const Json& j) {
    LevelReport r;
    r.m_label = j.at("label").get<std::string>();
    r.m_moving = j.at("moving").get<bool>();
    r.m_hintWins = ShareFrom(j.at("hint"));
    r.m_jitterWins = ShareFrom(j.at("jitter"));
    for (const Json& t : j.at("traps"))
        r.m_traps.push_back({t.at("name").get<std::string>(), ShareFrom(t.at("lost"))});
    if (j.contains("straight"))
        r.m_straightLost = ShareFrom(j.at("straight"));
    r.m_slack = j.at("slack").get<float>();
    r.m_slackCapped = j.at("slackCapped").get<bool>();
    r.m_failures = j.at("failures").get<std::vector<std::string>>();
    r.m_frames = j.at("frames").get<std::int64_t>();
    r.m_gameSeconds = j.at("seconds").get<double>();
    return r;
}

std::string Cell(const RunShare& s) {
    if (s.m_runs == 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%5.1f%%/%d", s.Share() * 100.0, s.m_runs);
    return text;
}

void PrintRow(int index, const LevelReport& r) {
    // the worst trap speaks for all of them
    RunShare worstTrap;
    for (const TrapShare& t : r.m_traps)
        if (worstTrap.m_runs == 0 || t.m_lost.Share() < worstTrap.Share())
            worstTrap = t.m_lost;
    char slack[16];
    std::snprintf(slack, sizeof slack, "%s%.2f", r.m_slackCapped ? ">=" : "", r.m_slack);
    std::printf("%5d  %-18s %-6s %-12s %-12s %-5zu %-12s %-12s %-7s %s\n", index, r.m_label.c_str(),
                r.m_moving ? "yes" : "no", Cell(r.m_hintWins).c_str(), Cell(r.m_jitterWins).c_str(),
                r.m_traps.size(), Cell(worstTrap).c_str(),
                r.m_straightLost ? Cell(*r.m_straightLost).c_str() : "-", slack,
                r.Passed() ? "ok" : "FAILED");
    for (const std::string& why : r.m_failures)
        std::printf("         %s: %s\n", r.m_label.c_str(), why.c_str());
}

double MaxRssMb(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](timeval t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// Runs `check(i)` for every i below `count` in `jobs` worker processes; gives the JSON lines they sent,
/// or an error when a worker died. Each worker takes the next unchecked level from a counter they share, so
/// one slow level does not hold back the levels dealt after it.
eng::Status RunWorkers(int count, int jobs, const std::function<void(int)>& begin,
                       const std::function<Json(int)>& check, std::map<int, Json>& results) {
    std::fflush(stdout);
    std::fflush(stderr);
    struct Worker {
        pid_t m_pid = -1;
        FILE* m_from = nullptr;
    };
    void* shared = mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return eng::Fail("cannot share the level counter with the workers");
    int* next = static_cast<int*>(shared);
    *next = 0;
    std::vector<Worker> workers;
    // when the next worker cannot start, the ones already running would check levels nobody reads and be
    // left as zombies: stop and reap them before giving up
    auto abandon = [&](const std::string& why) {
        const std::string reason = why + ": " + std::strerror(errno);
        for (Worker& worker : workers) {
            kill(worker.m_pid, SIGKILL);
            if (worker.m_from)
                std::fclose(worker.m_from);
            int status = 0;
            while (waitpid(worker.m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        munmap(shared, sizeof(int));
        return eng::Fail(reason);
    };
    for (int w = 0; w < jobs; ++w) {
        int fds[2];
        if (pipe(fds) != 0)
            return abandon("cannot make a pipe for a worker");
        const pid_t pid = fork();
        if (pid < 0) {
            const int error = errno;
            close(fds[0]);
            close(fds[1]);
            errno = error;
            return abandon("cannot start a worker process");
        }
        if (pid == 0) {
            close(fds[0]);
            FILE* to = fdopen(fds[1], "w");
            begin(w);
            for (int i = __atomic_fetch_add(next, 1, __ATOMIC_SEQ_CST); i < count;
                 i = __atomic_fetch_add(next, 1, __ATOMIC_SEQ_CST)) {
                std::fprintf(to, "%s\n", check(i).dump().c_str());
                std::fflush(to);
            }
            std::fclose(to);
            // no exit handlers: the parent owns the temporary folder they would remove
            _exit(0);
        }
        close(fds[1]);
        FILE* from = fdopen(fds[0], "r");
        if (!from) {
            const int error = errno;
            close(fds[0]);
            workers.push_back({pid, nullptr});
            errno = error;
            return abandon("cannot read from a worker");
        }
        workers.push_back({pid, from});
    }
    std::string error;
    for (Worker& worker : workers) {
        std::string line;
        int c = 0;
        while ((c = std::fgetc(worker.m_from)) != EOF) {
            if (c != '\n') {
                line.push_back(static_cast<char>(c));
                continue;
            }
            Json j = Json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.contains("index")) {
                error = "a worker sent a line that is not a report";
            } else {
                const int index = j["index"].get<int>();
                results[index] = std::move(j);
            }
            line.clear();
        }
        std::fclose(worker.m_from);
        int status = 0;
        waitpid(worker.m_pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            error = "a worker process died";
        }
    }
    munmap(shared, sizeof(int));
    if (!error.empty())
        return eng::Fail(error);
    return eng::Success();
}

} // namespace

int RunCheckLevels(ToolContext& context, const std::vector<std::string>& args) {
    CheckSettings settings;
    settings.m_scriptsDir = context.m_contentDir / "levels" / "scripts";
    int jobs = static_cast<int>(std::max(1u, std::min(std::thread::hardware_concurrency(), 8u)));
    // level templates named on the command line are checked instead of the catalogue (new levels before
    // they join it)
    std::vector<std::string> templates;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        const std::string value = hasValue ? args[i + 1] : "";
        eng::Status parsed;
        auto number = [&](float& out, float min, float max, const char* what) {
            eng::Result<float> read = ParseNumberOption(a, value, min, max, what);
            if (read)
                out = *read;
            else
                parsed = read.AsFailure();
        };
        auto whole = [&](int& out, int min, int max, const char* what) {
            eng::Result<std::int64_t> read = ParseWholeOption(a, value, min, max, what);
            if (read)
                out = static_cast<int>(*read); // inside [min, max], so it fits
            else
                parsed = read.AsFailure();
        };
        if (a == "--speed")
            number(settings.m_traceSpeed, kMinTraceSpeed, kMaxTraceSpeed, "world units a second");
        else if (a == "--step")
            // a finer step than a frame only repeats runs, and a tiny one would sweep for ever
            number(settings.m_step, 1.0f / 60.0f, kMaxPlaySeconds, "seconds");
        else if (a == "--until")
            number(settings.m_until, 0, kMaxPlaySeconds, "seconds");
        else if (a == "--jitter")
            // the board is about 11 by 20 units: a wider jitter only throws the route off it
            number(settings.m_jitter, 0, kMaxJitter, "world units");
        else if (a == "--jitter-runs")
            whole(settings.m_jitterRuns, 0, kMaxJitterRuns, "a number of runs");
        else if (a == "--slack-every")
            number(settings.m_slackEvery, 1.0f / 60.0f, kMaxPlaySeconds, "seconds");
        else if (a == "--jobs")
            whole(jobs, 1, kMaxJobs, "a number of worker processes");
        else if (a == "--quick") {
            // one run of each: the hints win, the traps lose, nothing swept (for the slow sanitizer builds)
            settings.m_step = 0;
            settings.m_jitterRuns = 0;
            settings.m_slackStep = 0;
            continue;
        } else if (a.rfind("--", 0) != 0) {
            templates.push_back(a);
            continue;
        } else {
            std::fprintf(stderr, "looline-tool check-levels: unexpected argument \"%s\"\n", a.c_str());
            return 2;
        }
        if (!parsed) {
            std::fprintf(stderr, "looline-tool check-levels: %s\n", parsed.ErrorText().c_str());
            return 2;
        }
        ++i;
    }
    int count = static_cast<int>(templates.size());
    if (templates.empty()) {
        auto probe = LevelPlayer::Create(*context.m_store);
        if (!probe) {
            std::fprintf(stderr, "%s\n", probe.ErrorText().c_str());
            return 1;
        }
        count = (*probe)->Stage().LevelCount();
    }
    if (count == 0) {
        std::fputs("check-levels: the level catalogue is empty\n", stderr);
        return 1;
    }
    jobs = std::min(jobs, count);
    std::printf(
        "check-levels: %d levels; lift moments 0-%.1f s every %.2f s where something moves before the "
        "run; %d jittered runs (up to %.2f units); %.0f %% must win (hints) or lose (traps); %d "
        "workers\n\n",
        count, settings.m_until, settings.m_step, settings.m_jitterRuns, settings.m_jitter,
        settings.m_threshold * 100.0, jobs);
    std::printf("%5s  %-18s %-6s %-12s %-12s %-5s %-12s %-12s %-7s %s\n", "level", "name", "moves",
                "hint wins", "jitter wins", "traps", "traps lose", "straight lose", "slack", "result");

    const auto start = std::chrono::steady_clock::now();
    std::map<int, Json> results;
    const eng::Status ran = RunWorkers(
        count, jobs,
        [&](int worker) {
            // a store of its own: workers saving the player's data into one file would race each other
            const std::filesystem::path dir = context.m_dataDir / ("check-worker-" + std::to_string(worker));
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            MainModel::OpenStore(dir);
            MainModel::Load();
            plat::Services::UseLocalServices(dir);
        },
        [&](int i) {
            LevelToCheck level;
            level.m_number = i;
            if (!templates.empty())
                level.m_template = templates[static_cast<std::size_t>(i)];
            return ToJson(i, CheckLevel(*context.m_store, level, settings));
        },
        results);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    int passed = 0;
    std::int64_t frames = 0;
    double simulated = 0;
    for (int i = 0; i < count; ++i) {
        auto it = results.find(i);
        if (it == results.end()) {
            std::printf("%5d  no report (the worker that had it stopped)\n", i);
            continue;
        }
        const LevelReport r = FromJson(it->second);
        PrintRow(i, r);
        passed += r.Passed();
        frames += r.m_frames;
        simulated += r.m_gameSeconds;
    }
    if (!ran)
        std::fprintf(stderr, "check-levels: %s\n", ran.ErrorText().c_str());
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    std::printf(
        "\n%d of %d levels pass. %lld frames (%.0f s of game) in %.2f s on %d workers: %.0f times real "
        "time in all, %.0f times real time per second of processor time (%.1f s); peak memory %.1f MB "
        "here, %.1f MB in the largest worker\n",
        passed, count, static_cast<long long>(frames), simulated, wall, jobs,
        wall > 0 ? simulated / wall : 0.0, cpu > 0 ? simulated / cpu : 0.0, cpu, MaxRssMb(RUSAGE_SELF),
        MaxRssMb(RUSAGE_CHILDREN));
    return ran && passed == count ? 0 : 1;
}

} // namespace loo::tools
