#pragma once
// The stage a level plays on, for the headless tools, the tests and the designers' preview: the camera,
// the effect holder, the pointer input, the sound manager and the configuration, built from the content,
// and the level of a given number (through the catalogue) or of a given template name.

#include "game/data/ConfigLoader.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Result.hpp"

#include <memory>
#include <string>

namespace loo {

class LevelStage {
public:
    /// Builds the stage from the content's "stage" and "config/game-config" templates into the current
    /// World. Errors name the file and the place inside it.
    static eng::Result<std::unique_ptr<LevelStage>> Create(eng::AssetStore& store);

    /// Replaces the level on stage with level number `number` (cycled through the level order).
    eng::Status LoadLevel(int number);
    /// Replaces the level on stage with the template `templateName` (e.g. "levels/level-03").
    eng::Status LoadTemplate(const std::string& templateName);
    /// Removes the level (at the end of the frame).
    void UnloadLevel();

    eng::GameObject* Level() const { return m_level.Get(); }
    eng::GameObject* Root() const { return m_root.Get(); }
    const GameConfigObject& Config() const;
    int LevelCount() const;
    /// The level name of a level number, "" when the order is empty.
    std::string LevelName(int number) const { return Config().GetLevelString(number); }

private:
    LevelStage(eng::AssetStore& store) : m_store(store) {}
    eng::Status Place(const eng::GameObject& levelTemplate);

    eng::AssetStore& m_store;
    eng::Ref<eng::GameObject> m_root;
    eng::Ref<eng::GameObject> m_levelHolder;
    eng::Ref<eng::GameObject> m_level;
    eng::Ref<ConfigLoader> m_config;
};

} // namespace loo
