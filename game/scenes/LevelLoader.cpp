/*
 * Builds the requested level under the loader when the load event comes, destroys it when a scene
 * is opened, and raises the map level when the level is finished. The number taken at load is
 * kept, so tracking and the finish handler use the same one. When no level can be built, control
 * goes to the home screen instead.
 */
#include "game/scenes/LevelLoader.hpp"

#include "game/core/GameController.hpp"
#include "game/core/MainController.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/RemoteConfig.hpp"
#include "game/services/TrackingManager.hpp"

#include "engine/core/Log.hpp"

namespace loo {

void LevelLoader::Awake() {
    m_subs.Add(GameController::loadlevelStartEvent, this, &LevelLoader::OnLoad)
        .Add(GameController::finishEvent, this, &LevelLoader::OnFinish)
        .Add(MainController::openSceneEvent, this, &LevelLoader::OnOpenScene);
}

void LevelLoader::OnDestroy() {
    m_subs.Clear();
}

void LevelLoader::OnLoad() {
    StartLevel();
}

void LevelLoader::StartLevel() {
    const int n = MainModel::gameInfo.level;
    m_levelStart = n;
    ConfigLoader* loader = ConfigLoader::instance.Get();
    if (!loader) {
        // no catalogue at all: the same answer as a level that cannot be found, said in the log
        eng::Log::Error("level loader: no configuration holder, so no level ", n, " to show");
        MainController::OpenScene(SceneType::Home);
        return;
    }
    const GameConfigObject& config = loader->config;
    const std::string name = config.GetLevelString(n);
    const auto& testLevels = RemoteConfig::Current().testLevels;
    const auto substitute = testLevels.find(name);
    // A test entry swaps levels by name: if "A" maps to "B", B is tried first, and A is the
    // fallback when the catalogue has no B.
    const std::string wanted = substitute != testLevels.end() ? substitute->second : name;
    const eng::GameObject* tmpl = config.GetLevel(wanted);
    if (!tmpl)
        tmpl = config.GetLevel(name);
    if (!tmpl) {
        MainController::OpenScene(SceneType::Home);
        return;
    }
    // keeps the template's placement relative to the loader, not to the world
    eng::GameObject* level = eng::Instantiate(*tmpl, &GetTransform());
    level->SetActive(true);
    m_levelObj = level;
    GameController::LevelReady();
    TrackingManager::StartLevel(m_levelStart);
}

void LevelLoader::OnFinish() {
    ConfigLoader* loader = ConfigLoader::instance.Get();
    if (!loader || !loader->config.loadFromCache)
        return;
    // Progress only goes up here: finishing level 3 at map level 7 leaves 7, finishing level 8
    // sets 8.
    if (ConfigLoader::GetMapLevel() < m_levelStart)
        ConfigLoader::SetMapLevel(m_levelStart);
}

// The level is a child of the loader, not of the screen, so destroying the screen would not take
// it along.
void LevelLoader::OnOpenScene(SceneType /*sceneType*/) {
    if (eng::GameObject* level = m_levelObj.Get())
        eng::Destroy(level);
    m_levelObj.Reset();
}

} // namespace loo
