#pragma once
// Values with which the publisher tunes advertising and a few behaviours without a release. They start
// with the built-in defaults below; the remote configuration component overwrites them from its cache
// and from the remote service.

#include <map>
#include <string>

namespace loo {

class RemoteConfig {
public:
    static constexpr const char* KEY_SHOW_APP_OPEN = "SHOW_APP_OPEN";

    static inline bool showAppOpen = false;
    static inline int levelShowInterstitial = 1;
    static inline int levelShowPopupRateUs = 10;
    static inline int levelShowInterstitialResume = 5;
    static inline bool showAdBanner = true;
    static inline bool showNoInternet = true;
    /// Level name → the name of the level that replaces it.
    static inline std::map<std::string, std::string> testLevels;

    /// Back to the built-in defaults (tests).
    static void ResetToBuiltInDefaults() {
        showAppOpen = false;
        levelShowInterstitial = 1;
        levelShowPopupRateUs = 10;
        levelShowInterstitialResume = 5;
        showAdBanner = true;
        showNoInternet = true;
        testLevels.clear();
    }

    RemoteConfig() = delete;
};

} // namespace loo
