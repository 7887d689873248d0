/*
 * Passes the player's choices to MainModel and then tells the listeners. The model is changed
 * before an event is raised, so handlers that read it find the new state. Both hubs are static and
 * keep their subscriptions until ClearAll.
 */
#include "game/core/MainController.hpp"

#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"

namespace loo {

void MainController::LoadConfig() {
    MainModel::LoadConfig();
}

void MainController::UpdateUI() {
    changeSkinEvent.Raise(MainModel::skinBoy, MainModel::skinGirl);
    updateLevelResultEvent.Raise(MainModel::levelResult);
}

void MainController::SelectSkin(PlayerType playerType, const std::string& skin) {
    MainModel::SelectSkin(playerType, skin);
    changeSkinEvent.Raise(MainModel::skinBoy, MainModel::skinGirl);
}

void MainController::PlayGame() {
    // one callback object, made on first use and handed to every transition after
    static const GameCallback openGame = [] { OpenScene(SceneType::Game); };
    // The level is set before the transition starts, because openGame runs only once the screen is
    // covered.
    MainModel::InitGameInfo(ConfigLoader::GetMapLevel() + 1);
    DoSceneTrasition(false, openGame);
}

void MainController::UnlockSkin(const std::string& skin) {
    MainModel::UnlockSkin(skin);
}

void MainController::UnlockBossSkin(const std::string& skin) {
    MainModel::UnlockBossSkin(skin);
    unlockBossEvent.Raise(skin);
}

void MainController::RemoveAds() {
    MainModel::RemoveAds();
    // Calling an empty std::function would throw, and this one is empty until a banner owner
    // registers.
    if (s_hideBanner)
        s_hideBanner();
}

void MainController::ClearAll() {
    ForEachEvent([](const char*, auto& event, auto...) { event.Clear(); });
    // The callback is not an event, so the walk above does not reach it.
    s_hideBanner = nullptr;
}

void SystemController::CancelUpdate() {
    SystemVariable::updateReady = false;
}

void SystemController::ClearAll() {
    ForEachEvent([](const char*, auto& event, auto...) { event.Clear(); });
    SystemVariable::updateReady = false;
}

} // namespace loo
