// The lose, rescue, collection, boss, shop, settings, update and developer popups from their real templates,
// with the ads manager over a scripted mediation where a test needs a rewarded video.

#include "PopupFixture.hpp"

#include "game/appservices/AdsManager.hpp"
#include "game/appservices/InAppReviewManager.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/ui/popups/PopupBoss.hpp"
#include "game/ui/popups/PopupCheat.hpp"
#include "game/ui/popups/PopupCollection.hpp"
#include "game/ui/popups/PopupRescue.hpp"
#include "game/ui/popups/PopupSetting.hpp"
#include "game/ui/popups/PopupSkin.hpp"

#include "platform/ads/AdsMediation.hpp"
#include "platform/appfacts/AppFacts.hpp"

namespace {

using loo::MainModel;
using loo::PopupType;
using test::BossLook;

/// A rewarded video is available; the test says how it ends by raising the service's notifications.
class VideoMediation final : public plat::AdsMediation {
public:
    std::string Name() const override { return "scripted videos"; }
    void SetTrackNetworkState(bool) override {}
    void SetMetaData(const std::string&, const std::string&) override {}
    void Init(const std::string&, const std::vector<plat::AdFormat>&) override {}
    void OnApplicationPause(bool) override {}
    void LoadBanner(plat::BannerSize, plat::BannerPosition) override {}
    void DisplayBanner() override {}
    void HideBanner() override {}
    void LoadInterstitial() override {}
    bool IsInterstitialReady() const override { return false; }
    void ShowInterstitial(const std::string&) override {}
    // Set through WithAds before the manager exists, so a test picks its branch, video or notice,
    // up front.
    bool IsRewardedVideoAvailable() const override { return m_available; }
    // Showing a video does not end it. The popup under test keeps waiting until the test calls
    // WatchToTheEnd.
    void ShowRewardedVideo() override { ++m_shows; }

    /// The video plays to its end: rewarded, then closed.
    void WatchToTheEnd() {
        // The order matters to whoever listens: the reward arrives while the video is still open,
        // and the closing comes last.
        Notifications().rewardedVideoOpened.Raise();
        Notifications().rewardedVideoRewarded.Raise("DefaultRewardedVideo");
        Notifications().rewardedVideoClosed.Raise();
    }

    bool m_available = true;
    int m_shows = 0;
};

class Popups : public test::PopupFixture {
protected:
    /// An ads manager over a mediation whose rewarded videos are available (or not).
    VideoMediation& WithAds(bool videoAvailable) {
        auto backend = std::make_unique<VideoMediation>();
        backend->m_available = videoAvailable;
        // Taken before the move below. Moving a unique_ptr leaves the object where it is, so the
        // reference stays good for as long as the mediation remains installed, which is until
        // TearDown.
        VideoMediation& sdk = *backend;
        plat::AdsMediation::SetCurrent(std::move(backend));
        // Added after the mediation is installed, so that the manager and the InitAds call below
        // meet the scripted backend.
        world->CreateGameObject("ads")->AddComponent<loo::AdsManager>();
        loo::SystemController::InitAds();
        return sdk;
    }
    void TearDown() override {
        // The world goes first, so the ads manager is cleared while its mediation still exists.
        // The fixture's own teardown runs last.
        world->Clear();
        plat::AdsMediation::SetCurrent(nullptr);
        PopupFixture::TearDown();
    }
};

TEST_F(Popups, SkippingALostLevelForAWatchedVideoCountsItAndStartsTheNext) {
    VideoMediation& sdk = WithAds(true);
    // Level 3 is the last one completed and level 4 the one just lost. A skip must therefore
    // record 4 and set up 5.
    loo::ConfigLoader::SetMapLevel(3);
    MainModel::InitGameInfo(4);
    std::vector<loo::SceneType> scenes;
    loo::MainController::openSceneEvent.Add([&](loo::SceneType s) { scenes.push_back(s); });
    eng::GameObject* lose = Open("lose");
    ButtonAt(lose, "panel/skip")->Click();
    // The click has asked for the video, but the scripted one has raised no notification yet, so
    // the popup has to stay open.
    EXPECT_TRUE(closed.empty()) << "nothing happens before the video has ended";
    sdk.WatchToTheEnd();
    EXPECT_EQ(loo::ConfigLoader::GetMapLevel(), 4) << "the lost level counts as completed";
    EXPECT_EQ(MainModel::gameInfo.level, 5);
    EXPECT_EQ(scenes, std::vector<loo::SceneType>{loo::SceneType::Game});
    EXPECT_EQ(closed, std::vector<PopupType>{PopupType::Lose});
}

TEST_F(Popups, SkippingWithoutAVideoShowsTheNoticeAndLeavesTheLevelAsItWas) {
    // The manager is present but has no video to offer, which is a different road to the notice
    // than having no manager at all.
    WithAds(false);
    loo::ConfigLoader::SetMapLevel(3);
    MainModel::InitGameInfo(4);
    eng::GameObject* lose = Open("lose");
    ButtonAt(lose, "panel/skip")->Click();
    EXPECT_EQ(notices, std::vector<std::string>{"No Video ads are available at the moment"});
    // Still 3: a skip that could not be paid for with a video must not count level 4 as completed.
    EXPECT_EQ(loo::ConfigLoader::GetMapLevel(), 3);
    EXPECT_TRUE(closed.empty()) << "the lose popup stays open";
}

TEST_F(Popups, TheLosePopupsReplayAndHomeOpenTheirScreenAndClose) {
    std::vector<loo::SceneType> scenes;
    loo::MainController::openSceneEvent.Add([&](loo::SceneType s) { scenes.push_back(s); });
    // The same popup instance takes both clicks, since a close is just recorded here, so each
    // button must give one scene and one closing.
    eng::GameObject* lose = Open("lose");
    ButtonAt(lose, "panel/replay")->Click();
    ButtonAt(lose, "panel/home")->Click();
    EXPECT_EQ(scenes, (std::vector<loo::SceneType>{loo::SceneType::Game, loo::SceneType::Home}));
    EXPECT_EQ(closed, (std::vector<PopupType>{PopupType::Lose, PopupType::Lose}));
}

TEST_F(Popups, TheRescueDeclineAppearsAfterThreeSecondsAndAClaimAddsTheBoss) {
    VideoMediation& sdk = WithAds(true);
    // Going from 25 to 35 reaches the threshold of 30, which is how the rescue popup knows that
    // dino is the boss to offer.
    MainModel::lastPoint = 25;
    MainModel::currentPoint = 35;
    eng::GameObject* rescue = Open("rescue");
    eng::GameObject* decline = Child(rescue, "panel/nothanks");
    app->AdvanceGameTime(1.0f);
    EXPECT_FALSE(decline->IsActiveSelf());
    // The steps add up to 2.9 seconds here and 3.1 after the next one, so the check brackets the
    // three-second delay without depending on the exact frame.
    app->AdvanceGameTime(1.9f);
    EXPECT_FALSE(decline->IsActiveSelf());
    app->AdvanceGameTime(0.2f);
    EXPECT_TRUE(decline->IsActiveSelf());
    EXPECT_TRUE(test::Wears(*Child(rescue, "panel/boss")->GetComponent<eng::SkeletonGraphic>(), "dino"));

    ButtonAt(rescue, "panel/claim")->Click();
    sdk.WatchToTheEnd();
    EXPECT_EQ(MainModel::collection, std::vector<std::string>{"dino"});
    EXPECT_EQ(closed, std::vector<PopupType>{PopupType::Rescue});
    // The search asks for the boss's name somewhere in an event's name, so other events may be
    // logged around the claim without breaking the test.
    const auto& events = m_analytics->m_events;
    ASSERT_FALSE(events.empty());
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](auto& e) { return e.m_name.find("dino") != std::string::npos; }),
              events.end())
        << "the claim is reported with the boss's name";
}

TEST_F(Popups, TheCollectionShowsClaimedReachedAndLockedBosses) {
    VideoMediation& sdk = WithAds(true);
    // 35 points are past robot at 10 and dino at 30 but short of ghost at 60. With robot already
    // claimed, the list shows one boss in each of the three states.
    MainModel::lastPoint = MainModel::currentPoint = 35;
    MainModel::collection = {"robot"};
    eng::GameObject* collection = Open("collection");
    // Leaves the list the time to fill before its items are fetched.
    app->AdvanceGameTime(0.2f);
    std::vector<eng::GameObject*> items = Items(collection, "panel/list");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(test::LookOf(items[0], "button-get"), (BossLook{true, false, true})) << "claimed";
    // Unlike in the win popup, a reached boss stays dark here until it is claimed. What sets it
    // apart from a locked one is the get button.
    EXPECT_EQ(test::LookOf(items[1], "button-get"), (BossLook{false, true, true})) << "reached, not claimed";
    EXPECT_EQ(test::LookOf(items[2], "button-get"), (BossLook{false, false, false})) << "below its threshold";
    // only the boss below its threshold says how far away it is
    for (eng::GameObject* reached : {items[0], items[1]})
        EXPECT_FALSE(Child(reached, "points")->IsActiveSelf()) << reached->GetName();
    ASSERT_TRUE(Child(items[2], "points")->IsActiveSelf());
    // The total points against the boss's own threshold, not the 5 of 30 gained since the previous
    // boss.
    EXPECT_EQ(Child(items[2], "points/label")->GetComponent<eng::Text>()->GetText(), "35 / 60");

    // Tapping a claimed item passes the boss's name through the static PopupBoss::skin and then
    // asks for the boss popup.
    items[0]->GetComponent<eng::Button>()->Click();
    EXPECT_EQ(loo::PopupBoss::skin, "robot");
    EXPECT_EQ(Count(PopupType::Boss), 1);

    // The button inside the item, not the item itself: a reached boss is claimed by a video from
    // here.
    ButtonAt(items[1], "button-get")->Click();
    sdk.WatchToTheEnd();
    // The new boss goes to the end, after those claimed earlier.
    EXPECT_EQ(MainModel::collection, (std::vector<std::string>{"robot", "dino"}));
    // The item pointer from before the claim is used again, so the change has to be made on the
    // existing item.
    EXPECT_EQ(test::LookOf(items[1], "button-get"), (BossLook{true, false, true}))
        << "claimed at once in the list";
}

TEST_F(Popups, WithNoPointsEveryBossInTheCollectionIsASilhouetteThatNothingOpens) {
    eng::GameObject* collection = Open("collection");
    app->AdvanceGameTime(0.2f);
    for (eng::GameObject* item : Items(collection, "panel/list"))
        EXPECT_EQ(test::LookOf(item, "button-get"), (BossLook{false, false, false})) << item->GetName();
    // The loop above would pass on an empty list, so the size is asserted here before items are
    // picked by position.
    const auto items = Items(collection, "panel/list");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(Child(items[0], "points/label")->GetComponent<eng::Text>()->GetText(), "0 / 10");
    EXPECT_EQ(Child(items[2], "points/label")->GetComponent<eng::Text>()->GetText(), "0 / 60");
}

TEST_F(Popups, ATapMakesTheBossReactOnceAndTapsDuringTheReactionAreIgnored) {
    // Set before Open, because the popup has no other way in this test to learn which boss to
    // show.
    loo::PopupBoss::skin = "pirate";
    // Fixes the random choice so that runs repeat. The check further down accepts all four
    // reactions and does not rely on which one this seed gives.
    loo::PopupBoss::SeedForTests(7);
    eng::GameObject* root = Open("boss");
    auto* boss = Popup<loo::PopupBoss>(root);
    app->Frame();
    EXPECT_TRUE(test::Wears(*boss->m_skeleton, "pirate"));
    // Looks up the current track on each call, so one lambda serves before, during and after the
    // reaction.
    auto animation = [&] {
        return boss->m_skeleton->GetAnimationState().GetCurrent()->GetAnimation().m_name;
    };
    EXPECT_EQ(animation(), "idle");

    // The press is held for one frame before the release, as a real tap would be.
    app->PointerDownScreen({100, 100});
    app->Frame();
    app->PointerUpScreen({100, 100});
    const std::string reaction = animation();
    EXPECT_TRUE(reaction == "attack" || reaction == "help" || reaction == "hit" || reaction == "thanks")
        << reaction;
    // This flag is what makes later taps fall through. It comes back once the reaction is over.
    EXPECT_FALSE(boss->m_ready);

    // Five frames are few enough to still be inside the reaction when the second tap comes.
    app->Frames(5);
    app->PointerDownScreen({100, 100});
    app->Frame();
    app->PointerUpScreen({100, 100});
    EXPECT_EQ(animation(), reaction) << "a tap during the reaction does nothing";

    // Waits on the flag rather than on a fixed time, as the reactions may differ in length. The
    // limit of 300 frames turns a reaction that does not end into a failure.
    ASSERT_TRUE(app->RunUntil([&] { return boss->m_ready; }, 300));
    EXPECT_EQ(animation(), "idle");
    // Idle has to be looping again, otherwise the boss would stop moving after one pass.
    EXPECT_TRUE(boss->m_skeleton->GetAnimationState().GetCurrent()->m_loop);
}

TEST_F(Popups, EveryBossReactionAndIdleIsInTheSkeleton) {
    // Works on the real assets: a name the popup plays but the skeleton lacks would otherwise show
    // up just when that reaction is drawn.
    auto data = store->LoadAsset<eng::SkeletonData>("skeletons/boss");
    ASSERT_TRUE(data.Ok()) << data.ErrorText();
    for (const char* name : {"idle", "attack", "help", "hit", "thanks"})
        EXPECT_NE(data.Value()->FindAnimation(name), nullptr) << name;
    // every boss of the catalogue is a skin of the skeleton, with thresholds rising from 10
    auto catalogue = store->LoadTemplate("config/game-config");
    ASSERT_TRUE(catalogue.Ok()) << catalogue.ErrorText();
    const auto& skins = catalogue.Value()->GetComponent<loo::ConfigLoader>()->config.progressSkin;
    // Stops the test on a short catalogue before front() is used, which needs at least one entry.
    ASSERT_GE(skins.size(), 8u);
    EXPECT_EQ(skins.front().point, 10);
    for (std::size_t i = 0; i < skins.size(); ++i) {
        EXPECT_NE(data.Value()->FindSkin(skins[i].skin), nullptr) << skins[i].skin;
        if (i > 0) {
            // Strictly greater, as the win bar fills over the gap between two neighbouring
            // thresholds and equal ones would leave no gap to fill.
            EXPECT_GT(skins[i].point, skins[i - 1].point) << skins[i].skin;
        }
    }
}

TEST_F(Popups, TheShopAlternatesBoyAndGirlAndShowsGetSelectOrNothing) {
    // boys 1 and 3, girl 2; owned 1 and 2, both worn
    MainModel::unlockSkins = {"1", "2"};
    eng::GameObject* shop = Open("skins");
    // Gives the shop a few frames to build its items before they are read.
    app->Frames(6);
    auto* popup = Popup<loo::PopupSkin>(shop);
    ASSERT_TRUE(popup->m_items.has_value());
    // Reads the state from the two buttons: get takes precedence over select, and with both hidden
    // the item counts as worn.
    auto state = [](loo::StoreSkinItem& item) {
        return std::string(item.m_buttonGet->IsActiveSelf()      ? "get"
                           : item.m_buttonSelect->IsActiveSelf() ? "select"
                                                                 : "worn");
    };
    // Writes the whole shop as "skin:state" in display order, so one comparison covers both the
    // boy and girl alternation and the buttons.
    auto states = [&] {
        std::vector<std::string> out;
        for (auto& item : *popup->m_items)
            out.push_back(item->skin + ":" + state(*item));
        return out;
    };
    EXPECT_EQ(states(), (std::vector<std::string>{"1:worn", "2:worn", "3:get"}));

    loo::MainController::UnlockSkin("3");
    // The unlock changes what is owned, and Refresh makes the open shop read it again. Skin 3
    // moves from get to select while skin 1 stays on.
    popup->Refresh();
    EXPECT_EQ(states(), (std::vector<std::string>{"1:worn", "2:worn", "3:select"}))
        << "unlocking does not wear";
    (*popup->m_items)[2]->m_buttonSelect->GetComponent<eng::Button>()->Click();
    // Boy and girl are worn separately: putting on boy 3 frees boy 1 to be selected again and
    // leaves girl 2 alone.
    EXPECT_EQ(states(), (std::vector<std::string>{"1:select", "2:worn", "3:worn"}));
    EXPECT_EQ(MainModel::skinBoy, "3");
    EXPECT_EQ(MainModel::skinGirl, "2");
}

TEST_F(Popups, TheSettingsShowTheStoredSwitchesAndStoreAChange) {
    auto made = store->Instantiate("prototypes/sound-manager");
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    // Music is turned off before the popup opens, so the switches start out different and mixing
    // them up would be noticed.
    loo::SoundManager::MuteMusic(true, true);
    eng::GameObject* settings = Open("setting");
    app->Frame();
    auto* popup = Popup<loo::PopupSetting>(settings);
    EXPECT_FALSE(popup->m_music->IsOn());
    EXPECT_TRUE(popup->m_sound->IsOn());
    // Moving the switch must reach the sound manager and the stored setting, and must leave the
    // music setting as it was.
    popup->m_sound->SetIsOn(false);
    EXPECT_FALSE(loo::SoundManager::IsSoundOn());
    EXPECT_FALSE(loo::MainModel::GetSoundSetting()) << "stored";
    EXPECT_FALSE(loo::MainModel::GetMusicSetting());
}

TEST_F(Popups, RateUsStartsTheReviewOnceAndClosesTheSettings) {
    // Adding the component is what provides InAppReviewManager::instance, which the rate button
    // uses.
    world->CreateGameObject("review")->AddComponent<loo::InAppReviewManager>();
    std::vector<std::string> urls;
    // Set to Android so that the second click can open a store page. The opener just collects the
    // address instead of leaving the test.
    plat::AppFacts::SetSimulatedPlatform(plat::Platform::Android);
    plat::AppFacts::SetUrlOpener([&](const std::string& url) { urls.push_back(url); });
    eng::GameObject* settings = Open("setting");
    ButtonAt(settings, "panel/rate")->Click();
    EXPECT_TRUE(loo::InAppReviewManager::instance->rated());
    EXPECT_TRUE(urls.empty()) << "the review flow first";
    // The review has been asked for once, so this click takes the other branch and goes to the
    // store.
    ButtonAt(settings, "panel/rate")->Click();
    EXPECT_EQ(urls, std::vector<std::string>{"market://details?id=com.looline.game"});
    EXPECT_EQ(closed, (std::vector<PopupType>{PopupType::Setting, PopupType::Setting}));
}

TEST_F(Popups, RateUsAfterTheReviewOpensTheStorePageOnlyOnAndroid) {
    world->CreateGameObject("review")->AddComponent<loo::InAppReviewManager>();
    // Uses up the review beforehand, so each click below goes straight to the store branch.
    loo::InAppReviewManager::instance->Rate();
    std::vector<std::string> urls;
    plat::AppFacts::SetUrlOpener([&](const std::string& url) { urls.push_back(url); });
    // Differs from the identifier expected in the test above, which shows that the address is
    // built from the identifier in force.
    plat::AppFacts::SetIdentifier("org.example.tester");
    // Three popups are opened and rated, one per platform. The single address that results must
    // come from the Android one.
    for (plat::Platform platform : {plat::Platform::Desktop, plat::Platform::IOS, plat::Platform::Android}) {
        plat::AppFacts::SetSimulatedPlatform(platform);
        ButtonAt(Open("setting"), "panel/rate")->Click();
    }
    EXPECT_EQ(urls, std::vector<std::string>{"market://details?id=org.example.tester"})
        << "the installed package's page, and only on Android";
    plat::AppFacts::SetIdentifier("");
}

TEST_F(Popups, DecliningTheUpdateClearsTheFlagWithoutTheSpinner) {
    std::vector<bool> spinner;
    int updates = 0;
    loo::MainController::activeLoadingEvent.Add([&](bool on) { spinner.push_back(on); });
    loo::SystemController::doUpdateEvt.Add([&] { ++updates; });
    // Raised beforehand, so that finding it false after the click proves that declining cleared
    // it.
    loo::SystemVariable::updateReady = true;
    eng::GameObject* update = Open("update");
    ButtonAt(update, "panel/later")->Click();
    EXPECT_FALSE(loo::SystemVariable::updateReady);
    EXPECT_TRUE(spinner.empty());
    EXPECT_EQ(updates, 0);
    // Clicked on the same instance as a contrast: accepting turns the spinner on and requests the
    // update, and declining did neither.
    ButtonAt(update, "panel/update")->Click();
    EXPECT_EQ(spinner, std::vector<bool>{true});
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(closed, (std::vector<PopupType>{PopupType::Update, PopupType::Update}));
}

// Level and world exactly as typed into the panel, kept as text so that empty and out-of-range
// entries can be tried.
struct CheatCase {
    const char* name;
    const char* level;
    const char* world;
    // Compared directly with GetMapLevel(), so -1 is also what that call returns while no level
    // has been stored.
    int stored; // -1: nothing changes
};

// Builds on Popups, so the parameterised cases share its setup and teardown with the plain tests.
class DeveloperPanel : public Popups, public ::testing::WithParamInterface<CheatCase> {};

TEST_P(DeveloperPanel, StoresTheLevelsMagnitudeAndGoesHomeOnlyForTwoIntegers) {
    const CheatCase& c = GetParam();
    auto made = store->Instantiate("popups/popup-manager");
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    eng::GameObject* cheat = Child(made.Value(), "cheat");
    // The panel is activated by hand, since no test step here goes through the popup manager to
    // open it.
    cheat->SetActive(true);
    std::vector<loo::SceneType> scenes;
    loo::MainController::openSceneEvent.Add([&](loo::SceneType s) { scenes.push_back(s); });
    // the fade: covers, then runs its step
    loo::MainController::sceneTransitionEvent.Add([](bool, const loo::GameCallback& done) { done(); });
    auto* panel = cheat->GetComponent<loo::PopupCheat>();
    // SetText reports whether the field took the text. A refused entry ends the test here rather
    // than passing as a case where nothing changes.
    ASSERT_TRUE(panel->m_inputLevel->SetText(c.level));
    ASSERT_TRUE(panel->m_inputWorld->SetText(c.world));
    ButtonAt(cheat, "panel/ok")->Click();
    EXPECT_EQ(loo::ConfigLoader::GetMapLevel(), c.stored);
    const bool changed = c.stored != -1;
    // An accepted entry hides the panel and goes home. A refused one leaves it open and opens no
    // scene.
    EXPECT_EQ(cheat->IsActiveSelf(), !changed);
    EXPECT_EQ(scenes,
              changed ? std::vector<loo::SceneType>{loo::SceneType::Home} : std::vector<loo::SceneType>{});
}

// The sign is dropped, so -12 stores 12. The smallest 32-bit integer is refused because its
// magnitude, 2147483648, is one more than an int can hold. An empty field refuses the entry even
// when the other one is valid.
INSTANTIATE_TEST_SUITE_P(
    Entries, DeveloperPanel,
    ::testing::Values(CheatCase{"Twelve", "12", "1", 12}, CheatCase{"MinusTwelve", "-12", "1", 12},
                      CheatCase{"EmptyWorld", "12", "", -1}, CheatCase{"EmptyLevel", "", "1", -1},
                      CheatCase{"SmallestInteger", "-2147483648", "1", -1}),
    [](const ::testing::TestParamInfo<CheatCase>& info) { return std::string(info.param.name); });

TEST_F(Popups, RemovingAdsStoresTheFlagAndHidesThePanel) {
    auto made = store->Instantiate("popups/popup-manager");
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    eng::GameObject* cheat = Child(made.Value(), "cheat");
    cheat->SetActive(true);
    // Acts at once: it needs neither the level and world fields nor a scene change.
    ButtonAt(cheat, "panel/remove-ads")->Click();
    EXPECT_TRUE(MainModel::m_removeAds);
    EXPECT_FALSE(cheat->IsActiveSelf());
}

TEST_F(Popups, TheDeveloperPanelsSkinShopButtonHidesThePanelAndOpensTheShop) {
    auto made = store->Instantiate("popups/popup-manager");
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    eng::GameObject* cheat = Child(made.Value(), "cheat");
    cheat->SetActive(true);
    std::vector<PopupType> opened;
    // Collects the requested type instead of opening a shop, so the test can tell what was asked
    // for after the panel is hidden.
    loo::MainController::openPopupEvent.Add([&](PopupType type, bool) { opened.push_back(type); });
    ButtonAt(cheat, "panel/skin-shop")->Click();
    EXPECT_FALSE(cheat->IsActiveSelf());
    EXPECT_EQ(opened, std::vector<PopupType>{PopupType::Skins});
}

} // namespace
