/*
 * Judges one level by playing it again and again and counting how the runs end. Reading the level
 * comes first: it yields the solution routes, the straight lines, the start moments and the run
 * times that the later sweeps share. The sweeps play the solution as drawn and wobbled, expect
 * trap scripts and straight lines to lose, and last measure how late the slowest character may
 * arrive. Each run loads the level into a new player. A share of runs under the threshold becomes
 * a failure text in the report.
 */
#include "tools/levelplay/LevelCheck.hpp"

#include "game/gameplay/LevelInfo.hpp"
#include "game/gameplay/ObjectCar.hpp"
#include "game/gameplay/ObjectPlayer.hpp"
#include "game/gameplay/ObjectToilet.hpp"

#include "engine/core/Time.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace loo::tools {

// The same points, amount and seed give the same wobble. Each axis moves on its own by up to
// `amount`, and a route of two points or fewer comes back unchanged.
std::vector<eng::Vector2> Jittered(const std::vector<eng::Vector2>& points, float amount,
                                   std::uint32_t seed) {
    std::vector<eng::Vector2> out = points;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> offset(-amount, amount);
    // the first point must stay on the character and the last in the toilet: only the way between wobbles
    for (std::size_t i = 1; i + 1 < out.size(); ++i) {
        const float dx = offset(random);
        const float dy = offset(random);
        out[i] = {out[i].x + dx, out[i].y + dy};
    }
    return out;
}

// A step of zero or less means no sweep, just the moment 0. The small 1e-4 below keeps a quotient
// that rounds to just under 100 from losing the last moment.
std::vector<float> LiftMoments(const CheckSettings& settings) {
    std::vector<float> moments;
    if (settings.m_step <= 0) {
        moments.push_back(0);
        return moments;
    }
    // counted, not summed, so that 10 s in 0.1 s steps gives exactly 101 moments
    const int count = static_cast<int>(std::floor(settings.m_until / settings.m_step + 1e-4)) + 1;
    for (int i = 0; i < count; ++i)
        moments.push_back(static_cast<float>(i) * settings.m_step);
    return moments;
}

namespace {

/// The part of a template name the trap scripts are named after: "levels/level-13" -> "level-13".
std::string ScriptPrefix(const std::string& templateName) {
    const std::size_t slash = templateName.find_last_of('/');
    return slash == std::string::npos ? templateName : templateName.substr(slash + 1);
}

struct TrapScript {
    std::string m_name;
    std::vector<PointerCommand> m_commands;
};

// Holds references only, so the store, level, settings and report must outlive it. ReadLevel fills
// the private fields, and the sweeps rely on them.
class Checker {
public:
    Checker(eng::AssetStore& store, const LevelToCheck& level, const CheckSettings& settings,
            LevelReport& report)
        : m_store(store), m_level(level), m_settings(settings), m_report(report) {}

    void Check();

private:
    // On failure the reason goes into the report and the result is null, so each caller checks
    // before playing.
    std::unique_ptr<LevelPlayer> Open() {
        eng::Result<std::unique_ptr<LevelPlayer>> made = LevelPlayer::Create(m_store);
        if (!made) {
            Fail(made.ErrorText());
            return nullptr;
        }
        std::unique_ptr<LevelPlayer> player = made.TakeValue();
        const eng::Status loaded = m_level.m_template.empty() ? player->LoadNumber(m_level.m_number)
                                                              : player->LoadTemplate(m_level.m_template);
        if (!loaded) {
            Fail(loaded.ErrorText());
            return nullptr;
        }
        player->SetEndAtStop(true);
        return player;
    }
    // Reads the engine's global clock, so it belongs right after a run, before another player is
    // opened.
    void Account(LevelPlayer& player) {
        m_report.m_frames += player.FramesRun();
        m_report.m_gameSeconds += eng::Time::UnscaledTime();
    }
    // Keeps each text once: a level that fails to load in a hundred runs would otherwise fill the
    // report with the same line.
    void Fail(const std::string& why) {
        if (std::find(m_report.m_failures.begin(), m_report.m_failures.end(), why) ==
            m_report.m_failures.end())
            m_report.m_failures.push_back(why);
    }

    /// One run along `routes` after `delay` seconds, with `adjust` applied to the fresh level first.
    PlayOutcome PlayOnce(const std::vector<TracedRoute>& routes, float delay,
                         const std::function<void(eng::GameObject&)>& adjust = {}) {
        auto player = Open();
        if (!player)
            return {};
        // The change comes after loading and before the first played frame, so it holds for the
        // whole run.
        if (adjust && player->Stage().Level())
            adjust(*player->Stage().Level());
        PlayOutcome o = player->PlayRoutes(routes, delay, m_settings.m_traceSpeed);
        Account(*player);
        return o;
    }
    // The delay becomes a waiting command in front of the script; the script's own commands stay
    // as they are.
    PlayOutcome ScriptOnce(const std::vector<PointerCommand>& script, float delay) {
        auto player = Open();
        if (!player)
            return {};
        std::vector<PointerCommand> commands;
        if (delay > 0) {
            PointerCommand wait;
            wait.m_kind = PointerCommand::Kind::Seconds;
            wait.m_seconds = delay;
            commands.push_back(wait);
        }
        commands.insert(commands.end(), script.begin(), script.end());
        PlayOutcome o = player->Run(commands);
        Account(*player);
        return o;
    }

    bool ReadLevel();
    std::vector<TrapScript> ReadTraps();
    void SweepHints();
    void SweepTraps();
    void SweepStraightLines();
    void MeasureSlack();
    std::string Percent(const RunShare& share) const;

    eng::AssetStore& m_store;
    const LevelToCheck& m_level;
    const CheckSettings& m_settings;
    LevelReport& m_report;

    std::vector<TracedRoute> m_routes;
    std::vector<TracedRoute> m_straight;
    std::vector<float> m_moments;
    // One entry for each character, in the order GetComponentsInChildren finds them; MeasureSlack
    // uses the index to find the same character in a newly loaded level.
    std::vector<float> m_timeMoves;
    bool m_trap = false;
    std::string m_prefix;
};

// Must succeed before any sweep: false means the reason is already in the report and the fields
// are not fit for use.
bool Checker::ReadLevel() {
    auto player = Open();
    if (!player)
        return false;
    if (m_level.m_template.empty()) {
        m_report.m_label = player->Stage().LevelName(m_level.m_number);
        // A level labelled 13 gets "level-13", the same prefix that the template "levels/level-13"
        // gives, so both ways of naming it find the same trap scripts.
        m_prefix = "level-" + m_report.m_label;
    } else {
        m_report.m_label = m_level.m_template;
        m_prefix = ScriptPrefix(m_level.m_template);
    }
    std::string problem;
    m_routes = player->SolutionRoutes(problem);
    if (m_routes.empty()) {
        Fail(problem);
        return false;
    }
    eng::GameObject& level = *player->Stage().Level();
    if (const LevelInfo* info = level.GetComponentInChildren<LevelInfo>(true))
        m_trap = info->m_trap;

    std::vector<ObjectCar*> cars;
    level.GetComponentsInChildren(cars, true);
    // A car with fewer than two path points counts as standing still. If no car moves, the single
    // moment 0 replaces the whole sweep and saves the repeated loads.
    for (const ObjectCar* car : cars)
        m_report.m_moving = m_report.m_moving || car->path().size() >= 2;
    m_moments = m_report.m_moving ? LiftMoments(m_settings) : std::vector<float>{0.0f};

    std::vector<ObjectPlayer*> players;
    level.GetComponentsInChildren(players, true);
    std::vector<ObjectToilet*> toilets;
    level.GetComponentsInChildren(toilets, true);
    std::vector<bool> taken(toilets.size(), false);
    // Toilets are handed out in character order, not by the best overall pairing. With two
    // characters of one type at x 1 and 3 and toilets at 4 and -5, the first takes 4 and the
    // second is left with -5, though 4 was nearer to it.
    for (const ObjectPlayer* p : players) {
        m_timeMoves.push_back(p->m_timeMove);
        // the obvious line: to the nearest free toilet that takes this character
        const eng::Vector2 from = p->GetTransform().GetPosition().xy();
        int best = -1;
        float bestDistance = 0;
        for (std::size_t t = 0; t < toilets.size(); ++t) {
            const auto& types = toilets[t]->m_types;
            if (taken[t] || std::find(types.begin(), types.end(), p->m_type) == types.end())
                continue;
            const float d = eng::Vector2::Distance(from, toilets[t]->GetTransform().GetPosition().xy());
            // -1 marks that nothing is chosen yet, so the first fitting toilet is always taken; on
            // equal distances the earlier one stays.
            if (best < 0 || d < bestDistance) {
                best = static_cast<int>(t);
                bestDistance = d;
            }
        }
        // With no fitting toilet left, this character simply gets no straight line.
        if (best < 0)
            continue;
        taken[static_cast<std::size_t>(best)] = true;
        const eng::Vector2 to = toilets[static_cast<std::size_t>(best)]->GetTransform().GetPosition().xy();
        m_straight.push_back(
            {std::string("straight line of the ") + (p->m_type == PlayerType::Boy ? "boy" : "girl"),
             {from, to},
             0});
    }
    Account(*player);
    return true;
}

// No scripts folder means no traps, not a failure. A script that cannot be read or parsed is a
// failure, but the others are still tried.
std::vector<TrapScript> Checker::ReadTraps() {
    std::vector<TrapScript> traps;
    std::error_code ec;
    if (m_settings.m_scriptsDir.empty() || !std::filesystem::is_directory(m_settings.m_scriptsDir, ec))
        return traps;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_settings.m_scriptsDir, ec)) {
        const std::string name = entry.path().filename().string();
        // The dash after the prefix keeps level-1 from picking up the scripts of level-13.
        if (entry.path().extension() == ".txt" && name.rfind(m_prefix + "-", 0) == 0)
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the traps in the same order in every report.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        eng::Result<std::vector<PointerCommand>> script =
            ParsePointerScript(text.str(), file.filename().string());
        if (!in || !script.Ok()) {
            Fail(in ? script.Errors().front() : "cannot read " + file.string());
            continue;
        }
        // Cuts the prefix and its dash: "level-13-loop.txt" with the prefix "level-13" gives the
        // name "loop".
        traps.push_back({file.stem().string().substr(m_prefix.size() + 1), script.TakeValue()});
    }
    return traps;
}

// Turns the fraction into text for the failure lines: 96 hits in 101 runs read "95.0 % of 101".
std::string Checker::Percent(const RunShare& share) const {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %% of %d", share.Share() * 100.0, share.m_runs);
    return text;
}

void Checker::SweepHints() {
    std::string firstLoss;
    for (float moment : m_moments) {
        const PlayOutcome o = PlayOnce(m_routes, moment);
        m_report.m_hintWins.Add(o.m_result == PlayResult::Win);
        // Only the earliest losing moment is kept, as a starting point for whoever looks into the
        // failure.
        if (o.m_result != PlayResult::Win && firstLoss.empty()) {
            char at[32];
            std::snprintf(at, sizeof at, " at %.1f s", moment);
            firstLoss = o.m_reason + at;
        }
    }
    for (int j = 0; j < m_settings.m_jitterRuns; ++j) {
        // spread the jittered runs over the moments, so that wobble and timing are tried together
        const float moment = m_moments[static_cast<std::size_t>(j) * 37 % m_moments.size()];
        std::vector<TracedRoute> routes = m_routes;
        // Each route of each run gets a seed of its own as long as there are at most 131 routes:
        // run 2, route 1 adds 263 to the base seed.
        for (std::size_t r = 0; r < routes.size(); ++r)
            routes[r].m_points = Jittered(routes[r].m_points, m_settings.m_jitter,
                                          m_settings.m_seed + static_cast<std::uint32_t>(j * 131 + r));
        const PlayOutcome o = PlayOnce(routes, moment);
        m_report.m_jitterWins.Add(o.m_result == PlayResult::Win);
    }
    if (m_report.m_hintWins.Share() < m_settings.m_threshold)
        Fail("the hint wins only " + Percent(m_report.m_hintWins) + " runs (first loss: " + firstLoss + ")");
    // With jittered runs switched off there is nothing to judge, so the share is not looked at.
    if (m_settings.m_jitterRuns > 0 && m_report.m_jitterWins.Share() < m_settings.m_threshold)
        Fail("the jittered hint wins only " + Percent(m_report.m_jitterWins) + " runs");
}

// Counts losses, the reverse of the hint sweep: a trap script is good when enough of its runs do
// not win. The share is reported either way.
void Checker::SweepTraps() {
    for (TrapScript& trap : ReadTraps()) {
        TrapShare share{trap.m_name, {}};
        for (float moment : m_moments)
            share.m_lost.Add(ScriptOnce(trap.m_commands, moment).m_result != PlayResult::Win);
        if (share.m_lost.Share() < m_settings.m_threshold)
            Fail("the trap \"" + trap.m_name + "\" loses only " + Percent(share.m_lost) + " runs");
        m_report.m_traps.push_back(std::move(share));
    }
}

// Applies only to levels whose LevelInfo claims a trap; for others the report's straight-line
// share is left untouched.
void Checker::SweepStraightLines() {
    if (!m_trap)
        return;
    RunShare lost;
    for (float moment : m_moments)
        lost.Add(PlayOnce(m_straight, moment).m_result != PlayResult::Win);
    if (lost.Share() < m_settings.m_threshold)
        Fail("it claims a trap, but straight lines lose only " + Percent(lost) + " runs");
    m_report.m_straightLost = lost;
}

void Checker::MeasureSlack() {
    if (m_timeMoves.empty() || m_settings.m_slackStep <= 0)
        return;
    // Thins the moments to save runs: with moments 0.1 s apart and m_slackEvery at 1, it keeps 0,
    // 1, 2 and so on. The 1e-4 forgives rounding.
    std::vector<float> moments;
    for (float m : m_moments)
        if (moments.empty() || m >= moments.back() + m_settings.m_slackEvery - 1e-4f)
            moments.push_back(m);
    // the slowest character arrives last; with a tie each of them may be the one that is late
    const float slowest = *std::max_element(m_timeMoves.begin(), m_timeMoves.end());
    // Starts at the limit and can only shrink. With steps of 0.1, a first loss at 0.4 leaves 0.3,
    // and the next equally slow character is then tried only up to 0.3. `capped` stays true if no
    // loss was found.
    float slack = m_settings.m_slackMax;
    bool capped = true;
    for (std::size_t c = 0; c < m_timeMoves.size(); ++c) {
        if (m_timeMoves[c] < slowest)
            continue;
        for (float late = m_settings.m_slackStep; late <= slack + 1e-4f; late += m_settings.m_slackStep) {
            // One lost moment is enough to reject this lateness, and the remaining moments are
            // skipped.
            bool wins = true;
            for (std::size_t m = 0; m < moments.size() && wins; ++m) {
                // a whole run time of `late` more: the character arrives exactly that much later
                const PlayOutcome o = PlayOnce(m_routes, moments[m], [&](eng::GameObject& level) {
                    // Looked up anew in every run, because each run has its own level and its own
                    // character objects.
                    std::vector<ObjectPlayer*> players;
                    level.GetComponentsInChildren(players, true);
                    if (c < players.size())
                        players[c]->m_timeMove += late;
                });
                wins = o.m_result == PlayResult::Win;
            }
            if (!wins) {
                slack = late - m_settings.m_slackStep;
                capped = false;
                break;
            }
        }
    }
    // A loss at the very first step means no slack; the clamp keeps rounding from reporting less
    // than zero.
    m_report.m_slack = std::max(0.0f, slack);
    m_report.m_slackCapped = capped;
}

void Checker::Check() {
    if (!ReadLevel())
        return;
    SweepHints();
    SweepTraps();
    SweepStraightLines();
    // a hint that does not win has no slack worth measuring
    if (m_report.m_hintWins.m_hits == m_report.m_hintWins.m_runs)
        MeasureSlack();
}

} // namespace

LevelReport CheckLevel(eng::AssetStore& store, const LevelToCheck& level, const CheckSettings& settings) {
    LevelReport report;
    // Set up front so that a level that fails to load still has a name in its report; ReadLevel
    // later puts the stage's own name in place of the number.
    report.m_label = level.m_template.empty() ? std::to_string(level.m_number) : level.m_template;
    Checker(store, level, settings, report).Check();
    return report;
}

} // namespace loo::tools
