#pragma once
// Beside a toilet: while a finger draws for a character this toilet would take, the toilet glows as long as
// the finger is over it, so the player sees where to lift. Display only; acceptance stays ObjectToilet's.

#include "game/gameplay/ObjectToilet.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"

namespace loo {

class ToiletGlow : public eng::Component {
    LOO_COMPONENT(ToiletGlow, eng::Component)
public:
    eng::Ref<ObjectToilet> m_toilet;
    /// The glow picture, switched on and off.
    eng::Ref<eng::GameObject> m_glow;

    void Awake() override;
    void OnDestroy() override;

    static void Reflect(eng::TypeBuilder<ToiletGlow>& t) {
        t.Field("m_toilet", &ToiletGlow::m_toilet).Field("m_glow", &ToiletGlow::m_glow);
    }

private:
    void OnMove(eng::Vector2 pos);
    void Show(bool on);
    eng::Subscriptions m_subscriptions;
};

} // namespace loo
