/*
 * Turns the lift that the door's slide gave the picture into a shorter picture, once a frame after
 * the slide has moved it. It overwrites the y it read, so the slide must write its own y again
 * before the next pass.
 */
#include "game/gameplay/DoorSlide.hpp"

#include <algorithm>

namespace loo {

void DoorSlide::LateUpdate() {
    const ObjectDoor* door = m_door.Get();
    eng::SpriteRenderer* picture = door ? door->m_door.Get() : nullptr;
    if (!picture || !picture->GetSprite())
        return;
    eng::Transform& t = picture->GetTransform();
    const float height = picture->GetSprite()->m_bounds.height;
    const eng::Vector3 local = t.GetLocalPosition();
    // the door's slide has put the picture this far up this frame
    const float risen = local.y - door->m_starPos.y;
    if (height <= 0 || risen <= 0)
        return;
    const float left = std::clamp(1 - risen / height, 0.0f, 1.0f);
    const eng::Vector3 scale = t.GetLocalScale();
    t.SetLocalScale({scale.x, left, scale.z});
    // For a centred picture of height 2 risen by 0.5, the scale is 0.75 and the centre sits 0.25
    // up, so the top edge stays 1 above the start.
    t.SetLocalPosition({local.x, door->m_starPos.y + risen / 2, local.z});
}

} // namespace loo
