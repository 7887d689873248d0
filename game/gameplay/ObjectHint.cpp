#include "game/gameplay/ObjectHint.hpp"

#include "game/core/GameController.hpp"

#include "engine/core/Log.hpp"
#include "engine/tween/Tween.hpp"

namespace loo {

void ObjectHint::Awake() {
    m_subs.Add(GameController::hintEvt, this, &ObjectHint::OnHint);
    m_subs.Add(GameController::activePlayerEvt, this, &ObjectHint::OnActivePlayer);
    // hidden, yet still subscribed: the hub reaches components of inactive objects too
    GetGameObject().SetActive(false);
}

void ObjectHint::OnDestroy() {
    m_subs.Clear();
}

void ObjectHint::OnHint() {
    eng::Transform* hand = m_hand.Get();
    if (m_path.empty()) {
        // not valid level data; the level goes on without this hint rather than showing a hand going nowhere
        eng::Log::Warning("hint \"", GetGameObject().GetName(),
                          "\" has a route with no point; it stays hidden");
        return;
    }
    if (hand)
        hand->SetPosition(m_path.front());
    GetGameObject().SetActive(true);
    if (!hand)
        return;
    // one glide at a time: a second Hint starts over from the first point
    eng::Tweens::System().KillAll(*hand, false);
    eng::Tweens::DOPath(*hand, m_path, kGlideTime)
        .SetEase(eng::Ease::Linear)
        .SetLoops(-1, eng::LoopType::Restart);
}

void ObjectHint::OnActivePlayer(PlayerType /*playerType*/, eng::Vector2 /*pos*/, eng::Color /*lineColor*/) {
    if (eng::Transform* hand = m_hand.Get())
        eng::Tweens::System().KillAll(*hand, false);
    GetGameObject().SetActive(false);
}

void ObjectHint::UpdatePath(eng::Vector3 value, int index) {
    ENGINE_ASSERT(index >= 0 && static_cast<std::size_t>(index) < m_path.size(),
                  "hint route index out of range");
    m_path[static_cast<std::size_t>(index)] = value;
    UpdateLine();
}

void ObjectHint::UpdateLine() {
    if (eng::LineRenderer* line = m_line.Get())
        line->SetPositions(m_path);
    if (eng::Transform* hand = m_hand.Get(); hand && !m_path.empty())
        hand->SetPosition(m_path.front());
}

} // namespace loo
