/*
 * Drives at most one voice per source through the World's AudioSystem, with m_voice as the link
 * between the two. Play has the system halt an earlier voice and start a new one, and the system
 * clears m_voice itself once it notices that a clip has ended. The volume, blend and distance
 * setters only store values, which the system reads at the start and again in each late phase.
 */
#include "engine/audio/AudioSource.hpp"

#include "engine/audio/AudioSystem.hpp"
#include "engine/core/Log.hpp"

#include <cmath>

namespace eng {
namespace {
bool InUnitRange(float v) {
    return v >= 0 && v <= 1; // false for NaN too
}
} // namespace

// Null outside a World or when no such system is found, so Stop and IsPlaying test the result.
AudioSystem* AudioSource::System() const {
    World* world = GetGameObject().GetWorld();
    return world ? world->FindSystem<AudioSystem>() : nullptr;
}

void AudioSource::Awake() {
    // the fields may come from a template, where no range is enforced: a bad value there is data, not a
    // programmer error, so the source goes on with the documented default
    const std::string& name = GetGameObject().GetName();
    if (!InUnitRange(m_volume)) {
        Log::Error("AudioSource on \"", name, "\": m_volume ", m_volume, " is outside 0..1; using 1");
        m_volume = 1;
    }
    if (!InUnitRange(m_spatialBlend)) {
        Log::Error("AudioSource on \"", name, "\": m_spatialBlend ", m_spatialBlend,
                   " is outside 0..1; using 0");
        m_spatialBlend = 0;
    }
    // The negated comparison also catches NaN, and isfinite catches infinity. ParamsFor later
    // divides by this value.
    if (!(m_maxDistance > 0) || !std::isfinite(m_maxDistance)) {
        Log::Error("AudioSource on \"", name, "\": m_maxDistance ", m_maxDistance, " is not above 0; using ",
                   kDefaultMaxDistance);
        m_maxDistance = kDefaultMaxDistance;
    }
}

void AudioSource::OnEnable() {
    if (m_playOnAwake)
        Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::Play() {
    World* world = GetGameObject().GetWorld();
    if (!world || !IsActiveAndEnabled()) {
        Log::Warning("AudioSource on \"", GetGameObject().GetName(),
                     "\": cannot play while inactive or disabled");
        return;
    }
    if (!m_clip) {
        Log::Warning("AudioSource on \"", GetGameObject().GetName(), "\": Play without a clip");
        return;
    }
    AudioSystem& system = world->GetSystem<AudioSystem>();
    // Start appends an entry without looking for an older one, so halting first is what keeps a
    // single voice per source.
    system.Halt(*this);
    m_voice = system.Start(*this);
}

void AudioSource::Stop() {
    if (m_voice == kNoVoice)
        return;
    if (AudioSystem* system = System())
        system->Halt(*this);
    // Halt clears this as well; the assignment covers the case where no system was found.
    m_voice = kNoVoice;
}

bool AudioSource::IsPlaying() const {
    if (m_voice == kNoVoice)
        return false;
    const AudioSystem* system = System();
    // m_voice can outlast the sound until the next late phase, so the backend decides.
    return system && system->GetBackend().IsPlaying(m_voice);
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    // Setting the same clip again returns before Stop and does not interrupt it.
    if (clip == m_clip)
        return;
    Stop();
    m_clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    ENGINE_ASSERT(InUnitRange(volume), "AudioSource volume is 0 to 1");
    m_volume = volume;
}

void AudioSource::SetSpatialBlend(float blend) {
    ENGINE_ASSERT(InUnitRange(blend), "AudioSource spatial blend is 0 to 1");
    m_spatialBlend = blend;
}

void AudioSource::SetMaxDistance(float distance) {
    ENGINE_ASSERT(distance > 0 && std::isfinite(distance), "AudioSource max distance is above 0");
    m_maxDistance = distance;
}

} // namespace eng
