#pragma once
// The settings dialog: music and sound switches (stored by the sound manager), a vibration switch that
// stores nothing, rate us, and close. Rate us starts the store's review flow the first time; once it has
// been started, on Android it opens the game's store page instead (plat::AppFacts says which system the
// game runs on and opens the URL).

#include "engine/core/GameObject.hpp"
#include "engine/ui/Selectable.hpp"

namespace loo {

class PopupSetting : public eng::Component {
    LOO_COMPONENT(PopupSetting, eng::Component)
public:
    static constexpr const char* kStorePagePrefix = "market://details?id=";

    eng::Ref<eng::Toggle> m_music;
    eng::Ref<eng::Toggle> m_sound;
    eng::Ref<eng::Toggle> m_vibration;

    void Start() override;
    void CloseOnclick();
    void RateUsOnclick();
    void MusicOnclick();
    void SoundOnclick();
    void VibrationOnclick();

    static void Reflect(eng::TypeBuilder<PopupSetting>& t) {
        t.Field("m_music", &PopupSetting::m_music)
            .Field("m_sound", &PopupSetting::m_sound)
            .Field("m_vibration", &PopupSetting::m_vibration)
            .Message("CloseOnclick", &PopupSetting::CloseOnclick)
            .Message("RateUsOnclick", &PopupSetting::RateUsOnclick)
            .Message("MusicOnclick", &PopupSetting::MusicOnclick)
            .Message("SoundOnclick", &PopupSetting::SoundOnclick)
            .Message("VibrationOnclick", &PopupSetting::VibrationOnclick);
    }
};

} // namespace loo
