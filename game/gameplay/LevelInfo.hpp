#pragma once
// What the designer says about a level beyond its objects: the short caption that tells a new player what
// is new here, whether the level sets a trap for the obvious straight lines, and the floor it is played on.
// One per level template, on the level's root object; nothing of the board depends on it.

#include "engine/core/GameObject.hpp"

#include <string>

namespace loo {

class LevelInfo : public eng::Component {
    LOO_COMPONENT(LevelInfo, eng::Component)
public:
    /// Shown over the board until the first line is drawn; empty for none.
    std::string m_caption;
    /// The designer's claim that straight lines from each character to its toilet lose here; the level
    /// checker holds the level to it.
    bool m_trap = false;
    /// The floor theme the game screen lays under the level ("" for the default floor).
    std::string m_floor;

    static void Reflect(eng::TypeBuilder<LevelInfo>& t) {
        t.Field("m_caption", &LevelInfo::m_caption)
            .Field("m_trap", &LevelInfo::m_trap)
            .Field("m_floor", &LevelInfo::m_floor);
    }
};

} // namespace loo
