/*
 * Converts between viewport pixels and world units, and looks up the main camera. The conversions
 * share PixelSize, the transform's position, the half height m_orthographicSize and a half width
 * derived from it through Aspect, so the two point conversions undo each other while no size is
 * zero.
 */
#include "engine/core/Camera.hpp"

#include "engine/core/Input.hpp"
#include "engine/core/World.hpp"

namespace eng {

Vector2 Camera::PixelSize() const {
    // Both sides must be positive; an override with one zero side is ignored as a whole.
    if (m_pixelSize.x > 0 && m_pixelSize.y > 0)
        return m_pixelSize;
    return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

float Camera::Aspect() const {
    Vector2 px = PixelSize();
    // A viewport of zero height counts as square, which avoids the division by zero.
    return px.y > 0 ? px.x / px.y : 1.0f;
}

Rect Camera::WorldRect() const {
    Vector3 c = GetTransform().GetPosition();
    float h = m_orthographicSize, w = h * Aspect();
    return {c.x - w, c.y - h, 2 * w, 2 * h};
}

float Camera::PixelsPerUnit() const {
    return m_orthographicSize > 0 ? PixelSize().y / (2 * m_orthographicSize) : 1;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Vector2 px = PixelSize();
    Vector3 c = GetTransform().GetPosition();
    float h = m_orthographicSize, w = h * Aspect();
    // With size 10 and a height of 900, screen y 675 gives (0.75 - 0.5) * 20, 5 units above the
    // centre; z passes through.
    return {c.x + (screen.x / px.x - 0.5f) * 2 * w, c.y + (screen.y / px.y - 0.5f) * 2 * h, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector2 px = PixelSize();
    Vector3 c = GetTransform().GetPosition();
    float h = m_orthographicSize, w = h * Aspect();
    return {((world.x - c.x) / (2 * w) + 0.5f) * px.x, ((world.y - c.y) / (2 * h) + 0.5f) * px.y, world.z};
}

Camera* Camera::Main() {
    World* world = World::CurrentOrNull();
    if (!world)
        return nullptr;
    // asked many times a frame (visibility, input, layout): the walk is made again once the tree changed,
    // which covers cameras joining, leaving, switching on or off and tags changing
    static const World* s_world = nullptr;
    static std::uint64_t s_version = 0;
    static Ref<Camera> s_found;
    // A walk that found no camera is remembered too, so null is returned until the version
    // changes.
    if (s_world == world && s_version == GameObject::TreeVersion())
        return s_found.Get();
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    world->ForEachObject(
        [&](GameObject& go) {
            // The callback returns nothing to end the walk, so later objects are skipped here and
            // the first tagged camera wins.
            if (tagged)
                return;
            if (auto* cam = go.GetComponent<Camera>(); cam && cam->IsEnabled()) {
                if (!first)
                    first = cam;
                if (go.CompareTag("MainCamera"))
                    tagged = cam;
            }
        },
        false);
    s_world = world;
    s_version = GameObject::TreeVersion();
    s_found = tagged ? tagged : first;
    return s_found.Get();
}

} // namespace eng
