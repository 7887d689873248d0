#include "game/gameplay/ObjectToilet.hpp"

#include "game/core/GameController.hpp"

#include <algorithm>

namespace loo {

void ObjectToilet::Awake() {
    GameController::endDrawEvt.Add(this, &ObjectToilet::OnEndDraw);
    GameController::activePlayerEvt.Add(this, &ObjectToilet::OnActivePlayer);
    GameController::resetEvt.Add(this, &ObjectToilet::OnReset);
    GameController::stopEvt.Add(this, &ObjectToilet::OnLose);
    GameController::playerPeeEvt.Add(this, &ObjectToilet::OnPlayerPee);
}

void ObjectToilet::OnDestroy() {
    GameController::endDrawEvt.Remove(this, &ObjectToilet::OnEndDraw);
    GameController::activePlayerEvt.Remove(this, &ObjectToilet::OnActivePlayer);
    GameController::resetEvt.Remove(this, &ObjectToilet::OnReset);
    GameController::stopEvt.Remove(this, &ObjectToilet::OnLose);
    GameController::playerPeeEvt.Remove(this, &ObjectToilet::OnPlayerPee);
}

void ObjectToilet::OnActivePlayer(PlayerType playerType, eng::Vector2 /*pos*/, eng::Color /*lineColor*/) {
    if (m_finish || std::find(m_types.begin(), m_types.end(), playerType) == m_types.end())
        return;
    m_active = true;
    m_activePlayer = playerType;
}

void ObjectToilet::OnEndDraw(eng::Vector2 pos) {
    eng::Collider2D* collider = m_collider.Get();
    if (!m_active || m_finish || !collider || !collider->OverlapPoint(pos))
        return;
    m_finish = true;
    GameController::ActiveToilet(m_activePlayer, pos);
}

void ObjectToilet::OnReset() {
    if (!m_finish)
        m_active = false;
}

void ObjectToilet::OnLose() {
    m_finish = true;
}

void ObjectToilet::OnPlayerPee() {
    if (m_stop)
        return;
    m_stop = true;
    if (eng::GameObject* effect = m_effectWin.Get())
        effect->SetActive(true);
}

} // namespace loo
