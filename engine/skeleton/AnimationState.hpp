#pragma once
// Plays animations of one SkeletonData on a skeleton: Update(dt) advances time and raises notifications,
// Apply(skeleton) poses the skeleton at the current time without advancing it (so calling Apply again after
// re-dressing shows the new look in the same pose).
//
// There is one track today (index 0); the state keeps its tracks in a list so that more can be layered
// later. Notifications, each with the entry concerned:
// - m_onStart when SetAnimation puts an entry on the track;
// - m_onEnd when the entry leaves the track (replaced by SetAnimation or removed by ClearTrack);
// - m_onComplete each time a looping animation finishes a cycle, and once when a non-looping one reaches its
//   end (it then holds its last frame until replaced).
// Handlers may call SetAnimation or ClearTrack; what they cause is raised after the current notification,
// and a Complete still queued for an entry that has meanwhile ended is dropped.

#include "engine/core/Event.hpp"
#include "engine/core/Result.hpp"
#include "engine/skeleton/Skeleton.hpp"
#include "engine/skeleton/SkeletonData.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// One animation playing on a track. Owned by the AnimationState: valid until its End notification has
/// been raised; do not keep the pointer past that.
class TrackEntry {
public:
    TrackEntry(const Animation& animation, int trackIndex, bool loop)
        : m_loop(loop), m_animation(&animation), m_trackIndex(trackIndex) {}

    /// Whether the animation starts over at its end; may be changed while it plays.
    bool m_loop = false;
    /// Multiplies the state's time scale for this entry; 0 freezes it. Must not be negative.
    float m_timeScale = 1;

    const Animation& GetAnimation() const { return *m_animation; }
    int TrackIndex() const { return m_trackIndex; }
    /// Seconds into the current cycle, in [0, duration].
    float AnimationTime() const { return m_time; }
    /// Cycles finished so far; a non-looping animation finishes once.
    int CompletedLoops() const { return m_completedLoops; }
    /// True once a non-looping entry has reached its end; it then holds its last frame.
    bool IsFinished() const { return m_finished; }
    /// True once the entry has left its track.
    bool HasEnded() const { return m_ended; }

private:
    friend class AnimationState;
    const Animation* m_animation;
    int m_trackIndex;
    float m_time = 0;
    int m_completedLoops = 0;
    bool m_finished = false;
    bool m_ended = false;
};

class AnimationState {
public:
    static constexpr int kTrackCount = 1;

    /// Animations are looked up in `data`; the state keeps it alive.
    explicit AnimationState(std::shared_ptr<const SkeletonData> data);
    AnimationState(AnimationState&&) noexcept = default;
    AnimationState& operator=(AnimationState&&) noexcept = default;
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    /// Multiplies every entry's time; 0 freezes the pose. Must not be negative.
    float m_timeScale = 1;
    Event<const TrackEntry&> m_onStart;
    Event<const TrackEntry&> m_onEnd;
    Event<const TrackEntry&> m_onComplete;

    /// Plays the named animation on track 0 from its start, replacing what played there (End, then
    /// Start). An unknown name changes nothing and reports the name and the data's source.
    [[nodiscard]] Result<TrackEntry*> SetAnimation(std::string_view name, bool loop);
    /// Plays an animation of this state's data on track 0 (a programmer error for another data's).
    TrackEntry& SetAnimation(const Animation& animation, bool loop);
    /// Empties track 0 (End). The properties its animation keyed go back to setup pose at the next Apply.
    void ClearTrack();
    /// The entry on track 0, or nullptr.
    TrackEntry* GetCurrent() { return m_tracks[0].m_entry.get(); }
    const TrackEntry* GetCurrent() const { return m_tracks[0].m_entry.get(); }

    /// Advances every entry by dt × m_timeScale × the entry's m_timeScale seconds and raises Complete
    /// notifications. Never allocates.
    void Update(float dt);
    /// Poses the skeleton at the current time, without advancing it. The skeleton must be of this state's
    /// data. Never allocates.
    void Apply(Skeleton& skeleton);

private:
    enum class Notice { Start, End, Complete };
    struct Pending {
        Notice m_notice;
        TrackEntry* m_entry;
    };
    struct Track {
        std::unique_ptr<TrackEntry> m_entry;
        /// The animation that left this track and whose keyed properties still need resetting.
        const Animation* m_leftBehind = nullptr;
    };

    void Retire(Track& track);
    void Drain();

    std::shared_ptr<const SkeletonData> m_data;
    std::vector<Track> m_tracks;
    std::vector<Pending> m_pending;
    /// Entries that left a track, kept until every notice about them has been raised.
    std::vector<std::unique_ptr<TrackEntry>> m_retired;
    bool m_draining = false;
};

} // namespace eng
