#pragma once
// Turns the primary pointer (a finger or the mouse) into three world-space events. Exactly one exists
// while a level is played.

#include "engine/core/Camera.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"

namespace loo {

class InputHandler : public eng::Component {
    LOO_COMPONENT(InputHandler, eng::Component)
public:
    /// The pointer went down / went up / is held (raised every frame while held), at a world point.
    static inline eng::Event<eng::Vector2> startAction;
    static inline eng::Event<eng::Vector2> endAction;
    static inline eng::Event<eng::Vector2> moveAction;

    eng::Ref<eng::Camera> m_camera;
    bool m_touch = false;
    /// The press being held began on the UI: none of it is the board's.
    bool m_uiPress = false;

    void Awake() override;
    void Update() override;

    static void ClearAll() {
        startAction.Clear();
        endAction.Clear();
        moveAction.Clear();
    }
};

} // namespace loo
