#pragma once
// The one door to advertisements. Screens and popups never talk to the ads mediation: they hand the step
// that follows an advertisement (open a screen, grant a reward) to ShowInterstitial or ShowVideoReward,
// and the manager decides whether an advertisement runs, covers the screen with the loading overlay while
// it does, runs or drops the step when it ends, and reports each stage to analytics. It also owns the
// banner and decides what a return to the foreground shows.
//
// Gates: the banner only while RemoteConfig's showAdBanner; an interstitial only when
// MainModel::CanShowInterstitial() and the mediation has one ready; a rewarded video only when the
// mediation has one available. With the "no ads service" backend (plat::NoAdsMediation) nothing is ever
// ready: every interstitial request runs its step at once and every rewarded request shows the notice
// "No Video ads are available at the moment" and grants nothing.
//
// Lives on a scene object that survives scene loads, created with the loading screen; the first instance
// keeps Instance. Frame thread only: the mediation delivers its notifications on the frame thread.

#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "platform/appfacts/AppFacts.hpp"

#include <functional>
#include <optional>
#include <string>

namespace plat {
struct AdError;
struct AdImpression;
} // namespace plat

namespace loo {

class AdsManager : public eng::Component {
    LOO_COMPONENT(AdsManager, eng::Component)
public:
    static constexpr float kBannerRetrySeconds = 0.5f;
    static constexpr float kWatchdogSeconds = 3.0f;
    static constexpr int kResumeFrames = 5;
    /// A failed interstitial load is tried again after 2 s, then 4, 8 … up to 64 s while loads keep
    /// failing; an interstitial that opens starts the count again.
    static constexpr double kFirstLoadRetrySeconds = 2;
    static constexpr double kLongestLoadRetrySeconds = 64;

    static inline eng::Ref<AdsManager> Instance;
    /// Set by the app-open ads component: called on a return to the foreground, it answers whether it
    /// takes the resume (its resume switch is on) and then shows its ad if one is available. Without it,
    /// a resume goes through the interstitial gate with the place "resume".
    static inline std::function<bool()> s_appOpenResume;

    /// Application keys of the mediation (editor); an empty Android key takes the build setting.
    std::string m_androidAppKey;
    std::string m_iOSAppKey;

    bool m_rewarded = false;
    bool m_adsShowing = false;
    GameCallback m_doAction;
    bool m_resumeFromAds = false;
    bool m_bannerReady = false;

    /// The key for the platform the game runs on; "" on any other (the desktop).
    std::string AppKey() const;

    /// Shows an interstitial when the gate allows it and runs doAction when it has closed or failed;
    /// otherwise runs doAction at once. `localtion` names the place for the mediation and for analytics.
    /// doAction runs exactly once either way (or never, when the manager goes first).
    void ShowInterstitial(const std::string& localtion, GameCallback doAction);
    /// Shows a rewarded video when one is available and runs doAction only when its reward was earned.
    /// When none can be shown the notice "No Video ads are available at the moment" appears. noReward,
    /// if given, runs whenever doAction will not: no video, a failed show, or a video closed early (callers
    /// that covered the screen uncover it there).
    void ShowVideoReward(GameCallback doAction, GameCallback noReward = {});
    void LoadInterstitial();
    /// Loads a banner at the bottom of the screen, when banners are enabled.
    void LoadBaner();
    /// Each does nothing while banners are disabled.
    void ShowBanner();
    void HideBanner();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    /// The mediation has been started (the first initAdsEvent); a second one changes nothing.
    bool Initialised() const { return m_initialised; }
    /// Seconds the pending interstitial retry waits in all, 0 when none is pending.
    double InterstitialRetryDelay() const { return m_retryAt >= 0 ? m_retryDelay : 0; }

    /// Hub handlers: initAdsEvent and configLoadedEvt.
    void OnInit();
    void OnConfigLoaded();

    // mediation notifications
    void OnInitComplete();
    void OnRewardedVideoAdOpened();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAdRewardedEvent(const std::string& placement);
    void RewardedVideoAdShowFailedEvent(const plat::AdError& error);
    void OnInterstitialAdClosed();
    void OnInterstitialAdOpened();
    void OnInterstitialAdLoadFailed(const plat::AdError& error);
    void ImpressionSuccessEvent(const std::optional<plat::AdImpression>& impression);
    void onBannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(const plat::AdError& error);

    static void Reflect(eng::TypeBuilder<AdsManager>& t) {
        t.Field("m_androidAppKey", &AdsManager::m_androidAppKey)
            .Field("m_iOSAppKey", &AdsManager::m_iOSAppKey);
    }

private:
    /// The system the application runs on decides the few steps that differ (the iOS mutes and
    /// watchdogs, the key); a tester simulates a phone through the settings.
    static bool OnIOS() { return plat::AppFacts::IsIOS(); }
    void Init();
    /// Ends a rewarded request without its reward: drops doAction and runs the caller's noReward.
    void DropReward();
    void UnmuteAfterAd();
    eng::Routine DelayLoadBanner();
    eng::Routine WaitInterstitial();
    eng::Routine WaitVideoReward();
    eng::Routine IResumeFromAds();

    GameCallback m_noReward;
    bool m_initialised = false;
    /// The growing wait between failed interstitial loads, on the unscaled clock: not a routine, since the
    /// closes and failures of the other format stop every routine, and a lost retry would leave the game
    /// without interstitials for the rest of the run.
    double m_retryDelay = 0;
    double m_retryAt = -1;
    eng::Subscriptions m_hubs;
    eng::Subscriptions m_notifications;
};

} // namespace loo
