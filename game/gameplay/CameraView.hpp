#pragma once
// Beside the camera of the game screen: scales the visible area by the level's zoom ratio, and the
// background picture with it so that it always fills the view. A ratio always applies to the sizes taken
// when the view was created, so zooms do not compound.

#include "engine/core/Camera.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"

namespace loo {

class CameraView : public eng::Component {
    LOO_COMPONENT(CameraView, eng::Component)
public:
    eng::Ref<eng::Camera> m_camera;
    eng::Ref<eng::Transform> m_background;

    /// The camera's orthographic size when the view was created.
    float m_cameraSize = 0;
    /// The background's local scale (x, y) when the view was created.
    eng::Vector2 m_backgroundSize{};

    void Awake() override;
    void OnDestroy() override;

    /// Above 1 shows more of the level, below 1 less. A ratio that is not a positive number is refused
    /// (logged) and changes nothing.
    void OnZoom(float ratio);

    static void Reflect(eng::TypeBuilder<CameraView>& t) {
        t.Field("m_camera", &CameraView::m_camera).Field("m_background", &CameraView::m_background);
    }

private:
    // what this component listens to, removed with it
    eng::Subscriptions m_subs;
};

} // namespace loo
