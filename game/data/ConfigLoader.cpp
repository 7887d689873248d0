/*
 * Answers each lookup by indexing or scanning the authored lists at the moment of the call. A
 * level is found in two steps: GetLevelString turns a number into a name, and GetLevel turns that
 * name into a template. Level progress is not held here but passes straight through to MainModel.
 */
#include "game/data/ConfigLoader.hpp"

#include "game/data/MainModel.hpp"

namespace loo {

void GameConfigObject::UpdateLevels(const std::vector<eng::Ref<eng::GameObject>>& levels) {
    m_levels.clear();
    for (auto& level : levels)
        if (level && !level->CompareTag("EditorOnly"))
            m_levels.push_back(level);
}

// Index 4 with three entries selects entry 1. Index -1 leaves a remainder of -1, and adding 3
// selects entry 2, the last one.
std::string GameConfigObject::GetLevelString(int index) const {
    if (m_levelConfig.empty())
        return "";
    // the truncating remainder: level numbers are never negative, so the sign question never comes up
    const int count = static_cast<int>(m_levelConfig.size());
    int i = index % count;
    if (i < 0)
        i += count;
    return m_levelConfig[static_cast<std::size_t>(i)];
}

const eng::GameObject* GameConfigObject::GetLevel(const std::string& levelName) const {
    const std::string wanted = "level-" + levelName;
    for (auto& level : m_levels)
        if (level && level->GetName() == wanted)
            return level.Get();
    return nullptr;
}

std::optional<SkinPoint> GameConfigObject::GetMaxSkinPoint(int point) const {
    const int last = progressSkin.empty() ? -1 : progressSkin.back().point;
    if (last < point)
        return std::nullopt;
    for (auto& entry : progressSkin)
        if (entry.point > point)
            return entry;
    return std::nullopt;
}

// With thresholds 10, 30 and 60, a total of 35 gives 30. A total of 5 gives 0, and so does 60,
// where no goal is left above it.
int GameConfigObject::GetMinSkinPoint(int point) const {
    if (progressSkin.size() < 2 || progressSkin.back().point < point)
        return 0;
    for (std::size_t i = 0; i < progressSkin.size(); ++i)
        if (progressSkin[i].point > point)
            return i == 0 ? 0 : progressSkin[i - 1].point;
    return 0;
}

int ConfigLoader::GetMapLevel() {
    return MainModel::GetMapLevel();
}

void ConfigLoader::SetMapLevel(int level) {
    MainModel::SetMapLevel(level);
}

void ConfigLoader::Awake() {
    eng::DontDestroyOnLoad(&GetGameObject());
    // A loader that wakes later leaves the first one in place.
    if (!instance)
        instance = this;
}

} // namespace loo
