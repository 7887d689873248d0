#pragma once
// Tweens: a value of some object driven from where it is to where it should be over a duration.
//
//     using namespace eng;
//     Tweens::DOPath(transform, points, 2.0f).SetEase(Ease::Linear).OnComplete([this] { Arrive(); });
//     TweenHandle fade = Tweens::DOFloat(image, getAlpha, setAlpha, 0.0f, 0.3f).SetUpdate(true);
//     fade.Kill();
//
// The Tweens:: operations start tweens on the current World's TweenSystem, which owns every tween and
// steps them in the World's Tweens phase, after Update and routines and before LateUpdate.
//
// Timing, exactly (tests rely on it):
// - A tween's clock starts in the frame it was created in. Created during a frame (Update, a routine, a
//   physics callback), its first step is that frame's tween phase and advances by 0: it takes its start
//   values and the frame shows the start value; each later frame advances it by that frame's delta.
//   Created between frames (while loading, in a test), it was created "after" the last frame, so the
//   next frame's step already advances it by that frame's delta. Either way a tween of duration d stepped
//   at a fixed step s completes d / s frames after the frame it was created in. Tweens created by a
//   tween's callback are first stepped in the next frame (with that frame's delta).
// - The delay runs first; once it has passed the tween takes its start values (where the object is
//   then, not where it was at creation) and the rest of that step's time goes into the tween.
// - Scaled tweens advance by Time::DeltaTime() (frozen at time scale 0); SetUpdate(true) tweens by
//   Time::UnscaledDeltaTime().
// - A loop that ends inside a step carries the remainder into the next loop; the value restarts from
//   the start values captured once, when the tween started (Yoyo loops run every other loop backwards).
//
// Callbacks: OnUpdate after every step that wrote a value; OnComplete once, after the last loop (never for
// endless loops unless completed by Kill(true) / Complete()); OnKill once whenever the tween ends by
// completion or by a kill. A tween whose target is gone is dropped silently, with no callback at all:
// its target is checked before every step and callback, and the TweenSystem drops the tweens of every
// component the World destroys. Callbacks may start and kill tweens, this one included; a killed tween
// stops at once (its handle reads inactive) and is freed after the step.
//
// Frame thread only.

#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/tween/Ease.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Tween;
class TweenSystem;
class TweenTrack;

enum class LoopType {
    Restart, ///< every loop runs from the start values to the end values
    Yoyo,    ///< odd loops run from the end values back to the start values
};

/// Weak handle to a tween: every operation on a tween that has ended (completed, killed, target gone)
/// does nothing and every query reads as inactive. Copy it freely; it owns nothing.
class TweenHandle {
public:
    TweenHandle() = default;

    /// The curve applied to normalised time (default Ease::OutQuad).
    TweenHandle SetEase(Ease ease) const;
    /// Seconds to wait before the tween starts; no effect once it has started. Non-negative.
    TweenHandle SetDelay(float seconds) const;
    /// How many times the tween plays (1 by default, -1 endless); every loop starts from the start values.
    TweenHandle SetLoops(int count, LoopType type = LoopType::Restart) const;
    /// true: advance on real time, so the tween goes on while the time scale is 0 (pause screens).
    TweenHandle SetUpdate(bool unscaledTime) const;
    /// Called after every step that wrote a value.
    TweenHandle OnUpdate(std::function<void()> callback) const;
    /// Called once when the last loop ends, or on Kill(true) / Complete().
    TweenHandle OnComplete(std::function<void()> callback) const;
    /// Called once when the tween ends by completing or by a kill (after OnComplete), not when its
    /// target disappears.
    TweenHandle OnKill(std::function<void()> callback) const;

    /// Ends the tween. complete=false leaves the value where it is and calls no OnComplete;
    /// complete=true writes the end value (taking the start values first if the tween had not started)
    /// and calls OnComplete. OnKill follows in both cases.
    void Kill(bool complete = false) const;
    /// Kill(true).
    void Complete() const { Kill(true); }
    /// Holds the tween where it is (its delay too) until Play().
    void Pause() const;
    void Play() const;

    /// The tween exists and its target is still there.
    bool IsActive() const;
    /// Active and not paused (waiting out its delay counts as playing).
    bool IsPlaying() const;
    /// Active and past its delay: the start values have been taken.
    bool IsStarted() const;
    /// Seconds played since the tween started, every loop included, delay excluded; 0 when inactive.
    float Elapsed() const;
    /// Loops played to their end so far; 0 when inactive.
    std::int64_t CompletedLoops() const;

    bool operator==(const TweenHandle&) const = default;

private:
    friend class TweenSystem;
    explicit TweenHandle(Handle<Tween> id) : m_id(id) {}
    Tween* Resolve() const;

    Handle<Tween> m_id;
};

/// Owns and steps the tweens of one World, and answers for them (KillAll, CountFor, ActiveCount). Get it
/// with Tweens::System() (the current World's) or World::GetSystem<TweenSystem>(). Tweens are started
/// with the Tweens:: operations below.
class TweenSystem final : public WorldSystem {
public:
    TweenSystem();
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    void OnPhase(FramePhase phase) override;
    void OnComponentDestroyed(Component& component) override;

    /// Kills every tween created with exactly this target (a Transform for the transform tweens); returns
    /// how many. Tweens that callbacks start meanwhile are not touched.
    int KillAll(const Object& target, bool complete = false);
    /// Tweens created with this target that are still running.
    int CountFor(const Object& target) const;
    /// Tweens that have not ended (one whose target object went away counts until its next step).
    std::size_t ActiveCount() const;

    /// Starts a tween of `track` on `target`. TweenTrack is known only inside the tween module, so this is
    /// how the Tweens:: operations start theirs; use those.
    TweenHandle Add(Ref<Object> target, std::unique_ptr<TweenTrack> track, float duration);

private:
    friend class TweenHandle;
    class Guard;

    void Advance(Tween& tween, float delta);
    void End(Tween& tween, bool complete);
    void Conclude(Tween& tween, bool completed);
    void Drop(Tween& tween);
    void MarkDead(Tween& tween);
    void Purge();

    // stable addresses: handles and a step in progress keep Tween pointers
    std::vector<std::unique_ptr<Tween>> m_tweens;
    int m_busy = 0;         // > 0 while tweens are being walked or callbacks run: removal waits
    std::size_t m_dead = 0; // ended tweens still stored
};

/// The one way to start a tween: on the current World's TweenSystem, so that game code reads
/// `Tweens::DOMove(transform, to, 0.5f)`. Each operation starts its tween at once and returns its handle.
/// `duration` is in seconds and must not be negative (0 jumps to the end in the first step). Transform
/// tweens target the Transform; the generic ones target `target`, which must own whatever the getter and
/// setter touch: they are called only while it is there.
namespace Tweens {
/// The current World's TweenSystem: kill, count and query tweens there.
inline TweenSystem& System() {
    return World::Current().GetSystem<TweenSystem>();
}

/// World position, in a straight line.
TweenHandle DOMove(Transform& transform, Vector3 to, float duration);
/// Local position, in a straight line.
TweenHandle DOLocalMove(Transform& transform, Vector3 to, float duration);
/// One local coordinate; the other two stay free for other tweens or code.
TweenHandle DOLocalMoveX(Transform& transform, float to, float duration);
TweenHandle DOLocalMoveY(Transform& transform, float to, float duration);
TweenHandle DOLocalMoveZ(Transform& transform, float to, float duration);
/// World position along straight segments: from where the transform is when the tween starts through
/// every point in order. The ease maps time onto the length walked, so Ease::Linear is one constant
/// speed over the whole path whatever the segment lengths. An empty path holds the transform still.
TweenHandle DOPath(Transform& transform, std::vector<Vector3> points, float duration);
/// The same in local coordinates.
TweenHandle DOLocalPath(Transform& transform, std::vector<Vector3> points, float duration);
/// Local scale.
TweenHandle DOScale(Transform& transform, Vector3 to, float duration);
TweenHandle DOScale(Transform& transform, float to, float duration);
/// Local rotation about z (Euler degrees, not wrapped: 0 to 720 turns twice).
TweenHandle DORotateZ(Transform& transform, float degrees, float duration);
/// Any float of `target` (alpha, fill amount…), read once at the start and written every step.
TweenHandle DOFloat(Ref<Object> target, std::function<float()> getter, std::function<void(float)> setter,
                    float to, float duration);
/// Any colour of `target`, channel by channel.
TweenHandle DOColor(Ref<Object> target, std::function<Color()> getter, std::function<void(Color)> setter,
                    Color to, float duration);
} // namespace Tweens

} // namespace eng
