/*
 * Fills the home screen from the map level and turns its buttons into sounds, popups and the start
 * of play; the level is read once, in Start, so a later change does not reach the label.
 */
#include "game/scenes/HomeScene.hpp"

#include "game/appservices/InAppReviewManager.hpp"
#include "game/core/MainController.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/services/RemoteConfig.hpp"

#include <string>

namespace loo {

void HomeScene::Start() {
    const int mapLevel = ConfigLoader::GetMapLevel();
    // The comparison is strict: with a threshold of 5, map level 5 does not ask and 6 does.
    if (RemoteConfig::Current().levelShowPopupRateUs < mapLevel)
        if (InAppReviewManager* review = InAppReviewManager::instance.Get())
            review->Rate();
    if (eng::Text* label = m_textLevel.Get())
        label->SetText("LEVEL " + std::to_string(mapLevel + 1));
}

void HomeScene::SettingOnclick() {
    SoundManager::PlaySound(GameConstant::AUDIO_CLICK, false, false);
    MainController::OpenPopup(PopupType::Setting, true);
}

void HomeScene::SkinOnclick() {
    SoundManager::PlaySound(GameConstant::AUDIO_CLICK, false, false);
    // this button opens the boss collection
    MainController::OpenPopup(PopupType::Collection, true);
}

void HomeScene::PlayOnclick() {
    SoundManager::StopMusic();
    SoundManager::PlaySound(m_audioPlay, false, false);
    MainController::PlayGame();
}

} // namespace loo
