/*
 * Runs the banner, interstitial and rewarded ads through the current mediation. The start event
 * leads to Init, which subscribes to the mediation's notifications; its completion then loads the
 * first banner and interstitial. A show request stores the caller's steps and marks an ad as
 * showing, and a later notification clears the mark and runs the right step. Interstitials and
 * rewarded videos share that mark and the stored steps, so one request runs at a time. On iOS a
 * watchdog routine ends a request whose ad does not open.
 */
#include "game/appservices/AdsManager.hpp"

#include "game/audio/SoundManager.hpp"
#include "game/core/MainController.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/RemoteConfig.hpp"
#include "game/services/TrackingManager.hpp"
#include "game/types/BuildSettings.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "platform/ads/AdsMediation.hpp"

#include <algorithm>

namespace loo {

namespace {

plat::AdsMediation& Mediation() {
    // Looked up on each use and not cached in a member, because GameStart can replace the current
    // mediation.
    return plat::AdsMediation::Current();
}

// Privacy entries given to the mediation before it starts: the game is not directed at children and
// makes no claim about the player's age, for every network that asks.
constexpr const char* kPrivacyKeys[] = {
    "network_a_age_restricted_user",
    "network_b_child_directed_treatment",
    "network_b_under_age_of_consent",
    "network_c_coppa",
    "network_d_coppa",
};

/// Runs a one-shot step and forgets it first, so that the step may start a new request.
void RunOnce(GameCallback& slot) {
    // A moved-from callback need not be empty, so the slot is also set to null before the step
    // runs. Clearing it afterwards would wipe out a step stored by a request made inside the
    // action.
    GameCallback action = std::move(slot);
    slot = nullptr;
    if (action)
        action();
}

} // namespace

std::string AdsManager::AppKey() const {
    // On Android an empty m_androidAppKey falls back to the build's key. iOS has no such fallback,
    // and Desktop yields an empty string.
    switch (plat::AppFacts::GetPlatform()) {
    case plat::Platform::IOS:
        return m_iOSAppKey;
    case plat::Platform::Android:
        return m_androidAppKey.empty() ? std::string(build::kAdsAppKey) : m_androidAppKey;
    case plat::Platform::Desktop:
        break;
    }
    return {};
}

void AdsManager::Awake() {
    // The first manager to wake keeps the slot, and the banner hook below is installed by that one
    // alone.
    if (!Instance)
        Instance = this;
    m_hubs.Add(SystemController::initAdsEvent, this, &AdsManager::OnInit)
        .Add(SystemController::configLoadedEvt, this, &AdsManager::OnConfigLoaded);
    if (Instance.Get() == this)
        MainController::s_hideBanner = [] {
            // The hook looks the instance up when it is called instead of capturing this, so it
            // does nothing once the manager is gone.
            if (AdsManager* ads = Instance.Get())
                ads->HideBanner();
        };
}

void AdsManager::OnDestroy() {
    m_notifications.Clear();
    m_hubs.Clear();
    // A second manager that is destroyed must leave the first one's instance and banner hook in
    // place.
    if (Instance.Get() == this) {
        Instance.Reset();
        MainController::s_hideBanner = nullptr;
    }
}

void AdsManager::OnInit() {
    // The consent step of the app-open ads raises the start a second time. Starting again would register
    // every handler twice (each notification handled and reported twice, two reloads per close) and would
    // forget an advertisement that is showing: the first start is the only one.
    if (m_initialised) {
        eng::Log::Debug("ads: already started");
        return;
    }
    // Set before Init, so a start event raised while Init is still running is turned away too.
    m_initialised = true;
    Init();
}

void AdsManager::Init() {
    plat::AdsMediation& mediation = Mediation();
    {
        plat::AdsNotifications& n = mediation.Notifications();
        // Handlers go in before mediation.Init below, so a notification raised during that call is
        // not missed.
        m_notifications.Add(n.initComplete, this, &AdsManager::OnInitComplete)
            .Add(n.rewardedVideoOpened, this, &AdsManager::OnRewardedVideoAdOpened)
            .Add(n.rewardedVideoClosed, this, &AdsManager::RewardedVideoAdClosedEvent)
            .Add(n.rewardedVideoRewarded, this, &AdsManager::RewardedVideoAdRewardedEvent)
            .Add(n.rewardedVideoShowFailed, this, &AdsManager::RewardedVideoAdShowFailedEvent)
            .Add(n.interstitialClosed, this, &AdsManager::OnInterstitialAdClosed)
            .Add(n.interstitialOpened, this, &AdsManager::OnInterstitialAdOpened)
            .Add(n.interstitialLoadFailed, this, &AdsManager::OnInterstitialAdLoadFailed)
            .Add(n.impressionReady, this, &AdsManager::ImpressionSuccessEvent)
            .Add(n.bannerLoaded, this, &AdsManager::onBannerAdLoadedEvent)
            .Add(n.bannerLoadFailed, this, &AdsManager::BannerAdLoadFailedEvent);
    }
    mediation.SetTrackNetworkState(true);
    for (const char* key : kPrivacyKeys)
        mediation.SetMetaData(key, "false");
    m_adsShowing = false;
    m_bannerReady = false;
    mediation.Init(AppKey(),
                   {plat::AdFormat::RewardedVideo, plat::AdFormat::Interstitial, plat::AdFormat::Banner});
}

void AdsManager::OnInitComplete() {
    eng::Log::Info("=========ADS:: INIT COMPLETE");
    LoadBaner();
    LoadInterstitial();
}

// ---- banner ----------------------------------------------------------------------------------------

void AdsManager::LoadBaner() {
    // With banners switched off nothing is requested, which also ends the retry chain:
    // DelayLoadBanner comes back through here.
    if (!RemoteConfig::Current().showAdBanner)
        return;
    eng::Log::Info("=========ADS:: BANNER LOADING...");
    Mediation().LoadBanner(plat::BannerSize::Standard, plat::BannerPosition::Bottom);
}

void AdsManager::onBannerAdLoadedEvent() {
    eng::Log::Info("=========ADS:: BANNER LOADED");
    m_bannerReady = true;
    // ShowBanner checks the remote setting again, as it may have changed while the banner was
    // loading.
    ShowBanner();
}

void AdsManager::BannerAdLoadFailedEvent(const plat::AdError& error) {
    eng::Log::Info("=========ADS:: BANNER LOAD FAIL::", error.m_description);
    StartRoutine(DelayLoadBanner());
}

eng::Routine AdsManager::DelayLoadBanner() {
    co_await eng::Seconds{kBannerRetrySeconds};
    LoadBaner();
}

void AdsManager::OnConfigLoaded() {
    // Goes straight to the mediation, because HideBanner below does nothing once showAdBanner is
    // false, which is exactly the case handled here.
    if (m_bannerReady && !RemoteConfig::Current().showAdBanner)
        Mediation().HideBanner();
}

void AdsManager::ShowBanner() {
    if (RemoteConfig::Current().showAdBanner)
        Mediation().DisplayBanner();
}

void AdsManager::HideBanner() {
    if (RemoteConfig::Current().showAdBanner)
        Mediation().HideBanner();
}

// ---- interstitial ----------------------------------------------------------------------------------

void AdsManager::LoadInterstitial() {
    // a load asked for now makes the waiting retry needless
    m_retryAt = -1;
    // The retry time is cleared before this call, so a failure raised inside it can set a new one
    // that lasts.
    Mediation().LoadInterstitial();
}

void AdsManager::ShowInterstitial(const std::string& localtion, GameCallback doAction) {
    // A refused request still runs the caller's step at once, so the game goes on without an ad.
    // The stored steps of an ad already showing are left alone.
    if (m_adsShowing || !MainModel::CanShowInterstitial() || !Mediation().IsInterstitialReady()) {
        if (doAction)
            doAction();
        return;
    }
    m_doAction = std::move(doAction);
    // Interstitials have no refusal step; this drops any left from an earlier rewarded request.
    m_noReward = nullptr;
    m_adsShowing = true;
    // Tells OnApplicationPause that the coming return to the game is from an ad, so it does not
    // show another.
    m_resumeFromAds = true;
    MainController::ActiveLoading(true);
    if (OnIOS()) {
        SoundManager::MuteMusic(true, false);
        SoundManager::MuteSound(true, false);
        // Started before the ad is shown, so an opened notification raised inside ShowInterstitial
        // finds the watchdog and stops it.
        StartRoutine(WaitInterstitial());
    }
    Mediation().ShowInterstitial(localtion);
    TrackingManager::ShowInterstitial(localtion);
}

eng::Routine AdsManager::WaitInterstitial() {
    co_await eng::Seconds{kWatchdogSeconds};
    // the advertisement never opened: give the player the game back; m_resumeFromAds stays set
    m_adsShowing = false;
    MainController::ActiveLoading(false);
    UnmuteAfterAd();
    LoadInterstitial();
    RunOnce(m_doAction);
}

void AdsManager::OnInterstitialAdOpened() {
    if (OnIOS())
        StopAllRoutines();
    // a shown interstitial was a loaded one: the next failure waits the shortest time again
    m_retryDelay = 0;
    TrackingManager::InterstitialShow();
}

void AdsManager::OnInterstitialAdClosed() {
    // Must come before IResumeFromAds is started below, or it would stop that routine as well.
    StopAllRoutines();
    MainController::ActiveLoading(false);
    LoadInterstitial();
    // Cleared before the caller's step runs, so that step may ask for another ad.
    m_adsShowing = false;
    StartRoutine(IResumeFromAds());
    if (OnIOS())
        UnmuteAfterAd();
    RunOnce(m_doAction);
    TrackingManager::InterstitialComplete();
}

void AdsManager::OnInterstitialAdLoadFailed(const plat::AdError& /*error*/) {
    StopAllRoutines();
    m_adsShowing = false;
    m_resumeFromAds = false;
    MainController::ActiveLoading(false);
    if (OnIOS())
        UnmuteAfterAd();
    // asking again at once would spin against a service that has nothing to give: wait longer each time
    m_retryDelay =
        m_retryDelay <= 0 ? kFirstLoadRetrySeconds : std::min(kLongestLoadRetrySeconds, m_retryDelay * 2);
    // The wait doubles from kFirstLoadRetrySeconds up to the cap. A failure at time 100 with a
    // delay of 10 sets 110, and the next failure waits 20 if the cap allows. Kept as a time that
    // Update checks, it survives StopAllRoutines, which a waiting routine would not.
    m_retryAt = eng::Time::UnscaledTime() + m_retryDelay;
    RunOnce(m_doAction);
}

void AdsManager::Update() {
    // A negative m_retryAt means no retry is waiting. The small margin absorbs rounding, so a
    // clock a hair under the due time still counts as due.
    if (m_retryAt >= 0 && eng::Time::UnscaledTime() + 1e-9 >= m_retryAt) {
        m_retryAt = -1;
        LoadInterstitial();
    }
}

// ---- rewarded video --------------------------------------------------------------------------------

void AdsManager::ShowVideoReward(GameCallback doAction, GameCallback noReward) {
    if (m_adsShowing || !Mediation().IsRewardedVideoAvailable()) {
        MainController::ShowNotice(GameConstant::MESSAGE_NO_ADS);
        // the running advertisement keeps its own steps; only this request is answered
        if (noReward)
            noReward();
        return;
    }
    m_doAction = std::move(doAction);
    m_noReward = std::move(noReward);
    m_adsShowing = true;
    m_resumeFromAds = true;
    MainController::ActiveLoading(true);
    // Forgets the reward of an earlier video, so closing this one early pays nothing.
    m_rewarded = false;
    if (OnIOS()) {
        SoundManager::MuteMusic(true, false);
        SoundManager::MuteSound(true, false);
        StartRoutine(WaitVideoReward());
    }
    Mediation().ShowRewardedVideo();
}

eng::Routine AdsManager::WaitVideoReward() {
    // Unlike the interstitial's watchdog, this one ends in the refusal step: no video was seen, so
    // the reward step is dropped.
    co_await eng::Seconds{kWatchdogSeconds};
    m_adsShowing = false;
    MainController::ActiveLoading(false);
    UnmuteAfterAd();
    MainController::ShowNotice(GameConstant::MESSAGE_NO_ADS);
    DropReward();
}

void AdsManager::OnRewardedVideoAdOpened() {
    if (OnIOS())
        StopAllRoutines();
    TrackingManager::VideoRewardShow();
}

void AdsManager::RewardedVideoAdRewardedEvent(const std::string& /*placement*/) {
    // Only noted here; the closed handler reads it and runs the reward step once the video is
    // gone.
    m_rewarded = true;
}

void AdsManager::RewardedVideoAdClosedEvent() {
    StopAllRoutines();
    m_adsShowing = false;
    StartRoutine(IResumeFromAds());
    MainController::ActiveLoading(false);
    if (OnIOS())
        UnmuteAfterAd();
    if (m_rewarded) {
        // Cleared before the reward step runs, because that step may start a new request with its
        // own refusal step.
        m_noReward = nullptr;
        RunOnce(m_doAction);
        TrackingManager::VideoRewardComplete();
    } else {
        DropReward();
    }
}

void AdsManager::RewardedVideoAdShowFailedEvent(const plat::AdError& /*error*/) {
    StopAllRoutines();
    MainController::ActiveLoading(false);
    m_adsShowing = false;
    // Reset at once, without the frame delay used after a close.
    m_resumeFromAds = false;
    if (OnIOS())
        UnmuteAfterAd();
    MainController::ShowNotice(GameConstant::MESSAGE_NO_ADS);
    DropReward();
}

void AdsManager::DropReward() {
    // The reward step goes first, so a request started by the refusal step keeps the action it
    // stores.
    m_doAction = nullptr;
    RunOnce(m_noReward);
}

// ---- the rest --------------------------------------------------------------------------------------

void AdsManager::ImpressionSuccessEvent(const std::optional<plat::AdImpression>& impression) {
    std::optional<ImpressionData> data;
    if (impression)
        data = ImpressionData{impression->m_adNetwork, impression->m_adUnit, impression->m_instanceName,
                              impression->m_revenue, impression->m_precision};
    // A missing impression is passed on as an empty optional, so tracking is still called.
    TrackingManager::AdsImpression(data);
}

void AdsManager::UnmuteAfterAd() {
    // music first: restoring it reloads both stored settings, and the effects are applied after
    SoundManager::MuteMusic(false, false);
    SoundManager::MuteSound(false, false);
}

eng::Routine AdsManager::IResumeFromAds() {
    // The flag outlives the close by kResumeFrames frames, so a resume event that arrives just
    // after it is still taken as the return from an ad.
    for (int i = 0; i < kResumeFrames; ++i)
        co_await eng::NextFrame{};
    m_resumeFromAds = false;
}

void AdsManager::OnApplicationPause(bool paused) {
    // Until a ConfigLoader exists, pause changes are not even forwarded to the mediation.
    if (!ConfigLoader::instance)
        return;
    Mediation().OnApplicationPause(paused);
    if (paused || m_resumeFromAds)
        return;
    // A true result means the app-open hook has dealt with this return, so no interstitial
    // follows.
    if (s_appOpenResume && s_appOpenResume())
        return;
    // No step waits on this one, and ShowInterstitial's own checks may still decline it.
    ShowInterstitial("resume", nullptr);
}

} // namespace loo
