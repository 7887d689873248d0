/*
 * Turns game moments into named events for two services, analytics and attribution. The public
 * methods hold little more than an event name and pass it to a helper in the unnamed namespace,
 * chosen by what travels with the name: nothing, a level, a skin, a decoration, or a level that
 * also becomes part of the name. Ad impressions are assembled separately, because analytics gets
 * the revenue as a number and attribution gets it as text. Nothing is kept between calls, so a
 * repeated call reports a repeated event, and reporting something once is up to the caller.
 */
#include "game/services/TrackingManager.hpp"

#include "platform/analytics/Analytics.hpp"

#include <array>
#include <charconv>
#include <system_error>

namespace loo {
namespace {

using plat::AnalyticsParam;
using plat::Services;
using Values = std::map<std::string, std::string>;

void Both(const std::string& name) {
    Services::Analytics().LogEvent(name);
    Services::Attribution().TrackEvent(name, {});
}

void BothLevel(const std::string& name, int level) {
    // Analytics receives the level as a 64-bit integer and attribution as decimal text: level 7
    // goes out as the number 7 and as "7", under the same key.
    Services::Analytics().LogEvent(name, TrackingManager::PARAM_GAME_LEVEL, static_cast<std::int64_t>(level));
    Services::Attribution().TrackEvent(name, {{TrackingManager::PARAM_GAME_LEVEL, std::to_string(level)}});
}

void BothSkin(const std::string& name, const std::string& skin) {
    Services::Analytics().LogEvent(name, TrackingManager::PARAM_SKIN, skin);
    Services::Attribution().TrackEvent(name, {{TrackingManager::PARAM_SKIN, skin}});
}

void BothDeco(const std::string& name, const std::string& decoName, const std::string& decoData) {
    // The name travels under deco_name and the data under deco_id. Both are plain strings, so
    // swapped arguments would compile and mislabel the event in both services.
    Services::Analytics().LogEvent(name, {AnalyticsParam{TrackingManager::PARAM_DECO_NAME, decoName},
                                          AnalyticsParam{TrackingManager::PARAM_DECO_ID, decoData}});
    Services::Attribution().TrackEvent(
        name, {{TrackingManager::PARAM_DECO_NAME, decoName}, {TrackingManager::PARAM_DECO_ID, decoData}});
}

// the per-level names stop at level 50 for analytics and at 30 for attribution; the aggregates never do
void PerLevel(const std::string& prefix, const std::string& aggregate, int level) {
    // The number is appended directly, so the prefix must end in its own underscore:
    // "LEVEL_START_" and 12 give "LEVEL_START_12".
    const std::string named = prefix + std::to_string(level);
    // Both limits are inclusive. Level 30 sends four events, level 31 loses the numbered
    // attribution event, and level 51 leaves just the two aggregates, which carry the number as a
    // parameter.
    if (level <= 50)
        Services::Analytics().LogEvent(named);
    Services::Analytics().LogEvent(aggregate, TrackingManager::PARAM_GAME_LEVEL,
                                   static_cast<std::int64_t>(level));
    if (level <= 30)
        Services::Attribution().TrackEvent(named, {});
    Services::Attribution().TrackEvent(aggregate,
                                       {{TrackingManager::PARAM_GAME_LEVEL, std::to_string(level)}});
}

std::string GeneralNumber(double value) {
    // The stand-in device uses the classic locale. The shortest text that reads back as the same double:
    // a stream's six significant digits would report 1234567.89 as 1.23457e+06 and lose revenue.
    std::array<char, 64> buffer{};
    // Without a format argument to_chars picks the shorter of fixed and scientific notation, so
    // 1234567.89 stays as it is while 0.00001 becomes 1e-05. It ignores the locale, so the decimal
    // separator is always a point.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // The shortest text of a double fits easily in 64 characters; the fallback keeps the parameter
    // numeric should the conversion still report an error.
    if (error != std::errc{})
        return "0";
    // to_chars writes no terminating null, so the string must be built up to the returned end.
    return std::string(buffer.data(), end);
}

} // namespace

void TrackingManager::StartLevel(int level) {
    PerLevel("LEVEL_START_", "LEVEL_START", level);
}
void TrackingManager::CompleteLevel(int level) {
    PerLevel("COMPLETE_LEVEL_", "COMPLETE_LEVEL", level);
}
// Unlike start and completion, a failure has no numbered event names; the level is found in the
// parameter alone.
void TrackingManager::FailLevel(int level) {
    BothLevel("FAIL_LEVEL", level);
}
void TrackingManager::ReviveLevel(int level) {
    BothLevel("WATCH_AD_REVIVE", level);
}
// The world is accepted but not reported.
void TrackingManager::SkipLevel(int level, int /*world*/) {
    BothLevel("WATCH_AD_SKIP_LEVEL", level);
}
void TrackingManager::LoadingStart() {
    Both("LOADING_START");
}
// LoadingScene calls this only once the bar is full and the game data is ready, so a failed load
// leaves a LOADING_START without its finish.
void TrackingManager::LoadingEnd() {
    Both("LOADING_FINISH");
}
// The name becomes part of the event name unchanged, so each distinct value creates a separate
// event.
void TrackingManager::ShowInterstitial(const std::string& name) {
    Both("INTERSTITIAL_" + name);
}
void TrackingManager::InterstitialShow() {
    Both("interstial_show");
}
void TrackingManager::InterstitialComplete() {
    Both("interstial_show_completed");
}
void TrackingManager::VideoRewardShow() {
    Both("rewarded_show");
}
void TrackingManager::VideoRewardComplete() {
    Both("rewarded_show_complete");
}

void TrackingManager::AdsImpression(const std::optional<ImpressionData>& impression) {
    // No impression sends nothing, whereas an impression without revenue is still reported, with
    // the value 0.
    if (!impression)
        return;
    // The currency is sent as USD without any conversion, so the revenue must already be in
    // dollars.
    const double revenue = impression->revenue.value_or(0.0);
    Services::Analytics().LogEvent(EVENT_AD_IMPRESSION,
                                   {
                                       AnalyticsParam{PARAM_AD_PLATFORM, std::string(MEDIATION_PLATFORM)},
                                       AnalyticsParam{PARAM_AD_SOURCE, impression->adNetwork},
                                       AnalyticsParam{PARAM_AD_UNIT_NAME, impression->adUnit},
                                       AnalyticsParam{PARAM_AD_FORMAT, impression->instanceName},
                                       AnalyticsParam{PARAM_CURRENCY, std::string("USD")},
                                       AnalyticsParam{PARAM_VALUE, revenue},
                                       AnalyticsParam{"precision", impression->precision},
                                   });
    // A second, shorter event for analytics alone, repeating the currency and value.
    Services::Analytics().LogEvent("ad_impression_pelu", {AnalyticsParam{PARAM_CURRENCY, std::string("USD")},
                                                          AnalyticsParam{PARAM_VALUE, revenue}});
    // The same seven keys as the first analytics event, with the revenue as text: 0.0125 is sent
    // as "0.0125".
    Services::Attribution().TrackEvent(EVENT_AD_IMPRESSION,
                                       {
                                           {PARAM_AD_PLATFORM, MEDIATION_PLATFORM},
                                           {PARAM_AD_SOURCE, impression->adNetwork},
                                           {PARAM_AD_UNIT_NAME, impression->adUnit},
                                           {PARAM_AD_FORMAT, impression->instanceName},
                                           {PARAM_CURRENCY, "USD"},
                                           {PARAM_VALUE, impression->revenue ? GeneralNumber(revenue) : "0"},
                                           {"precision", impression->precision},
                                       });
}

// The boss events put the skin into the event name, while the skin events further down send it as
// a parameter under one fixed name.
void TrackingManager::WatchAdsBossWin(const std::string& skin) {
    Both("WATCH_AD_BOSS_WIN_" + skin);
}
void TrackingManager::WatchAdsBossPopup(const std::string& skin) {
    Both("WATCH_AD_BOSS_POP_UP_" + skin);
}
void TrackingManager::WatchAdsBossCollection(const std::string& skin) {
    Both("WATCH_AD_BOSS_COLLECTION_" + skin);
}
void TrackingManager::UnlockSkin(const std::string& skinId) {
    BothSkin("UNLOCK_SKIN", skinId);
}
// A weapon's id travels under the same "skin" key as a skin's; only the event name tells them
// apart.
void TrackingManager::UnlockWeapon(const std::string& skinId) {
    BothSkin("UNLOCK_WEAPON", skinId);
}
void TrackingManager::WatchAdsTrySkin(const std::string& skinId) {
    BothSkin("WATCH_AD_TRY_SKIN", skinId);
}
void TrackingManager::WatchAdsUnlockSkin(const std::string& skinId) {
    BothSkin("WATCH_AD_UNLOCK_SKIN", skinId);
}
void TrackingManager::TrySkinAdsInGame(const std::string& skin) {
    BothSkin("WATCH_AD_INGAME_TRY_SKIN", skin);
}
void TrackingManager::BuyTheme(const std::string& n, const std::string& d) {
    BothDeco("BUY_THEME", n, d);
}
void TrackingManager::GetAdsTheme(const std::string& n, const std::string& d) {
    BothDeco("WATCH_AD_GET_THEME", n, d);
}
void TrackingManager::WatchAdsMenuLive() {
    Both("WATCH_AD_MENU_LIVE");
}
void TrackingManager::WatchAdsMenuCoin() {
    Both("WATCH_AD_MENU_COIN");
}
void TrackingManager::WatchAdsGameLive() {
    Both("WATCH_AD_INGAME_LIVE");
}
void TrackingManager::WatchAdsGameCoin() {
    Both("WATCH_AD_INGAME_COIN");
}
void TrackingManager::WatchAdsGameMagnet() {
    Both("WATCH_AD_INGAME_MAGNET");
}
void TrackingManager::WatchAdsX2Reward() {
    Both("WATCH_AD_X2REWARD");
}
void TrackingManager::LuckySpin() {
    Both("WATCH_AD_LUCKY_SPIN");
}
void TrackingManager::LuckySpinX2() {
    Both("WATCH_AD_LUCKY_SPIN_X2");
}
void TrackingManager::KeyTreasure() {
    Both("WATCH_AD_TREASURE_KEY");
}
void TrackingManager::TreasureOpen() {
    Both("TREASURE_OPEN");
}
void TrackingManager::SpecialShopOpen() {
    Both("SPECIAL_SHOP_OPEN");
}
void TrackingManager::SpecialShopBuySkin() {
    Both("SPECIAL_SHOP_BUY_SKIN");
}
void TrackingManager::SpecialShopBuyCoin() {
    Both("SPECIAL_SHOP_BUY_COIN");
}
void TrackingManager::SpecialShopBuyLive() {
    Both("SPECIAL_SHOP_BUY_LIVE");
}
void TrackingManager::ChestReward() {
    Both("WATCH_AD_CHEST");
}

} // namespace loo
