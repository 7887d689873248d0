#pragma once
// The orthographic camera: what part of the world the screen shows, and pointer conversion.
// Orthographic size is half the visible height in world units; the visible width follows the screen's
// aspect. Screen points are pixels of the game's viewport with the origin at the lower-left corner.

#include "engine/core/GameObject.hpp"

namespace eng {

class Camera final : public Component {
    LOO_COMPONENT(Camera, Component)
public:
    float GetOrthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float size) { m_orthographicSize = size; }
    Color GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(Color c) { m_backgroundColor = c; }

    /// Viewport size in pixels that conversions use; the Screen's size unless set (tests, off-screen shots).
    Vector2 PixelSize() const;
    void SetPixelSize(Vector2 size) { m_pixelSize = size; }
    float Aspect() const;
    /// Visible world rectangle.
    Rect WorldRect() const;

    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    /// Pixels per world unit at the current size.
    float PixelsPerUnit() const;

    /// The main camera: the first enabled camera tagged "MainCamera", else the first enabled camera.
    static Camera* Main();

    static void Reflect(TypeBuilder<Camera>& t) {
        t.Field("orthographicSize", &Camera::m_orthographicSize)
            .Field("background", &Camera::m_backgroundColor);
    }

private:
    float m_orthographicSize = 10;
    Color m_backgroundColor = Color::FromRgb(0x8fd3ff);
    Vector2 m_pixelSize{};
};

} // namespace eng
