/*
 * Handles the three ways out of a lost level. Replay acts at once, going home passes through the
 * interstitial gate, and skipping waits for the reward.
 */
#include "game/ui/popups/PopupLose.hpp"

#include "game/core/GameController.hpp"
#include "game/core/MainController.hpp"
#include "game/ui/popups/PopupCommon.hpp"

namespace loo {

void PopupLose::OnEnable() {
    SoundManager::StopMusic();
    if (m_audio)
        SoundManager::PlaySound(m_audio, false, false);
}

void PopupLose::ReplayOnclick() {
    popup::Click();
    MainController::OpenScene(SceneType::Game);
    MainController::ClosePopup(PopupType::Lose);
}

void PopupLose::SkipOnclick() {
    popup::Click();
    // The popup closes inside the reward, so without a finished video it stays open and the other
    // choices remain.
    popup::ShowVideoReward([] {
        GameController::SkipLevel();
        MainController::ClosePopup(PopupType::Lose);
    });
}

void PopupLose::CloseOnclick() {
    popup::Click();
    popup::ShowInterstitial("LOSE", [] {
        MainController::OpenScene(SceneType::Home);
        MainController::ClosePopup(PopupType::Lose);
    });
}

} // namespace loo
