#pragma once
// The popup after a lost level: the music stops and the loss sound plays; replay the level at once, skip
// it for a rewarded video (it then counts as completed and the next level starts), or go home behind an
// interstitial.

#include "game/audio/SoundManager.hpp"

#include "engine/core/GameObject.hpp"

namespace loo {

class PopupLose : public eng::Component {
    LOO_COMPONENT(PopupLose, eng::Component)
public:
    ClipRef m_audio;

    void OnEnable() override;
    void ReplayOnclick();
    void SkipOnclick();
    void CloseOnclick();

    static void Reflect(eng::TypeBuilder<PopupLose>& t) {
        t.Field("m_audio", &PopupLose::m_audio)
            .Message("ReplayOnclick", &PopupLose::ReplayOnclick)
            .Message("SkipOnclick", &PopupLose::SkipOnclick)
            .Message("CloseOnclick", &PopupLose::CloseOnclick);
    }
};

} // namespace loo
