#include "game/scenes/LevelStage.hpp"

#include "game/core/GameController.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/TrackingManager.hpp"

#include "engine/core/Camera.hpp"
#include "engine/core/World.hpp"

namespace loo {

std::unique_ptr<LevelStage> LevelStage::Create(eng::AssetStore& store, std::string& error) {
    auto stage = std::unique_ptr<LevelStage>(new LevelStage(store));
    auto root = store.Instantiate("stage");
    if (!root.Ok()) {
        error = root.ErrorText();
        return nullptr;
    }
    stage->m_root = *root;
    auto config = store.Instantiate("config/game-config");
    if (!config.Ok()) {
        error = config.ErrorText();
        return nullptr;
    }
    stage->m_config = (*config)->GetComponent<ConfigLoader>();
    if (!stage->m_config) {
        error = "config/game-config: the template has no ConfigLoader";
        return nullptr;
    }
    // without a camera nothing can be seen, and no touch can be placed in the world
    if (!eng::Camera::Main()) {
        error =
            "stage: the template has no enabled camera (tag one \"MainCamera\") to show and touch the level";
        return nullptr;
    }
    eng::Transform* holder = (*root)->GetTransform().Find("level");
    if (!holder) {
        error = "stage: the template has no child named \"level\" to hold the level";
        return nullptr;
    }
    stage->m_levelHolder = &holder->GetGameObject();
    return stage;
}

const GameConfigObject& LevelStage::Config() const {
    static const GameConfigObject empty;
    ConfigLoader* loader = m_config.Get();
    return loader ? loader->config : empty;
}

int LevelStage::LevelCount() const {
    return static_cast<int>(Config().m_levelConfig.size());
}

void LevelStage::UnloadLevel() {
    if (eng::GameObject* level = m_level.Get())
        eng::Destroy(level);
    m_level.Reset();
}

bool LevelStage::Place(const eng::GameObject& levelTemplate, std::string& error) {
    eng::GameObject* holder = m_levelHolder.Get();
    if (!holder) {
        error = "the stage is gone";
        return false;
    }
    UnloadLevel();
    // the old level leaves at the end of this frame, before the new one's first frame
    eng::World::Current().FlushDestroys();
    m_level = eng::Instantiate(levelTemplate, &holder->GetTransform());
    m_level->SetActive(true);
    TrackingManager::StartLevel(MainModel::gameInfo.level);
    GameController::LevelReady();
    return true;
}

bool LevelStage::LoadLevel(int number, std::string& error) {
    const std::string name = Config().GetLevelString(number);
    const eng::GameObject* tmpl = Config().GetLevel(name);
    if (!tmpl) {
        error = "no level template named \"level-" + name + "\" for level " + std::to_string(number);
        return false;
    }
    MainModel::InitGameInfo(number);
    return Place(*tmpl, error);
}

bool LevelStage::LoadTemplate(const std::string& templateName, std::string& error) {
    auto result = m_store.LoadTemplate(templateName);
    if (!result.Ok()) {
        error = result.ErrorText();
        return false;
    }
    return Place(**result, error);
}

} // namespace loo
