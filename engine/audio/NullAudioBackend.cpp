/*
 * Plays nothing but keeps time: a voice is a clip with its start time and parameters, and whether
 * it still sounds follows from the clock handed to the constructor and the clip's length. Play
 * adds a voice, the queries ask Finished, and Stop or Update takes it off the list.
 */
#include "engine/audio/AudioBackend.hpp"

#include <algorithm>

namespace eng {
namespace {
// fixed steps accumulate in float: a clip must not be heard for one frame longer than it lasts
constexpr double kEndEpsilon = 1e-5;
} // namespace

// Ids only count up, so the id of a stopped voice does not come to mean a later one.
VoiceId AudioBackend::AllocateVoiceId() {
    static VoiceId s_last = kNoVoice;
    return ++s_last;
}

NullAudioBackend::NullAudioBackend(Clock clock) : m_clock(std::move(clock)) {}

VoiceId NullAudioBackend::Play(std::shared_ptr<const AudioClip> clip, bool loop, VoiceParams params) {
    if (!clip || clip->FrameCount() == 0)
        return kNoVoice;
    Voice v;
    v.m_id = AllocateVoiceId();
    v.m_clip = std::move(clip);
    v.m_loop = loop;
    v.m_startTime = m_clock();
    v.m_params = params;
    m_voices.push_back(std::move(v));
    return m_voices.back().m_id;
}

void NullAudioBackend::Stop(VoiceId voice) {
    std::erase_if(m_voices, [voice](const Voice& v) { return v.m_id == voice; });
}

// A 0.5 s clip started at 2.0 is over once the clock reads 2.49999; a loop ends only by being
// stopped.
bool NullAudioBackend::Finished(const Voice& v) const {
    return !v.m_loop && m_clock() - v.m_startTime + kEndEpsilon >= v.m_clip->Length();
}

bool NullAudioBackend::IsPlaying(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v && !Finished(*v);
}

void NullAudioBackend::SetParams(VoiceId voice, VoiceParams params) {
    for (Voice& v : m_voices)
        if (v.m_id == voice && !Finished(v))
            v.m_params = params;
}

void NullAudioBackend::Update() {
    std::erase_if(m_voices, [this](const Voice& v) { return Finished(v); });
}

const NullAudioBackend::Voice* NullAudioBackend::Find(VoiceId voice) const {
    auto it =
        std::find_if(m_voices.begin(), m_voices.end(), [voice](const Voice& v) { return v.m_id == voice; });
    return it == m_voices.end() ? nullptr : &*it;
}

} // namespace eng
