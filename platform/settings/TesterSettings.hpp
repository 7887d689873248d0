#pragma once
// The testers' settings: one small JSON file, "settings.json" in the game's data folder, that lets a
// person force the paths a real device would only take by chance (no network, a display cut-out…). The
// game plays the same without it; every value below is the default.
//
//   {
//     "network": {
//       "forceOffline": false      // true: the device reports no connection, so the no-internet
//                                  // panel shows (and game time stops) once the first fade has ended
//     },
//     "screen": {
//       "safeAreaLeft": 0          // pixels of the screen's left edge taken by a simulated cut-out,
//                                  // 0 to 2000; the safe area starts there
//     },
//     "platform": {
//       "simulate": "desktop"      // "android" or "ios": the game takes that phone's branches (the
//                                  // store page, the mutes and watchdogs around ads)
//     },
//     "appOpen": {                 // the app-open ads service
//       "tiers": [                 // the three ad units, tried in this order: the chance that a load
//         {"fill": 0.6, "latency": 1.5},  // brings an ad (0 to 1) and the seconds it takes (0 to 30)
//         {"fill": 0.8, "latency": 1.0},
//         {"fill": 1.0, "latency": 0.5}
//       ],
//       "showFails": false         // true: a loaded ad fails to open full screen
//     },
//     "consent": {                 // the consent form in front of app-open ads
//       "required": true,          // false: the player's region needs no consent; no form is shown
//       "updateFails": false,      // true: the consent information cannot be fetched
//       "formFails": false         // true: the form cannot be shown
//     },
//     "store": {                   // the app store's review and update services
//       "updateAvailable": false,  // true: the store says a newer version exists
//       "checkFails": false,       // true: the update check fails
//       "reviewFails": false,      // true: the review request fails
//       "latency": 0.5             // seconds each store request takes, 0 to 30
//     },
//     "remoteConfig": {
//       "url": "",                 // the configuration document instead of the build's: https, or
//                                  // http to this machine; "" fetches nothing; left out, the build's
//       "timeoutMs": 10000         // the whole fetch, 100 to 60000
//     },
//     "ads": {                     // the ads mediation service (banner, interstitial, rewarded video)
//       "service": "local",        // "none": a build without ads; nothing is ever ready or shown
//       "fill": 1.0,               // chance from 0 to 1 that a load brings an advertisement
//       "latency": 1.0,            // seconds a load takes, 0 to 30 (on the game's unscaled clock)
//       "bannerLoadFailures": 0,   // the first N loads of each format fail (0 to 1000), whatever
//       "interstitialLoadFailures": 0,  // the fill says
//       "rewardedLoadFailures": 0,
//       "interstitialShowFails": false, // true: a ready interstitial fails when it is shown (reported
//                                  // as a failed load, as the service does)
//       "rewardedShowFails": false,     // true: a ready rewarded video fails to show
//       "rewardOrder": "rewardedFirst", // "closedFirst": the reward is reported after the close
//       "interstitialCloseAfter": 5,    // seconds before the interstitial's close button shows, 0 to 60
//       "rewardedLength": 15,      // seconds the rewarded video runs before its reward, 1 to 120
//       "bannerRevenue": 0.0004,   // revenue reported with each impression, 0 to 100
//       "interstitialRevenue": 0.012,
//       "rewardedRevenue": 0.025
//     }
//   }
//
// Each platform stand-in owns one section and reads only that one; a stand-in that needs settings adds
// its section here (a struct, a member of TesterSettings, a branch in the reader). Unknown sections and
// keys are errors, so a misspelt key is reported instead of silently doing nothing. A missing file is no
// error. A damaged file is reported with every fault ("settings.json: /network/forceOffline: expected
// true or false") and the defaults apply to the values that could not be read.

#include "platform/appfacts/AppFacts.hpp"

#include "engine/core/Result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct NetworkSettings {
    bool m_forceOffline = false;
};

struct ScreenSettings {
    /// Simulated unsafe margin at the left edge, in screen pixels.
    int m_safeAreaLeft = 0;
};

struct RemoteConfigSettings {
    static constexpr int kMinTimeoutMs = 100;
    static constexpr int kMaxTimeoutMs = 60000;
    /// Replaces the build's address when set (an empty one too: no fetch).
    std::optional<std::string> m_url;
    int m_timeoutMs = 10000;
};

struct PlatformSettings {
    Platform m_simulate = Platform::Desktop;
};

/// One app-open ad unit as the simulated service fills it.
struct AppOpenTierSettings {
    /// Chance from 0 to 1 that a load brings an ad.
    double m_fill = 1.0;
    double m_latencySeconds = 1.0;
};

struct AppOpenSettings {
    static constexpr int kTiers = 3;
    AppOpenTierSettings m_tiers[kTiers] = {{0.6, 1.5}, {0.8, 1.0}, {1.0, 0.5}};
    bool m_showFails = false;
};

struct ConsentSettings {
    bool m_required = true;
    bool m_updateFails = false;
    bool m_formFails = false;
};

struct StoreSettings {
    bool m_updateAvailable = false;
    bool m_checkFails = false;
    bool m_reviewFails = false;
    double m_latencySeconds = 0.5;
};

/// The local ads mediation stand-in (platform/ads/LocalAdsMediation.hpp).
struct AdsSettings {
    enum class Service { Local, None };
    /// Which notification of a rewarded video that ran to its end comes first.
    enum class RewardOrder { RewardedFirst, ClosedFirst };
    static constexpr double kMaxLatencySeconds = 30;
    static constexpr int kMaxFailures = 1000;
    static constexpr double kMaxCloseAfterSeconds = 60;
    static constexpr double kMaxRewardedSeconds = 120;
    static constexpr double kMaxRevenue = 100;

    Service m_service = Service::Local;
    double m_fill = 1.0;
    double m_latencySeconds = 1.0;
    int m_bannerLoadFailures = 0;
    int m_interstitialLoadFailures = 0;
    int m_rewardedLoadFailures = 0;
    bool m_interstitialShowFails = false;
    bool m_rewardedShowFails = false;
    RewardOrder m_rewardOrder = RewardOrder::RewardedFirst;
    double m_interstitialCloseAfterSeconds = 5;
    double m_rewardedSeconds = 15;
    double m_bannerRevenue = 0.0004;
    double m_interstitialRevenue = 0.012;
    double m_rewardedRevenue = 0.025;
};

struct TesterSettings {
    static constexpr const char* kFileName = "settings.json";
    static constexpr int kMaxSafeAreaLeft = 2000;
    static constexpr double kMaxLatencySeconds = 30.0;

    NetworkSettings m_network;
    ScreenSettings m_screen;
    PlatformSettings m_platform;
    AppOpenSettings m_appOpen;
    ConsentSettings m_consent;
    StoreSettings m_store;
    RemoteConfigSettings m_remoteConfig;
    AdsSettings m_ads;

    /// The settings of `text`; `source` names the file in errors. Fails with every fault found.
    [[nodiscard]] static eng::Result<TesterSettings> Parse(std::string_view text, const std::string& source);
    /// The settings file of `dataDir`: the defaults when there is none.
    [[nodiscard]] static eng::Result<TesterSettings> Load(const std::filesystem::path& dataDir);
    /// As Load, but a damaged file is logged (every fault) and the values that could be read apply, the
    /// rest keep their defaults: a tester's typo must not keep the game from starting.
    static TesterSettings LoadOrDefaults(const std::filesystem::path& dataDir);
    /// Hands the sections that change a process-wide fact to their stand-in: a forced offline replaces
    /// the reachability, the simulated inset and platform go to the application facts. The app-open,
    /// consent and store sections are read by their services when the game creates them; the ads section
    /// by the game's start, which builds the mediation from it.
    void Apply() const;

private:
    /// Reads what it can into `out`; the faults are in the returned status.
    static eng::Status Read(std::string_view text, const std::string& source, TesterSettings& out);
};

} // namespace plat
