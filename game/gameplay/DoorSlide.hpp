#pragma once
// Beside a door: while the door slides open, its picture rolls up into the top of its frame (the top edge
// stays, the picture shortens) instead of floating up off the frame. Display only: the slide, its timing and
// the door's collider stay the door's own.

#include "game/gameplay/ObjectDoor.hpp"

#include "engine/core/GameObject.hpp"

namespace loo {

class DoorSlide : public eng::Component {
    LOO_COMPONENT(DoorSlide, eng::Component)
public:
    eng::Ref<ObjectDoor> m_door;

    void LateUpdate() override;

    static void Reflect(eng::TypeBuilder<DoorSlide>& t) { t.Field("m_door", &DoorSlide::m_door); }
};

} // namespace loo
