#pragma once
// Every sound of the game. Music plays on one source; every effect plays on an audio player of its own,
// a small object made from a template that removes itself when a one-shot clip has finished. The two
// settings (music, effects) live in the preference store. All operations are static and act on the one
// instance that lives for the whole run.

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/GameObject.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace loo {

using ClipRef = std::shared_ptr<const eng::AudioClip>;

/// The component of the audio player template: starts a clip and, for a one-shot, removes its object
/// once the source has stopped.
class AudioHelper : public eng::Component {
    LOO_COMPONENT(AudioHelper, eng::Component)
public:
    eng::Ref<eng::AudioSource> m_source;

    void Play(const ClipRef& clip, bool loop);
    void Play3D(const ClipRef& clip, float distance, bool loop, eng::Vector2 position);

    static void Reflect(eng::TypeBuilder<AudioHelper>& t) { t.Field("m_source", &AudioHelper::m_source); }

private:
    // not called Start: that is the lifecycle operation every component has
    void StartClip(const ClipRef& clip, bool loop);
    eng::Routine WaitComplete();
};

class SoundManager : public eng::Component {
    LOO_COMPONENT(SoundManager, eng::Component)
public:
    static inline eng::Ref<SoundManager> s_api;

    eng::Ref<eng::GameObject> m_audioTemplate;
    std::vector<ClipRef> m_clips;

    /// Plays the named clip (as music, or as an effect); returns the player's object, or nullptr when the
    /// effect is held back by its minimum interval or no manager exists.
    static eng::GameObject* PlaySound(const std::string& clipName, bool loop, bool music);
    static eng::GameObject* PlaySound(const ClipRef& clip, bool loop, bool music);
    static eng::GameObject* PlaySound3D(const std::string& clipName, float distance, bool loop,
                                        eng::Vector2 position);
    static eng::GameObject* PlaySound3D(const ClipRef& clip, float distance, bool loop,
                                        eng::Vector2 position);
    static void StopMusic();
    static void MuteMusic(bool mute, bool save);
    static void MuteSound(bool mute, bool save);
    static bool IsMusicOn();
    static bool IsSoundOn();

    void Awake() override;
    void OnApplicationQuit() override;

    ClipRef GetClip(const std::string& clipName) const;
    /// Adds clips that can be played by name; a clip of a name already known is left out, so the first
    /// one stays the one that plays.
    void AddClips(const std::vector<ClipRef>& clips);
    eng::AudioSource* CurrentMusic() const { return m_music.Get(); }
    const std::vector<eng::Ref<eng::AudioSource>>& Sounds() const { return m_sounds; }

    static void Reflect(eng::TypeBuilder<SoundManager>& t) {
        t.Field("m_audioTemplate", &SoundManager::m_audioTemplate).Field("m_clips", &SoundManager::m_clips);
    }

private:
    eng::GameObject* PlayEffect(const ClipRef& clip, const std::string& name, bool loop);
    eng::GameObject* PlayMusic(const ClipRef& clip, bool loop);
    eng::GameObject* PlayPlaced(const ClipRef& clip, const std::string& name, float distance, bool loop,
                                eng::Vector2 position);
    bool HeldBack(const std::string& name) const;
    AudioHelper* NewPlayer();
    void LoadCache();
    void SaveCache();

    eng::Ref<eng::AudioSource> m_music;
    std::vector<eng::Ref<eng::AudioSource>> m_sounds;
    bool m_musicOn = true;
    bool m_soundOn = true;
    std::map<std::string, float> m_durationConfig;
    std::map<std::string, double> m_duration;
};

} // namespace loo
