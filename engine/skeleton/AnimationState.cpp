/*
 * Advances the clock of the playing entry, poses a skeleton from it and tells handlers about
 * starts, ends and finished cycles. SetAnimation, ClearTrack and Update queue their notices in
 * m_pending, and Drain raises them in order once the tracks are consistent again. An entry that
 * leaves its track moves to m_retired, which keeps it alive while queued notices still point at
 * it. Update moves time without touching a skeleton; Apply writes the pose without moving time.
 */
#include "engine/skeleton/AnimationState.hpp"

#include <cassert>
#include <cmath>

namespace eng {

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : m_data(std::move(data)) {
    assert(m_data && "an animation state needs data");
    m_tracks.resize(kTrackCount);
    // Room for the notices of a busy frame, so that raising them does not allocate.
    m_pending.reserve(16);
    m_retired.reserve(4);
}

Result<TrackEntry*> AnimationState::SetAnimation(std::string_view name, bool loop) {
    // The lookup comes before any change, so an unknown name leaves the current entry playing.
    const Animation* animation = m_data->FindAnimation(name);
    if (!animation) {
        std::string quoted = "\"" + std::string(name) + "\"";
        return Fail(m_data->SourceName() + ": no animation named " + quoted);
    }
    return &SetAnimation(*animation, loop);
}

TrackEntry& AnimationState::SetAnimation(const Animation& animation, bool loop) {
    // The check goes by address, so even an equal copy of one of the data's animations fails it.
    assert(&animation >= m_data->Animations().data() &&
           &animation < m_data->Animations().data() + m_data->Animations().size() &&
           "the animation belongs to another skeleton's data");
    Track& track = m_tracks[0];
    // Must come before the assignment below, which would otherwise destroy the old entry; it also
    // puts End ahead of Start in the queue.
    Retire(track);
    track.m_entry = std::make_unique<TrackEntry>(animation, 0, loop);
    TrackEntry& entry = *track.m_entry;
    m_pending.push_back({Notice::Start, &entry});
    Drain();
    return entry;
}

void AnimationState::ClearTrack() {
    Retire(m_tracks[0]);
    Drain();
}

void AnimationState::Retire(Track& track) {
    if (!track.m_entry)
        return;
    // An animation replaced before it was ever applied left nothing behind; the one before it did.
    if (!track.m_leftBehind)
        track.m_leftBehind = track.m_entry->m_animation;
    // Set before any handler runs, so that Drain skips a Complete already queued for this entry.
    track.m_entry->m_ended = true;
    m_pending.push_back({Notice::End, track.m_entry.get()});
    m_retired.push_back(std::move(track.m_entry));
}

void AnimationState::Update(float dt) {
    assert(dt >= 0 && m_timeScale >= 0 && "time runs forwards only");
    for (Track& track : m_tracks) {
        TrackEntry* entry = track.m_entry.get();
        if (!entry)
            continue;
        assert(entry->m_timeScale >= 0 && "time runs forwards only");
        float step = dt * m_timeScale * entry->m_timeScale;
        // A frozen entry stops here, so a zero-length loop completes no cycles while time stands
        // still.
        if (step <= 0)
            continue;
        float duration = entry->m_animation->m_duration;
        if (entry->m_loop) {
            if (duration <= 0) {
                // A loop with nothing to play completes a cycle on every step.
                ++entry->m_completedLoops;
                m_pending.push_back({Notice::Complete, entry});
                continue;
            }
            // With duration 2, time 1.5 and step 3, the sum 4.5 holds 2 whole cycles: m_time
            // becomes 0.5 and two Completes are queued.
            float time = entry->m_time + step;
            int cycles = 0;
            if (time >= duration) {
                float whole = std::floor(time / duration);
                cycles = static_cast<int>(whole);
                time -= whole * duration;
                // The division may round across a cycle boundary; keep the time inside [0, duration).
                if (time < 0) {
                    time += duration;
                    --cycles;
                } else if (time >= duration) {
                    time -= duration;
                    ++cycles;
                }
            }
            entry->m_time = time;
            for (int i = 0; i < cycles; ++i) {
                ++entry->m_completedLoops;
                m_pending.push_back({Notice::Complete, entry});
            }
        } else if (!entry->m_finished) {
            // A zero-length animation finishes on its first positive step.
            entry->m_time += step;
            if (entry->m_time >= duration) {
                // Holds the last frame from here on.
                entry->m_time = duration;
                entry->m_finished = true;
                ++entry->m_completedLoops;
                m_pending.push_back({Notice::Complete, entry});
            }
        }
    }
    // Handlers run after the loop, so none can swap an entry in the middle of its step.
    Drain();
}

void AnimationState::Apply(Skeleton& skeleton) {
    assert(&skeleton.Data() == m_data.get() && "the skeleton is of another data");
    for (Track& track : m_tracks) {
        if (track.m_leftBehind) {
            // The reset precedes the new animation's Apply: a property keyed by both ends at the
            // new value, one keyed only by the old ends in setup pose.
            track.m_leftBehind->ResetKeyedToSetupPose(skeleton);
            track.m_leftBehind = nullptr;
        }
        if (const TrackEntry* entry = track.m_entry.get())
            entry->m_animation->Apply(skeleton, entry->m_time);
    }
}

void AnimationState::Drain() {
    // A handler that sets an animation lands here again; the outer loop raises what it queued.
    if (m_draining)
        return;
    m_draining = true;
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        // Copied, because a handler may queue more notices and make the vector reallocate.
        Pending p = m_pending[i];
        switch (p.m_notice) {
        case Notice::Start:
            m_onStart.Raise(*p.m_entry);
            break;
        case Notice::End:
            m_onEnd.Raise(*p.m_entry);
            break;
        case Notice::Complete:
            if (!p.m_entry->m_ended)
                m_onComplete.Raise(*p.m_entry);
            break;
        }
    }
    m_pending.clear();
    m_retired.clear();
    m_draining = false;
}

} // namespace eng
