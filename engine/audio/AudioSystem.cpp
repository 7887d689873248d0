/*
 * Pairs each started source with its backend voice and reconciles the two once per frame. Start
 * adds an entry, Halt removes a source's entries and stops their voices, and the late phase drops
 * entries that are finished or out of date before refreshing the level and pan of the rest.
 * Sources hold only a voice id, so the paths that end a source's current voice also reset that id.
 */
#include "engine/audio/AudioSystem.hpp"

#include "engine/audio/MixerAudioBackend.hpp"
#include "engine/core/Camera.hpp"

#include <algorithm>

namespace eng {

AudioSystem::AudioSystem() : m_backend(std::make_unique<NullAudioBackend>()) {}

AudioSystem::~AudioSystem() {
    ReleaseAll();
}

void AudioSystem::UseMixer() {
    SetBackend(MixerAudioBackend::Open());
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    ENGINE_ASSERT(backend, "the audio system needs a backend");
    // Must run while the old backend is still in place, because the recorded ids belong to its
    // voices.
    ReleaseAll();
    m_backend = std::move(backend);
}

void AudioSystem::SetMasterVolume(float volume) {
    ENGINE_ASSERT(volume >= 0 && volume <= 1, "master volume is 0 to 1");
    m_masterVolume = volume;
}

std::optional<Vector2> AudioSystem::ListenerPosition() {
    if (Camera* camera = Camera::Main())
        return camera->GetTransform().GetPosition().xy();
    return std::nullopt;
}

VoiceParams AudioSystem::ParamsFor(const AudioSource& source, std::optional<Vector2> listener) const {
    VoiceParams p;
    p.m_volume = source.m_volume * m_masterVolume;
    const float blend = source.m_spatialBlend;
    // Without a listener or any blend, the pan stays at its centred default and distance is
    // ignored.
    if (!listener || blend <= 0)
        return p;
    const Vector2 offset = source.GetTransform().GetPosition().xy() - *listener;
    const float distance = offset.Length();
    const float maxDistance = source.m_maxDistance;
    const float attenuation = distance >= maxDistance ? 0.0f : 1.0f - distance / maxDistance;
    // For example, volume 0.8 and master 0.5 give 0.4. With blend 0.5, maximum distance 20 and an
    // offset of (10, 0), attenuation is 0.5, the factor is 1 - 0.5 + 0.25 = 0.75, the level
    // becomes 0.3 and the pan 0.25.
    p.m_volume *= 1.0f - blend + blend * attenuation;
    p.m_pan = std::clamp(offset.x / maxDistance, -1.0f, 1.0f) * blend;
    return p;
}

VoiceId AudioSystem::Start(AudioSource& source) {
    const VoiceId voice =
        m_backend->Play(source.m_clip, source.m_loop, ParamsFor(source, ListenerPosition()));
    // A refused start leaves no entry, and the source receives kNoVoice.
    if (voice != kNoVoice)
        m_active.push_back({Ref<AudioSource>(&source), voice});
    return voice;
}

void AudioSystem::Halt(AudioSource& source) {
    std::erase_if(m_active, [&](const Active& a) {
        if (a.m_source.GetId() != source.GetId())
            return false;
        m_backend->Stop(a.m_voice);
        return true;
    });
    source.m_voice = kNoVoice;
}

void AudioSystem::ReleaseAll() {
    for (Active& a : m_active)
        if (AudioSource* source = a.m_source.Get())
            source->m_voice = kNoVoice;
    m_active.clear();
    m_backend->StopAll();
}

void AudioSystem::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Late)
        return;
    m_backend->Update();
    const std::optional<Vector2> listener = ListenerPosition();
    std::erase_if(m_active, [&](const Active& a) {
        AudioSource* source = a.m_source.Get();
        if (!source) {
            // a source never goes without Stop, but a voice must not outlive it whatever happened
            m_backend->Stop(a.m_voice);
            return true;
        }
        // The source now holds another voice or none, so only the old voice is stopped and m_voice
        // is left alone.
        if (source->m_voice != a.m_voice) {
            m_backend->Stop(a.m_voice);
            return true;
        }
        // The clip ran out by itself; resetting the id here is how the source learns of it.
        if (!m_backend->IsPlaying(a.m_voice)) {
            source->m_voice = kNoVoice;
            return true;
        }
        m_backend->SetParams(a.m_voice, ParamsFor(*source, listener));
        return false;
    });
}

void AudioSystem::OnComponentDestroyed(Component& component) {
    // Components of other types give a null cast and are ignored.
    auto* source = dynamic_cast<AudioSource*>(&component);
    if (source && source->m_voice != kNoVoice)
        Halt(*source);
}

} // namespace eng
