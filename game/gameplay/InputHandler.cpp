#include "game/gameplay/InputHandler.hpp"

#include "engine/core/Input.hpp"
#include "engine/ui/UiInput.hpp"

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
        // A press on a button belongs to the UI from its start to its end: the board must not see its
        // moves or its lift, which would end a drawing that never began (or start one under the button).
        // A press that began on the board stays the board's wherever it ends, over a button too.
        m_uiPress = eng::UiInput::PointerDownOverUi();
        m_touch = !m_uiPress;
        if (m_touch)
            startAction.Raise(pos);
    } else if (eng::Input::PointerUp()) {
        m_touch = false;
        if (!m_uiPress)
            endAction.Raise(pos);
        m_uiPress = false;
    } else if (m_touch) {
        moveAction.Raise(pos);
    }
}

} // namespace loo
