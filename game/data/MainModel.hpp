#pragma once
// The player's state for the whole run: chosen and unlocked skins, boss collection, points, the level
// being played and the ad-removal flag. Loaded once at start-up from the preference store and written
// back whole after every change. Frame thread only.
//
// The model is the only game code that touches the store. ConfigLoader keeps the level progress and
// SoundManager the two sound settings through it; a new stored value gets its key in DataKey, its default
// in DataDefault and its operations here.
//
// The order every program follows:
//   MainModel::OpenStore(dir);   // the app or the tool, before anything else
//   MainModel::Load();           // the loading screen (through LoadConfig), a tool, a test fixture
// Until Load has run, every write is refused with an error in the log, so that a level won before the
// player's data was read cannot replace that data with the defaults. Reads are allowed from OpenStore on.

#include "game/types/GameTypes.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace loo {

struct GameInfo {
    /// The level being played, counted from 0; level 0 is the tutorial.
    int level = 0;
};

struct LevelResult {
    bool isComplete = false;
    int level = 0;
};

class MainModel {
public:
    static inline bool configLoaded = false;
    static inline bool paused = false;
    static inline bool readyToCheckInternet = false;
    static inline std::string skinBoy = DataDefault::CURRENT_SKIN_BOY;
    static inline std::string skinGirl = DataDefault::CURRENT_SKIN_GIRL;
    static inline std::vector<std::string> unlockSkins;
    static inline std::vector<std::string> collection;
    static inline int lastPoint = 0;
    static inline int currentPoint = 0;
    static inline GameInfo gameInfo;
    static inline LevelResult levelResult;
    static inline bool m_removeAds = false;

    /// Opens the store file `dir`/prefs.json as the process-wide store and routes its warnings into the
    /// log. A damaged file is set aside and reported there; the store then starts empty, which is a load
    /// like any other. The model counts as not loaded until Load runs on this store.
    static void OpenStore(const std::filesystem::path& dir);
    /// Drops the process-wide store without writing it; the model counts as not loaded (tests, tools).
    static void CloseStore();

    /// Reads the player's data from the open store, then writes it back whole, so that from the first
    /// start on the store holds every key of the player. The one call that every program which can end a
    /// level makes before the first level. Calling it again reads the store again.
    static void Load();
    /// True once Load (or LoadUserInfo) has read the current store: from then on the model is the truth.
    static bool IsLoaded();

    /// Sets configLoaded, then Load. What the loading screen calls, through MainController.
    static void LoadConfig();
    /// Reads the six player keys with their defaults, and marks the model loaded.
    static void LoadUserInfo();
    /// Writes the six player keys, then flushes the store; refused (an error in the log) before a load.
    static void SaveAllInfo();
    static void InitGameInfo(int level);
    /// Adds a win's points. The total saturates at the 32-bit limits (logged) instead of wrapping.
    static void UpdatePoint(int point);
    static void SelectSkin(PlayerType playerType, const std::string& skin);
    static void UnlockSkin(const std::string& skin);
    static void UnlockBossSkin(const std::string& skin);
    static void RemoveAds();
    static bool IsSkinUnlock(const std::string& skin);
    /// True when the highest completed level is above the remote interstitial threshold.
    static bool CanShowInterstitial();

    /// The stored highest completed level ("map-level"), -1 when none; read afresh on every call.
    static int GetMapLevel();
    /// Stores the highest completed level and flushes at once; refused before a load.
    static void SetMapLevel(int level);
    /// The stored sound settings: on exactly when the stored value is 1.
    static bool GetMusicSetting();
    static bool GetSoundSetting();
    /// Stores both sound settings, music first, and flushes; refused before a load.
    static void SaveSoundSettings(bool musicOn, bool soundOn);
    /// The store review has been asked for ("rate-us" is 1).
    static bool GetRated();
    /// Stores "rate-us" 1 without a flush of its own (the next flush takes it); refused before a load.
    static void SetRated();

    /// A value the remote configuration caches for the next run under its own key ("SHOW_INTER_AT_LEVEL"
    /// and the others), `fallback` when the store has none.
    static int GetRemoteValue(const std::string& key, int fallback);
    /// Caches a remote value without a flush of its own (FlushRemoteValues takes them all); refused
    /// before a load.
    static void SetRemoteValue(const std::string& key, int value);
    /// Flushes the remote values cached since the last flush; refused before a load.
    static void FlushRemoteValues();

    /// Back to the values before the first load, and not loaded (tests).
    static void ResetForTests();

    /// "a,b" → {"a", "b"}; empty pieces are kept ("" → {""}).
    static std::vector<std::string> Split(const std::string& joined);
    static std::string Join(const std::vector<std::string>& names);

    MainModel() = delete;
};

} // namespace loo
