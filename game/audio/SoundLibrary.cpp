#include "game/audio/SoundLibrary.hpp"

#include "engine/core/Log.hpp"

namespace loo {

void SoundLibrary::Awake() {
    SoundManager* manager = SoundManager::s_api.Get();
    if (!manager) {
        // every sound would be silent; say so once rather than on every play
        eng::Log::Warning("sound library: no sound manager to hand ", m_clips.size(), " clips to");
        return;
    }
    manager->AddClips(m_clips);
}

} // namespace loo
