/*
 * Turns a wall's first contact with a character into an accident and ignores contacts with
 * anything else.
 */
#include "game/gameplay/ObjectWall.hpp"

#include "game/core/GameController.hpp"
#include "game/types/GameTypes.hpp"

namespace loo {

bool hazard::IsCharacter(const eng::Collider2D* other) {
    return other && other->GetGameObject().CompareTag(GameTag::PLAYER);
}

void hazard::Hit(eng::GameObject& character) {
    character.SendMessage(PlayerAction::PLAYER_ACCIDENT);
    GameController::PlayerAccident();
}

void ObjectWall::OnTriggerEnter2D(eng::Collider2D* other) {
    if (m_stop || !hazard::IsCharacter(other))
        return;
    // Set before the hit, so a contact arriving while it is handled finds the wall used.
    m_stop = true;
    hazard::Hit(other->GetGameObject());
}

} // namespace loo
