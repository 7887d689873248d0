#pragma once
// The game's authored configuration (skins offered, boss skins with their point thresholds, the level
// order and the level templates) and the holder that keeps it, with the player's level progress.

#include "engine/core/GameObject.hpp"

#include <optional>
#include <string>
#include <vector>

namespace loo {

struct SkinPoint {
    std::string skin;
    int point = 0;
    static void Reflect(eng::StructBuilder<SkinPoint>& t) {
        t.Field("skin", &SkinPoint::skin).Field("point", &SkinPoint::point);
    }
};

struct GameConfigObject {
    std::vector<std::string> skinsBoy;
    std::vector<std::string> skinsGirl;
    /// Boss skins in the order the player earns them, thresholds ascending.
    std::vector<SkinPoint> progressSkin;
    bool loadFromCache = false;
    /// Entry i is the name of the level played as level number i (cycled).
    std::vector<std::string> m_levelConfig;
    /// Level templates; the template of level name n is named "level-" + n.
    std::vector<eng::Ref<eng::GameObject>> m_levels;

    /// Authoring: replaces m_levels with the templates not tagged "EditorOnly", in order.
    void UpdateLevels(const std::vector<eng::Ref<eng::GameObject>>& levels);
    /// "" for an empty order, else the entry at index modulo the count.
    std::string GetLevelString(int index) const;
    /// The template named "level-" + levelName, or nullptr.
    const eng::GameObject* GetLevel(const std::string& levelName) const;
    /// The next boss-skin goal above point, if any.
    std::optional<SkinPoint> GetMaxSkinPoint(int point) const;
    /// The threshold of the goal before that next goal, or 0.
    int GetMinSkinPoint(int point) const;

    static void Reflect(eng::StructBuilder<GameConfigObject>& t) {
        t.Field("skinsBoy", &GameConfigObject::skinsBoy)
            .Field("skinsGirl", &GameConfigObject::skinsGirl)
            .Field("progressSkin", &GameConfigObject::progressSkin)
            .Field("loadFromCache", &GameConfigObject::loadFromCache)
            .Field("m_levelConfig", &GameConfigObject::m_levelConfig)
            .Field("m_levels", &GameConfigObject::m_levels);
    }
};

class ConfigLoader : public eng::Component {
    LOO_COMPONENT(ConfigLoader, eng::Component)
public:
    static inline eng::Ref<ConfigLoader> instance;
    GameConfigObject config;

    /// The highest completed level, -1 when none; read from the store on every access (MainModel keeps it).
    static int GetMapLevel();
    /// Stores and flushes at once; refused before the player data is loaded (MainModel::SetMapLevel).
    static void SetMapLevel(int level);

    void Awake() override;

    static void Reflect(eng::TypeBuilder<ConfigLoader>& t) { t.Field("config", &ConfigLoader::config); }
};

} // namespace loo
