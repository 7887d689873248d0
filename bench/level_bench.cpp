// The game's own figures on the real catalogue, each printed against its target:
//   - one frame of game logic and physics on the busiest level (the level with the most objects once on
//     stage), played along its hint routes: us_per_frame and budget_share_pct of the 16.7 ms a frame has
//     at 60 Hz, target at most 0.5 %;
//   - headless simulation of the whole catalogue, every level played along its hints in turn on one
//     thread, loading included: x_real_time (the median of five runs), target at least 3000;
//   - loading and unloading: 1,000 loads of every level in turn on one stage, each followed by the frame
//     that destroys the level it replaced: us_per_load, and the growth of the heap in use and of the
//     resident set over those 1,000 loads after a warm-up of 1,000 more, target 0 for the resident set
//     and at most 64 bytes for the heap (which moves by a block or two with the moment it is read: see
//     bench/run).
// The ratio_to_target counter is the figure divided by its target; below 1 meets a "most" target, at or
// above 1 meets a "least" one. Times are this thread's processor time (the machines are shared; on a quiet
// one it is the wall time of a headless run). Content is read from the source tree, as the designers'
// tools do; the hub recorder of the level player is part of what is timed, as in check-levels.

#include "tools/levelplay/LevelPlayer.hpp"

#include "game/Game.hpp"
#include "game/data/MainModel.hpp"
#include "platform/analytics/Analytics.hpp"

#include "engine/core/Core.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using loo::tools::LevelPlayer;
using loo::tools::PlayResult;

constexpr double kBudgetMicroseconds = 1.0e6 / 60.0;
constexpr double kFrameShareTargetPct = 0.5;
constexpr double kRealTimeTarget = 3000.0;
constexpr int kLoads = 1000;

/// Seconds of processor time this thread has used: on a shared machine the wall clock also counts the
/// time other processes had the processor, the thread's own clock does not.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

/// The game as the headless tools set it up: every type registered, the content of the source tree, the
/// player's store (in a folder of its own, loaded before anything can save) and the local services.
struct Game {
    std::filesystem::path m_dataDir;
    std::unique_ptr<eng::AssetStore> m_store;
    int m_levels = 0;

    Game() {
        loo::RegisterEverything();
        std::random_device rd;
        m_dataDir = std::filesystem::temp_directory_path() / ("looline-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dataDir);
        loo::MainModel::OpenStore(m_dataDir);
        loo::MainModel::Load();
        plat::Services::UseLocalServices(m_dataDir);
        m_store = std::make_unique<eng::AssetStore>(
            loo::OpenContent(loo::DefaultContentDir(), loo::DefaultGeneratedDir()));
        auto probe = Player();
        m_levels = probe ? probe->Stage().LevelCount() : 0;
    }
    ~Game() {
        std::error_code ec;
        std::filesystem::remove_all(m_dataDir, ec);
    }
    std::unique_ptr<LevelPlayer> Player() {
        auto player = LevelPlayer::Create(*m_store);
        if (!player) {
            Report(player.Errors());
            return nullptr;
        }
        return player.TakeValue();
    }
    static bool Load(LevelPlayer& player, int level) {
        const eng::Status loaded = player.LoadNumber(level);
        if (!loaded)
            Report(loaded.Errors());
        return loaded.Ok();
    }
    static void Report(const std::vector<std::string>& errors) {
        for (const std::string& e : errors)
            std::fprintf(stderr, "level_bench: %s\n", e.c_str());
    }
};

Game& TheGame() {
    static Game game;
    return game;
}

int CountObjects(const eng::GameObject& go) {
    int n = 1;
    for (const auto& child : go.GetChildren())
        n += CountObjects(*child);
    return n;
}

/// The level with the most objects on stage, -1 when none loads.
int BusiestLevel(Game& game, int& objects) {
    int busiest = -1;
    objects = 0;
    for (int i = 0; i < game.m_levels; ++i) {
        auto player = game.Player();
        if (!player || !Game::Load(*player, i))
            return -1;
        player->App().Frame();
        const int n = CountObjects(*player->Stage().Level());
        if (n > objects) {
            objects = n;
            busiest = i;
        }
    }
    return busiest;
}

void BM_BusiestLevelFrame(benchmark::State& state) {
    Game& game = TheGame();
    int objects = 0;
    const int level = BusiestLevel(game, objects);
    if (level < 0) {
        state.SkipWithError("a level does not load");
        return;
    }
    std::int64_t frames = 0;
    bool won = true;
    double seconds = 0;
    for (auto _ : state) {
        auto player = game.Player();
        if (!player || !Game::Load(*player, level)) {
            state.SkipWithError("the level does not load");
            return;
        }
        // only the frames count: building the world and the level is the load figure's
        const double start = ThreadSeconds();
        const auto outcome = player->PlaySolution();
        const double used = ThreadSeconds() - start;
        seconds += used;
        state.SetIterationTime(used);
        won = won && outcome.m_result == PlayResult::Win;
        frames += player->FramesRun();
    }
    if (!won)
        state.SkipWithError("the busiest level's hints do not win");
    const double usPerFrame = frames > 0 ? seconds * 1e6 / static_cast<double>(frames) : 0;
    const double share = 100.0 * usPerFrame / kBudgetMicroseconds;
    state.counters["level"] = level;
    state.counters["objects"] = objects;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = usPerFrame;
    state.counters["budget_share_pct"] = share;
    state.counters["ratio_to_target"] = share / kFrameShareTargetPct;
}
BENCHMARK(BM_BusiestLevelFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CatalogueSimulation(benchmark::State& state) {
    Game& game = TheGame();
    std::int64_t frames = 0;
    int wins = 0;
    double seconds = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int i = 0; i < game.m_levels; ++i) {
            auto player = game.Player();
            if (!player || !Game::Load(*player, i)) {
                state.SkipWithError("a level does not load");
                return;
            }
            wins += player->PlaySolution().m_result == PlayResult::Win;
            frames += player->FramesRun();
        }
        const double used = ThreadSeconds() - start;
        seconds += used;
        state.SetIterationTime(used);
    }
    const double simulated = static_cast<double>(frames) / 60.0;
    const double speed = seconds > 0 ? simulated / seconds : 0;
    state.counters["levels"] = game.m_levels;
    state.counters["wins"] = static_cast<double>(wins) / static_cast<double>(state.iterations());
    state.counters["game_s"] = simulated / static_cast<double>(state.iterations());
    state.counters["x_real_time"] = speed;
    state.counters["ratio_to_target"] = speed / kRealTimeTarget;
}
// the median of five runs: on a shared machine one run can be a third slower than the next
BENCHMARK(BM_CatalogueSimulation)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

/// Resident set size in KiB, from the kernel's own count.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_LevelLoadUnload(benchmark::State& state) {
    Game& game = TheGame();
    auto player = game.Player();
    if (!player || game.m_levels == 0) {
        state.SkipWithError("no stage or an empty catalogue");
        return;
    }
    auto load = [&](int i) {
        // the player's recorder keeps every hub event it saw: that is the tool's memory, not the game's
        player->Recorder().Clear();
        if (!Game::Load(*player, i % game.m_levels))
            return false;
        // the frame that destroys the level replaced (destroys are deferred to the end of a frame)
        player->App().Frame();
        return true;
    };
    // a warm-up as long as the measured run fills every cache that lives as long as the process (assets,
    // prototypes, glyphs) and brings every bounded queue to its bound (the attribution stand-in keeps the
    // earliest events until a start that never comes here), so that what is left is what loads leak
    for (int i = 0; i < kLoads; ++i)
        if (!load(i)) {
            state.SkipWithError("a level does not load");
            return;
        }
    // both heap figures are taken with the stage empty, so that they compare the same state
    player->Stage().UnloadLevel();
    player->App().Frame();
    const long heapBefore = static_cast<long>(mallinfo2().uordblks);
    const long rssBefore = ResidentKiB();
    long loads = 0;
    double seconds = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int i = 0; i < kLoads; ++i)
            if (!load(i)) {
                state.SkipWithError("a level does not load");
                return;
            }
        const double used = ThreadSeconds() - start;
        seconds += used;
        state.SetIterationTime(used);
        loads += kLoads;
    }
    player->Stage().UnloadLevel();
    player->App().Frame();
    const long heapGrowth = static_cast<long>(mallinfo2().uordblks) - heapBefore;
    state.counters["loads"] = static_cast<double>(loads);
    state.counters["us_per_load"] = 1e6 * seconds / static_cast<double>(loads);
    state.counters["heap_growth_bytes"] = static_cast<double>(heapGrowth);
    state.counters["rss_growth_kib"] = static_cast<double>(ResidentKiB() - rssBefore);
}
BENCHMARK(BM_LevelLoadUnload)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
