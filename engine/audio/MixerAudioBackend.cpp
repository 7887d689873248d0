#include "engine/audio/MixerAudioBackend.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/SharedLibrary.hpp"
#include "engine/sdl/SdlLibrary.hpp"

#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace eng {
namespace {

constexpr int kRequestedFrequency = 44100;
constexpr int kRequestedChannels = 2;
// about 23 ms at 44.1 kHz: short enough that a tap's sound feels immediate
constexpr int kChunkFrames = 1024;

// SDL_mixer's channels are process-wide: two backends would steal each other's voices
bool s_open = false;

// SDL2_mixer is opened with the device, not linked (SDL2 itself too: engine/sdl/SdlLibrary.hpp): with its
// music codecs and synthesiser it brings some twenty libraries (and their start-up) to every process, and the
// headless runs and the tools never play a sound. The headers give the types and constants; every call goes
// through this table.
constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";

struct MixerApi {
    SharedLibrary m_library;
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_Volume) Volume = nullptr;
    decltype(&Mix_SetPanning) SetPanning = nullptr;
    decltype(&Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;

    explicit MixerApi(SharedLibrary library) : m_library(std::move(library)) {}
};

Result<MixerApi> LoadMixer() {
    Result<SharedLibrary> library = SharedLibrary::Open(kMixerLibrary);
    if (!library)
        return library.AsFailure();
    MixerApi api(library.TakeValue());
    SharedLibrary::Binder bind(api.m_library);
    bind(api.OpenAudio, "Mix_OpenAudio");
    bind(api.CloseAudio, "Mix_CloseAudio");
    bind(api.QuerySpec, "Mix_QuerySpec");
    bind(api.AllocateChannels, "Mix_AllocateChannels");
    bind(api.QuickLoad_RAW, "Mix_QuickLoad_RAW");
    bind(api.FreeChunk, "Mix_FreeChunk");
    bind(api.Volume, "Mix_Volume");
    bind(api.SetPanning, "Mix_SetPanning");
    bind(api.PlayChannel, "Mix_PlayChannel");
    bind(api.HaltChannel, "Mix_HaltChannel");
    bind(api.Playing, "Mix_Playing");
    if (Status bound = bind.Finish(); !bound)
        return bound.AsFailure();
    return api;
}

/// Loaded at the first Open and kept for the process: the mixer's own thread may still be mixing while
/// static destructors run.
const Result<MixerApi>& LoadedMixer() {
    static const auto* api = new Result<MixerApi>(LoadMixer());
    return *api;
}

/// The table, once Open has found it: every other call comes from a backend that Open made.
const MixerApi& Mix() {
    return *LoadedMixer();
}

// A clip in the device's format. Mix_QuickLoad_RAW does not copy, so the buffer lives beside the chunk and
// the chunk is freed first.
struct DeviceChunk {
    std::weak_ptr<const AudioClip> m_clip;
    std::vector<Uint8> m_buffer;
    Mix_Chunk* m_chunk = nullptr;

    DeviceChunk() = default;
    DeviceChunk(const DeviceChunk&) = delete;
    DeviceChunk& operator=(const DeviceChunk&) = delete;
    ~DeviceChunk() {
        if (m_chunk)
            Mix().FreeChunk(m_chunk);
    }
};

struct ChannelVoice {
    VoiceId m_voice = kNoVoice;
    // held so that the clip (and with it the chunk being mixed) outlives the voice
    std::shared_ptr<const AudioClip> m_clip;
    VoiceParams m_params;
};

void ApplyParams(int channel, VoiceParams p) {
    Mix().Volume(channel, static_cast<int>(std::lround(std::clamp(p.m_volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    const float pan = std::clamp(p.m_pan, -1.0f, 1.0f);
    // balance rather than constant-power: a centred sound plays at full level on both sides
    const auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - pan)));
    const auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + pan)));
    Mix().SetPanning(channel, left, right);
}

} // namespace

struct MixerAudioBackend::Impl {
    int m_frequency = 0;
    Uint16 m_format = 0;
    int m_deviceChannels = 0;
    std::unordered_map<const AudioClip*, std::unique_ptr<DeviceChunk>> m_chunks;
    std::array<ChannelVoice, kChannelCount> m_channels;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        Mix().HaltChannel(-1);
        m_chunks.clear();
        Mix().CloseAudio();
        Sdl().QuitSubSystem(SDL_INIT_AUDIO);
        s_open = false;
    }

    bool Plays(const AudioClip* clip) const {
        return std::any_of(m_channels.begin(), m_channels.end(), [clip](const ChannelVoice& v) {
            return v.m_voice != kNoVoice && v.m_clip.get() == clip;
        });
    }

    int ChannelOf(VoiceId voice) const {
        if (voice == kNoVoice)
            return -1;
        for (int i = 0; i < kChannelCount; ++i)
            if (m_channels[static_cast<std::size_t>(i)].m_voice == voice)
                return i;
        return -1;
    }

    Mix_Chunk* ChunkFor(const std::shared_ptr<const AudioClip>& clip) {
        auto it = m_chunks.find(clip.get());
        if (it != m_chunks.end()) {
            // a live weak pointer to this address is this very clip; an expired one was an earlier clip
            // whose memory was reused
            if (it->second->m_clip.lock() == clip)
                return it->second->m_chunk;
            m_chunks.erase(it);
        }
        SDL_AudioCVT cvt;
        const int needed =
            Sdl().BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip->Channels()), clip->SampleRate(),
                                m_format, static_cast<Uint8>(m_deviceChannels), m_frequency);
        if (needed < 0) {
            Log::Error("audio: cannot convert \"", clip->Name(), "\" to the device format (",
                       Sdl().GetError(), ")");
            return nullptr;
        }
        const std::size_t bytes = clip->SampleBytes().size();
        if (bytes > static_cast<std::size_t>(INT_MAX / std::max(1, cvt.len_mult))) {
            Log::Error("audio: \"", clip->Name(), "\" is too long to convert (", bytes, " bytes)");
            return nullptr;
        }
        auto chunk = std::make_unique<DeviceChunk>();
        chunk->m_clip = clip;
        chunk->m_buffer.resize(bytes * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
        std::memcpy(chunk->m_buffer.data(), clip->SampleBytes().data(), bytes);
        cvt.buf = chunk->m_buffer.data();
        cvt.len = static_cast<int>(bytes);
        if (needed == 1) {
            if (Sdl().ConvertAudio(&cvt) != 0) {
                Log::Error("audio: converting \"", clip->Name(), "\" failed (", Sdl().GetError(), ")");
                return nullptr;
            }
        } else {
            cvt.len_cvt = cvt.len;
        }
        chunk->m_buffer.resize(static_cast<std::size_t>(cvt.len_cvt));
        chunk->m_chunk =
            Mix().QuickLoad_RAW(chunk->m_buffer.data(), static_cast<Uint32>(chunk->m_buffer.size()));
        if (!chunk->m_chunk) {
            Log::Error("audio: the mixer refused \"", clip->Name(), "\" (", Sdl().GetError(), ")");
            return nullptr;
        }
        Mix_Chunk* raw = chunk->m_chunk;
        m_chunks[clip.get()] = std::move(chunk);
        return raw;
    }
};

std::unique_ptr<AudioBackend> MixerAudioBackend::Open() {
    if (s_open) {
        Log::Warning("audio: the SDL2_mixer device is already in use by another backend; this one is silent");
        return std::make_unique<NullAudioBackend>();
    }
    if (const Result<SdlApi>& sdl = LoadSdl(); !sdl) {
        Log::Warning("audio: ", sdl.ErrorText(), "; sound is off");
        return std::make_unique<NullAudioBackend>();
    }
    if (const Result<MixerApi>& mixer = LoadedMixer(); !mixer) {
        Log::Warning("audio: the sound mixer is not installed (", mixer.ErrorText(), "); sound is off");
        return std::make_unique<NullAudioBackend>();
    }
    if (Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning("audio: no audio device (", Sdl().GetError(), "); sound is off");
        return std::make_unique<NullAudioBackend>();
    }
    if (Mix().OpenAudio(kRequestedFrequency, MIX_DEFAULT_FORMAT, kRequestedChannels, kChunkFrames) != 0) {
        Log::Warning("audio: the audio device cannot be opened (", Sdl().GetError(), "); sound is off");
        Sdl().QuitSubSystem(SDL_INIT_AUDIO);
        return std::make_unique<NullAudioBackend>();
    }
    auto impl = std::make_unique<Impl>();
    s_open = true;
    Mix().QuerySpec(&impl->m_frequency, &impl->m_format, &impl->m_deviceChannels);
    Mix().AllocateChannels(kChannelCount);
    Mix().Volume(-1, MIX_MAX_VOLUME);
    Log::Info("audio: SDL2_mixer on the \"", Sdl().GetCurrentAudioDriver(), "\" driver, ", impl->m_frequency,
              " Hz, ", impl->m_deviceChannels, " channels");
    return std::unique_ptr<AudioBackend>(new MixerAudioBackend(std::move(impl)));
}

MixerAudioBackend::MixerAudioBackend(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

MixerAudioBackend::~MixerAudioBackend() = default;

VoiceId MixerAudioBackend::Play(std::shared_ptr<const AudioClip> clip, bool loop, VoiceParams params) {
    if (!clip || clip->FrameCount() == 0)
        return kNoVoice;
    Mix_Chunk* chunk = m_impl->ChunkFor(clip);
    if (!chunk)
        return kNoVoice;
    int channel = -1;
    for (int i = 0; i < kChannelCount && channel < 0; ++i)
        if (!Mix().Playing(i))
            channel = i;
    if (channel < 0) {
        Log::Warning("audio: all ", kChannelCount, " voices are busy; \"", clip->Name(), "\" is not played");
        return kNoVoice;
    }
    // volume and panning first, so that the first samples already sound where they belong
    ApplyParams(channel, params);
    if (Mix().PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        Log::Warning("audio: cannot play \"", clip->Name(), "\" (", Sdl().GetError(), ")");
        return kNoVoice;
    }
    ChannelVoice& slot = m_impl->m_channels[static_cast<std::size_t>(channel)];
    slot.m_voice = AllocateVoiceId();
    slot.m_clip = std::move(clip);
    slot.m_params = params;
    return slot.m_voice;
}

void MixerAudioBackend::Stop(VoiceId voice) {
    const int channel = m_impl->ChannelOf(voice);
    if (channel < 0)
        return;
    Mix().HaltChannel(channel);
    m_impl->m_channels[static_cast<std::size_t>(channel)] = {};
}

void MixerAudioBackend::StopAll() {
    Mix().HaltChannel(-1);
    m_impl->m_channels.fill({});
}

bool MixerAudioBackend::IsPlaying(VoiceId voice) const {
    const int channel = m_impl->ChannelOf(voice);
    return channel >= 0 && Mix().Playing(channel) != 0;
}

void MixerAudioBackend::SetParams(VoiceId voice, VoiceParams params) {
    const int channel = m_impl->ChannelOf(voice);
    if (channel < 0 || !Mix().Playing(channel))
        return;
    ChannelVoice& slot = m_impl->m_channels[static_cast<std::size_t>(channel)];
    if (slot.m_params == params)
        return;
    slot.m_params = params;
    ApplyParams(channel, params);
}

void MixerAudioBackend::Update() {
    for (int i = 0; i < kChannelCount; ++i) {
        ChannelVoice& slot = m_impl->m_channels[static_cast<std::size_t>(i)];
        if (slot.m_voice != kNoVoice && !Mix().Playing(i))
            slot = {};
    }
    std::erase_if(m_impl->m_chunks, [this](const auto& entry) {
        if (entry.second->m_clip.expired())
            return true;
        // a long clip (a music loop) is converted again when next played rather than held twice, as the
        // clip and in the device's format, through every screen that does not play it
        return entry.second->m_buffer.size() > kKeptChunkBytes && !m_impl->Plays(entry.first);
    });
}

std::size_t MixerAudioBackend::DeviceBytes() const {
    std::size_t bytes = 0;
    for (const auto& [clip, chunk] : m_impl->m_chunks)
        bytes += chunk->m_buffer.size();
    return bytes;
}

} // namespace eng
