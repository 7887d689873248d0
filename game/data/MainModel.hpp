#pragma once
// The player's state for the whole run: chosen and unlocked skins, boss collection, points, the level
// being played and the ad-removal flag. Loaded once at start-up from the preference store and written
// back whole after every change. Frame thread only.

#include "game/types/GameTypes.hpp"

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
    static inline std::string skinBoy = "1";
    static inline std::string skinGirl = "2";
    static inline std::vector<std::string> unlockSkins;
    static inline std::vector<std::string> collection;
    static inline int lastPoint = 0;
    static inline int currentPoint = 0;
    static inline GameInfo gameInfo;
    static inline LevelResult levelResult;
    static inline bool m_removeAds = false;

    static void LoadConfig();
    static void LoadUserInfo();
    /// Writes the six player keys, then flushes the store.
    static void SaveAllInfo();
    static void InitGameInfo(int level);
    static void UpdatePoint(int point);
    static void SelectSkin(PlayerType playerType, const std::string& skin);
    static void UnlockSkin(const std::string& skin);
    static void UnlockBossSkin(const std::string& skin);
    static void RemoveAds();
    static bool IsSkinUnlock(const std::string& skin);
    /// True when the highest completed level is above the remote interstitial threshold.
    static bool CanShowInterstitial();

    /// Back to the values before LoadConfig (tests).
    static void ResetForTests();

    /// "a,b" → {"a", "b"}; empty pieces are kept ("" → {""}).
    static std::vector<std::string> Split(const std::string& joined);
    static std::string Join(const std::vector<std::string>& names);

    MainModel() = delete;
};

} // namespace loo
