#pragma once
// A character of a level. It is selected by a touch inside its touch shape (m_collider: the drawn body, no
// part of the physics; the nearest character wins where two overlap), takes the path the board
// accepted for it, runs the path in a fixed time while facing where it goes, reports its arrival, and
// reacts to the two ways of losing: touching another character and being hit by a hazard.

#include "game/audio/SoundManager.hpp"
#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/skeleton/SkeletonAnimation.hpp"

#include <vector>

namespace loo {

class ObjectPlayer : public eng::Component {
    LOO_COMPONENT(ObjectPlayer, eng::Component)
public:
    /// A move of the x coordinate below this does not turn the character.
    static constexpr float kFacingThreshold = 0.5f;

    float m_timeMove = 3;
    eng::Color m_lineColor = eng::Color::White();
    PlayerType m_type = PlayerType::Boy;
    eng::Ref<eng::Collider2D> m_collider;
    eng::Ref<eng::SkeletonAnimation> m_skeleton;
    eng::Ref<eng::GameObject> m_smoke;
    ClipRef m_audioAccident;

    float m_scaleX = 1;
    bool m_stop = false;
    bool m_finish = false;
    bool m_active = false;
    std::vector<eng::Vector3> m_path;
    bool m_lockDirection = false;

    PlayerType type() const { return m_type; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter2D(eng::Collider2D* other) override;

    void OnInputStart(eng::Vector2 pos);
    void OnUpdatePath(PlayerType playerType, std::vector<eng::Vector3> path);
    void OnStartRun();
    void OnStop();
    void OnReset();
    void OnSkinChange(std::string skinBoy, std::string skinGirl);
    void OnAccident();

    static void Reflect(eng::TypeBuilder<ObjectPlayer>& t) {
        // the run is a tween of this many seconds, and a tween cannot last less than nothing
        t.Field("m_timeMove", &ObjectPlayer::m_timeMove, eng::AtLeast(0.0f))
            .Field("m_lineColor", &ObjectPlayer::m_lineColor)
            .Field("m_type", &ObjectPlayer::m_type)
            .Field("m_collider", &ObjectPlayer::m_collider)
            .Field("m_skeleton", &ObjectPlayer::m_skeleton)
            .Field("m_smoke", &ObjectPlayer::m_smoke)
            .Field("m_audioAccident", &ObjectPlayer::m_audioAccident);
        t.Message("OnAccident", &ObjectPlayer::OnAccident);
    }

private:
    /// A touch at pos lies on this character and it still has no path.
    bool CanBeTouchedAt(eng::Vector2 pos) const;
    void Play(const char* animation, bool loop);
    void Face(float sign);
    float m_lastFacingX = 0;
    // what this component listens to, removed with it
    eng::Subscriptions m_subs;
};

} // namespace loo
