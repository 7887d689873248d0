/*
 * Listens for the hub's zoom event and resizes the camera and the background from the sizes stored
 * in Awake. Those sizes start at zero, so Awake has to take them before the first zoom arrives.
 */
#include "game/gameplay/CameraView.hpp"

#include "game/core/GameController.hpp"

#include "engine/core/Log.hpp"

#include <cmath>

namespace loo {

void CameraView::Awake() {
    m_subs.Add(GameController::zoomCameraEvent, this, &CameraView::OnZoom);
    if (eng::Camera* camera = m_camera.Get())
        m_cameraSize = camera->GetOrthographicSize();
    if (eng::Transform* background = m_background.Get()) {
        const eng::Vector3 scale = background->GetLocalScale();
        m_backgroundSize = {scale.x, scale.y};
    }
}

void CameraView::OnDestroy() {
    m_subs.Clear();
}

void CameraView::OnZoom(float ratio) {
    // NaN fails every ordered comparison, so testing for zero and below is not enough without the
    // finite check.
    if (!std::isfinite(ratio) || ratio <= 0) {
        // a level's zoom comes from its template; no size can be made of this one
        eng::Log::Warning("camera zoom ratio ", ratio,
                          " is not a positive number; the view is left as it is");
        return;
    }
    // With a stored size of 10, ratio 1.2 gives 12 and a later ratio of 0.5 gives 5, not 6.
    if (eng::Camera* camera = m_camera.Get())
        camera->SetOrthographicSize(m_cameraSize * ratio);
    if (eng::Transform* background = m_background.Get())
        background->SetLocalScale({m_backgroundSize.x * ratio, m_backgroundSize.y * ratio, 0});
}

} // namespace loo
