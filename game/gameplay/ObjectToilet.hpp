#pragma once
// A toilet: accepts a drawing that ends inside its area for a kind of character it takes, once; switches
// its win effect on at the first arrival in the level.

#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/physics/Physics.hpp"

#include <vector>

namespace loo {

class ObjectToilet : public eng::Component {
    LOO_COMPONENT(ObjectToilet, eng::Component)
public:
    std::vector<PlayerType> m_types;
    eng::Ref<eng::Collider2D> m_collider;
    eng::Ref<eng::GameObject> m_effectWin;

    PlayerType m_activePlayer = PlayerType::Boy;
    bool m_active = false;
    bool m_finish = false;
    bool m_stop = false;

    void Awake() override;
    void OnDestroy() override;

    void OnEndDraw(eng::Vector2 pos);
    void OnActivePlayer(PlayerType playerType, eng::Vector2 pos, eng::Color lineColor);
    /// Another toilet took the drawing that ends now.
    void OnToiletTaken(PlayerType playerType, eng::Vector2 pos);
    void OnReset();
    void OnLose();
    void OnPlayerPee();

    static void Reflect(eng::TypeBuilder<ObjectToilet>& t) {
        t.Field("m_types", &ObjectToilet::m_types)
            .Field("m_collider", &ObjectToilet::m_collider)
            .Field("m_effectWin", &ObjectToilet::m_effectWin);
    }

private:
    // what this component listens to, removed with it
    eng::Subscriptions m_subs;
};

} // namespace loo
