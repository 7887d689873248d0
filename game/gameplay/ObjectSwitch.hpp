#pragma once
// Switches and pressure plates: when a character of the kind they answer to steps on them they light up
// and raise their trigger keys, in order, through the gameplay hub, where doors listen for them. Both work
// the same; the level template gives each its own look. Every new step of a matching character raises the
// keys again.

#include "game/types/GameTypes.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/skeleton/SkeletonAnimation.hpp"

#include <string>
#include <vector>

namespace loo {

/// What a switch and a plate share. Not a template type itself: templates name ObjectSwitch or ObjectPress.
class TriggerPad : public eng::Component {
    LOO_COMPONENT(TriggerPad, eng::Component)
public:
    static constexpr const char* ANIMATION_OFF = "off";
    static constexpr const char* ANIMATION_ON = "on";
    /// The skins that tell which kind of character works the pad.
    static constexpr const char* SKIN_BOY = "2";
    static constexpr const char* SKIN_GIRL = "1";

    PlayerType m_type = PlayerType::Boy;
    std::vector<std::string> m_keys;
    eng::Ref<eng::SkeletonAnimation> m_skeleton;

    void Start() override;
    void OnTriggerEnter2D(eng::Collider2D* other) override;

    static void Reflect(eng::TypeBuilder<TriggerPad>& t) {
        t.Field("m_type", &TriggerPad::m_type)
            .Field("m_keys", &TriggerPad::m_keys)
            .Field("m_skeleton", &TriggerPad::m_skeleton);
    }

protected:
    TriggerPad() = default;
};

class ObjectSwitch final : public TriggerPad {
    LOO_COMPONENT(ObjectSwitch, TriggerPad)
};

class ObjectPress final : public TriggerPad {
    LOO_COMPONENT(ObjectPress, TriggerPad)
};

} // namespace loo
