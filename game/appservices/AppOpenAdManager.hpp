#pragma once
// App-open ads: a full-screen ad when the game is first opened and when it comes back to the foreground.
// At start-up (SystemController's initAppOpenEvent) it runs the consent step; only when the consent
// allows ads and RemoteConfig's showAppOpen is on does it start the app-open ads service and load an ad,
// trying the three ad units in turn (tier 1, 2, 3, then no more until the next close). The first ad that
// loads is shown at once, once per run; later the ads manager calls ShowAdIfAvailable on a return to the
// foreground. An ad is good for 4 hours after it loaded: an older one is neither shown nor replaced.
// The consent step raises SystemController::InitAds as well, so the ads mediation starts either way.
//
// Lives on a scene object that survives scene loads, created with the loading screen; every new instance
// becomes `instance`. Frame thread only: the services hand their callbacks over through the main-thread
// queue, and a callback that arrives after this component is gone does nothing.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace plat {
class AppOpenAd;
struct AppOpenError;
} // namespace plat

namespace loo {

class AppOpenAdManager : public eng::Component {
    LOO_COMPONENT(AppOpenAdManager, eng::Component)
public:
    using Clock = std::chrono::system_clock;

    static const std::string ID_TIER_1;
    static const std::string ID_TIER_2;
    static const std::string ID_TIER_3;
    static constexpr double kAdLifetimeHours = 4.0;

    static inline eng::Ref<AppOpenAdManager> instance;
    /// What "now" is for the age of an ad (UTC); empty: the system clock. Tests set it.
    static inline std::function<Clock::time_point()> s_now;

    std::shared_ptr<plat::AppOpenAd> ad;
    Clock::time_point loadTime{};
    bool isShowingAd = false;
    bool showFirstOpen = false;
    /// Editor: show the first-open ad.
    bool configOpenApp = true;
    /// Editor: a return to the foreground asks for an app-open ad instead of an interstitial.
    bool ConfigResumeApp = true;
    int tierIndex = 1;

    /// An ad is loaded and less than 4 hours old.
    bool IsAdAvailable() const;
    bool InitStatus() const { return m_initStatus; }
    /// Shows the loaded ad when it is available and none is open; before the service is up it runs the
    /// consent step again instead.
    void ShowAdIfAvailable();

    void Awake() override;
    void OnDestroy() override;

    /// Hub handler: initAppOpenEvent. The consent step.
    void OnInit();

    static void Reflect(eng::TypeBuilder<AppOpenAdManager>& t) {
        t.Field("configOpenApp", &AppOpenAdManager::configOpenApp)
            .Field("ConfigResumeApp", &AppOpenAdManager::ConfigResumeApp);
    }

private:
    static Clock::time_point Now() { return s_now ? s_now() : Clock::now(); }
    void AfterConsent();
    void OnSdkInitialized();
    void LoadAd();
    void LoadAOA();
    void OnAdLoaded(std::shared_ptr<plat::AppOpenAd> loaded, const std::optional<plat::AppOpenError>& error);
    void DropAd();

    bool m_initStatus = false;
    /// A consent step is waiting for its service or the player: a second one would ask twice.
    bool m_consentRunning = false;
    /// The service's start has been asked for: a second start would run two load chains.
    bool m_sdkStarting = false;
    eng::Subscriptions m_hubs;
    /// The handlers on `ad`; cleared before `ad` goes.
    eng::Subscriptions m_adEvents;
};

} // namespace loo
