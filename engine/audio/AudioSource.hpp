#pragma once
// A component that plays one clip at a time.
//
// A source is heard only while it is active and enabled: disabling it, deactivating its object or
// destroying it stops its voice. With m_playOnAwake it starts whenever it becomes enabled (its first
// activation included). Spatial sources (m_spatialBlend above 0) are heard from the listener, the main
// camera, using x and y only: the level falls linearly from full at the listener to silence at
// m_maxDistance and beyond, and the sound is panned by the horizontal offset (full left or right at
// m_maxDistance). m_spatialBlend mixes between the plain (0) and the spatial (1) level. Without a main
// camera every source is heard as plain and centred.

#include "engine/audio/AudioBackend.hpp"
#include "engine/core/GameObject.hpp"

#include <memory>

namespace eng {

class AudioSystem;

class AudioSource final : public Component {
    LOO_COMPONENT(AudioSource, Component)
public:
    static constexpr float kDefaultMaxDistance = 20;

    /// Starts the clip from its beginning (a playing voice restarts). Refused with a log line when the
    /// source is not active and enabled in a World or has no clip.
    void Play();
    /// Stops at once; harmless when nothing plays.
    void Stop();
    /// True from Play until the clip has run its length (never, for a looping source) or Stop.
    bool IsPlaying() const;

    const std::shared_ptr<const AudioClip>& GetClip() const { return m_clip; }
    /// Changing the clip stops what plays; the new clip starts at the next Play.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    bool GetLoop() const { return m_loop; }
    /// Takes effect at the next Play.
    void SetLoop(bool loop) { m_loop = loop; }
    float GetVolume() const { return m_volume; }
    /// 0 to 1 (anything else is a programmer error); a playing voice follows from this frame on.
    void SetVolume(float volume);
    float GetSpatialBlend() const { return m_spatialBlend; }
    /// 0 (plain) to 1 (fully spatial); anything else is a programmer error.
    void SetSpatialBlend(float blend);
    float GetMaxDistance() const { return m_maxDistance; }
    /// World units, above 0; anything else is a programmer error.
    void SetMaxDistance(float distance);
    bool GetPlayOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool playOnAwake) { m_playOnAwake = playOnAwake; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<AudioSource>& t) {
        t.Field("m_clip", &AudioSource::m_clip)
            .Field("m_loop", &AudioSource::m_loop)
            .Field("m_volume", &AudioSource::m_volume)
            .Field("m_spatialBlend", &AudioSource::m_spatialBlend)
            .Field("m_maxDistance", &AudioSource::m_maxDistance)
            .Field("m_playOnAwake", &AudioSource::m_playOnAwake);
        t.Message("Play", &AudioSource::Play).Message("Stop", &AudioSource::Stop);
    }

private:
    friend class AudioSystem;
    AudioSystem* System() const;

    std::shared_ptr<const AudioClip> m_clip;
    bool m_loop = false;
    float m_volume = 1;
    float m_spatialBlend = 0;
    float m_maxDistance = kDefaultMaxDistance;
    bool m_playOnAwake = false;
    VoiceId m_voice = kNoVoice;
};

} // namespace eng
