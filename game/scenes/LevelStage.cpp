#include "game/scenes/LevelStage.hpp"

#include "game/core/GameController.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/TrackingManager.hpp"

#include "engine/core/Camera.hpp"
#include "engine/core/World.hpp"

namespace loo {

eng::Result<std::unique_ptr<LevelStage>> LevelStage::Create(eng::AssetStore& store) {
    auto stage = std::unique_ptr<LevelStage>(new LevelStage(store));
    eng::Ref<eng::GameObject> configObject;
    // a stage that cannot be completed takes down what it placed, at once: the caller reports the error
    // and may go on (the preview, the next test) in a World with no half stage listening to the hubs
    auto refuse = [&](eng::Failure why) -> eng::Result<std::unique_ptr<LevelStage>> {
        for (eng::GameObject* placed : {stage->m_root.Get(), configObject.Get()})
            if (placed)
                eng::Destroy(placed);
        eng::World::Current().FlushDestroys();
        return why;
    };
    auto root = store.Instantiate("stage");
    if (!root.Ok())
        return refuse(root.AsFailure());
    stage->m_root = *root;
    auto config = store.Instantiate("config/game-config");
    if (!config.Ok())
        return refuse(config.AsFailure());
    configObject = *config;
    stage->m_config = (*config)->GetComponent<ConfigLoader>();
    if (!stage->m_config)
        return refuse(eng::Fail("config/game-config: the template has no ConfigLoader"));
    // without a camera nothing can be seen, and no touch can be placed in the world
    if (!eng::Camera::Main())
        return refuse(eng::Fail("stage: the template has no enabled camera (tag one \"MainCamera\") to show "
                                "and touch the level"));
    eng::Transform* holder = (*root)->GetTransform().Find("level");
    if (!holder)
        return refuse(eng::Fail("stage: the template has no child named \"level\" to hold the level"));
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

eng::Status LevelStage::Place(const eng::GameObject& levelTemplate) {
    eng::GameObject* holder = m_levelHolder.Get();
    if (!holder)
        return eng::Fail("the stage is gone");
    UnloadLevel();
    // the old level leaves at the end of this frame, before the new one's first frame
    eng::World::Current().FlushDestroys();
    m_level = eng::Instantiate(levelTemplate, &holder->GetTransform());
    m_level->SetActive(true);
    TrackingManager::StartLevel(MainModel::gameInfo.level);
    GameController::LevelReady();
    return eng::Success();
}

eng::Status LevelStage::LoadLevel(int number) {
    const std::string name = Config().GetLevelString(number);
    const eng::GameObject* tmpl = Config().GetLevel(name);
    if (!tmpl)
        return eng::Fail("no level template named \"level-" + name + "\" for level " +
                         std::to_string(number));
    MainModel::InitGameInfo(number);
    return Place(*tmpl);
}

eng::Status LevelStage::LoadTemplate(const std::string& templateName) {
    auto result = m_store.LoadTemplate(templateName);
    if (!result.Ok())
        return result.AsFailure();
    return Place(**result);
}

} // namespace loo
