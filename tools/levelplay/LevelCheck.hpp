#pragma once
// Proof that a level is fair, not one lucky run. Cars drive from the level's first frame, so the moment the
// last finger lifts decides where they are when the run starts; a player's finger never follows a route
// exactly. A level passes when:
//   - its hint routes win at least the threshold share of runs over a sweep of lift moments, traced exactly,
//     and again with the routes' inner points jittered (a fixed seed, so every check sees the same runs);
//   - each of its trap scripts (levels/scripts/<level template>-*.txt) loses at least the threshold share
//     of runs over the same sweep;
//   - where its LevelInfo claims a trap, straight lines from each character to its toilet lose at least the
//     threshold share as well.
// The lift moment only matters when something moves before the run (a car): a board with nothing moving
// plays one run for all moments, since the simulation is deterministic.
// Its slack is how much later the slowest character could arrive and still win: a tight timing puzzle
// has little of it.

#include "tools/levelplay/LevelPlayer.hpp"

#include "engine/assets/Assets.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loo::tools {

struct CheckSettings {
    /// Lift moments: 0, step, 2 step … up to `until` seconds.
    float m_until = 10;
    float m_step = 0.1f;
    /// Jittered runs of the hint routes, spread over the lift moments; each inner point moves by up to
    /// `m_jitter` world units along each axis.
    int m_jitterRuns = 20;
    float m_jitter = 0.25f;
    std::uint32_t m_seed = 20261225;
    float m_traceSpeed = 12;
    /// The share of runs that must win (hints) or lose (traps, straight lines).
    double m_threshold = 0.95;
    /// Slack is searched in these steps up to the maximum, at lift moments `m_slackEvery` seconds apart.
    float m_slackStep = 0.25f;
    float m_slackMax = 1.5f;
    float m_slackEvery = 2;
    /// Where the trap scripts live ("" for none).
    std::filesystem::path m_scriptsDir;
};

struct RunShare {
    int m_runs = 0;
    int m_hits = 0;
    double Share() const { return m_runs == 0 ? 0.0 : static_cast<double>(m_hits) / m_runs; }
    void Add(bool hit) {
        ++m_runs;
        m_hits += hit;
    }
};

struct TrapShare {
    std::string m_name;
    RunShare m_lost;
};

struct LevelReport {
    std::string m_label;
    /// Something on the board moves before the run, so the lift moment matters.
    bool m_moving = false;
    RunShare m_hintWins;
    RunShare m_jitterWins;
    std::vector<TrapShare> m_traps;
    /// Set when the level claims a trap for straight lines.
    std::optional<RunShare> m_straightLost;
    /// Seconds of slack; `m_slackCapped` when it reached the searched maximum.
    float m_slack = 0;
    bool m_slackCapped = false;
    std::vector<std::string> m_failures;
    std::int64_t m_frames = 0;
    double m_gameSeconds = 0;
    bool Passed() const { return m_failures.empty(); }
};

/// Which level to check: a catalogue number, or a template name when `m_template` is set.
struct LevelToCheck {
    int m_number = 0;
    std::string m_template;
};

/// Checks one level; every run is a fresh stage in the current thread's World.
LevelReport CheckLevel(eng::AssetStore& store, const LevelToCheck& level, const CheckSettings& settings);

/// The inner points of `points` moved by up to `amount` along each axis; the first and last stay.
std::vector<eng::Vector2> Jittered(const std::vector<eng::Vector2>& points, float amount, std::uint32_t seed);

/// The lift moments of the sweep.
std::vector<float> LiftMoments(const CheckSettings& settings);

} // namespace loo::tools
