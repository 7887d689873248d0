#pragma once
// The clips the game plays by name, brought by the main scene. The sound manager sits in the plain loading
// scene, which plays nothing; keeping its clip list here lets every clip ship inside the encrypted bundle
// instead of beside the executable. On waking, the library hands its clips to the sound manager, which
// keeps them for the whole run (the library itself may go with its scene).

#include "game/audio/SoundManager.hpp"

#include "engine/core/GameObject.hpp"

#include <vector>

namespace loo {

class SoundLibrary : public eng::Component {
    LOO_COMPONENT(SoundLibrary, eng::Component)
public:
    std::vector<ClipRef> m_clips;

    void Awake() override;

    static void Reflect(eng::TypeBuilder<SoundLibrary>& t) { t.Field("m_clips", &SoundLibrary::m_clips); }
};

} // namespace loo
