#include "game/gameplay/ToiletGlow.hpp"

#include "game/core/GameController.hpp"
#include "game/gameplay/InputHandler.hpp"

namespace loo {

void ToiletGlow::Awake() {
    Show(false);
    m_subscriptions.Add(InputHandler::moveAction, [this](eng::Vector2 pos) { OnMove(pos); })
        .Add(InputHandler::endAction, [this](eng::Vector2) { Show(false); })
        .Add(GameController::resetEvt, [this] { Show(false); })
        .Add(GameController::stopEvt, [this] { Show(false); });
}

void ToiletGlow::OnDestroy() {
    m_subscriptions.Clear();
}

void ToiletGlow::OnMove(eng::Vector2 pos) {
    const ObjectToilet* toilet = m_toilet.Get();
    const eng::Collider2D* area = toilet ? toilet->m_collider.Get() : nullptr;
    // armed means a character this toilet takes is being drawn for, and no path ends here yet
    Show(area && toilet->m_active && !toilet->m_finish && area->OverlapPoint(pos));
}

void ToiletGlow::Show(bool on) {
    if (eng::GameObject* glow = m_glow.Get(); glow && glow->IsActiveSelf() != on)
        glow->SetActive(on);
}

} // namespace loo
