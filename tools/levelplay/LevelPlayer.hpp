#pragma once
// Headless play of one level: a fresh World with the stage and the level, scripted pointer input, every
// hub event recorded with its frame number, and the outcome.

#include "tools/levelplay/PointerScript.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/core/Event.hpp"
#include "game/scenes/LevelStage.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace loo::tools {

struct HubEvent {
    std::int64_t m_frame = 0;
    std::string m_name;
    nlohmann::ordered_json m_args = nlohmann::ordered_json::object();
    /// {"frame": N, "event": "StartRun", ...args}
    std::string ToJsonLine() const;
};

/// Subscribes to every event of the gameplay and application hubs while it lives.
class EventRecorder {
public:
    explicit EventRecorder(std::function<void(const HubEvent&)> onEvent = {});
    ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    const std::vector<HubEvent>& Events() const { return m_events; }
    bool Saw(const std::string& name) const;
    int Count(const std::string& name) const;
    /// Forgets what was recorded so far (the subscriptions stay).
    void Clear() {
        m_events.clear();
        m_counts.clear();
    }

private:
    void Record(std::string name, nlohmann::ordered_json args = nlohmann::ordered_json::object());
    std::function<void(const HubEvent&)> m_onEvent;
    std::vector<HubEvent> m_events;
    // the player asks every frame whether the level ended: a count per name, not a walk of every event
    std::map<std::string, int, std::less<>> m_counts;
    eng::Subscriptions m_subs;
};

enum class PlayResult { Win, Lose, Unfinished };

/// One route to trace with the pointer, with the name a failure gives it.
struct TracedRoute {
    std::string m_name;
    std::vector<eng::Vector2> m_points;
    /// Seconds to wait before this route is traced (a route may need a moving hazard to pass first).
    float m_delay = 0;
};

/// The routes of the level's hints in their order in the level, or, for a level without hints, of its
/// LevelSolution, in world units. Empty with `problem` set when a route cannot be traced as authored.
std::vector<TracedRoute> CollectRoutes(const eng::GameObject& level, std::string& problem);

struct PlayOutcome {
    PlayResult m_result = PlayResult::Unfinished;
    /// Why: "fight", "accident", "wall crossed", "not accepted", "never started", "time out"…
    std::string m_reason;
    std::int64_t m_frame = 0;
    const char* ResultName() const;
};

class LevelPlayer {
public:
    /// A World of its own, stepped at `step` seconds a frame, with the stage built from `store`.
    static eng::Result<std::unique_ptr<LevelPlayer>> Create(eng::AssetStore& store,
                                                            float step = 1.0f / 60.0f);
    ~LevelPlayer();

    /// Puts level number `number` (or the template `name`) on stage; runs no frame.
    eng::Status LoadNumber(int number);
    eng::Status LoadTemplate(const std::string& name);

    /// Runs the commands, then until the level ends (or the time limit of a "run" or 30 s).
    PlayOutcome Run(const std::vector<PointerCommand>& commands);
    /// Traces the route of every ObjectHint of the level, in their order in the level (or, for a level
    /// without hints, every route of its LevelSolution), and runs until the level ends; the reason of a
    /// failure says which route went wrong. A hint whose route is empty or whose line does not follow its
    /// route fails before anything is traced.
    PlayOutcome PlaySolution(float traceSpeed = 12.0f);
    /// The same, but stops `secondsAfterStart` seconds of game time after the run started (for pictures of
    /// a level mid-run); the outcome is unfinished when the level has not ended by then.
    PlayOutcome PlaySolutionUntil(float secondsAfterStart, float traceSpeed = 12.0f);
    /// Waits `delay` seconds, traces the routes one after the other and runs until the level ends (or
    /// 30 s). Run before the level's first frame.
    PlayOutcome PlayRoutes(const std::vector<TracedRoute>& routes, float delay, float traceSpeed = 12.0f);
    /// The routes PlaySolution traces: the level's hints in their order in the level, or, for a level
    /// without hints, its LevelSolution. Empty with `problem` set when a route cannot be traced as
    /// authored (no point; a hint line that does not follow its route; no routes at all).
    std::vector<TracedRoute> SolutionRoutes(std::string& problem) const;
    /// When set, a run ends as soon as the level stops (the loss is certain then), not at its Lose.
    void SetEndAtStop(bool endAtStop) { m_endAtStop = endAtStop; }

    eng::HeadlessApp& App() { return *m_app; }
    EventRecorder& Recorder() { return *m_recorder; }
    LevelStage& Stage() { return *m_stage; }
    /// Frames stepped since the level was loaded.
    std::int64_t FramesRun() const { return m_frames; }
    void SetEventSink(std::function<void(const HubEvent&)> sink) { m_sink = std::move(sink); }

private:
    LevelPlayer() = default;
    void Frame();
    bool Ended() const;
    PlayOutcome Outcome(const std::string& fallbackReason) const;
    void RunFor(float seconds);
    eng::Status Trace(const std::vector<eng::Vector2>& points, float speed);
    PlayOutcome TraceSolution(float traceSpeed, bool& traced);
    PlayOutcome TraceRoutes(const std::vector<TracedRoute>& routes, float traceSpeed, bool& traced);

    std::unique_ptr<eng::HeadlessApp> m_app;
    std::unique_ptr<EventRecorder> m_recorder;
    std::unique_ptr<LevelStage> m_stage;
    std::function<void(const HubEvent&)> m_sink;
    std::int64_t m_frames = 0;
    bool m_endAtStop = false;
};

} // namespace loo::tools
