/*
 * Starts, tracks and mutes the game's sounds. A static play call finds the instance, resolves the
 * clip and makes a new player object from the template; the AudioHelper on it runs the clip and
 * destroys the object after a one-shot. Music is one reference, while effects are a list that
 * MuteSound walks and prunes. The two switches act on volume alone, so a muted sound runs on
 * silently and can be heard again once its switch is back on.
 */
#include "game/audio/SoundManager.hpp"

#include "game/data/MainModel.hpp"
#include "game/types/GameTypes.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"

#include <algorithm>

namespace loo {

// ---- AudioHelper -------------------------------------------------------------------------------------

void AudioHelper::StartClip(const ClipRef& clip, bool loop) {
    eng::AudioSource* source = m_source.Get();
    if (!source)
        return;
    source->SetClip(clip);
    source->SetLoop(loop);
    // an unknown clip plays nothing; the player notices on its first check and goes
    if (clip)
        source->Play();
    // A looping player gets no watcher and stays until something destroys its object; for music
    // that is PlayMusic or StopMusic.
    if (!loop)
        StartRoutine(WaitComplete());
}

void AudioHelper::Play(const ClipRef& clip, bool loop) {
    // The blend is set only here; Play3D leaves the one that the template brings.
    if (eng::AudioSource* source = m_source.Get())
        source->SetSpatialBlend(0);
    StartClip(clip, loop);
}

void AudioHelper::Play3D(const ClipRef& clip, float distance, bool loop, eng::Vector2 position) {
    GetTransform().SetPosition({position.x, position.y, 0});
    // A distance of zero or less selects the engine's default range.
    if (eng::AudioSource* source = m_source.Get())
        source->SetMaxDistance(distance > 0 ? distance : eng::AudioSource::kDefaultMaxDistance);
    StartClip(clip, loop);
}

eng::Routine AudioHelper::WaitComplete() {
    for (;;) {
        // The wait comes before the check, so the player outlives the call that made it, and
        // PlayEffect can still set the volume after Play returns.
        co_await eng::NextFrame{};
        eng::AudioSource* source = m_source.Get();
        if (!source || !source->IsPlaying())
            break;
    }
    eng::Destroy(&GetGameObject());
}

// ---- SoundManager ------------------------------------------------------------------------------------

void SoundManager::Awake() {
    eng::DontDestroyOnLoad(&GetGameObject());
    // The first manager to wake stays the one that the static calls use.
    if (!s_api)
        s_api = this;
    LoadCache();
    m_durationConfig = {{"collect-coin", 0.1f}};
    m_duration.clear();
}

void SoundManager::OnApplicationQuit() {
    // Only the manager in use saves on quitting.
    if (s_api.Get() == this)
        MainModel::SaveAllInfo();
}

void SoundManager::LoadCache() {
    m_musicOn = MainModel::GetMusicSetting();
    m_soundOn = MainModel::GetSoundSetting();
}

void SoundManager::SaveCache() {
    MainModel::SaveSoundSettings(m_musicOn, m_soundOn);
}

// Full names are tried over the whole list before any last part, so an exact match wins even when
// it stands later in the list. Gives nullptr when neither pass finds the name.
ClipRef SoundManager::GetClip(const std::string& clipName) const {
    for (auto& clip : m_clips)
        if (clip && clip->Name() == clipName)
            return clip;
    // clips from the content are named by their path ("sounds/ui_click"); callers name them by the
    // clip's own name, the last part
    for (auto& clip : m_clips) {
        if (!clip)
            continue;
        const std::string& name = clip->Name();
        const std::size_t slash = name.rfind('/');
        // In "sounds/ui_click" the slash is at 6, so the comparison starts at 7 and needs the
        // whole rest to equal "ui_click".
        if (slash != std::string::npos && name.compare(slash + 1, std::string::npos, clipName) == 0)
            return clip;
    }
    return nullptr;
}

void SoundManager::AddClips(const std::vector<ClipRef>& clips) {
    for (const ClipRef& clip : clips) {
        if (!clip)
            continue;
        // Full names are compared, so "a/hit" and "b/hit" are both kept, and GetClip("hit") then
        // returns the one added first. Clips added earlier in this same loop count as known too.
        const bool known = std::any_of(m_clips.begin(), m_clips.end(),
                                       [&](const ClipRef& c) { return c && c->Name() == clip->Name(); });
        if (!known)
            m_clips.push_back(clip);
    }
}

AudioHelper* SoundManager::NewPlayer() {
    eng::GameObject* tmpl = m_audioTemplate.Get();
    if (!tmpl) {
        eng::Log::Error("the sound manager has no audio player template");
        return nullptr;
    }
    eng::GameObject* player = eng::Instantiate(*tmpl);
    // The copy is switched on explicitly, so it plays even if the template is kept inactive.
    player->SetActive(true);
    AudioHelper* helper = player->GetComponent<AudioHelper>();
    if (!helper) {
        eng::Log::Error("the audio player template has no AudioHelper");
        // Without its helper the copy could neither play nor remove itself, so it goes at once and
        // the caller gets nullptr.
        eng::Destroy(player);
    }
    return helper;
}

// True while the minimum interval for this name is still running. With 0.1 configured and a last
// play at 5.00, a call at 5.05 is held back and one at 5.20 is not. A name with no configured
// interval, or not played yet, is never held back.
bool SoundManager::HeldBack(const std::string& name) const {
    auto config = m_durationConfig.find(name);
    auto last = m_duration.find(name);
    if (config == m_durationConfig.end() || last == m_duration.end())
        return false;
    return eng::Time::GetTime() - last->second < config->second;
}

eng::GameObject* SoundManager::PlayEffect(const ClipRef& clip, const std::string& name, bool loop) {
    if (!loop && HeldBack(name))
        return nullptr;
    m_duration.erase(name);
    // The time is noted before the player is made, so the interval runs even if that fails. Loops
    // note it as well, though they are not held back themselves.
    m_duration[name] = eng::Time::GetTime();
    AudioHelper* helper = NewPlayer();
    if (!helper)
        return nullptr;
    helper->Play(clip, loop);
    eng::AudioSource* source = helper->m_source.Get();
    if (source)
        source->SetVolume(m_soundOn ? 1.0f : 0.0f);
    m_sounds.emplace_back(source);
    return &helper->GetGameObject();
}

eng::GameObject* SoundManager::PlayMusic(const ClipRef& clip, bool loop) {
    // The old music goes before the new player is made, so two pieces never overlap; if no player
    // can be made, there is silence.
    if (eng::AudioSource* old = m_music.Get())
        eng::Destroy(&old->GetGameObject());
    AudioHelper* helper = NewPlayer();
    if (!helper)
        return nullptr;
    helper->Play(clip, loop);
    m_music = helper->m_source;
    if (eng::AudioSource* source = m_music.Get())
        source->SetVolume(m_musicOn ? 1.0f : 0.0f);
    return &helper->GetGameObject();
}

eng::GameObject* SoundManager::PlayPlaced(const ClipRef& clip, const std::string& name, float distance,
                                          bool loop, eng::Vector2 position) {
    // a placed effect is held back by a recent plain play of its name, but records no time of its own
    if (!loop && HeldBack(name))
        return nullptr;
    AudioHelper* helper = NewPlayer();
    if (!helper)
        return nullptr;
    helper->Play3D(clip, distance, loop, position);
    eng::AudioSource* source = helper->m_source.Get();
    if (source)
        source->SetVolume(m_soundOn ? 1.0f : 0.0f);
    m_sounds.emplace_back(source);
    return &helper->GetGameObject();
}

eng::GameObject* SoundManager::PlaySound(const std::string& clipName, bool loop, bool music) {
    SoundManager* api = s_api.Get();
    if (!api)
        return nullptr;
    ClipRef clip = api->GetClip(clipName);
    // The interval is kept under the name as the caller wrote it; the overload taking a clip uses
    // the clip's full name.
    return music ? api->PlayMusic(clip, loop) : api->PlayEffect(clip, clipName, loop);
}

eng::GameObject* SoundManager::PlaySound(const ClipRef& clip, bool loop, bool music) {
    SoundManager* api = s_api.Get();
    if (!api)
        return nullptr;
    return music ? api->PlayMusic(clip, loop) : api->PlayEffect(clip, clip ? clip->Name() : "", loop);
}

eng::GameObject* SoundManager::PlaySound3D(const std::string& clipName, float distance, bool loop,
                                           eng::Vector2 position) {
    SoundManager* api = s_api.Get();
    return api ? api->PlayPlaced(api->GetClip(clipName), clipName, distance, loop, position) : nullptr;
}

eng::GameObject* SoundManager::PlaySound3D(const ClipRef& clip, float distance, bool loop,
                                           eng::Vector2 position) {
    SoundManager* api = s_api.Get();
    return api ? api->PlayPlaced(clip, clip ? clip->Name() : "", distance, loop, position) : nullptr;
}

void SoundManager::StopMusic() {
    SoundManager* api = s_api.Get();
    if (!api)
        return;
    if (eng::AudioSource* music = api->m_music.Get())
        eng::Destroy(&music->GetGameObject());
    // Cleared here so that CurrentMusic gives nullptr at once, whenever the destruction takes
    // effect.
    api->m_music.Reset();
}

// With save the switch is stored. Without it a mute is temporary, and unmuting returns to the
// stored setting: if the player has turned music off, MuteMusic(false, false) leaves it off.
void SoundManager::MuteMusic(bool mute, bool save) {
    SoundManager* api = s_api.Get();
    if (!api)
        return;
    if (save) {
        api->m_musicOn = !mute;
        api->SaveCache();
    } else if (mute) {
        api->m_musicOn = false;
    } else {
        api->LoadCache();
    }
    if (eng::AudioSource* music = api->m_music.Get())
        music->SetVolume(api->m_musicOn ? 1.0f : 0.0f);
}

void SoundManager::MuteSound(bool mute, bool save) {
    SoundManager* api = s_api.Get();
    if (!api)
        return;
    if (save) {
        api->m_soundOn = !mute;
        api->SaveCache();
    } else if (mute) {
        api->m_soundOn = false;
    } else {
        api->LoadCache();
    }
    // Applies the volume and prunes in one walk: of three references with one source gone, two are
    // set and kept.
    std::vector<eng::Ref<eng::AudioSource>> alive;
    for (auto& ref : api->m_sounds) {
        if (eng::AudioSource* s = ref.Get()) {
            s->SetVolume(api->m_soundOn ? 1.0f : 0.0f);
            alive.push_back(ref);
        }
    }
    api->m_sounds = std::move(alive);
}

bool SoundManager::IsMusicOn() {
    return s_api ? s_api->m_musicOn : false;
}
bool SoundManager::IsSoundOn() {
    return s_api ? s_api->m_soundOn : false;
}

} // namespace loo
