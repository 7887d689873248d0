/*
 * Keeps the player's state in static fields and moves it between memory and the preference store.
 * LoadUserInfo fills the fields and sets s_loaded; the methods that change player data edit the
 * fields first and then call SaveAllInfo, which rewrites the six keys with one flush. Level
 * progress, sound settings, the rating mark and remote values have no field here and go to the
 * store directly. Every write passes MayWrite, so OpenStore and a load must come first.
 */
#include "game/data/MainModel.hpp"

#include "game/services/RemoteConfig.hpp"

#include "engine/core/Log.hpp"
#include "engine/prefs/Prefs.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>

namespace loo {

// "a,,b" gives three pieces with an empty one in the middle, and a trailing comma adds an empty
// last piece. The loop pushes before it tests for the end, so the result has at least one entry.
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

// Names must hold no comma, or Split would cut them apart on the next load.
std::string MainModel::Join(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? "," : "") + names[i];
    return out;
}

namespace {

// set by a read of the current store; a save before it would replace the player's data with the defaults
bool s_loaded = false;

constexpr const char* kRateUs = "rate-us";

eng::PrefStore& Store() {
    return eng::Prefs::Store();
}

// Every write of the model ends here: refused before the first read of the store, else flushed at once.
bool MayWrite(std::string_view what) {
    if (s_loaded)
        return true;
    eng::Log::Error("refused to save ", what, " before the player data was loaded (MainModel::Load)");
    return false;
}

// A failure is logged and not passed on, so callers carry on with the values in memory.
void Flush(std::string_view what) {
    if (auto r = Store().Flush(); !r)
        eng::Log::Error(what, " could not be saved: ", r.ErrorText());
}

} // namespace

void MainModel::OpenStore(const std::filesystem::path& dir) {
    // The sink is set before Open, so that what Open reports about a damaged file reaches the log.
    eng::PrefStore::SetLogSink([](std::string_view line) { eng::Log::Warning("preference store: ", line); });
    s_loaded = false;
    // a damaged file has been reported through the sink already, and the store is usable either way
    (void)eng::Prefs::Open(dir);
}

void MainModel::CloseStore() {
    s_loaded = false;
    eng::Prefs::Close();
}

void MainModel::Load() {
    // The read has to come first: it sets s_loaded, without which the save is refused.
    LoadUserInfo();
    SaveAllInfo();
}

bool MainModel::IsLoaded() {
    return s_loaded;
}

void MainModel::LoadConfig() {
    configLoaded = true;
    Load();
}

void MainModel::LoadUserInfo() {
    const eng::PrefStore& store = Store();
    skinBoy = store.GetString(DataKey::CURRENT_SKIN_BOY, DataDefault::CURRENT_SKIN_BOY);
    skinGirl = store.GetString(DataKey::CURRENT_SKIN_GIRL, DataDefault::CURRENT_SKIN_GIRL);
    unlockSkins = Split(store.GetString(DataKey::UNLOCK_SKINS, DataDefault::UNLOCK_SKINS));
    const std::string stored = store.GetString(DataKey::COLLECTION, DataDefault::COLLECTION);
    // Split("") returns one empty name, so an empty collection needs its own case or it would
    // count as one skin.
    collection = stored.empty() ? std::vector<std::string>{} : Split(stored);
    m_removeAds = store.GetInt(DataKey::REMOVE_ADS, DataDefault::REMOVE_ADS) == 1;
    currentPoint = store.GetInt(DataKey::POINT, DataDefault::POINT);
    // Equal totals mean that no gain is outstanding right after a load.
    lastPoint = currentPoint;
    s_loaded = true;
}

void MainModel::SaveAllInfo() {
    if (!MayWrite("the player data"))
        return;
    eng::PrefStore& store = Store();
    store.SetString(DataKey::CURRENT_SKIN_BOY, skinBoy);
    store.SetString(DataKey::CURRENT_SKIN_GIRL, skinGirl);
    store.SetString(DataKey::UNLOCK_SKINS, Join(unlockSkins));
    store.SetString(DataKey::COLLECTION, Join(collection));
    store.SetInt(DataKey::REMOVE_ADS, m_removeAds ? 1 : 0);
    store.SetInt(DataKey::POINT, currentPoint);
    Flush("player data");
}

void MainModel::InitGameInfo(int level) {
    gameInfo = GameInfo{level};
    levelResult = LevelResult{false, level};
}

void MainModel::UpdatePoint(int point) {
    // Keeps the previous total beside the new one: 40 points plus 15 leave lastPoint at 40 and
    // currentPoint at 55.
    lastPoint = currentPoint;
    // in 64 bits, so that a huge level reward or a long career stops at the limit instead of wrapping
    // round to a negative total
    const std::int64_t sum = std::int64_t{currentPoint} + point;
    const std::int64_t kept = std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX);
    if (kept != sum)
        eng::Log::Error("the point total ", currentPoint, " plus ", point,
                        " leaves the 32-bit range; kept at ", kept);
    currentPoint = static_cast<int>(kept);
    SaveAllInfo();
}

// A type other than Girl or Boy changes neither skin but still saves. When the save is refused,
// the field keeps the new value until the next load overwrites it.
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

// The collection is a list apart from unlockSkins, and IsSkinUnlock does not search it.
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

// The comparison is strict: with a threshold of 3, completed level 3 gives false and level 4 gives
// true.
bool MainModel::CanShowInterstitial() {
    return GetMapLevel() > RemoteConfig::Current().levelShowInterstitial;
}

int MainModel::GetMapLevel() {
    return Store().GetInt(DataKey::MAP_LEVEL, DataDefault::MAP_LEVEL);
}

// The value replaces the stored one without a comparison, so the caller decides whether it is an
// advance.
void MainModel::SetMapLevel(int level) {
    if (!MayWrite("the level progress"))
        return;
    Store().SetInt(DataKey::MAP_LEVEL, level);
    Flush("level progress");
}

bool MainModel::GetRated() {
    return Store().GetInt(kRateUs, 0) == 1;
}

void MainModel::SetRated() {
    if (MayWrite("the review request"))
        Store().SetInt(kRateUs, 1);
}

int MainModel::GetRemoteValue(const std::string& key, int fallback) {
    return Store().GetInt(key, fallback);
}

void MainModel::SetRemoteValue(const std::string& key, int value) {
    if (MayWrite("the remote configuration"))
        Store().SetInt(key, value);
}

void MainModel::FlushRemoteValues() {
    if (MayWrite("the remote configuration"))
        Flush("remote configuration");
}

bool MainModel::GetMusicSetting() {
    return Store().GetInt(DataKey::MUSIC, DataDefault::MUSIC) == 1;
}

bool MainModel::GetSoundSetting() {
    return Store().GetInt(DataKey::SOUND, DataDefault::SOUND) == 1;
}

void MainModel::SaveSoundSettings(bool musicOn, bool soundOn) {
    if (!MayWrite("the sound settings"))
        return;
    Store().SetInt(DataKey::MUSIC, musicOn ? 1 : 0);
    Store().SetInt(DataKey::SOUND, soundOn ? 1 : 0);
    Flush("sound settings");
}

// Only memory goes back. The store is left as it is, so level progress and the sound settings keep
// their stored values.
void MainModel::ResetForTests() {
    configLoaded = paused = readyToCheckInternet = false;
    s_loaded = false;
    skinBoy = DataDefault::CURRENT_SKIN_BOY;
    skinGirl = DataDefault::CURRENT_SKIN_GIRL;
    unlockSkins.clear();
    collection.clear();
    lastPoint = currentPoint = 0;
    gameInfo = {};
    levelResult = {};
    m_removeAds = false;
}

} // namespace loo
