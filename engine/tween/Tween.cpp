/*
 * Drives values of engine objects from a captured start to a given end over time. The Tweens
 * functions wrap a getter and setter, or a path, in a TweenTrack and hand it to TweenSystem::Add,
 * which stores a Tween and returns a weak handle into a process-wide slot table. In the Tweens
 * phase, OnPhase passes live tweens to Advance, which works through pause, delay, capture, loop
 * counting and the write, then runs the callbacks. Capture has to come before the first Apply.
 * Ending has two stages: MarkDead cuts the handles off at once, and the outermost Guard frees the
 * storage later.
 */
#include "engine/tween/Tween.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng {
namespace {

// float sums of fixed steps must not push the end of a delay or a loop one frame late
constexpr double kTimeEpsilon = 1e-5;

// Handles name a slot of this process-wide table; ending a tween ends its slot's generation, so every
// handle to it reads as inactive while the Tween itself may live until the end of a step.
SlotMap<Tween*, Tween>& Slots() {
    // Built on first use, so the table exists before the first tween is added, whatever the order
    // of static initialisation.
    static SlotMap<Tween*, Tween> table;
    return table;
}

// LerpTrack picks one of these overloads by its value type. Tweening another type needs its own
// overload, declared above the template.
float Mix(float a, float b, float t) {
    return math::Lerp(a, b, t);
}
Vector3 Mix(Vector3 a, Vector3 b, float t) {
    return Vector3::Lerp(a, b, t);
}
Color Mix(Color a, Color b, float t) {
    return Color::Lerp(a, b, t);
}

} // namespace

/// The value one tween drives. Capture and Apply run only while the tween's target is there.
class TweenTrack {
public:
    virtual ~TweenTrack() = default;
    /// Takes the start values from the target.
    virtual void Capture() = 0;
    /// Writes the value at eased progress p: 0 is the start, 1 the end; overshooting eases leave [0, 1].
    virtual void Apply(float p) = 0;
};

namespace {

// Covers the tweens that are one value behind a getter and a setter. The getter runs in Capture
// alone; later writes interpolate from that stored start, so changes made to the value by other
// code are overwritten, not blended in.
template <class T> class LerpTrack final : public TweenTrack {
public:
    LerpTrack(std::function<T()> getter, std::function<void(T)> setter, T to)
        : m_get(std::move(getter)), m_set(std::move(setter)), m_to(to) {}
    void Capture() override { m_from = m_get(); }
    // the end is written as given, not as a sum that rounds next to it
    void Apply(float p) override { m_set(p == 1.0f ? m_to : Mix(m_from, m_to, p)); }

private:
    std::function<T()> m_get;
    std::function<void(T)> m_set;
    T m_from{};
    T m_to;
};

// Moves a transform along straight segments by distance walked rather than by point index, so long
// and short segments are crossed at the same speed under a linear ease.
class PathTrack final : public TweenTrack {
public:
    PathTrack(Transform& transform, std::vector<Vector3> points, bool local)
        : m_transform(&transform), m_points(std::move(points)), m_local(local) {}

    // Turns the points into a table of running distances. With the transform at (0,0,0) and points
    // (3,0,0) and (3,4,0), m_lengths becomes 0, 3, 7. It must run once per track: a second call
    // would put another start point in front.
    void Capture() override {
        m_points.insert(m_points.begin(), Read());
        m_lengths.assign(1, 0.0f);
        for (std::size_t i = 1; i < m_points.size(); ++i)
            m_lengths.push_back(m_lengths.back() + Vector3::Distance(m_points[i - 1], m_points[i]));
    }

    void Apply(float p) override {
        const float total = m_lengths.back();
        // Zero length means an empty path or points that all coincide. There is no direction to
        // walk in and nothing to divide by, so the last point is written; for an empty path that
        // is the captured start.
        if (total <= 0) {
            Write(m_points.back());
            return;
        }
        const float walked = p * total;
        // overshooting eases run on past the ends along the first and last segments
        if (walked <= 0) {
            // walked is zero or negative here, so adding the forward direction times walked steps
            // back behind the start.
            Write(m_points.front() + FirstDirection() * walked);
            return;
        }
        if (walked >= total) {
            Write(m_points.back() + LastDirection() * (walked - total));
            return;
        }
        // first point whose distance along the path is beyond `walked`; the segment ends there
        auto it = std::upper_bound(m_lengths.begin(), m_lengths.end(), walked);
        // With walked strictly between 0 and total, the search can return neither the first entry
        // nor the end, so end - 1 and end are both valid. For lengths 0, 3, 7 and p = 0.5, walked
        // is 3.5, end is 2 and along is 0.5 / 4 = 0.125.
        const std::size_t end = static_cast<std::size_t>(it - m_lengths.begin());
        const float segment = m_lengths[end] - m_lengths[end - 1];
        const float along = segment > 0 ? (walked - m_lengths[end - 1]) / segment : 1.0f;
        Write(Vector3::Lerp(m_points[end - 1], m_points[end], along));
    }

private:
    Vector3 Read() const { return m_local ? m_transform->GetLocalPosition() : m_transform->GetPosition(); }
    void Write(Vector3 p) {
        if (m_local)
            m_transform->SetLocalPosition(p);
        else
            m_transform->SetPosition(p);
    }
    // Skips leading points that coincide with the start. At the first non-zero length, the points
    // before it all sit on point 0, so that running length is also the straight distance used to
    // normalise the direction.
    Vector3 FirstDirection() const {
        for (std::size_t i = 1; i < m_points.size(); ++i)
            if (m_lengths[i] > 0)
                return (m_points[i] - m_points[0]) / m_lengths[i];
        return {};
    }
    // Searches backwards past repeated final points, whose segments have no length and so no
    // direction.
    Vector3 LastDirection() const {
        for (std::size_t i = m_points.size() - 1; i > 0; --i) {
            const float segment = m_lengths[i] - m_lengths[i - 1];
            if (segment > 0)
                return (m_points[i] - m_points[i - 1]) / segment;
        }
        return {};
    }

    Transform* m_transform;
    std::vector<Vector3> m_points; // the start point is put in front on Capture
    std::vector<float> m_lengths;  // distance along the path to each point
    bool m_local;
};

} // namespace

// State of one tween, heap-allocated so its address holds while the system's list grows. The first
// group of fields is set up by Add and the handle's setters; the later group is the clock that
// Advance moves.
class Tween {
public:
    TweenSystem* m_system = nullptr;
    Handle<Tween> m_handle;
    Ref<Object> m_target;
    std::unique_ptr<TweenTrack> m_track;
    // Times are kept as double, although the public interface takes float, because the clock is a
    // long sum of small steps.
    double m_duration = 0;
    double m_delay = 0;
    Ease m_ease = Ease::OutQuad;
    std::int64_t m_loops = 1; // -1 endless
    LoopType m_loopType = LoopType::Restart;
    bool m_unscaled = false;
    bool m_paused = false;
    std::function<void()> m_onUpdate;
    std::function<void()> m_onComplete;
    std::function<void()> m_onKill;
    std::uint32_t m_onUpdateVersion = 0; // tells whether OnUpdate replaced itself while running

    // Compared with the current frame on the first step, to tell a tween made earlier in this
    // frame from one made between frames.
    std::int64_t m_createdFrame = 0;
    bool m_stepped = false;
    // Set together with the call to Capture. From then on the delay is spent and SetDelay has no
    // effect.
    bool m_started = false;
    bool m_dead = false;
    double m_delayElapsed = 0;
    double m_position = 0; // seconds into the current loop
    double m_elapsed = 0;
    std::int64_t m_completedLoops = 0;

    /// Eased progress for the current loop position.
    float Progress() const {
        // The yoyo mirror is applied before the ease, so a backward loop retraces the same curve.
        // A quarter of the way into the second loop p is 0.25, mirrored to 0.75, and then eased. A
        // zero duration counts as being at the end.
        double p = m_duration > 0 ? std::clamp(m_position / m_duration, 0.0, 1.0) : 1.0;
        if (m_loopType == LoopType::Yoyo && m_completedLoops % 2 == 1)
            p = 1.0 - p;
        return Evaluate(m_ease, static_cast<float>(p));
    }
    /// Raw progress of the very end: a finite even number of yoyo loops ends back at the start.
    float EndProgress() const {
        return m_loopType == LoopType::Yoyo && m_loops > 0 && m_loops % 2 == 0 ? 0.0f : 1.0f;
    }
};

// Keeps ended tweens stored while anything may still hold a reference into the list; the outermost
// guard frees them.
class TweenSystem::Guard {
public:
    explicit Guard(TweenSystem& system) : m_system(system) { ++m_system.m_busy; }
    ~Guard() {
        if (--m_system.m_busy == 0 && m_system.m_dead > 0)
            m_system.Purge();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    TweenSystem& m_system;
};

// ---- handle ------------------------------------------------------------------------------------------

Tween* TweenHandle::Resolve() const {
    // The slot lookup fails once MarkDead has erased the entry, so a pointer returned here belongs
    // to a tween that has not ended. Its target may still be gone.
    Tween* const* tween = Slots().Find(m_id);
    return tween ? *tween : nullptr;
}

TweenHandle TweenHandle::SetEase(Ease ease) const {
    if (Tween* t = Resolve())
        t->m_ease = ease;
    return *this;
}

TweenHandle TweenHandle::SetDelay(float seconds) const {
    ENGINE_ASSERT(seconds >= 0, "a tween's delay cannot be negative");
    // After the start, Advance has already taken the delay off the clock and captured the start
    // values, so a new delay would have no meaning.
    if (Tween* t = Resolve(); t && !t->m_started)
        t->m_delay = seconds;
    return *this;
}

TweenHandle TweenHandle::SetLoops(int count, LoopType type) const {
    ENGINE_ASSERT(count == -1 || count >= 1, "loops are -1 (endless) or at least 1");
    // The count may change while the tween runs, because Advance compares it at the end of a loop.
    // Setting 2 after three loops have been played finishes the tween when the current loop ends.
    if (Tween* t = Resolve()) {
        t->m_loops = count;
        t->m_loopType = type;
    }
    return *this;
}

TweenHandle TweenHandle::SetUpdate(bool unscaledTime) const {
    if (Tween* t = Resolve())
        t->m_unscaled = unscaledTime;
    return *this;
}

TweenHandle TweenHandle::OnUpdate(std::function<void()> callback) const {
    if (Tween* t = Resolve()) {
        t->m_onUpdate = std::move(callback);
        // Bumped even for an empty callback, so clearing OnUpdate from inside the running callback
        // is respected by Advance.
        ++t->m_onUpdateVersion;
    }
    return *this;
}

TweenHandle TweenHandle::OnComplete(std::function<void()> callback) const {
    if (Tween* t = Resolve())
        t->m_onComplete = std::move(callback);
    return *this;
}

TweenHandle TweenHandle::OnKill(std::function<void()> callback) const {
    if (Tween* t = Resolve())
        t->m_onKill = std::move(callback);
    return *this;
}

void TweenHandle::Kill(bool complete) const {
    if (Tween* t = Resolve())
        t->m_system->End(*t, complete);
}

void TweenHandle::Pause() const {
    if (Tween* t = Resolve())
        t->m_paused = true;
}

void TweenHandle::Play() const {
    if (Tween* t = Resolve())
        t->m_paused = false;
}

// Checks the target as well as the slot: between the loss of a target and the tween's next step,
// the slot can still resolve.
bool TweenHandle::IsActive() const {
    const Tween* t = Resolve();
    return t && t->m_target;
}

bool TweenHandle::IsPlaying() const {
    // IsActive has just shown that the slot resolves, so the second Resolve needs no null check.
    // The queries below rely on the same order.
    return IsActive() && !Resolve()->m_paused;
}

bool TweenHandle::IsStarted() const {
    return IsActive() && Resolve()->m_started;
}

float TweenHandle::Elapsed() const {
    return IsActive() ? static_cast<float>(Resolve()->m_elapsed) : 0.0f;
}

std::int64_t TweenHandle::CompletedLoops() const {
    return IsActive() ? Resolve()->m_completedLoops : 0;
}

// ---- system ------------------------------------------------------------------------------------------

TweenSystem::TweenSystem() = default;

// MarkDead is still needed for each live tween: the slot table outlives this system, and an entry
// left in it would point at freed memory.
TweenSystem::~TweenSystem() {
    // the World is going: nothing is called back, every handle just reads as inactive
    for (auto& t : m_tweens)
        if (!t->m_dead)
            MarkDead(*t);
}

TweenHandle TweenSystem::Add(Ref<Object> target, std::unique_ptr<TweenTrack> track, float duration) {
    ENGINE_ASSERT(duration >= 0, "a tween's duration cannot be negative");
    auto tween = std::make_unique<Tween>();
    // The slot stores the raw pointer, which stays valid when the unique_ptr is moved into the
    // list.
    tween->m_handle = Slots().Insert(tween.get());
    tween->m_system = this;
    tween->m_target = target;
    tween->m_track = std::move(track);
    tween->m_duration = duration;
    tween->m_createdFrame = Time::FrameCount();
    const TweenHandle handle(tween->m_handle);
    m_tweens.push_back(std::move(tween));
    return handle;
}

// The one place where a tween becomes dead. It keeps m_dead equal to the number of ended tweens
// still stored, which Purge and ActiveCount depend on, so callers must check m_dead on the tween
// first.
void TweenSystem::MarkDead(Tween& tween) {
    ENGINE_ASSERT(!tween.m_dead, "a tween ended twice");
    tween.m_dead = true;
    ++m_dead;
    Slots().Erase(tween.m_handle);
}

// Moves the dead tweens into a local list, which leaves null entries for std::erase to remove
// while the rest keep their order. The tweens are destroyed when the local list goes out of scope,
// after m_dead is back to 0.
void TweenSystem::Purge() {
    // freed after the list is consistent again: a callback's captures may start or kill tweens as they go
    std::vector<std::unique_ptr<Tween>> ended;
    ended.reserve(m_dead);
    for (auto& t : m_tweens)
        if (t->m_dead)
            ended.push_back(std::move(t));
    std::erase(m_tweens, nullptr);
    m_dead = 0;
}

// Ends a tween without callbacks, for a target that is gone.
void TweenSystem::Drop(Tween& tween) {
    if (!tween.m_dead)
        MarkDead(tween);
}

void TweenSystem::End(Tween& tween, bool complete) {
    if (tween.m_dead)
        return;
    // Keeps the tween's storage alive through Conclude, even when Kill is called outside a step.
    Guard guard(*this);
    if (!tween.m_target) {
        Drop(tween);
        return;
    }
    if (complete) {
        // Capture cannot be skipped for a tween killed during its delay: an even yoyo count ends
        // on the start value, and a path has no length table before Capture.
        if (!tween.m_started) {
            tween.m_started = true;
            tween.m_track->Capture();
        }
        tween.m_track->Apply(tween.EndProgress());
    }
    Conclude(tween, complete);
}

// Shared ending for kills and natural completion. The callbacks are moved into locals, so they run
// at most once, and the target is tested again before onKill because onComplete may have destroyed
// it. Callers hold a Guard.
void TweenSystem::Conclude(Tween& tween, bool completed) {
    // ended before any callback runs, so that a callback that kills it again does nothing
    MarkDead(tween);
    auto onComplete = std::move(tween.m_onComplete);
    auto onKill = std::move(tween.m_onKill);
    if (completed && onComplete && tween.m_target)
        onComplete();
    if (onKill && tween.m_target)
        onKill();
}

void TweenSystem::Advance(Tween& t, float delta) {
    // Tested before the pause, so a paused tween whose target is gone is still dropped.
    if (!t.m_target) {
        Drop(t);
        return;
    }
    // Returning before m_stepped is set means the first step is the first one that is not paused.
    if (t.m_paused)
        return;
    double dt = delta;
    if (!t.m_stepped) {
        t.m_stepped = true;
        // created earlier in this very frame: the frame shows the start value
        if (t.m_createdFrame == Time::FrameCount())
            dt = 0;
    }
    if (!t.m_started) {
        t.m_delayElapsed += dt;
        if (t.m_delayElapsed + kTimeEpsilon < t.m_delay)
            return;
        // Time beyond the delay goes into the tween. With a delay of 0.25 and steps of 0.1, the
        // third step reaches 0.3, captures the start values and plays 0.05. The max covers a delay
        // accepted slightly early through the epsilon.
        dt = std::max(0.0, t.m_delayElapsed - t.m_delay);
        t.m_started = true;
        t.m_track->Capture();
    }
    t.m_position += dt;
    t.m_elapsed += dt;
    bool finished = false;
    if (t.m_position + kTimeEpsilon >= t.m_duration) {
        const bool endless = t.m_loops < 0;
        // a tween too short to measure ends all its loops at once; endless, it sits at its end value
        const bool measurable = t.m_duration > kTimeEpsilon;
        // One step can end several loops. With a duration of 0.5 and a position of 1.2, two loops
        // have ended and 0.2 carries over into the third.
        const std::int64_t ended =
            measurable ? static_cast<std::int64_t>(std::floor((t.m_position + kTimeEpsilon) / t.m_duration))
                       : (endless ? 0 : t.m_loops);
        if (!endless && t.m_completedLoops + ended >= t.m_loops) {
            finished = true;
        } else if (measurable) {
            t.m_completedLoops += ended;
            // A loop accepted up to an epsilon early would leave a tiny negative position; it is
            // raised to 0.
            t.m_position = std::max(0.0, t.m_position - static_cast<double>(ended) * t.m_duration);
        }
    }
    if (finished) {
        // Snaps the counters to exact totals, so Elapsed reports duration times loops without the
        // last step's overshoot.
        t.m_completedLoops = t.m_loops;
        t.m_position = t.m_duration;
        t.m_elapsed = t.m_duration * static_cast<double>(t.m_loops);
        t.m_track->Apply(t.EndProgress());
    } else {
        t.m_track->Apply(t.Progress());
    }
    if (t.m_onUpdate) {
        // moved out for the call: the callback may replace itself, or end the tween
        auto onUpdate = std::move(t.m_onUpdate);
        const std::uint32_t version = t.m_onUpdateVersion;
        onUpdate();
        // An unchanged version means the callback was not replaced, so it goes back for the next
        // step. If it was replaced, the new one is already in place and must not be overwritten.
        if (!t.m_dead && t.m_onUpdateVersion == version)
            t.m_onUpdate = std::move(onUpdate);
    }
    // The callback may have killed the tween or destroyed its target. With the target gone and the
    // tween not yet dead, the next Advance drops it without callbacks.
    if (finished && !t.m_dead && t.m_target)
        Conclude(t, true);
}

void TweenSystem::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Tweens)
        return;
    Guard guard(*this);
    const float scaled = Time::DeltaTime();
    const float real = Time::UnscaledDeltaTime();
    // tweens started by callbacks are appended and wait for the next frame
    const std::size_t count = m_tweens.size();
    // Walks by index because a callback may append tweens and reallocate the vector. The Tween
    // reference itself survives that, and the Guard keeps entries from being removed under the
    // loop.
    for (std::size_t i = 0; i < count; ++i) {
        Tween& t = *m_tweens[i];
        if (!t.m_dead)
            Advance(t, t.m_unscaled ? real : scaled);
    }
}

// Iterators are fine here, unlike in OnPhase, because Drop runs no callbacks and leaves the list
// as it is until the Guard ends.
void TweenSystem::OnComponentDestroyed(Component& component) {
    if (m_tweens.empty())
        return;
    Guard guard(*this);
    const ObjectId id = component.GetId();
    for (auto& t : m_tweens)
        if (!t->m_dead && t->m_target.GetId() == id)
            Drop(*t);
}

int TweenSystem::KillAll(const Object& target, bool complete) {
    Guard guard(*this);
    const ObjectId id = target.GetId();
    int killed = 0;
    // Fixed before the loop so that tweens started by OnComplete or OnKill are left alone. A match
    // that an earlier callback already killed is skipped and not counted.
    const std::size_t count = m_tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        Tween& t = *m_tweens[i];
        if (!t.m_dead && t.m_target.GetId() == id) {
            End(t, complete);
            ++killed;
        }
    }
    return killed;
}

int TweenSystem::CountFor(const Object& target) const {
    const ObjectId id = target.GetId();
    return static_cast<int>(std::count_if(m_tweens.begin(), m_tweens.end(), [&](const auto& t) {
        return !t->m_dead && t->m_target.GetId() == id;
    }));
}

std::size_t TweenSystem::ActiveCount() const {
    return m_tweens.size() - m_dead;
}

// ---- the tween kinds ---------------------------------------------------------------------------------

TweenHandle Tweens::DOMove(Transform& transform, Vector3 to, float duration) {
    // The lambdas hold a plain pointer. The Ref passed as target is what the system checks before
    // it lets the track touch the transform.
    Transform* t = &transform;
    return Tweens::System().Add(Ref<Object>(t),
                                std::make_unique<LerpTrack<Vector3>>([t] { return t->GetPosition(); },
                                                                     [t](Vector3 v) { t->SetPosition(v); },
                                                                     to),
                                duration);
}

TweenHandle Tweens::DOLocalMove(Transform& transform, Vector3 to, float duration) {
    Transform* t = &transform;
    return Tweens::System().Add(
        Ref<Object>(t),
        std::make_unique<LerpTrack<Vector3>>([t] { return t->GetLocalPosition(); },
                                             [t](Vector3 v) { t->SetLocalPosition(v); }, to),
        duration);
}

namespace {
// one coordinate of the local position; the other two are read back on every write so that they stay free
template <float Vector3::*Axis> std::unique_ptr<TweenTrack> AxisTrack(Transform* t, float to) {
    return std::make_unique<LerpTrack<float>>([t] { return t->GetLocalPosition().*Axis; },
                                              [t](float v) {
                                                  Vector3 p = t->GetLocalPosition();
                                                  p.*Axis = v;
                                                  t->SetLocalPosition(p);
                                              },
                                              to);
}
} // namespace

TweenHandle Tweens::DOLocalMoveX(Transform& transform, float to, float duration) {
    return Tweens::System().Add(Ref<Object>(&transform), AxisTrack<&Vector3::x>(&transform, to), duration);
}

TweenHandle Tweens::DOLocalMoveY(Transform& transform, float to, float duration) {
    return Tweens::System().Add(Ref<Object>(&transform), AxisTrack<&Vector3::y>(&transform, to), duration);
}

TweenHandle Tweens::DOLocalMoveZ(Transform& transform, float to, float duration) {
    return Tweens::System().Add(Ref<Object>(&transform), AxisTrack<&Vector3::z>(&transform, to), duration);
}

TweenHandle Tweens::DOPath(Transform& transform, std::vector<Vector3> points, float duration) {
    // The final flag picks the coordinate space that the path reads its start from and writes to:
    // false is world, true is local.
    return Tweens::System().Add(Ref<Object>(&transform),
                                std::make_unique<PathTrack>(transform, std::move(points), false), duration);
}

TweenHandle Tweens::DOLocalPath(Transform& transform, std::vector<Vector3> points, float duration) {
    return Tweens::System().Add(Ref<Object>(&transform),
                                std::make_unique<PathTrack>(transform, std::move(points), true), duration);
}

TweenHandle Tweens::DOScale(Transform& transform, Vector3 to, float duration) {
    Transform* t = &transform;
    return Tweens::System().Add(Ref<Object>(t),
                                std::make_unique<LerpTrack<Vector3>>([t] { return t->GetLocalScale(); },
                                                                     [t](Vector3 v) { t->SetLocalScale(v); },
                                                                     to),
                                duration);
}

TweenHandle Tweens::DOScale(Transform& transform, float to, float duration) {
    return DOScale(transform, Vector3{to, to, to}, duration);
}

TweenHandle Tweens::DORotateZ(Transform& transform, float degrees, float duration) {
    Transform* t = &transform;
    return Tweens::System().Add(Ref<Object>(t),
                                std::make_unique<LerpTrack<float>>([t] { return t->GetLocalEulerAngles().z; },
                                                                   [t](float z) {
                                                                       // x and y are read back on each write, so other code
                                                                       // may turn the transform about those axes meanwhile.
                                                                       // z is interpolated as a plain number, with no
                                                                       // shortest-way handling.
                                                                       Vector3 e = t->GetLocalEulerAngles();
                                                                       e.z = z;
                                                                       t->SetLocalEulerAngles(e);
                                                                   },
                                                                   degrees),
                                duration);
}

TweenHandle Tweens::DOFloat(Ref<Object> target, std::function<float()> getter,
                            std::function<void(float)> setter, float to, float duration) {
    // Checked here because an empty std::function would otherwise throw later, inside a step, far
    // from the call that passed it.
    ENGINE_ASSERT(getter && setter, "DOFloat needs a getter and a setter");
    return Tweens::System().Add(
        target, std::make_unique<LerpTrack<float>>(std::move(getter), std::move(setter), to), duration);
}

TweenHandle Tweens::DOColor(Ref<Object> target, std::function<Color()> getter,
                            std::function<void(Color)> setter, Color to, float duration) {
    ENGINE_ASSERT(getter && setter, "DOColor needs a getter and a setter");
    return Tweens::System().Add(
        target, std::make_unique<LerpTrack<Color>>(std::move(getter), std::move(setter), to), duration);
}

} // namespace eng
