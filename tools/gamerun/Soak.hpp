#pragma once
// The monkey soak: the whole game headless (GameRunner), run after run, each from the first frame of the
// start-up with a player's store of its own, driven by random input on whatever is on screen: presses on
// every widget the pointer can reach (so screens, popups, overlays and the platform stand-ins' panels are
// all covered as they are, without the soak knowing them), presses and drags anywhere, lines from the
// characters, now and then a level's own solution (so levels are won and the win, rescue and collection
// popups come up), the back key, typed text, the hidden three-corner sequence and the network dropping out.
//
// A run fails on:
// - a screen with no widget the pointer can press for `m_stuckSeconds` (30 s) of the fixed-step clock (the
//   clock that keeps going when game time stands still, so a frozen game is caught too);
// - points or the highest completed level going down (the developer panel may set the level: after it has
//   been open, only the points are checked);
// - a store that, read back after the player left (the back key on the home screen), holds other progress
//   than the game had; the game is then started again on the same store;
// - the game data not loading, or the game not starting.
// A crash or an assertion stops the process; the soak names the run and the seed to replay before it goes.
//
// Every run's seed is the soak's seed plus the run's number, so one failing run replays alone with
// `--runs 1 --seed` that seed. Deterministic: the fixed step, the seeded boss reactions and a network that
// only the soak switches.

#include "game/GameStart.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace loo::tools {

struct SoakOptions {
    int m_runs = 1;
    std::uint64_t m_seed = 1;
    /// Fixed-step seconds each run plays.
    float m_runSeconds = 60;
    float m_stuckSeconds = 30;
    /// The content and the bundle; each run's store lives in a folder of its own under m_start.m_dataDir,
    /// removed after the run.
    GameStartOptions m_start;
    /// The testers' settings file every run gets (platform/settings/TesterSettings.hpp); empty: each run
    /// gets settings of its own, drawn from its seed.
    std::string m_settings;
    /// Where a failed run leaves a picture of its screen (soak-SEED.png); empty: no pictures.
    std::filesystem::path m_failureShots;
    /// Stops after this many failed runs.
    int m_maxFailures = 10;
    /// Progress and failure lines, as they come.
    std::function<void(const std::string&)> m_report;
};

struct SoakRunResult {
    bool m_ok = true;
    std::string m_failure;
    /// The last lines of the game before the failure (hub events, screens, popups, the monkey's actions).
    std::vector<std::string> m_lastLines;
};

struct SoakSummary {
    int m_runs = 0;
    int m_failed = 0;
    /// How often each thing was seen over all runs: "screen home", "popup Win", "event Lose", "action tap",
    /// "quit"… so a reader can tell what the monkey reached.
    std::map<std::string, long> m_seen;
    /// Error lines of the game's log, with how often each came.
    std::map<std::string, long> m_errors;
    long m_frames = 0;
};

class Soak {
public:
    explicit Soak(SoakOptions options);

    /// Plays run number `run` with `seed`; counts what it saw into the summary.
    SoakRunResult RunOne(int run, std::uint64_t seed);
    /// Every run in turn; stops early after m_maxFailures failed runs.
    const SoakSummary& RunAll();
    const SoakSummary& Summary() const { return m_summary; }

    /// The replay command of a run.
    static std::string ReplayCommand(std::uint64_t seed, float runSeconds);

private:
    SoakOptions m_options;
    SoakSummary m_summary;
};

/// Peak and current resident set size of this process, in bytes (0 where the system does not say).
std::int64_t PeakRssBytes();
std::int64_t CurrentRssBytes();

} // namespace loo::tools
