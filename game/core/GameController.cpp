/*
 * Moves the game from level to level. Play and PlayNext fill gameInfo before opening the game
 * scene, and the level they start is one above the stored map level. Win and Lose raise their
 * event first, then open the popup and report the level.
 */
#include "game/core/GameController.hpp"

#include "game/core/MainController.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/TrackingManager.hpp"

namespace loo {

void GameController::Win(int point) {
    winEvt.Raise();
    MainModel::UpdatePoint(point);
    MainController::OpenPopup(PopupType::Win, true);
    TrackingManager::CompleteLevel(MainModel::gameInfo.level);
}

void GameController::Lose() {
    loseEvt.Raise();
    MainController::OpenPopup(PopupType::Lose, true);
    TrackingManager::FailLevel(MainModel::gameInfo.level);
}

void GameController::Play() {
    MainModel::InitGameInfo(ConfigLoader::GetMapLevel() + 1);
    MainController::OpenScene(SceneType::Game);
}

void GameController::PlayNext() {
    // the next level is always the one after the highest completed level, not after the one just played
    if (ConfigLoader::GetMapLevel() < MainModel::gameInfo.level)
        ConfigLoader::SetMapLevel(MainModel::gameInfo.level);
    MainModel::InitGameInfo(ConfigLoader::GetMapLevel() + 1);
    MainController::OpenScene(SceneType::Game);
}

void GameController::SkipLevel() {
    PlayNext();
}

void GameController::Replay() {
    // gameInfo is left alone, which is what keeps the level the same.
    MainController::OpenScene(SceneType::Game);
}

void GameController::ClearAll() {
    ForEachEvent([](const char*, auto& event, auto...) { event.Clear(); });
}

} // namespace loo
