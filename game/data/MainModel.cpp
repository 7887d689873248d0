#include "game/data/MainModel.hpp"

#include "game/data/ConfigLoader.hpp"
#include "game/services/RemoteConfig.hpp"

#include "engine/core/Log.hpp"
#include "engine/prefs/Prefs.hpp"

#include <algorithm>

namespace loo {

std::vector<std::string> MainModel::Split(const std::string& joined) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = joined.find(',', start);
        out.push_back(joined.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

std::string MainModel::Join(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? "," : "") + names[i];
    return out;
}

void MainModel::LoadConfig() {
    configLoaded = true;
    LoadUserInfo();
    SaveAllInfo();
}

void MainModel::LoadUserInfo() {
    skinBoy = eng::Prefs::GetString(DataKey::CURRENT_SKIN_BOY, "1");
    skinGirl = eng::Prefs::GetString(DataKey::CURRENT_SKIN_GIRL, "2");
    unlockSkins = Split(eng::Prefs::GetString(DataKey::UNLOCK_SKINS, "1,2"));
    const std::string stored = eng::Prefs::GetString(DataKey::COLLECTION, "");
    collection = stored.empty() ? std::vector<std::string>{} : Split(stored);
    m_removeAds = eng::Prefs::GetInt(DataKey::REMOVE_ADS, 0) == 1;
    currentPoint = eng::Prefs::GetInt(DataKey::POINT, 0);
    lastPoint = currentPoint;
}

void MainModel::SaveAllInfo() {
    eng::Prefs::SetString(DataKey::CURRENT_SKIN_BOY, skinBoy);
    eng::Prefs::SetString(DataKey::CURRENT_SKIN_GIRL, skinGirl);
    eng::Prefs::SetString(DataKey::UNLOCK_SKINS, Join(unlockSkins));
    eng::Prefs::SetString(DataKey::COLLECTION, Join(collection));
    eng::Prefs::SetInt(DataKey::REMOVE_ADS, m_removeAds ? 1 : 0);
    eng::Prefs::SetInt(DataKey::POINT, currentPoint);
    if (auto r = eng::Prefs::Flush(); !r)
        eng::Log::Error("player data could not be saved: ", r.ErrorText());
}

void MainModel::InitGameInfo(int level) {
    gameInfo = GameInfo{level};
    levelResult = LevelResult{false, level};
}

void MainModel::UpdatePoint(int point) {
    lastPoint = currentPoint;
    currentPoint += point;
    SaveAllInfo();
}

void MainModel::SelectSkin(PlayerType playerType, const std::string& skin) {
    if (playerType == PlayerType::Girl)
        skinGirl = skin;
    else if (playerType == PlayerType::Boy)
        skinBoy = skin;
    SaveAllInfo();
}

void MainModel::UnlockSkin(const std::string& skin) {
    unlockSkins.push_back(skin);
    SaveAllInfo();
}

void MainModel::UnlockBossSkin(const std::string& skin) {
    collection.push_back(skin);
    SaveAllInfo();
}

void MainModel::RemoveAds() {
    m_removeAds = true;
    SaveAllInfo();
}

bool MainModel::IsSkinUnlock(const std::string& skin) {
    return std::find(unlockSkins.begin(), unlockSkins.end(), skin) != unlockSkins.end();
}

bool MainModel::CanShowInterstitial() {
    return ConfigLoader::GetMapLevel() > RemoteConfig::levelShowInterstitial;
}

void MainModel::ResetForTests() {
    configLoaded = paused = readyToCheckInternet = false;
    skinBoy = "1";
    skinGirl = "2";
    unlockSkins.clear();
    collection.clear();
    lastPoint = currentPoint = 0;
    gameInfo = {};
    levelResult = {};
    m_removeAds = false;
}

} // namespace loo
