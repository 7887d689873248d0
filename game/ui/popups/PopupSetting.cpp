#include "game/ui/popups/PopupSetting.hpp"

#include "game/appservices/InAppReviewManager.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/core/MainController.hpp"
#include "game/types/BuildSettings.hpp"
#include "game/ui/popups/PopupCommon.hpp"

#include "engine/core/Log.hpp"
#include "platform/appfacts/AppFacts.hpp"

namespace loo {

void PopupSetting::Start() {
    // without notifying: showing the stored state is not a change of it
    if (eng::Toggle* music = m_music.Get())
        music->SetIsOnWithoutNotify(SoundManager::IsMusicOn());
    if (eng::Toggle* sound = m_sound.Get())
        sound->SetIsOnWithoutNotify(SoundManager::IsSoundOn());
}

void PopupSetting::MusicOnclick() {
    popup::Click();
    if (eng::Toggle* music = m_music.Get())
        SoundManager::MuteMusic(!music->IsOn(), true);
}

void PopupSetting::SoundOnclick() {
    // the click starts before the change, so switching sound off still clicks
    popup::Click();
    if (eng::Toggle* sound = m_sound.Get())
        SoundManager::MuteSound(!sound->IsOn(), true);
}

void PopupSetting::VibrationOnclick() {
    popup::Click();
}

void PopupSetting::CloseOnclick() {
    popup::Click();
    MainController::ClosePopup(PopupType::Setting);
}

void PopupSetting::RateUsOnclick() {
    popup::Click();
    MainController::ClosePopup(PopupType::Setting);
    InAppReviewManager* review = InAppReviewManager::instance.Get();
    if (!review) {
        eng::Log::Error("settings: rate us without a review component (InAppReviewManager)");
        return;
    }
    if (!review->rated()) {
        review->Rate();
        return;
    }
    if (!plat::AppFacts::IsAndroid())
        return;
    // the page of the package the platform says is installed, which a tester's --app-id may change
    const std::string& installed = plat::AppFacts::Identifier();
    plat::AppFacts::OpenUrl(kStorePagePrefix +
                            (installed.empty() ? std::string(build::kApplicationId) : installed));
}

} // namespace loo
