/*
 * Plays one level without a window and judges it purely by the hub events it heard. Create builds
 * the app, then the recorder, then the stage; after a load, the play methods step the app through
 * Frame, giving it at most one pointer event per frame. The recorder counts events by name, and
 * Ended and Outcome read those counts, so they tie input, stepping and verdict together. Routes
 * come from the level's hints or its solution and are traced one after the other, each checked
 * against the counts before the next begins.
 */
#include "tools/levelplay/LevelPlayer.hpp"

#include "game/core/GameController.hpp"
#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/gameplay/BoardManager.hpp"
#include "game/gameplay/LevelSolution.hpp"
#include "game/gameplay/ObjectHint.hpp"

#include "engine/core/World.hpp"

#include <algorithm>
#include <array>

namespace loo::tools {

using OJson = nlohmann::ordered_json;

namespace {
OJson Point(eng::Vector2 p) {
    return OJson::array({p.x, p.y});
}
const char* Kind(PlayerType t) {
    return t == PlayerType::Boy ? "Boy" : "Girl";
}
// Game seconds a level gets to end once the input is over; in Run, a run command replaces it.
constexpr float kDefaultRunLimit = 30.0f;
} // namespace

// The arguments lie flat beside frame and event: StartRun without arguments at frame 12 gives
// {"frame":12,"event":"StartRun"}. An argument itself called frame or event would overwrite that
// field.
std::string HubEvent::ToJsonLine() const {
    OJson line = {{"frame", m_frame}, {"event", m_name}};
    for (auto it = m_args.begin(); it != m_args.end(); ++it)
        line[it.key()] = it.value();
    return line.dump();
}

// ---- recorder ----------------------------------------------------------------------------------------

namespace {
// One writer per argument type of the hubs' events; a new type fails to compile here until it has one.
OJson ToJson(PlayerType t) {
    return Kind(t);
}
OJson ToJson(eng::Vector2 p) {
    return Point(p);
}
OJson ToJson(eng::Color c) {
    return OJson::array({c.r, c.g, c.b, c.a});
}
OJson ToJson(const std::vector<eng::Vector3>& path) {
    OJson points = OJson::array();
    for (auto& p : path)
        points.push_back(Point(p.xy()));
    return points;
}
OJson ToJson(const std::string& s) {
    return s;
}
OJson ToJson(float f) {
    return f;
}
OJson ToJson(bool b) {
    return b;
}
OJson ToJson(SceneType s) {
    // Written as the enumerator's number, so reordering the enum changes the recorded lines.
    return static_cast<int>(s);
}
OJson ToJson(PopupType t) {
    return static_cast<int>(t);
}
OJson ToJson(const LevelResult& r) {
    return OJson{{"isComplete", r.isComplete}, {"level", r.level}};
}
// a callback is not data: the line only says whether there was one
OJson ToJson(const GameCallback& action) {
    return static_cast<bool>(action);
}

// Subscribes the recorder to one event; its line names the event and each argument.
struct RecordEvent {
    eng::Subscriptions& m_subs;
    std::function<void(const char*, OJson)> m_record;

    // ToJson is looked up where this template is defined, so an overload for a standard, engine or
    // built-in type has to stand above it to be found.
    template <class... A, class... Names>
    void operator()(const char* name, eng::Event<A...>& event, Names... argumentNames) const {
        static_assert(sizeof...(A) == sizeof...(Names), "the hub names every argument of the event");
        const std::array<const char*, sizeof...(A)> names{argumentNames...};
        // The handler copies m_record because it outlives this visitor, which is a local of the
        // recorder's constructor. The names are kept as bare pointers, so the hubs have to pass
        // strings that live on, such as literals.
        m_subs.Add(event, [record = m_record, name, names](A... args) {
            OJson line = OJson::object();
            (void)names; // an event without arguments names none
            // The comma fold runs left to right, so i walks the names in step with the arguments:
            // the second argument is stored under names[1].
            [[maybe_unused]] std::size_t i = 0;
            ((line[names[i++]] = ToJson(args)), ...);
            record(name, std::move(line));
        });
    }
};
} // namespace

EventRecorder::EventRecorder(std::function<void(const HubEvent&)> onEvent) : m_onEvent(std::move(onEvent)) {
    RecordEvent visit{m_subs, [this](const char* name, OJson args) { Record(name, std::move(args)); }};
    GameController::ForEachEvent(visit);
    MainController::ForEachEvent(visit);
    SystemController::ForEachEvent(visit);
}

// m_subs is declared last and therefore destroyed first, while the counts and events its handlers
// write to still exist.
EventRecorder::~EventRecorder() = default;

// The callback hears the event before it is counted or stored, so Saw and Events do not include it
// yet at that moment. The event is moved into the list last, after its other uses.
void EventRecorder::Record(std::string name, OJson args) {
    HubEvent e{eng::Time::FrameCount(), std::move(name), std::move(args)};
    if (m_onEvent)
        m_onEvent(e);
    ++m_counts[e.m_name];
    m_events.push_back(std::move(e));
}

bool EventRecorder::Saw(const std::string& name) const {
    return Count(name) > 0;
}

// A name that was never recorded counts as 0, so a misspelled name looks just like an event that
// did not happen.
int EventRecorder::Count(const std::string& name) const {
    auto it = m_counts.find(name);
    return it == m_counts.end() ? 0 : it->second;
}

// ---- player ------------------------------------------------------------------------------------------

const char* PlayOutcome::ResultName() const {
    switch (m_result) {
    case PlayResult::Win:
        return "win";
    case PlayResult::Lose:
        return "lose";
    case PlayResult::Unfinished:
        return "unfinished";
    }
    return "?";
}

eng::Result<std::unique_ptr<LevelPlayer>> LevelPlayer::Create(eng::AssetStore& store, float step) {
    auto player = std::unique_ptr<LevelPlayer>(new LevelPlayer());
    player->m_app = std::make_unique<eng::HeadlessApp>(step);
    // Captures the plain pointer because the unique_ptr is moved out to the caller while the
    // player itself stays in place. m_sink is read at each event, so it can be set after Create.
    player->m_recorder = std::make_unique<EventRecorder>([p = player.get()](const HubEvent& e) {
        if (p->m_sink)
            p->m_sink(e);
    });
    // Built after the recorder so that events raised while the stage is set up are heard too.
    eng::Result<std::unique_ptr<LevelStage>> stage = LevelStage::Create(store);
    if (!stage)
        return stage.AsFailure();
    player->m_stage = stage.TakeValue();
    return player;
}

LevelPlayer::~LevelPlayer() {
    // the level goes before the recorder so that its last events are heard, and the World before the hubs
    m_stage.reset();
    if (m_app)
        m_app->GetWorld().Clear();
    // Reset by hand while m_sink is still alive; left to the members' own order, m_sink would be
    // destroyed before the recorder whose callback reads it.
    m_recorder.reset();
}

// A frame count of 0 makes the play methods run the level's first frame before any input. The
// recorder is not cleared here: a Win or Lose from an earlier level still counts as an end until
// Recorder().Clear() is called.
eng::Status LevelPlayer::LoadNumber(int number) {
    m_frames = 0;
    return m_stage->LoadLevel(number);
}

eng::Status LevelPlayer::LoadTemplate(const std::string& name) {
    m_frames = 0;
    return m_stage->LoadTemplate(name);
}

// Every step of the player goes through here, which keeps m_frames right for the at command;
// frames stepped directly on App() are not counted.
void LevelPlayer::Frame() {
    m_app->Frame();
    ++m_frames;
}

bool LevelPlayer::Ended() const {
    return m_recorder->Saw("Win") || m_recorder->Saw("Lose") || (m_endAtStop && m_recorder->Saw("Stop"));
}

PlayOutcome LevelPlayer::Outcome(const std::string& fallbackReason) const {
    PlayOutcome o;
    o.m_frame = eng::Time::FrameCount();
    // Win is looked for first, so a level that recorded both Win and Lose counts as won.
    if (m_recorder->Saw("Win")) {
        o.m_result = PlayResult::Win;
        o.m_reason = "won";
    } else if (m_recorder->Saw("Lose")) {
        o.m_result = PlayResult::Lose;
        o.m_reason = m_recorder->Saw("PlayerFight")      ? "fight"
                     : m_recorder->Saw("PlayerAccident") ? "accident"
                                                         : "lost";
    } else if (m_recorder->Saw("Stop")) {
        // a stopped level always goes on to lose; a run that ends at the stop counts it as lost
        if (m_endAtStop)
            o.m_result = PlayResult::Lose;
        o.m_reason = m_recorder->Saw("PlayerFight") ? "fight" : "accident";
    } else {
        // The result stays Unfinished. The caller's reason is used only if a run began; otherwise
        // the routes never set the characters off, however long the wait was.
        o.m_reason = m_recorder->Saw("StartRun") ? fallbackReason : "never started";
    }
    return o;
}

void LevelPlayer::RunFor(float seconds) {
    // callers refuse longer asks with their numbers; this only keeps the frame count a defined number
    const double wanted = std::clamp(double{seconds}, 0.0, double{kMaxPlaySeconds});
    const double until = eng::Time::GetTime() + wanted;
    // A second bound, so the loop ends even if game time stands still. For 1 s in steps of 0.3 s
    // the division gives 3, plus 2 makes 5: four frames pass the second and one is spare for
    // rounding.
    const auto maxFrames = static_cast<std::int64_t>(wanted / m_app->StepSeconds()) + 2;
    for (std::int64_t i = 0; i < maxFrames && !Ended() && eng::Time::GetTime() < until; ++i)
        Frame();
}

// Sends one pointer event per frame, so each position is seen by a frame of its own: 4 points take
// 5 frames, one for the press, three for moves and one for the lift. A refused trace sends nothing
// and steps no frame.
eng::Status LevelPlayer::Trace(const std::vector<eng::Vector2>& points, float speed) {
    const auto traced = TracePoints(points, speed, m_app->StepSeconds());
    if (!traced)
        return traced.AsFailure();
    const std::vector<eng::Vector2>& path = *traced;
    if (path.empty())
        return eng::Success();
    m_app->PointerDownWorld(path.front());
    Frame();
    for (std::size_t i = 1; i < path.size(); ++i) {
        m_app->PointerMoveWorld(path[i]);
        Frame();
    }
    m_app->PointerUpWorld(path.back());
    Frame();
    return eng::Success();
}

PlayOutcome LevelPlayer::Run(const std::vector<PointerCommand>& commands) {
    float runLimit = kDefaultRunLimit;
    if (m_frames == 0)
        Frame();
    for (const PointerCommand& c : commands) {
        if (Ended())
            break;
        switch (c.m_kind) {
        // waits end with the level: nothing happens after it that a script could look at
        case PointerCommand::Kind::Wait:
            for (int i = 0; i < c.m_frames && !Ended(); ++i)
                Frame();
            break;
        case PointerCommand::Kind::At:
            // Counts from the load, including the first frame above: after a wait of 3 frames, at
            // 10 runs 6 more. A frame already passed waits for nothing.
            while (m_frames < c.m_frames && !Ended())
                Frame();
            break;
        case PointerCommand::Kind::Seconds:
            RunFor(c.m_seconds);
            break;
        case PointerCommand::Kind::Down:
            m_app->PointerDownWorld(c.m_points[0]);
            Frame();
            break;
        case PointerCommand::Kind::Move:
            m_app->PointerMoveWorld(c.m_points[0]);
            Frame();
            break;
        case PointerCommand::Kind::Up:
            m_app->PointerUpWorld(c.m_points[0]);
            Frame();
            break;
        case PointerCommand::Kind::Trace:
            // The parser tested this trace at the script's frame length, but the player may step
            // differently, so it can still be refused here. The result found so far is kept and
            // only the reason is replaced.
            if (eng::Status traced = Trace(c.m_points, c.m_speed); !traced) {
                PlayOutcome o = Outcome("");
                o.m_reason = "line " + std::to_string(c.m_line) + ": " + traced.ErrorText();
                return o;
            }
            break;
        case PointerCommand::Kind::Run:
            // Only remembered here and applied after the last command, wherever it stands in the
            // script; the last one wins.
            runLimit = c.m_seconds;
            break;
        }
    }
    RunFor(runLimit);
    return Outcome("time out");
}

namespace {
std::vector<eng::Vector2> Flat(const std::vector<eng::Vector3>& points) {
    std::vector<eng::Vector2> out;
    out.reserve(points.size());
    for (const eng::Vector3& p : points)
        out.push_back(p.xy());
    return out;
}

} // namespace

// All or nothing: one bad hint gives up every route. The LevelSolution is read only when the level
// has no hint at all, and only its routes carry a delay.
std::vector<TracedRoute> CollectRoutes(const eng::GameObject& level, std::string& problem) {
    std::vector<TracedRoute> routes;
    std::vector<ObjectHint*> hints;
    level.GetComponentsInChildren(hints, true);
    if (!hints.empty()) {
        for (std::size_t h = 0; h < hints.size(); ++h) {
            const ObjectHint& hint = *hints[h];
            const std::string name = "hint " + std::to_string(h + 1);
            if (hint.path().empty()) {
                problem = name + ": its route has no point";
                return {};
            }
            // the player sees the line, the checker traces the route: they must be the same
            const eng::LineRenderer* line = hint.m_line.Get();
            // Compared in full, z included, before the route is flattened. A hint without a line
            // passes.
            if (line && line->GetPositions() != hint.path()) {
                problem = name + ": its line does not follow its route";
                return {};
            }
            routes.push_back({name, Flat(hint.path()), 0});
        }
        return routes;
    }
    const LevelSolution* solution = level.GetComponentInChildren<LevelSolution>(true);
    if (!solution || solution->m_routes.empty()) {
        problem = "no hint routes";
        return {};
    }
    for (std::size_t r = 0; r < solution->m_routes.size(); ++r) {
        const SolutionRoute& route = solution->m_routes[r];
        routes.push_back({"route " + std::to_string(r + 1), Flat(route.m_points), route.m_delay});
    }
    return routes;
}

std::vector<TracedRoute> LevelPlayer::SolutionRoutes(std::string& problem) const {
    eng::GameObject* level = m_stage->Level();
    if (!level) {
        problem = "no level on stage";
        return {};
    }
    return CollectRoutes(*level, problem);
}

PlayOutcome LevelPlayer::TraceSolution(float traceSpeed, bool& traced) {
    traced = false;
    if (m_frames == 0)
        Frame();
    PlayOutcome o;
    const std::vector<TracedRoute> routes = SolutionRoutes(o.m_reason);
    if (routes.empty())
        return o;
    return TraceRoutes(routes, traceSpeed, traced);
}

// On return, traced tells whether the outcome is still open: false means a route failed and the
// reason names it, true means the caller should run on and ask Outcome.
PlayOutcome LevelPlayer::TraceRoutes(const std::vector<TracedRoute>& routes, float traceSpeed, bool& traced) {
    traced = false;
    if (m_frames == 0)
        Frame();
    PlayOutcome o;
    for (const TracedRoute& route : routes) {
        // Refused here because RunFor would silently cut the wait to the maximum and trace the
        // route too early.
        if (route.m_delay > kMaxPlaySeconds) {
            o.m_reason = route.m_name + ": a delay of " + std::to_string(route.m_delay) +
                         " s, more than the " + std::to_string(static_cast<int>(kMaxPlaySeconds)) +
                         " s a check waits";
            return o;
        }
        if (route.m_delay > 0)
            RunFor(route.m_delay);
        // A level that stopped or ended early is no route failure: the remaining routes are
        // dropped and the events decide the outcome.
        if (Ended() || m_recorder->Saw("Stop"))
            break;
        // The counts add up over all routes, so only a rise during this trace says anything: for a
        // second route, ActiveToilet has to go from 1 to 2.
        const int acceptedBefore = m_recorder->Count("ActiveToilet");
        const int selectedBefore = m_recorder->Count("ActivePlayer");
        const int endsBefore = m_recorder->Count("EndDraw");
        // This status hides the parameter of the same name inside the loop; the returns below
        // leave the parameter false.
        const eng::Status traced = Trace(route.m_points, traceSpeed);
        o.m_frame = eng::Time::FrameCount();
        if (!traced) {
            o.m_reason = route.m_name + ": " + traced.ErrorText();
            return o;
        }
        // The checks follow the order of a drawing, so the reason names the first thing that went
        // wrong.
        if (m_recorder->Count("ActivePlayer") == selectedBefore) {
            o.m_reason = route.m_name + ": no character at its first point";
            return o;
        }
        if (m_recorder->Count("EndDraw") == endsBefore) {
            o.m_reason = route.m_name + ": wall crossed";
            return o;
        }
        if (m_recorder->Count("ActiveToilet") == acceptedBefore) {
            o.m_reason = route.m_name + ": not accepted by a toilet";
            return o;
        }
        // let the two-frame reset after the lift pass before the next route
        Frame();
        Frame();
    }
    traced = true;
    return o;
}

PlayOutcome LevelPlayer::PlaySolution(float traceSpeed) {
    bool traced = false;
    PlayOutcome o = TraceSolution(traceSpeed, traced);
    if (!traced)
        return o;
    RunFor(kDefaultRunLimit);
    return Outcome("time out");
}

// The first frame runs before the delay, and a route's own delay comes on top: a delay of 2 with a
// first route delayed by 0.5 starts tracing about 2.5 s after that frame.
PlayOutcome LevelPlayer::PlayRoutes(const std::vector<TracedRoute>& routes, float delay, float traceSpeed) {
    if (m_frames == 0)
        Frame();
    if (delay > 0)
        RunFor(delay);
    bool traced = false;
    PlayOutcome o = TraceRoutes(routes, traceSpeed, traced);
    if (!traced)
        return o;
    RunFor(kDefaultRunLimit);
    return Outcome("time out");
}

PlayOutcome LevelPlayer::PlaySolutionUntil(float secondsAfterStart, float traceSpeed) {
    bool traced = false;
    PlayOutcome o = TraceSolution(traceSpeed, traced);
    if (!traced)
        return o;
    // Counted from the end of the tracing, which includes the two reset frames after the last
    // lift.
    RunFor(secondsAfterStart);
    return Outcome("still running");
}

} // namespace loo::tools
