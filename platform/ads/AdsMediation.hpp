#pragma once
// The ads mediation service as the game's ads manager sees it: start it, load and show interstitials and
// rewarded videos, load, show and hide a banner, and listen to what it reports.
//
// Contract for implementations:
// - every operation is called on the frame thread and returns at once; loading and showing happen in the
//   background;
// - every notification is raised on the frame thread, at the start of a frame: a backend that works on
//   another thread hands its notifications over through eng::MainThreadQueue first. A notification is
//   never raised from inside the call that caused it, so a caller may change its state after the call;
// - "ready" and "available" answer for now, without waiting;
// - nothing is raised before Init, and nothing at all by a service that is not there.
//
// The backend in use is process-wide (AdsMediation::Current()). Until one is set it is the "no ads service"
// backend of builds without a mediation: it never starts, nothing is ever ready or available, and it
// raises nothing, so every interstitial request falls through to its follow-up and every rewarded request
// gets the "no video" answer.

#include "engine/core/Event.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

enum class AdFormat { RewardedVideo, Interstitial, Banner };
/// Only the service's standard banner size is used.
enum class BannerSize { Standard };
enum class BannerPosition { Bottom, Top };

/// What a failed load or show reports.
struct AdError {
    int m_code = 0;
    std::string m_description;
};

/// What the service reports about one shown advertisement; revenue may be unknown.
struct AdImpression {
    std::string m_adNetwork;
    std::string m_adUnit;
    std::string m_instanceName;
    std::optional<double> m_revenue;
    std::string m_precision;
};

/// The notifications of the service, in the order the ads manager registers its handlers.
struct AdsNotifications {
    eng::Event<> initComplete;
    eng::Event<> rewardedVideoOpened;
    eng::Event<> rewardedVideoClosed;
    /// The placement whose reward was earned.
    eng::Event<std::string> rewardedVideoRewarded;
    eng::Event<AdError> rewardedVideoShowFailed;
    eng::Event<> interstitialClosed;
    eng::Event<> interstitialOpened;
    eng::Event<AdError> interstitialLoadFailed;
    /// The record may be missing when the service has none for the advertisement.
    eng::Event<std::optional<AdImpression>> impressionReady;
    eng::Event<> bannerLoaded;
    eng::Event<AdError> bannerLoadFailed;
};

class AdsMediation {
public:
    virtual ~AdsMediation() = default;

    /// How the log names the backend.
    virtual std::string Name() const = 0;
    /// Notifications are delivered as long as the service is alive; subscribers must go before it does
    /// (the ads manager does, in its destruction).
    AdsNotifications& Notifications() { return m_notifications; }

    virtual void SetTrackNetworkState(bool track) = 0;
    /// A privacy or configuration entry, given before Init.
    virtual void SetMetaData(const std::string& key, const std::string& value) = 0;
    /// Starts the service with the application key for these formats; initComplete follows when it is up.
    virtual void Init(const std::string& appKey, const std::vector<AdFormat>& formats) = 0;
    virtual void OnApplicationPause(bool paused) = 0;

    virtual void LoadBanner(BannerSize size, BannerPosition position) = 0;
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;

    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;

    virtual bool IsRewardedVideoAvailable() const = 0;
    /// Shows a rewarded video for the default placement.
    virtual void ShowRewardedVideo() = 0;

    /// Work handed to the service's own threads that has not been handed back yet. A headless run on a
    /// fixed step waits for it before each frame, so its notifications land on the same frame every run.
    virtual bool BackgroundWorkPending() const { return false; }

    /// The backend in use; the "no ads service" one until another is set.
    static AdsMediation& Current();
    /// Replaces the backend (at start-up, or in tests). Subscribers of the old one must be gone.
    static void SetCurrent(std::unique_ptr<AdsMediation> backend);

private:
    AdsNotifications m_notifications;
};

/// Builds without an ads mediation: nothing starts, nothing is ready, nothing is ever raised.
class NoAdsMediation final : public AdsMediation {
public:
    std::string Name() const override { return "no ads service"; }
    void SetTrackNetworkState(bool) override {}
    void SetMetaData(const std::string&, const std::string&) override {}
    void Init(const std::string& appKey, const std::vector<AdFormat>& formats) override;
    void OnApplicationPause(bool) override {}
    void LoadBanner(BannerSize, BannerPosition) override {}
    void DisplayBanner() override {}
    void HideBanner() override {}
    void LoadInterstitial() override {}
    bool IsInterstitialReady() const override { return false; }
    void ShowInterstitial(const std::string&) override {}
    bool IsRewardedVideoAvailable() const override { return false; }
    void ShowRewardedVideo() override {}
};

} // namespace plat
