#pragma once
// The World's sound: owns the backend, applies the master volume, and every frame (Late phase, after
// LateUpdate, so positions are final) refreshes each playing voice's level and pan and tells sources whose
// voice has finished. The null backend is the default, so tests and headless tools are silent and
// deterministic; the game calls UseMixer() once at start.

#include "engine/audio/AudioBackend.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/World.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace eng {

class AudioSystem final : public WorldSystem {
public:
    AudioSystem();
    ~AudioSystem() override;

    /// Switches to the SDL2_mixer device; when it cannot be opened, stays silent on a null backend
    /// (logged). Voices playing now are stopped.
    void UseMixer();
    /// Replaces the backend (tests, tools). Voices of the old one are stopped and their sources told.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& GetBackend() const { return *m_backend; }

    float GetMasterVolume() const { return m_masterVolume; }
    /// 0 to 1 (anything else is a programmer error); playing voices follow from this frame on.
    void SetMasterVolume(float volume);

    /// Sources with a voice that has not yet been reported finished.
    std::size_t ActiveVoiceCount() const { return m_active.size(); }

    /// The level and pan a source would get with the listener at `listener` (none: no main camera).
    VoiceParams ParamsFor(const AudioSource& source, std::optional<Vector2> listener) const;
    /// Where the listener is now: the main camera's x and y, or none without a main camera.
    static std::optional<Vector2> ListenerPosition();

    void OnPhase(FramePhase phase) override;
    void OnComponentDestroyed(Component& component) override;

private:
    friend class AudioSource;
    struct Active {
        Ref<AudioSource> m_source;
        VoiceId m_voice = kNoVoice;
    };
    VoiceId Start(AudioSource& source);
    void Halt(AudioSource& source);
    void ReleaseAll();

    std::unique_ptr<AudioBackend> m_backend;
    float m_masterVolume = 1;
    std::vector<Active> m_active;
};

} // namespace eng
