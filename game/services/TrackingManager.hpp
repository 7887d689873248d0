#pragma once
// The game's one catalogue of analytics events. Every operation reports its event to the analytics
// service first and then to the attribution service; callers only choose the operation.

#include <optional>
#include <string>

namespace loo {

/// What the ads mediation reports for one shown advertisement.
struct ImpressionData {
    std::string adNetwork;
    std::string adUnit;
    std::string instanceName;
    std::optional<double> revenue;
    std::string precision;
};

class TrackingManager {
public:
    static constexpr const char* PARAM_GAME_LEVEL = "game_level";
    static constexpr const char* PARAM_SKIN = "skin";
    static constexpr const char* PARAM_DECO_NAME = "deco_name";
    static constexpr const char* PARAM_DECO_ID = "deco_id";

    // The analytics service's own names for an ad impression, and the name we report as the mediation
    // platform. Written once here; nothing else spells them.
    static constexpr const char* EVENT_AD_IMPRESSION = "ad_impression";
    static constexpr const char* PARAM_AD_PLATFORM = "ad_platform";
    static constexpr const char* PARAM_AD_SOURCE = "ad_source";
    static constexpr const char* PARAM_AD_UNIT_NAME = "ad_unit_name";
    static constexpr const char* PARAM_AD_FORMAT = "ad_format";
    static constexpr const char* PARAM_CURRENCY = "currency";
    static constexpr const char* PARAM_VALUE = "value";
    static constexpr const char* MEDIATION_PLATFORM = "looline_local_mediation";

    static void StartLevel(int level);
    static void CompleteLevel(int level);
    static void FailLevel(int level);
    static void ReviveLevel(int level);
    static void SkipLevel(int level, int world);
    static void LoadingStart();
    static void LoadingEnd();
    static void ShowInterstitial(const std::string& name);
    static void InterstitialShow();
    static void InterstitialComplete();
    static void VideoRewardShow();
    static void VideoRewardComplete();
    static void AdsImpression(const std::optional<ImpressionData>& impression);
    static void WatchAdsBossWin(const std::string& skin);
    static void WatchAdsBossPopup(const std::string& skin);
    static void WatchAdsBossCollection(const std::string& skin);
    static void UnlockSkin(const std::string& skinId);
    static void UnlockWeapon(const std::string& skinId);
    static void WatchAdsTrySkin(const std::string& skinId);
    static void WatchAdsUnlockSkin(const std::string& skinId);
    static void TrySkinAdsInGame(const std::string& skin);
    static void BuyTheme(const std::string& decoName, const std::string& decoData);
    static void GetAdsTheme(const std::string& decoName, const std::string& decoData);
    static void WatchAdsMenuLive();
    static void WatchAdsMenuCoin();
    static void WatchAdsGameLive();
    static void WatchAdsGameCoin();
    static void WatchAdsGameMagnet();
    static void WatchAdsX2Reward();
    static void LuckySpin();
    static void LuckySpinX2();
    static void KeyTreasure();
    static void TreasureOpen();
    static void SpecialShopOpen();
    static void SpecialShopBuySkin();
    static void SpecialShopBuyCoin();
    static void SpecialShopBuyLive();
    static void ChestReward();

    TrackingManager() = delete;
};

} // namespace loo
