#pragma once
// A hint: the line of a route that solves the level and a hand that glides along it again and again, as
// if drawing it. Hidden until the hub raises Hint (at the level's start when the board asks for it, or
// when the player buys one); hidden again as soon as any character is selected. A level may hold several;
// all of them answer the same events. The level checker traces the routes of a level's hints, in their
// order in the level, to prove that the level can be won.

#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/render/LineRenderer.hpp"

#include <vector>

namespace loo {

class ObjectHint : public eng::Component {
    LOO_COMPONENT(ObjectHint, eng::Component)
public:
    /// Seconds the hand takes for the whole route.
    static constexpr float kGlideTime = 2.0f;

    /// The route in world coordinates, from a point on a character to a point in its toilet.
    std::vector<eng::Vector3> m_path;
    /// The route drawn; its points are written while the level is authored (UpdateLine).
    eng::Ref<eng::LineRenderer> m_line;
    /// The hand; its fingertip is at its object's origin.
    eng::Ref<eng::Transform> m_hand;

    const std::vector<eng::Vector3>& path() const { return m_path; }

    void Awake() override;
    void OnDestroy() override;

    /// Shows the hint and starts the glide from the first point (a glide already running starts over).
    void OnHint();
    /// Any character was selected: the hint hides.
    void OnActivePlayer(PlayerType playerType, eng::Vector2 pos, eng::Color lineColor);

    /// Authoring: sets route point `index` (which must exist) and redraws the line.
    void UpdatePath(eng::Vector3 value, int index);
    /// Authoring: the line takes the route's points and the hand goes to the first point.
    void UpdateLine();

    static void Reflect(eng::TypeBuilder<ObjectHint>& t) {
        t.Field("m_path", &ObjectHint::m_path)
            .Field("m_line", &ObjectHint::m_line)
            .Field("m_hand", &ObjectHint::m_hand);
    }

private:
    // what this component listens to, removed with it
    eng::Subscriptions m_subs;
};

} // namespace loo
