// The local ads service as the game meets it: loads decided on its worker after their latency and handed
// over to the frame thread, the injected failures and the fill, the countdowns on screen, the order of the
// rewarded notifications, and the testers' "ads" section.

#include "platform/ads/LocalAdsMediation.hpp"
#include "platform/ads/PillLayout.hpp"
#include "platform/ui/PlatformUi.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/assets/LayeredFileSource.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteAsset.hpp"
#include "engine/ui/Ui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using plat::AdsSettings;
using plat::LocalAdsMediation;

/// The defaults with loads of half a second.
AdsSettings Quick() {
    AdsSettings settings;
    // At the 60 frames a second that Seconds() assumes, this is 30 frames. A wait of 0.4 s (24
    // frames) therefore ends before a load is decided, and one of 0.6 s (36 frames) ends after it.
    settings.m_latencySeconds = 0.5;
    return settings;
}

/// The shipped content (the generated font included), where the service's screens come from.
std::shared_ptr<const eng::IFileSource> ShippedContent() {
    // The broken template test puts its own source in front of this one and relies on the earlier
    // layer being found first.
    return std::make_shared<eng::LayeredFileSource>(std::vector<std::shared_ptr<const eng::IFileSource>>{
        std::make_shared<eng::DirectoryFileSource>(LOO_CONTENT_DIR),
        std::make_shared<eng::DirectoryFileSource>(LOO_GENERATED_CONTENT_DIR)});
}

// Runs one service inside a headless app and records what it raises. A test changes the settings,
// calls Start(), moves time on with Frames() or Seconds(), then compares Take() with the
// notifications it expects, in their order.
class LocalAds : public ::testing::Test {
protected:
    void SetUp() override {
        eng::RegisterUiTypes();
        eng::RegisterUiAssets();
        eng::RegisterRenderAssets();
        m_store = std::make_unique<eng::AssetStore>(ShippedContent());
        // PlatformUi gets a bare pointer while m_store keeps the ownership, so the store has to be
        // set before a service starts and taken back before the fixture goes.
        plat::PlatformUi::SetStore(m_store.get());
    }
    void TearDown() override {
        // The service goes first, while the app and the store it draws with still exist. Clearing
        // the queue next keeps its leftover hand-overs from running in a later test.
        m_ads.reset();
        eng::MainThreadQueue::Clear();
        plat::PlatformUi::SetStore(nullptr);
    }

    /// A started service whose every notification is written to m_heard, with the thread it came on.
    LocalAdsMediation& Start(AdsSettings settings, bool withRewarded = true) {
        // The new service is built before this assignment destroys the old one. A test that needs
        // a second service therefore resets m_ads itself first, so that the two never exist
        // together.
        m_ads = std::make_unique<LocalAdsMediation>(settings);
        plat::AdsNotifications& n = m_ads->Notifications();
        // The handlers below each hold a copy of this lambda, and with it a pointer to the
        // fixture. They are added before Init so that no notification of the start is missed.
        auto hear = [this](std::string what) {
            m_heard.push_back(std::move(what));
            // Once set, the flag stays set, so a single check at the end of a test covers each
            // notification heard since the fixture was made.
            m_offThread = m_offThread || std::this_thread::get_id() != m_frameThread;
        };
        n.initComplete.Add([=] { hear("init"); });
        n.rewardedVideoOpened.Add([=] { hear("video opened"); });
        n.rewardedVideoClosed.Add([=] { hear("video closed"); });
        n.rewardedVideoRewarded.Add([=](const std::string& placement) { hear("rewarded " + placement); });
        n.rewardedVideoShowFailed.Add(
            [=](const plat::AdError& e) { hear("video failed: " + e.m_description); });
        n.interstitialOpened.Add([=] { hear("interstitial opened"); });
        n.interstitialClosed.Add([=] { hear("interstitial closed"); });
        n.interstitialLoadFailed.Add(
            [=](const plat::AdError& e) { hear("interstitial failed: " + e.m_description); });
        // The record may be absent. The notification is then still heard, but nothing is added to
        // m_impressions, so the two lists are checked separately.
        n.impressionReady.Add([this, hear](const std::optional<plat::AdImpression>& record) {
            if (record)
                m_impressions.push_back(*record);
            hear("impression");
        });
        n.bannerLoaded.Add([=] { hear("banner loaded"); });
        n.bannerLoadFailed.Add([=](const plat::AdError& e) { hear("banner failed: " + e.m_description); });
        std::vector<plat::AdFormat> formats{plat::AdFormat::Interstitial, plat::AdFormat::Banner};
        // Tests of the banner or the interstitial leave this format out, because a rewarded video
        // starts loading without being asked and would add its own notifications.
        if (withRewarded)
            formats.push_back(plat::AdFormat::RewardedVideo);
        m_ads->Init("", formats);
        // These frames let the "init" notification arrive, so tests that are not about the start
        // call Take() once to drop it.
        Frames(2);
        return *m_ads;
    }
    /// Frames, each after the service's worker has handed back what it took.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Waiting here ties the outcome to the number of frames and not to how fast the worker
            // thread happens to run. With m_ads reset there is nothing to wait for, and the frames
            // still run.
            while (m_ads && m_ads->BackgroundWorkPending())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            m_app.Frame();
        }
    }
    // Adding 0.5 before the cast rounds to the nearest frame, so a product that lands just under a
    // whole number does not lose one: 0.55 s gives 33 frames and 64.55 s gives 3873.
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
    std::vector<std::string> Take() {
        std::vector<std::string> out = std::move(m_heard);
        // A moved-from vector is valid but its content is unspecified, so it is cleared before the
        // handlers write to it again.
        m_heard.clear();
        return out;
    }
    eng::GameObject* Find(const char* name) {
        eng::GameObject* found = nullptr;
        // The walk goes on after a match, hence the check that keeps the first one. It has to
        // reach inactive objects too, since tests read IsActiveSelf() as false from the result.
        // Null means that no object has the name.
        m_app.GetWorld().ForEachObject(
            [&](eng::GameObject& go) {
                if (!found && go.GetName() == name)
                    found = &go;
            },
            true);
        return found;
    }

    eng::HeadlessApp m_app;
    std::unique_ptr<eng::AssetStore> m_store;
    // Declared after the app and the store, so that it is destroyed before them even if TearDown
    // has not reset it.
    std::unique_ptr<LocalAdsMediation> m_ads;
    std::vector<std::string> m_heard;
    std::vector<plat::AdImpression> m_impressions;
    // Taken when the fixture is built, which happens on the thread that later runs the test body
    // and so calls m_app.Frame().
    std::thread::id m_frameThread = std::this_thread::get_id();
    bool m_offThread = false;
};

TEST_F(LocalAds, ALoadIsReadyAfterItsLatencyAndEveryNotificationArrivesOnTheFrameThread) {
    LocalAdsMediation& ads = Start(Quick());
    EXPECT_EQ(Take(), std::vector<std::string>{"init"});
    // The service is already started, so this call must not raise a second "init"; the empty
    // Take() at the end proves it.
    ads.Init("again", {plat::AdFormat::Interstitial});
    ads.LoadInterstitial();
    Seconds(0.4);
    EXPECT_FALSE(ads.IsInterstitialReady());
    // Together with the 24 frames before, this makes 36, past the 30 of the latency.
    Seconds(0.2);
    EXPECT_TRUE(ads.IsInterstitialReady());
    EXPECT_TRUE(ads.IsRewardedVideoAvailable()) << "the first video loads by itself after the start";
    EXPECT_TRUE(Take().empty()) << "a second start raises nothing; a ready interstitial says nothing";
    EXPECT_FALSE(m_offThread);
}

TEST_F(LocalAds, InjectedFailuresComeFirstThenTheFillDecides) {
    AdsSettings settings = Quick();
    // Each load uses up one injected failure whatever the fill is, so the first two fail and the
    // third is the first to be decided by the fill.
    settings.m_bannerLoadFailures = 2;
    LocalAdsMediation& ads = Start(settings, false);
    Take();
    for (int i = 0; i < 3; ++i) {
        ads.LoadBanner(plat::BannerSize::Standard, plat::BannerPosition::Bottom);
        // Each load has to be decided before the next is asked for, or the three results could not
        // be told apart.
        Seconds(0.6);
    }
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"banner failed: load failure (tester setting)",
                                        "banner failed: load failure (tester setting)", "banner loaded"}));
    EXPECT_FALSE(ads.BannerOnScreen()) << "loaded, not yet displayed";
    ads.DisplayBanner();
    Frames(2);
    EXPECT_TRUE(ads.BannerOnScreen());
    EXPECT_TRUE(Find("banner")->IsActiveSelf());
    // Loading raised no impression; the single one comes from displaying the banner.
    ASSERT_EQ(m_impressions.size(), 1u);
    EXPECT_EQ(m_impressions[0].m_adUnit, "banner");
    EXPECT_EQ(m_impressions[0].m_revenue, settings.m_bannerRevenue);
    ads.HideBanner();
    // No frame runs in between: hiding takes effect inside the call, unlike the notifications,
    // which wait for a frame.
    EXPECT_FALSE(Find("banner")->IsActiveSelf());

    AdsSettings none = Quick();
    // With a fill of 0 no load can succeed, and the reason given differs from that of an injected
    // failure, so the two causes stay distinguishable.
    none.m_fill = 0;
    m_ads.reset();
    LocalAdsMediation& empty = Start(none, false);
    Take();
    empty.LoadInterstitial();
    Seconds(0.6);
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitial failed: no fill"});
    EXPECT_FALSE(empty.IsInterstitialReady());
}

TEST_F(LocalAds, AFailedRewardedLoadTriesAgainAfterAGrowingDelay) {
    AdsSettings settings = Quick();
    settings.m_rewardedLoadFailures = 8;
    LocalAdsMediation& ads = Start(settings);
    // each failure waits longer before the next load starts, which again takes its latency
    Seconds(0.6);
    // The value read is the whole delay chosen after the latest failure, not the time left of it:
    // some frames of the delay have already passed here and it still reads 2.
    std::vector<double> delays{ads.RewardedRetrySeconds()};
    while (delays.size() < 8) {
        // For a delay of 2 s this runs 153 frames: 120 for the delay, 30 for the load's latency
        // and 3 to spare. The spare frames add up over the passes but stay well under the shortest
        // delay, so a pass never takes in two failures.
        Seconds(delays.back() + 0.55);
        EXPECT_FALSE(ads.IsRewardedVideoAvailable());
        delays.push_back(ads.RewardedRetrySeconds());
    }
    // The delay doubles from 2 s and stops growing at 64 s, which the sixth failure reaches; the
    // last two show that it holds there.
    EXPECT_EQ(delays, (std::vector<double>{2, 4, 8, 16, 32, 64, 64, 64}));
    Seconds(64.55);
    EXPECT_TRUE(ads.IsRewardedVideoAvailable()) << "the ninth load has nothing injected";
    // A successful load puts the delay back to 0, which means that no retry is waiting.
    EXPECT_EQ(ads.RewardedRetrySeconds(), 0);
}

TEST_F(LocalAds, TheInterstitialClosesOnlyAfterItsCountdown) {
    AdsSettings settings = Quick();
    settings.m_interstitialCloseAfterSeconds = 3;
    LocalAdsMediation& ads = Start(settings, false);
    ads.LoadInterstitial();
    Seconds(0.6);
    Take();
    ads.ShowInterstitial("NEXT");
    EXPECT_TRUE(Take().empty()) << "nothing is raised inside the call";
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"interstitial opened", "impression"}));
    ASSERT_EQ(m_impressions.size(), 1u);
    EXPECT_EQ(m_impressions[0].m_revenue, settings.m_interstitialRevenue);
    EXPECT_TRUE(Find("interstitial")->IsActiveSelf());
    EXPECT_FALSE(Find(LocalAdsMediation::kInterstitialClose)->IsActiveSelf());
    // With the frame before and the one after, 152 frames have run when the early close is
    // checked, short of the 180 that three seconds take. The 36 that follow bring the count to
    // 188, and the button is shown.
    Seconds(2.5);
    ads.PressClose();
    Frames(1);
    EXPECT_TRUE(Take().empty()) << "no close before the countdown ends";
    Seconds(0.6);
    // the close button is pressed through the real hit testing
    eng::GameObject* close = Find(LocalAdsMediation::kInterstitialClose);
    ASSERT_TRUE(close->IsActiveSelf());
    // The centre is taken in screen coordinates because the pointer calls below expect them, while
    // the pill test compares rects in canvas coordinates.
    const eng::Vector2 at = close->GetComponent<eng::RectTransform>()->GetScreenRect().Center();
    m_app.PointerDownScreen(at);
    // The frame between press and release lets the interface see them as two separate events at
    // the same point, which makes a click.
    Frames(1);
    m_app.PointerUpScreen(at);
    Frames(2);
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitial closed"});
    EXPECT_EQ(ads.NowShowing(), LocalAdsMediation::Showing::None);
    EXPECT_FALSE(ads.IsInterstitialReady()) << "a shown interstitial is used up";
    // A show with nothing loaded is reported through interstitialLoadFailed, the same notification
    // that a failed load raises.
    ads.ShowInterstitial("NEXT");
    Frames(1);
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitial failed: no interstitial loaded"});
}

TEST_F(LocalAds, OnlyAVideoWatchedToTheEndReportsItsRewardInTheOrderTheSettingsSay) {
    struct Case {
        const char* name;
        AdsSettings::RewardOrder order;
        double watch;
        std::vector<std::string> heard;
    };
    const std::string reward = std::string("rewarded ") + LocalAdsMediation::kPlacement;
    // The video lasts 4 s, or 240 frames. Watching for 4.2 s (252 frames) passes its end, while 2
    // s (120 frames) stops halfway, where the reward order no longer matters because there is no
    // reward.
    const std::vector<Case> cases = {
        {"watched, reward first", AdsSettings::RewardOrder::RewardedFirst, 4.2, {reward, "video closed"}},
        {"watched, close first", AdsSettings::RewardOrder::ClosedFirst, 4.2, {"video closed", reward}},
        {"skipped", AdsSettings::RewardOrder::RewardedFirst, 2, {"video closed"}},
    };
    for (const Case& c : cases) {
        AdsSettings settings = Quick();
        settings.m_rewardOrder = c.order;
        settings.m_rewardedSeconds = 4;
        m_ads.reset();
        LocalAdsMediation& ads = Start(settings);
        Seconds(0.6);
        Take();
        ads.ShowRewardedVideo();
        Frames(1);
        EXPECT_EQ(Take(), (std::vector<std::string>{"video opened", "impression"})) << c.name;
        Seconds(c.watch);
        EXPECT_EQ(ads.RewardEarned(), c.watch > 4) << c.name;
        // Unlike the interstitial during its countdown, a video can be closed early. It then
        // closes without a reward.
        ads.PressClose();
        Frames(1);
        EXPECT_EQ(Take(), c.heard) << c.name;
        // Nothing asks for this load: closing the video starts it, and 36 frames cover its
        // latency.
        Seconds(0.6);
        EXPECT_TRUE(ads.IsRewardedVideoAvailable()) << c.name << ": the next video loads after a show";
    }
}

/// Whether `p` lies inside the rounded rect `r` (corners of `radius`) shrunk by `inset` all round.
bool InsideRounded(const eng::Rect& r, float radius, float inset, eng::Vector2 p) {
    // A radius above half the shorter side would make the lower bound of a clamp below exceed the
    // upper one, which std::clamp does not allow.
    radius = std::min(radius, std::min(r.width, r.height) / 2);
    const float cx = std::clamp(p.x, r.x + radius, r.x + r.width - radius);
    const float cy = std::clamp(p.y, r.y + radius, r.y + r.height - radius);
    // The clamped point is the nearest one at least a radius away from each edge, so one distance
    // covers straight sides and corners. In a 100 x 40 rect with radius 20 and inset 5, the point
    // (5, 20) is 15 from (20, 20) and inside, while (5, 5) is about 21.2 away and outside. The
    // extra 0.5 allows for rounding.
    return std::hypot(p.x - cx, p.y - cy) <= radius - inset + 0.5f;
}

TEST_F(LocalAds, TheRewardPillKeepsItsIconAndTextInsideItsPaddingAtAnyTextLengthAndFitsTheScreen) {
    struct Case {
        std::string text; // "": the template's own, "Reward earned!"
        bool keepsItsSize;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"OK", true},
        {"Reward earned! Enjoy", false},
        {"Reward earned! Your prize is waiting for you back in the game", false},
        {"Reward earned! Your prize is waiting for you back in the game, right where you left it, so go on",
         false},
    };
    AdsSettings settings = Quick();
    settings.m_rewardedSeconds = 1;
    LocalAdsMediation& ads = Start(settings);
    Seconds(0.6);
    ads.ShowRewardedVideo();
    // The pill is looked up once the reward is earned: 72 frames pass the video's 60.
    Seconds(1.2);
    ASSERT_TRUE(ads.RewardEarned());
    eng::GameObject* earned = Find("earned");
    ASSERT_NE(earned, nullptr);
    auto* pill = earned->GetComponent<eng::RectTransform>();
    auto* shape = earned->GetComponent<eng::UiImage>();
    auto* icon = earned->GetTransform().Find("gift")->GetGameObject().GetComponent<eng::RectTransform>();
    eng::GameObject& labelObject = earned->GetTransform().Find("text")->GetGameObject();
    auto* label = labelObject.GetComponent<eng::Text>();
    auto* labelRect = labelObject.GetComponent<eng::RectTransform>();
    const eng::Rect screen = Find("rewarded")->GetComponent<eng::RectTransform>()->GetCanvasRect();
    const float designSize = label->GetFontSize();
    // what the pill's outline leaves inside it, less the clear space the content keeps
    const float inset = shape->GetOutlineWidth() + plat::PillLayout::kClearance - 0.5f;
    // The empty text has to stay first. It leaves the label untouched, so further down it would
    // measure the text of the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.empty() ? std::string("the template's text") : c.text);
        if (!c.text.empty())
            label->SetText(c.text);
        // The pill is laid out again during a frame, so the rects are read after it.
        Frames(1);
        const eng::Rect box = pill->GetCanvasRect();
        EXPECT_GE(box.x, screen.x + plat::PillLayout::kScreenMargin - 0.5f) << "fits the phone's width";
        EXPECT_LE(box.x + box.width, screen.x + screen.width - plat::PillLayout::kScreenMargin + 0.5f);
        const eng::Rect gift = icon->GetCanvasRect();
        // The gift sits at the left end of the pill, where the rounding cuts in, so both its left
        // corners are checked. The words are checked at both right corners for the same reason.
        for (eng::Vector2 corner : {gift.Min(), gift.Max(), eng::Vector2{gift.x, gift.y + gift.height}})
            EXPECT_TRUE(InsideRounded(box, shape->GetCornerRadius(), inset, corner))
                << "the gift's corner " << corner.x - box.x << ", " << corner.y - box.y << " in a pill of "
                << box.width << " x " << box.height;
        // the text as drawn: its block, centred in its rect
        const eng::Vector2 size = label->GetPreferredSize();
        const eng::Vector2 centre = labelRect->GetCanvasRect().Center();
        const eng::Rect words{centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
        EXPECT_GT(size.x, 0);
        // Shrinking comes before wrapping. A second line is accepted only at the smallest size,
        // which is the design size times the least scale, rounded down.
        if (label->GetLines().size() > 1) {
            EXPECT_EQ(label->GetFontSize(), std::floor(designSize * plat::PillLayout::kMinFontScale))
                << "a text wraps only once it is as small as it may get";
        }
        EXPECT_GE(words.x, gift.x + gift.width) << "the text starts after the gift";
        for (eng::Vector2 corner : {words.Min(), words.Max(), eng::Vector2{words.x + words.width, words.y}})
            EXPECT_TRUE(InsideRounded(box, shape->GetCornerRadius(), inset, corner))
                << "the text's corner " << corner.x - box.x << ", " << corner.y - box.y << " in a pill of "
                << box.width << " x " << box.height;
        EXPECT_EQ(label->GetFontSize() == designSize, c.keepsItsSize)
            << "only a text that does not fit shrinks";
    }
}

TEST_F(LocalAds, AShowThatFailsIsReportedAndTheVideoIsFetchedAgain) {
    AdsSettings settings = Quick();
    settings.m_rewardedShowFails = true;
    settings.m_interstitialShowFails = true;
    LocalAdsMediation& ads = Start(settings);
    ads.LoadInterstitial();
    Seconds(0.6);
    Take();
    // Neither failure leaves an advertisement on screen, so the second show is not held up by the
    // first, and the reports arrive in the order of the calls.
    ads.ShowRewardedVideo();
    ads.ShowInterstitial("REPLAY");
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"video failed: show failure (tester setting)",
                                                "interstitial failed: show failure (tester setting)"}));
    EXPECT_EQ(ads.NowShowing(), LocalAdsMediation::Showing::None);
    Seconds(0.6);
    EXPECT_TRUE(ads.IsRewardedVideoAvailable());
}

TEST_F(LocalAds, AHandOverThatOutlivesTheServiceDoesNothing) {
    LocalAdsMediation& ads = Start(Quick());
    ads.LoadInterstitial();
    Seconds(0.6);
    ads.ShowInterstitial("NEXT");
    // The show has already queued its notifications, but no frame has delivered them. From here on
    // the reference `ads` is dangling and must not be used.
    m_ads.reset();
    Frames(3);
    EXPECT_EQ(Find(LocalAdsMediation::kViewName), nullptr) << "its drawing goes with it";
}

TEST_F(LocalAds, WithNothingToShowOnLoadsStillRunButEveryShowIsReportedAsFailed) {
    // no window, and a template that lost the video's close button: an advertisement on screen that
    // nobody could close would hold the game for ever
    auto broken = std::make_shared<eng::MemoryFileSource>("content");
    ASSERT_TRUE(
        broken->Add("platform/test-ads.json", R"({"name": "TestAds", "children": [{"name": "banner"}]})"));
    const std::unique_ptr<eng::AssetStore> brokenStore =
        std::make_unique<eng::AssetStore>(std::make_shared<eng::LayeredFileSource>(
            std::vector<std::shared_ptr<const eng::IFileSource>>{broken, ShippedContent()}));
    // The casts give both entries the same type, without which the list's element type could not
    // be deduced from a null pointer and a store.
    for (eng::AssetStore* store : {static_cast<eng::AssetStore*>(nullptr), brokenStore.get()}) {
        SCOPED_TRACE(store ? "a broken template" : "no window");
        plat::PlatformUi::SetStore(store);
        LocalAdsMediation& ads = Start(Quick());
        ads.LoadInterstitial();
        ads.LoadBanner(plat::BannerSize::Standard, plat::BannerPosition::Bottom);
        Seconds(0.6);
        EXPECT_TRUE(ads.IsInterstitialReady()) << "loads still run";
        EXPECT_TRUE(ads.IsRewardedVideoAvailable());
        // Drops "init" and "banner loaded", so that what follows comes from the shows alone.
        // DisplayBanner adds nothing to it.
        Take();
        ads.DisplayBanner();
        ads.ShowInterstitial("NEXT");
        ads.ShowRewardedVideo();
        Frames(1);
        EXPECT_EQ(Take(),
                  (std::vector<std::string>{"interstitial failed: nothing to show the advertisement on",
                                            "video failed: nothing to show the advertisement on"}));
        EXPECT_EQ(ads.NowShowing(), LocalAdsMediation::Showing::None);
        EXPECT_FALSE(ads.BannerOnScreen()) << "no banner impression for a banner nobody sees";
        EXPECT_TRUE(m_impressions.empty());
        // The service has to go before brokenStore, a local of this test, is destroyed; waiting
        // for TearDown would be too late.
        m_ads.reset();
        Frames(1);
    }
}

TEST(LocalAdsSettings, TheAdsSectionIsReadWithEveryFaultNamed) {
    auto good = plat::TesterSettings::Parse(
        R"({"ads": {"service": "none", "fill": 0.25, "latency": 2, "rewardOrder": "closedFirst",
                    "interstitialLoadFailures": 3, "rewardedShowFails": true, "rewardedLength": 6,
                    "interstitialCloseAfter": 0, "rewardedRevenue": 0.5}})",
        "settings.json");
    ASSERT_TRUE(good.Ok()) << good.ErrorText();
    const AdsSettings& ads = good.Value().m_ads;
    EXPECT_EQ(ads.m_service, AdsSettings::Service::None);
    // Values such as 0.25 and 0.5 are exact in binary, so they can be compared without a
    // tolerance.
    EXPECT_EQ(ads.m_fill, 0.25);
    EXPECT_EQ(ads.m_latencySeconds, 2);
    EXPECT_EQ(ads.m_rewardOrder, AdsSettings::RewardOrder::ClosedFirst);
    EXPECT_EQ(ads.m_interstitialLoadFailures, 3);
    EXPECT_TRUE(ads.m_rewardedShowFails);
    EXPECT_EQ(ads.m_rewardedSeconds, 6);
    // Zero is accepted here and means a close button without a wait, whereas a rewarded length of
    // zero is among the faults below.
    EXPECT_EQ(ads.m_interstitialCloseAfterSeconds, 0);
    EXPECT_EQ(ads.m_rewardedRevenue, 0.5);

    struct Case {
        const char* text;
        const char* fault;
    };
    // Each text has one fault, and the expected part is the path to it. An unknown key such as
    // "fillRate" is refused as well, so a misspelt setting does not pass unnoticed.
    for (const Case& c : {
             Case{R"({"ads": {"service": "remote"}})", "/ads/service: expected \"local\" or \"none\""},
             Case{R"({"ads": {"fill": 1.5}})", "/ads/fill"},
             Case{R"({"ads": {"rewardOrder": "whenever"}})", "/ads/rewardOrder"},
             Case{R"({"ads": {"bannerLoadFailures": 2.5}})", "/ads/bannerLoadFailures"},
             Case{R"({"ads": {"rewardedLength": 0}})", "/ads/rewardedLength"},
             Case{R"({"ads": {"fillRate": 1}})", "/ads/fillRate"},
             Case{R"({"ads": []})", "/ads"},
         }) {
        auto bad = plat::TesterSettings::Parse(c.text, "settings.json");
        ASSERT_FALSE(bad.Ok()) << c.text;
        EXPECT_NE(bad.ErrorText().find(c.fault), std::string::npos) << bad.ErrorText();
    }
}

} // namespace
