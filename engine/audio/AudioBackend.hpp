#pragma once
// Where sounds go. The AudioSystem owns one backend and is its only caller; sources reach it through the
// system. Frame-thread only.
//
// Implementing a backend: Play hands out a fresh id from AllocateVoiceId() (ids are unique across every
// backend of the process, so a stale id can never name another backend's voice) or kNoVoice; IsPlaying
// turns false by itself once a non-looping clip has run its length; Update runs once per frame to release
// what finished voices hold. Every operation accepts ids that have ended or never existed.

#include "engine/audio/AudioClip.hpp"
#include "engine/core/Time.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

using VoiceId = std::uint64_t;
inline constexpr VoiceId kNoVoice = 0;

/// How loud a voice is and where it sits, after master volume and distance.
struct VoiceParams {
    /// 0 (silent) to 1 (the clip as recorded).
    float m_volume = 1;
    /// -1 full left, 0 centre, 1 full right.
    float m_pan = 0;
    bool operator==(const VoiceParams&) const = default;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// A short name for the log and tests ("null", "SDL2_mixer").
    virtual const char* Name() const = 0;
    /// Starts `clip` from its beginning; the backend keeps the clip alive while the voice plays. Returns
    /// kNoVoice (and logs why) when it cannot play; an empty clip gives kNoVoice without a log line.
    virtual VoiceId Play(std::shared_ptr<const AudioClip> clip, bool loop, VoiceParams params) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void StopAll() = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
    /// Applies to a playing voice at once; ignored for voices that ended.
    virtual void SetParams(VoiceId voice, VoiceParams params) = 0;
    /// Once per frame: forgets finished voices and frees what only they used.
    virtual void Update() = 0;

protected:
    static VoiceId AllocateVoiceId();
};

/// Plays nothing, but keeps time like a real device: a voice "plays" for its clip's length of real
/// (unscaled) time from the frame it started in, and a looping voice until it is stopped. Headless runs
/// use it, so "wait until the sound has finished" behaves as on a device and stays deterministic under
/// the fixed step.
class NullAudioBackend final : public AudioBackend {
public:
    using Clock = std::function<double()>;
    struct Voice {
        VoiceId m_id = kNoVoice;
        std::shared_ptr<const AudioClip> m_clip;
        bool m_loop = false;
        /// The clock's reading when it started.
        double m_startTime = 0;
        VoiceParams m_params;
    };

    /// `clock` reads the current real time in seconds; by default the frame's unscaled time.
    explicit NullAudioBackend(Clock clock = Clock(&Time::UnscaledTime));

    const char* Name() const override { return "null"; }
    VoiceId Play(std::shared_ptr<const AudioClip> clip, bool loop, VoiceParams params) override;
    void Stop(VoiceId voice) override;
    void StopAll() override { m_voices.clear(); }
    bool IsPlaying(VoiceId voice) const override;
    void SetParams(VoiceId voice, VoiceParams params) override;
    void Update() override;

    /// Voices started and not yet collected by Update (one may have just finished: ask IsPlaying).
    const std::vector<Voice>& Voices() const { return m_voices; }
    /// The voice's state, or nullptr once it was stopped or collected.
    const Voice* Find(VoiceId voice) const;

private:
    bool Finished(const Voice& v) const;

    Clock m_clock;
    std::vector<Voice> m_voices;
};

} // namespace eng
