#include "game/gameplay/InputHandler.hpp"

#include "engine/core/Input.hpp"

namespace loo {

void InputHandler::Awake() {
    m_camera = eng::Camera::Main();
}

void InputHandler::Update() {
    eng::Camera* camera = m_camera.Get();
    if (!camera) {
        // the screen may have been rebuilt with a new camera since
        m_camera = eng::Camera::Main();
        camera = m_camera.Get();
        if (!camera)
            return;
    }
    const eng::Vector2 pos = camera->ScreenToWorldPoint(eng::Input::PointerPosition()).xy();
    if (eng::Input::PointerDown()) {
        m_touch = true;
        startAction.Raise(pos);
    } else if (eng::Input::PointerUp()) {
        m_touch = false;
        endAction.Raise(pos);
    } else if (m_touch) {
        moveAction.Raise(pos);
    }
}

} // namespace loo
