#pragma once
// A wall that also hits: besides blocking the drawing (its collider lies on a layer of the board's wall
// mask), the first character whose body touches it has an accident. A wall hits at most once.

#include "engine/core/GameObject.hpp"
#include "engine/physics/Physics.hpp"

namespace loo {

class ObjectWall : public eng::Component {
    LOO_COMPONENT(ObjectWall, eng::Component)
public:
    /// The wall has hit a character and hits no other.
    bool m_stop = false;

    void OnTriggerEnter2D(eng::Collider2D* other) override;
};

namespace hazard {
/// Whether a contact's other collider belongs to a character (tagged "Player").
bool IsCharacter(const eng::Collider2D* other);
/// Tells the character's object that it was hit (it dies and smokes), then tells the board. Every hazard
/// goes through here so that the order, character first and board second, is the same everywhere.
void Hit(eng::GameObject& character);
} // namespace hazard

} // namespace loo
