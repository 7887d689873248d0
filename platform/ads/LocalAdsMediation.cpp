/*
 * Imitates an ads service inside the game: loads take a set latency and succeed by chance or fail
 * on a tester's setting, and shows are drawn from a template with a countdown. TestAdView's update
 * drives Tick, which passes due loads to a worker thread; the verdict returns through
 * eng::MainThreadQueue to Finish. The show calls, Tick and PressClose change m_showing, m_elapsed
 * and m_earned, and Refresh draws from them. Notifications are posted rather than raised in place.
 * Init has to come before a banner or an interstitial can load.
 */
#include "platform/ads/LocalAdsMediation.hpp"
#include "platform/ads/PillLayout.hpp"

#include "platform/appfacts/AppFacts.hpp"
#include "platform/ui/PlatformUi.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Ui.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace plat {

namespace {

/// Error codes as a service reports them; only their descriptions reach the log.
constexpr int kNoFill = 509;
constexpr int kInjected = 520;
// Has the same value as kNoFill, so a listener can tell the two apart by the description alone.
constexpr int kNotReady = 509;
constexpr int kShowFailed = 1023;
constexpr const char* kNothingToShowOn = "nothing to show the advertisement on";

// Rounds up, so a countdown reads 1 until its time is over: 4.2 gives "5", 0.3 gives "1", and zero
// or less gives "0". The small subtraction keeps rounding noise such as 3.0000000001 from showing
// as 4.
std::string WholeSeconds(double seconds) {
    return std::to_string(static_cast<int>(std::ceil(std::max(0.0, seconds) - 1e-9)));
}

} // namespace

// ---- the worker -----------------------------------------------------------------------------------

LocalAdsMediation::Worker::Worker() {
    m_thread = std::thread([this] {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // The wait ends with an empty queue only when m_stop is set, so jobs queued before the
            // destruction still run before the thread returns.
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Released while the job runs, so that Run can queue more work without waiting for it.
            lock.unlock();
            job();
            // Lowered after the job has run, not when it is taken from the queue, so a running job
            // still counts as pending.
            --m_pending;
            lock.lock();
        }
    });
}

LocalAdsMediation::Worker::~Worker() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep. The join then waits for the remaining jobs.
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void LocalAdsMediation::Worker::Run(std::function<void()> job) {
    // Raised before the worker can see the job; otherwise the worker could finish it and lower the
    // count first.
    ++m_pending;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

// ---- what the view holds ---------------------------------------------------------------------------

struct LocalAdsMediation::Parts {
    // References into the opened template, filled by FindParts and reset when a view is built
    // anew. They stay empty when there is nothing to draw on, which is why Refresh tests them
    // before use.
    eng::Ref<eng::GameObject> m_banner;
    eng::Ref<eng::RectTransform> m_bannerRect;
    eng::Ref<eng::GameObject> m_interstitial;
    eng::Ref<eng::GameObject> m_interstitialBadge;
    eng::Ref<eng::Text> m_interstitialCount;
    eng::Ref<eng::GameObject> m_interstitialClose;
    eng::Ref<eng::GameObject> m_rewarded;
    eng::Ref<eng::Text> m_rewardedCount;
    eng::Ref<eng::UiImage> m_rewardedBar;
    eng::Ref<eng::GameObject> m_rewardedEarned;
    PillLayout m_rewardedEarnedPill;
    eng::Ref<eng::GameObject> m_rewardedWarning;
    eng::Ref<eng::Text> m_rewardedCloseLabel;
    eng::Ref<eng::Transform> m_rewardedProduct;
};

void TestAdView::Update() {
    // Unscaled time keeps loads and countdowns running while the game holds its time scale at
    // zero.
    if (m_owner)
        m_owner->Tick(eng::Time::UnscaledTime());
}

void TestAdView::OnDestroy() {
    m_owner = nullptr;
}

// ---- the service -----------------------------------------------------------------------------------

LocalAdsMediation::LocalAdsMediation(AdsSettings settings)
    : m_settings(settings), m_parts(std::make_unique<Parts>()) {
    // Each format has its own number of forced load failures, which Tick uses up before chance
    // decides.
    m_banner.m_failuresLeft = m_settings.m_bannerLoadFailures;
    m_interstitial.m_failuresLeft = m_settings.m_interstitialLoadFailures;
    m_rewarded.m_failuresLeft = m_settings.m_rewardedLoadFailures;
}

LocalAdsMediation::~LocalAdsMediation() {
    if (eng::GameObject* view = m_view.Get()) {
        // Cleared before the view is destroyed, so a late update of the view cannot call into a
        // service that is gone.
        if (auto* v = view->GetComponent<TestAdView>())
            v->m_owner = nullptr;
        eng::Destroy(view);
    }
}

void LocalAdsMediation::SetMetaData(const std::string& key, const std::string& value) {
    eng::Log::Debug("test ads: meta data ", key, " = ", value);
}

void LocalAdsMediation::Init(const std::string& appKey, const std::vector<AdFormat>& formats) {
    if (m_started) {
        eng::Log::Info("test ads: already started; a second start does nothing");
        return;
    }
    m_started = true;
    // the key is a secret of the publisher's account: say only whether there is one
    eng::Log::Info("test ads: starting ",
                   appKey.empty() ? "without an application key" : "with the application key", " on ",
                   AppFacts::PlatformName());
    m_wantsRewarded = std::find(formats.begin(), formats.end(), AdFormat::RewardedVideo) != formats.end();
    // Built now because the view's update is what drives Tick; without it no load would come due.
    View();
    // Takes the way over the worker, so the start counts as background work and initComplete
    // arrives after Init has returned.
    HandFromWorker([](LocalAdsMediation& self) {
        // the service fetches its first rewarded video by itself, as soon as it is up
        if (self.m_wantsRewarded)
            self.StartLoad(Format::Rewarded, eng::Time::UnscaledTime());
        self.Notifications().initComplete.Raise();
    });
}

void LocalAdsMediation::OnApplicationPause(bool paused) {
    // Stops the countdown of a running show in Tick; loads and retries go on.
    m_paused = paused;
}

LocalAdsMediation::Load& LocalAdsMediation::LoadOf(Format format) {
    switch (format) {
    case Format::Banner:
        return m_banner;
    case Format::Interstitial:
        return m_interstitial;
    case Format::Rewarded:
        break;
    }
    return m_rewarded;
}

// Marks the load and its due time; the decision is made later, when Tick finds the latency over. A
// request during a running load is ignored, so it does not push the due time back. m_ready is left
// alone, so a banner already loaded stays up while its successor loads. Setting m_retryAt to -1
// drops a planned retry.
void LocalAdsMediation::StartLoad(Format format, double now) {
    Load& load = LoadOf(format);
    if (load.m_loading)
        return;
    load.m_loading = true;
    load.m_decided = false;
    load.m_retryAt = -1;
    load.m_dueAt = now + m_settings.m_latencySeconds;
    View();
}

void LocalAdsMediation::Decide(Format format, bool injectedFailure, const std::weak_ptr<int>& alive) {
    // the worker's own die: the frame thread never touches it
    std::uniform_real_distribution<double> die(0.0, 1.0);
    // Runs on the worker thread. With m_fill at 0.8 a draw of 0.79 fills and one of 0.8 does not.
    // An injected failure skips the draw and so leaves the random sequence where it was.
    const bool filled = !injectedFailure && die(m_random) < m_settings.m_fill;
    std::string why = injectedFailure ? "load failure (tester setting)" : "no fill";
    eng::MainThreadQueue::Post([this, alive, format, filled, why = std::move(why)] {
        if (alive.lock())
            Finish(format, filled, why);
    });
}

// Ends a load on the frame thread, where the flags and the notifications belong.
void LocalAdsMediation::Finish(Format format, bool filled, const std::string& why) {
    Load& load = LoadOf(format);
    load.m_loading = false;
    load.m_ready = filled;
    // The code is chosen by the reason's text, so "no fill" here must stay equal to the literal in
    // Decide.
    const AdError error{why == "no fill" ? kNoFill : kInjected, why};
    switch (format) {
    case Format::Banner:
        // A new load result allows one more banner impression, which Tick reports once the banner
        // is on screen.
        m_bannerImpressed = false;
        if (filled)
            Notifications().bannerLoaded.Raise();
        else
            Notifications().bannerLoadFailed.Raise(error);
        break;
    case Format::Interstitial:
        // Success has no notification of its own; a caller learns of it through
        // IsInterstitialReady.
        if (!filled)
            Notifications().interstitialLoadFailed.Raise(error);
        break;
    case Format::Rewarded:
        // A filled load resets the delay, so the next series of failures begins with the shortest
        // wait again.
        if (filled)
            m_rewardedRetryDelay = 0;
        else
            ScheduleRewardedRetry(eng::Time::UnscaledTime());
        break;
    }
    Refresh();
}

// Doubles the wait after each failure in a row, up to the longest one. If the first wait were 5 s
// and the longest 60 s, the tries would follow after 5, 10, 20, 40, 60 and again 60 s. Tick starts
// the load when m_retryAt is reached.
void LocalAdsMediation::ScheduleRewardedRetry(double now) {
    // a service that has nothing to give now will not have it a frame later: wait longer each time
    m_rewardedRetryDelay = m_rewardedRetryDelay <= 0
                               ? kFirstRetrySeconds
                               : std::min(kLongestRetrySeconds, m_rewardedRetryDelay * 2);
    m_rewarded.m_retryAt = now + m_rewardedRetryDelay;
    eng::Log::Info("test ads: no rewarded video; the next try in ", m_rewardedRetryDelay, " s");
}

// For callers already on the frame thread. Posting keeps a notification from arriving inside the
// call that caused it, and the weak pointer to m_alive drops the work if the service is destroyed
// before its turn.
void LocalAdsMediation::Hand(std::function<void(LocalAdsMediation&)> raise) {
    std::weak_ptr<int> alive = m_alive;
    eng::MainThreadQueue::Post([this, alive, raise = std::move(raise)] {
        if (alive.lock())
            raise(*this);
    });
}

void LocalAdsMediation::HandFromWorker(std::function<void(LocalAdsMediation&)> raise) {
    std::weak_ptr<int> alive = m_alive;
    // The outer lambda is mutable so that it can move raise on to the queue instead of copying it.
    m_worker.Run([this, alive, raise = std::move(raise)]() mutable {
        eng::MainThreadQueue::Post([this, alive, raise = std::move(raise)] {
            if (alive.lock())
                raise(*this);
        });
    });
}

// ---- the three formats -----------------------------------------------------------------------------

void LocalAdsMediation::LoadBanner(BannerSize /*size*/, BannerPosition position) {
    if (!m_started) {
        eng::Log::Warning("test ads: a banner asked for before the start; nothing loads");
        return;
    }
    // Stored before StartLoad, which may ignore the request: the position then still changes for
    // the banner in use.
    m_bannerPosition = position;
    StartLoad(Format::Banner, eng::Time::UnscaledTime());
}

void LocalAdsMediation::DisplayBanner() {
    // A wish, kept apart from the loaded state: it may be set before the load ends, and Finish
    // then makes the banner appear.
    m_bannerDisplayed = true;
    Refresh();
}

void LocalAdsMediation::HideBanner() {
    m_bannerDisplayed = false;
    Refresh();
}

bool LocalAdsMediation::BannerOnScreen() const {
    // m_drawn is false when the view is a plain object without a template, so no impression is
    // counted for a banner that cannot be seen.
    return m_bannerDisplayed && m_banner.m_ready && m_drawn;
}

bool LocalAdsMediation::CanShow() {
    // Called for its effect: it builds a view if there is none, and that decides m_drawn.
    View();
    return m_drawn;
}

void LocalAdsMediation::LoadInterstitial() {
    if (!m_started) {
        eng::Log::Warning("test ads: an interstitial asked for before the start; nothing loads");
        return;
    }
    if (m_interstitial.m_ready)
        return;
    StartLoad(Format::Interstitial, eng::Time::UnscaledTime());
}

void LocalAdsMediation::ShowInterstitial(const std::string& placement) {
    // This refusal leaves a loaded interstitial ready, as does the one for a show already running.
    if (!CanShow()) {
        Hand([](LocalAdsMediation& self) {
            self.Notifications().interstitialLoadFailed.Raise(AdError{kShowFailed, kNothingToShowOn});
        });
        return;
    }
    if (m_showing != Showing::None || !m_interstitial.m_ready) {
        // the service reports a show it cannot make as a failed load
        Hand([](LocalAdsMediation& self) {
            self.Notifications().interstitialLoadFailed.Raise(AdError{kNotReady, "no interstitial loaded"});
        });
        return;
    }
    // Used up here even if the show then fails on the tester's setting. No new load starts by
    // itself; the caller has to ask through LoadInterstitial.
    m_interstitial.m_ready = false;
    if (m_settings.m_interstitialShowFails) {
        Hand([](LocalAdsMediation& self) {
            self.Notifications().interstitialLoadFailed.Raise(
                AdError{kShowFailed, "show failure (tester setting)"});
        });
        return;
    }
    eng::Log::Info("test ads: interstitial for \"", placement, "\"");
    m_showing = Showing::Interstitial;
    m_elapsed = 0;
    Refresh();
    // One posted piece of work raises both, so opened is heard before its impression.
    Hand([](LocalAdsMediation& self) {
        self.Notifications().interstitialOpened.Raise();
        self.Impression(Format::Interstitial);
    });
}

void LocalAdsMediation::ShowRewardedVideo() {
    if (!CanShow()) {
        Hand([](LocalAdsMediation& self) {
            self.Notifications().rewardedVideoShowFailed.Raise(AdError{kShowFailed, kNothingToShowOn});
        });
        return;
    }
    if (m_showing != Showing::None || !m_rewarded.m_ready) {
        Hand([](LocalAdsMediation& self) {
            self.Notifications().rewardedVideoShowFailed.Raise(
                AdError{kNotReady, "no rewarded video loaded"});
        });
        return;
    }
    // Used up here as well, but rewarded videos reload by themselves: below after a failed show,
    // and in PressClose after a finished one.
    m_rewarded.m_ready = false;
    if (m_settings.m_rewardedShowFails) {
        StartLoad(Format::Rewarded, eng::Time::UnscaledTime());
        Hand([](LocalAdsMediation& self) {
            self.Notifications().rewardedVideoShowFailed.Raise(
                AdError{kShowFailed, "show failure (tester setting)"});
        });
        return;
    }
    m_showing = Showing::Rewarded;
    m_elapsed = 0;
    m_earned = false;
    Refresh();
    Hand([](LocalAdsMediation& self) {
        self.Notifications().rewardedVideoOpened.Raise();
        self.Impression(Format::Rewarded);
    });
}

void LocalAdsMediation::Impression(Format format) {
    AdImpression record;
    record.m_adNetwork = kNetwork;
    record.m_precision = "estimated";
    switch (format) {
    case Format::Banner:
        record.m_adUnit = "banner";
        record.m_revenue = m_settings.m_bannerRevenue;
        break;
    case Format::Interstitial:
        record.m_adUnit = "interstitial";
        record.m_revenue = m_settings.m_interstitialRevenue;
        break;
    case Format::Rewarded:
        record.m_adUnit = "rewarded_video";
        record.m_revenue = m_settings.m_rewardedRevenue;
        break;
    }
    // the analytics take the instance for the advertisement's format
    record.m_instanceName = record.m_adUnit;
    Notifications().impressionReady.Raise(std::optional<AdImpression>(std::move(record)));
}

// For an interstitial this is the time until it may be closed, for a rewarded video the time until
// the reward is earned. With 5 s set and 2.2 s elapsed it returns 2.8, shown as "3".
double LocalAdsMediation::CountdownLeft() const {
    switch (m_showing) {
    case Showing::Interstitial:
        return std::max(0.0, m_settings.m_interstitialCloseAfterSeconds - m_elapsed);
    case Showing::Rewarded:
        return std::max(0.0, m_settings.m_rewardedSeconds - m_elapsed);
    case Showing::None:
        break;
    }
    return 0;
}

bool LocalAdsMediation::CanClose() const {
    // An interstitial holds the player until its countdown ends. A rewarded video can be closed at
    // any moment, at the price of the reward if it is not earned yet.
    if (m_showing == Showing::Interstitial)
        return CountdownLeft() <= 0;
    return m_showing == Showing::Rewarded;
}

void LocalAdsMediation::PressClose() {
    if (!CanClose())
        return;
    // Copied first, because EndShow resets both.
    const Showing was = m_showing;
    const bool earned = m_earned;
    EndShow();
    if (was == Showing::Interstitial) {
        Hand([](LocalAdsMediation& self) { self.Notifications().interstitialClosed.Raise(); });
        return;
    }
    // the next video is fetched at once, as the services do after a show
    StartLoad(Format::Rewarded, eng::Time::UnscaledTime());
    // The reward is reported in one of two places: by Tick when the video reaches its length, or
    // here after the close, depending on m_rewardOrder. Closing at 3 of 10 s reports the close
    // alone.
    const bool rewardAfterClose = earned && m_settings.m_rewardOrder == AdsSettings::RewardOrder::ClosedFirst;
    Hand([rewardAfterClose](LocalAdsMediation& self) {
        self.Notifications().rewardedVideoClosed.Raise();
        if (rewardAfterClose)
            self.Notifications().rewardedVideoRewarded.Raise(kPlacement);
    });
}

void LocalAdsMediation::EndShow() {
    m_showing = Showing::None;
    m_elapsed = 0;
    m_earned = false;
    Refresh();
}

void LocalAdsMediation::Tick(double now) {
    // The first tick of a view has no predecessor and counts as 0, and so does a clock that runs
    // backwards.
    const double step = m_lastTick < 0 ? 0 : std::max(0.0, now - m_lastTick);
    m_lastTick = now;
    for (Format format : {Format::Banner, Format::Interstitial, Format::Rewarded}) {
        Load& load = LoadOf(format);
        // A negative m_retryAt means that no retry is planned.
        if (format == Format::Rewarded && !load.m_loading && !load.m_ready && load.m_retryAt >= 0 &&
            now >= load.m_retryAt)
            StartLoad(format, now);
        if (load.m_loading && !load.m_decided && now >= load.m_dueAt) {
            // Keeps later ticks from queuing the same load again while the worker's answer is on
            // its way. With a latency of 0.5 s, a load started at 10.0 goes to the worker on the
            // first tick at or after 10.5.
            load.m_decided = true;
            // Counted down here, so that the worker gets the result as a value and does not touch
            // the Load.
            const bool injected = load.m_failuresLeft > 0;
            if (injected)
                --load.m_failuresLeft;
            m_worker.Run([this, format, injected, alive = std::weak_ptr<int>(m_alive)] {
                Decide(format, injected, alive);
            });
        }
    }
    // m_lastTick moves on during a pause too, so the paused time is not added in one leap
    // afterwards.
    if (m_showing != Showing::None && !m_paused) {
        m_elapsed += step;
        // m_earned makes this happen once per show, however long the video stays open after its
        // end.
        if (m_showing == Showing::Rewarded && !m_earned && m_elapsed >= m_settings.m_rewardedSeconds) {
            m_earned = true;
            if (m_settings.m_rewardOrder == AdsSettings::RewardOrder::RewardedFirst)
                Hand([](LocalAdsMediation& self) {
                    self.Notifications().rewardedVideoRewarded.Raise(kPlacement);
                });
        }
    }
    // Reported once per load result; Finish clears the flag.
    if (BannerOnScreen() && !m_bannerImpressed) {
        m_bannerImpressed = true;
        Hand([](LocalAdsMediation& self) { self.Impression(Format::Banner); });
    }
    Refresh();
}

// ---- drawing ---------------------------------------------------------------------------------------

eng::GameObject* LocalAdsMediation::View() {
    // Builds the view on demand and again if the old one has gone. Without a world it returns
    // null, and a later call tries again.
    if (eng::GameObject* view = m_view.Get())
        return view;
    eng::World* world = eng::World::CurrentOrNull();
    if (!world)
        return nullptr;
    *m_parts = {};
    m_drawn = false;
    eng::GameObject* root = nullptr;
    if (PlatformUi::CanDraw()) {
        eng::Result<eng::GameObject*> made = PlatformUi::Open(kTemplate);
        // A template that did not open and one with parts missing both end up as a failed status
        // and share the error path below.
        eng::Status found = made ? FindParts(**made) : made.AsFailure();
        if (found) {
            root = *made;
            m_drawn = true;
        } else {
            // a screen without its close button would hold the player for ever: show none instead
            eng::Log::Error("test ads: ", found.ErrorText(), "; no advertisement can be shown");
            if (made)
                eng::Destroy(*made);
            *m_parts = {};
        }
    }
    if (!root) {
        // nothing to draw on (no window, or a broken template): loads and countdowns still run
        root = world->CreateGameObject(kViewName);
        eng::DontDestroyOnLoad(root);
    }
    root->AddComponent<TestAdView>()->m_owner = this;
    // Has to be set before Refresh, which returns at once without a view.
    m_view = root;
    // Restarts the clock, so the time without a view is not added to a countdown.
    m_lastTick = -1;
    Refresh();
    return root;
}

eng::Status LocalAdsMediation::FindParts(eng::GameObject& root) {
    Parts& p = *m_parts;
    // Collects the problems instead of stopping at the first, so one log entry names them
    // together.
    std::vector<std::string> missing;
    auto object = [&](const char* path) -> eng::GameObject* {
        eng::Transform* t = root.GetTransform().Find(path);
        if (!t)
            missing.push_back(std::string(kTemplate) + ": no \"" + path + "\"");
        return t ? &t->GetGameObject() : nullptr;
    };
    auto text = [&](const char* path) -> eng::Text* {
        eng::Text* found = PlatformUi::TextAt(root, path);
        if (!found)
            missing.push_back(std::string(kTemplate) + ": no text at \"" + path + "\"");
        return found;
    };
    p.m_banner = object("banner");
    if (eng::GameObject* banner = p.m_banner.Get())
        p.m_bannerRect = banner->GetComponent<eng::RectTransform>();
    p.m_interstitial = object("interstitial");
    p.m_interstitialBadge = object("interstitial/countdown");
    p.m_interstitialCount = text("interstitial/countdown/text");
    p.m_interstitialClose = object("interstitial/TestAdClose");
    p.m_rewarded = object("rewarded");
    p.m_rewardedCount = text("rewarded/countdown");
    p.m_rewardedBar = PlatformUi::ImageAt(root, "rewarded/track/bar");
    if (!p.m_rewardedBar)
        missing.push_back(std::string(kTemplate) + ": no image at \"rewarded/track/bar\"");
    p.m_rewardedEarned = object("rewarded/earned");
    {
        eng::GameObject* earned = p.m_rewardedEarned.Get();
        eng::GameObject* gift = object("rewarded/earned/gift");
        eng::Text* label = text("rewarded/earned/text");
        auto* pill = earned ? earned->GetComponent<eng::RectTransform>() : nullptr;
        auto* shape = earned ? earned->GetComponent<eng::UiImage>() : nullptr;
        auto* icon = gift ? gift->GetComponent<eng::RectTransform>() : nullptr;
        // The pill needs all of these to be laid out. The second branch reports missing components
        // when the three objects exist; an object that is missing has already been reported by its
        // lookup.
        if (pill && shape && icon && label && label->GetGameObject().GetComponent<eng::RectTransform>())
            p.m_rewardedEarnedPill = PillLayout(*pill, *shape, *icon, *label);
        else if (earned && gift && label)
            missing.push_back(
                std::string(kTemplate) +
                ": \"rewarded/earned\" needs a RectTransform and a UiImage, its gift and text a "
                "RectTransform each");
    }
    p.m_rewardedWarning = object("rewarded/warning");
    p.m_rewardedCloseLabel = text("rewarded/TestVideoClose/text");
    if (eng::GameObject* product = object("rewarded/film/product"))
        p.m_rewardedProduct = &product->GetTransform();
    if (!p.m_bannerRect && p.m_banner)
        missing.push_back(std::string(kTemplate) + ": the banner has no RectTransform");
    // Both buttons share one handler, which tells from m_showing what is being closed.
    for (const char* close : {"interstitial/TestAdClose", "rewarded/TestVideoClose"})
        if (eng::Status hooked = PlatformUi::OnClick(root, close, [this] { PressClose(); }); !hooked)
            missing.push_back(hooked.ErrorText());
    if (!missing.empty())
        return eng::Fail(std::move(missing));
    return eng::Success();
}

void LocalAdsMediation::Refresh() {
    if (!m_view)
        return;
    Parts& p = *m_parts;
    if (eng::GameObject* banner = p.m_banner.Get()) {
        // Hidden during a full-screen advertisement, though m_bannerDisplayed is kept, so the
        // banner returns when the show ends.
        banner->SetActive(BannerOnScreen() && m_showing == Showing::None);
        if (eng::RectTransform* rect = p.m_bannerRect.Get()) {
            // along the edge of the safe area, whatever cut-out the screen has
            const eng::Vector2 pixels =
                rect->GetCanvas() ? rect->GetCanvas()->GetPixelSize() : eng::Vector2{};
            const eng::Rect safe = AppFacts::SafeArea();
            float left = 0, right = 1;
            if (pixels.x > 0) {
                // On a canvas 2000 pixels wide with a safe area from 100 to 1900, the anchors
                // become 0.05 and 0.95. Clamping right to at least left keeps them from crossing.
                // A width of 0 leaves the full span of 0 to 1.
                left = std::clamp(safe.x / pixels.x, 0.0f, 1.0f);
                right = std::clamp((safe.x + safe.width) / pixels.x, left, 1.0f);
            }
            const bool top = m_bannerPosition == BannerPosition::Top;
            // Anchors and pivot share the same height, so the banner lies inward from its edge.
            rect->SetAnchors({left, top ? 1.0f : 0.0f}, {right, top ? 1.0f : 0.0f});
            rect->SetPivot({0.5f, top ? 1.0f : 0.0f});
        }
    }
    if (eng::GameObject* inter = p.m_interstitial.Get())
        inter->SetActive(m_showing == Showing::Interstitial);
    if (m_showing == Showing::Interstitial) {
        // The badge and the close button take turns: the count is visible until closing is
        // allowed.
        const bool closable = CanClose();
        if (eng::GameObject* badge = p.m_interstitialBadge.Get())
            badge->SetActive(!closable);
        if (eng::GameObject* close = p.m_interstitialClose.Get())
            close->SetActive(closable);
        if (eng::Text* count = p.m_interstitialCount.Get())
            count->SetText(WholeSeconds(CountdownLeft()));
    }
    if (eng::GameObject* video = p.m_rewarded.Get())
        video->SetActive(m_showing == Showing::Rewarded);
    if (m_showing == Showing::Rewarded) {
        // Keeps the division below defined for a configured length of 0.
        const double length = std::max(1e-6, m_settings.m_rewardedSeconds);
        if (eng::Text* count = p.m_rewardedCount.Get())
            count->SetText(m_earned ? std::string("Thanks for watching")
                                    : "Reward in " + WholeSeconds(CountdownLeft()) + " s");
        if (eng::UiImage* bar = p.m_rewardedBar.Get())
            bar->SetFillAmount(static_cast<float>(std::min(1.0, m_elapsed / length)));
        if (eng::GameObject* earned = p.m_rewardedEarned.Get())
            earned->SetActive(m_earned);
        if (m_earned)
            p.m_rewardedEarnedPill.Fit();
        if (eng::GameObject* warning = p.m_rewardedWarning.Get())
            warning->SetActive(!m_earned);
        if (eng::Text* label = p.m_rewardedCloseLabel.Get())
            label->SetText(m_earned ? "Close" : "Skip");
        if (eng::Transform* product = p.m_rewardedProduct.Get()) {
            // the "video" moves, so it never reads as a still picture
            const float bob = static_cast<float>(std::sin(m_elapsed * 3.0) * 0.06);
            // Width and height change in opposite directions by up to 6 percent, so 1.06 wide goes
            // with 0.94 high. The motion follows m_elapsed and therefore stands still during a
            // pause.
            product->SetLocalScale({1 + bob, 1 - bob, 1});
        }
    }
}

} // namespace plat
