#pragma once
// The stage a level plays on, for the headless tools, the tests and the designers' preview: the camera,
// the effect holder, the pointer input, the sound manager and the configuration, built from the content,
// and the level of a given number (through the catalogue) or of a given template name.

#include "game/data/ConfigLoader.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/GameObject.hpp"

#include <memory>
#include <string>

namespace loo {

class LevelStage {
public:
    /// Builds the stage from the content's "stage" and "config/game-config" templates into the current
    /// World. Errors name the file and the place inside it.
    [[nodiscard]] static std::unique_ptr<LevelStage> Create(eng::AssetStore& store, std::string& error);

    /// Replaces the level on stage with level number `number` (cycled through the level order).
    [[nodiscard]] bool LoadLevel(int number, std::string& error);
    /// Replaces the level on stage with the template `templateName` (e.g. "levels/level-03").
    [[nodiscard]] bool LoadTemplate(const std::string& templateName, std::string& error);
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
    bool Place(const eng::GameObject& levelTemplate, std::string& error);

    eng::AssetStore& m_store;
    eng::Ref<eng::GameObject> m_root;
    eng::Ref<eng::GameObject> m_levelHolder;
    eng::Ref<eng::GameObject> m_level;
    eng::Ref<ConfigLoader> m_config;
};

} // namespace loo
