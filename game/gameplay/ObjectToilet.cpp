#include "game/gameplay/ObjectToilet.hpp"

#include "game/core/GameController.hpp"

#include <algorithm>

namespace loo {

void ObjectToilet::Awake() {
    m_subs.Add(GameController::endDrawEvt, this, &ObjectToilet::OnEndDraw);
    m_subs.Add(GameController::activePlayerEvt, this, &ObjectToilet::OnActivePlayer);
    m_subs.Add(GameController::resetEvt, this, &ObjectToilet::OnReset);
    m_subs.Add(GameController::stopEvt, this, &ObjectToilet::OnLose);
    m_subs.Add(GameController::playerPeeEvt, this, &ObjectToilet::OnPlayerPee);
    m_subs.Add(GameController::activeToiletEvt, this, &ObjectToilet::OnToiletTaken);
}

void ObjectToilet::OnDestroy() {
    m_subs.Clear();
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

void ObjectToilet::OnToiletTaken(PlayerType /*playerType*/, eng::Vector2 /*pos*/) {
    // one lift is one path: when toilets overlap, the first that takes the drawing disarms the others, so
    // they neither count it a second time nor stay used up for the other character
    if (!m_finish)
        m_active = false;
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
