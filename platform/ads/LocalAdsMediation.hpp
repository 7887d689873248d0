#pragma once
// The ads mediation of this machine: a service that behaves like a real one towards the game and draws
// its advertisements itself, in the game window, clearly marked "Test advertisement". Nothing is fetched
// from anywhere. A tester shapes it through the "ads" section of settings.json (AdsSettings).
//
// What it does:
// - Init starts it once (a second Init is logged and ignored, as the services do); initComplete follows
//   from the worker thread. Loads before Init are refused with a log line.
// - A load takes the settings' latency on the game's unscaled clock, then the worker thread decides it
//   (the injected failures first, then the fill rate) and hands the outcome over through
//   eng::MainThreadQueue, as a service's own threads would. Interstitials and banners load when asked;
//   a rewarded video loads by itself after the start and after each show, and a failed one tries again
//   after 2, 4, 8 … 64 s.
// - Interstitial: full screen, its close button (TestAdClose) appears after the countdown. Rewarded video:
//   full screen with a visible countdown; its close button (TestVideoClose) can be pressed at any time, and
//   only a video watched to the end reports its reward, before or after the close as the settings say.
//   Banner: a strip along the bottom (or top) of the safe area while displayed.
// - Each advertisement that opens (and each banner that shows after a load) reports an impression with
//   the settings' revenue.
// - Pausing the application holds the countdowns.
//
// Every notification is raised on the frame thread at the start of a frame, never inside the call that
// caused it. The drawing is a copy of the template content/platform/test-ads, drawn like the other
// platform screens (PlatformUi), on an object of its own ("TestAds") that survives scene loads in the
// World current when the service is used; it is made again if that World was cleared. With nothing to
// draw on (no window, or a template that lacks a part), loads and countdowns still run but every show is
// reported as failed, since an advertisement nobody can see could never be closed.

#include "platform/ads/AdsMediation.hpp"
#include "platform/settings/TesterSettings.hpp"

#include "engine/core/GameObject.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace plat {

class LocalAdsMediation;

/// The drawing of the local service and its clock: every frame it advances the service and shows what it
/// shows. Made by the service; not for templates.
class TestAdView final : public eng::Component {
    LOO_COMPONENT(TestAdView, eng::Component)
public:
    void Update() override;
    void OnDestroy() override;

private:
    friend class LocalAdsMediation;
    LocalAdsMediation* m_owner = nullptr;
};

class LocalAdsMediation final : public AdsMediation {
public:
    static constexpr const char* kViewName = "TestAds";
    static constexpr const char* kTemplate = "platform/test-ads";
    static constexpr const char* kInterstitialClose = "TestAdClose";
    static constexpr const char* kRewardedClose = "TestVideoClose";
    static constexpr const char* kNetwork = "local-test";
    static constexpr const char* kPlacement = "DefaultRewardedVideo";
    /// Above every canvas of the game: an advertisement covers the screen, the spinner and the popups.
    static constexpr int kSortingOrder = 30000;
    static constexpr double kFirstRetrySeconds = 2;
    static constexpr double kLongestRetrySeconds = 64;
    /// Canvas units of the banner strip's height: a standard 50-point banner on a 1080-pixel-wide phone.
    /// The game screen's bottom bar sits above it.
    static constexpr float kBannerHeight = 96;

    enum class Showing { None, Interstitial, Rewarded };

    explicit LocalAdsMediation(AdsSettings settings);
    ~LocalAdsMediation() override;
    LocalAdsMediation(const LocalAdsMediation&) = delete;
    LocalAdsMediation& operator=(const LocalAdsMediation&) = delete;

    std::string Name() const override { return "local test ads"; }
    void SetTrackNetworkState(bool) override {}
    void SetMetaData(const std::string& key, const std::string& value) override;
    void Init(const std::string& appKey, const std::vector<AdFormat>& formats) override;
    void OnApplicationPause(bool paused) override;
    void LoadBanner(BannerSize size, BannerPosition position) override;
    void DisplayBanner() override;
    void HideBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() const override { return m_interstitial.m_ready; }
    void ShowInterstitial(const std::string& placement) override;
    bool IsRewardedVideoAvailable() const override { return m_rewarded.m_ready; }
    void ShowRewardedVideo() override;
    bool BackgroundWorkPending() const override { return m_worker.Pending() > 0; }

    // ---- what is on screen (tests, tools) ----
    bool IsStarted() const { return m_started; }
    Showing NowShowing() const { return m_showing; }
    bool BannerOnScreen() const;
    /// Seconds left on the countdown of the advertisement showing; 0 when none runs.
    double CountdownLeft() const;
    /// The close button of the interstitial is there (its countdown has run out).
    bool CanClose() const;
    /// The rewarded video showing has run to its end.
    bool RewardEarned() const { return m_earned; }
    /// Seconds until the next automatic rewarded load, when one is waiting after failures.
    double RewardedRetrySeconds() const { return m_rewardedRetryDelay; }

    /// What the close buttons do; a close pressed before the interstitial's countdown ends does nothing.
    void PressClose();
    /// Advances loads and countdowns to `now` (the game's unscaled clock); the view calls it every frame.
    void Tick(double now);

private:
    struct Load {
        bool m_ready = false;
        bool m_loading = false;
        bool m_decided = false;
        double m_dueAt = 0;
        int m_failuresLeft = 0;
        /// Automatic loads only (rewarded): when the next one starts after a failure, and its delay.
        double m_retryAt = -1;
    };
    enum class Format { Banner, Interstitial, Rewarded };

    /// One worker thread that runs jobs in order; the service waits for it when it goes.
    class Worker {
    public:
        Worker();
        ~Worker();
        void Run(std::function<void()> job);
        int Pending() const { return m_pending.load(); }

    private:
        std::mutex m_mutex;
        std::condition_variable m_wake;
        std::deque<std::function<void()>> m_jobs;
        bool m_stop = false;
        std::atomic<int> m_pending{0};
        std::thread m_thread;
    };

    Load& LoadOf(Format format);
    void StartLoad(Format format, double now);
    /// Runs on the worker: the outcome of a load whose latency has passed.
    void Decide(Format format, bool injectedFailure, const std::weak_ptr<int>& alive);
    void Finish(Format format, bool filled, const std::string& why);
    /// Raises `raise` at the start of a later frame, unless the service is gone by then.
    void Hand(std::function<void(LocalAdsMediation&)> raise);
    /// Hands over from the worker thread, as a service's own threads report.
    void HandFromWorker(std::function<void(LocalAdsMediation&)> raise);
    void Impression(Format format);
    void EndShow();
    void ScheduleRewardedRetry(double now);

    eng::GameObject* View();
    /// The parts Refresh changes, and the close buttons' handlers; an error for each part missing.
    eng::Status FindParts(eng::GameObject& root);
    /// Whether an advertisement can be seen (and closed) at all.
    bool CanShow();
    void Refresh();

    AdsSettings m_settings;
    /// The view is the template's copy, with every part Refresh needs.
    bool m_drawn = false;
    bool m_started = false;
    bool m_paused = false;
    bool m_wantsRewarded = false;
    Load m_banner, m_interstitial, m_rewarded;
    double m_rewardedRetryDelay = 0;
    BannerPosition m_bannerPosition = BannerPosition::Bottom;
    bool m_bannerDisplayed = false;
    bool m_bannerImpressed = false;

    Showing m_showing = Showing::None;
    double m_elapsed = 0;
    double m_lastTick = -1;
    bool m_earned = false;

    /// Read on the worker only.
    std::mt19937 m_random{20261225u};
    /// Posted callbacks check it: a callback that outlives the service does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    eng::Ref<eng::GameObject> m_view;
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    Worker m_worker;
};

} // namespace plat
