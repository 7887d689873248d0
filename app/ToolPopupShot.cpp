// looline-tool shot --popup NAME: every popup, in each of its states, drawn headless to PNG over a level,
// the way a player sees it. The popups are opened through the hub, exactly as the game opens them.

#include "app/Tool.hpp"

#include "game/audio/SoundManager.hpp"
#include "game/core/MainController.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"
#include "game/ui/PopupManager.hpp"
#include "game/ui/popups/PopupBoss.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/ui/Text.hpp"
#include "platform/ads/LocalAdsMediation.hpp"
#include "platform/appopen/LocalAppOpen.hpp"
#include "platform/ui/PlatformUi.hpp"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace loo::tools {

namespace {

// One entry of the table in Scenes(). RunPopupShot calls m_open, lets m_at seconds pass and takes
// the picture, so any time that m_open itself advances comes on top of m_at. In "boss", for
// example, m_open spends 0.4 s before the tap and m_at adds 0.3 s after it.
struct PopupScene {
    // Printed twice: beside the name in the usage list, and after the path once the picture is
    // written.
    const char* m_summary;
    /// Sets the player's state, then opens what the picture shows.
    std::function<void(eng::HeadlessApp&)> m_open;
    /// Seconds (real time) from the request to the picture.
    float m_at;
};

/// The app-open ad of that shot, kept until the picture is taken.
std::shared_ptr<plat::AppOpenAd>& ShownAd() {
    // Shared between the load callback, which fills it, the wait that watches for it to become
    // non-null, and RunPopupShot, which empties it before the ads service is taken away.
    static std::shared_ptr<plat::AppOpenAd> ad;
    return ad;
}

// The score before and after the win, and the bosses already claimed. These are static fields of
// the model, so set them before the popup that shows them is opened.
void Points(int last, int current, std::vector<std::string> collection) {
    MainModel::lastPoint = last;
    MainModel::currentPoint = current;
    MainModel::collection = std::move(collection);
}

/// The robot's boss popup opened over `under`, once `under` has been up for `seconds`: two popups stacked.
void RobotOver(eng::HeadlessApp& app, PopupType under, float seconds) {
    MainController::OpenPopup(under, true);
    app.AdvanceRealTime(seconds);
    // The skin is a static of the popup's class and not an argument of OpenPopup, so it has to be
    // chosen before the request.
    PopupBoss::skin = "robot";
    MainController::OpenPopup(PopupType::Boss, true);
}

/// The local ads service's rewarded video, watched to its reward; `earnedText` replaces the reward
/// pill's text when not empty.
void WatchRewarded(eng::HeadlessApp& app, const char* earnedText) {
    // No latency and a half-second video keep the shot short. The 0.7 s advanced after
    // ShowRewardedVideo passes the 0.5 s of the video, so the reward is earned before the picture.
    plat::AdsSettings settings;
    settings.m_latencySeconds = 0;
    settings.m_rewardedSeconds = 0.5;
    // Installed before Current() is called, so the reference below is to this service. It stays
    // installed until RunPopupShot sets the current service to null after the picture.
    plat::AdsMediation::SetCurrent(std::make_unique<plat::LocalAdsMediation>(settings));
    plat::AdsMediation& ads = plat::AdsMediation::Current();
    ads.Init("", {plat::AdFormat::RewardedVideo});
    // the service decides its loads on a worker thread
    if (!app.RunUntil([&ads] { return ads.IsRewardedVideoAvailable(); }, 600))
        std::fputs("looline-tool shot: no rewarded video loaded\n", stderr);
    ads.ShowRewardedVideo();
    app.AdvanceRealTime(0.7f);
    // Tests the first character, so the argument may be empty but not null. The label is found by
    // name, a "text" child under an object called "earned", and an object lacking any part of that
    // is passed over; renaming either one would leave the text unchanged without an error.
    if (*earnedText)
        eng::World::Current().ForEachObject(
            [earnedText](eng::GameObject& go) {
                if (go.GetName() == "earned")
                    if (eng::Transform* text = go.GetTransform().Find("text"))
                        if (auto* label = text->GetGameObject().GetComponent<eng::Text>())
                            label->SetText(earnedText);
            },
            true);
}

// The frame in between lets the game see the press before the release. No frame follows the
// release here, so the caller must advance time for the tap to take effect. The point is fixed in
// screen pixels: 540 is the middle of the default width of 1080, and it does not move with --size.
void Tap(eng::HeadlessApp& app) {
    app.PointerDownScreen({540, 300});
    app.Frame();
    app.PointerUpScreen({540, 300});
}

// Built on the first call and kept, so iterators from separate calls belong to the same map;
// RunPopupShot relies on that when it compares find() with end(). The map sorts by name, so the
// usage text lists the popups alphabetically and not in the order written here.
const std::map<std::string, PopupScene>& Scenes() {
    static const std::map<std::string, PopupScene> scenes = {
        {"win",
         {"won 8 points on the way to the second boss; nothing reached",
          [](eng::HeadlessApp&) {
              // The win's 8 points are the difference between the two scores, 20 - 12.
              Points(12, 20, {"robot"});
              MainController::OpenPopup(PopupType::Win, true);
          },
          1.0f}},
        {"win-reached",
         {"this win reaches the second boss: the bar is full, just before the rescue opens",
          [](eng::HeadlessApp&) {
              Points(25, 35, {"robot"});
              MainController::OpenPopup(PopupType::Win, true);
          },
          // the bar's fill ends, and the rescue opens, half a second after the popup opened
          0.46f}},
        {"win-rescue",
         {"two popups: the rescue opened above the win it came from",
          [](eng::HeadlessApp&) {
              // Same state as "win-reached", just a later picture. The rescue is not requested
              // here: the win opens it half a second in, so at 1.6 s it has been up for about 1.1
              // s.
              Points(25, 35, {"robot"});
              MainController::OpenPopup(PopupType::Win, true);
          },
          1.6f}},
        {"lose",
         {"a lost level", [](eng::HeadlessApp&) { MainController::OpenPopup(PopupType::Lose, true); }, 0.6f}},
        {"rescue-1s",
         {"the rescue 1 s after it opened: no decline yet",
          [](eng::HeadlessApp&) {
              Points(25, 35, {"robot"});
              MainController::OpenPopup(PopupType::Rescue, true);
          },
          1.0f}},
        {"rescue-4s",
         {"the rescue after 4 s: the decline has appeared",
          [](eng::HeadlessApp&) {
              // The state must stay the same as in "rescue-1s", so that the two pictures differ
              // only by the time passed.
              Points(25, 35, {"robot"});
              MainController::OpenPopup(PopupType::Rescue, true);
          },
          4.0f}},
        {"shop",
         {"the skin shop: boy 1 and girl 2 worn, 3 owned, the rest locked",
          [](eng::HeadlessApp&) {
              // Sets only which skins are owned; what is worn is left as the model has it.
              MainModel::unlockSkins = {"1", "2", "3"};
              MainController::OpenPopup(PopupType::Skins, true);
          },
          1.0f}},
        {"collection",
         {"the collection at 35 points with the robot claimed: the dino reached, the rest locked",
          [](eng::HeadlessApp&) {
              // Equal scores mean no points were just won, so the collection is shown at rest.
              Points(35, 35, {"robot"});
              MainController::OpenPopup(PopupType::Collection, true);
          },
          1.0f}},
        {"boss",
         {"the boss popup, mid-reaction after a tap",
          [](eng::HeadlessApp& app) {
              PopupBoss::skin = "pirate";
              MainController::OpenPopup(PopupType::Boss, true);
              // Gives the popup time to come up before it is tapped; a tap straight after the
              // request would come before a single frame had run with the popup open.
              app.AdvanceRealTime(0.4f);
              Tap(app);
          },
          0.3f}},
        {"win-boss",
         {"two popups: the boss popup opened from the win's boss list",
          [](eng::HeadlessApp& app) {
              // The score must be one that reaches no boss. With 25 and 35, as in "win-rescue",
              // the win would open the rescue after half a second, before the boss popup is
              // requested at 0.6 s.
              Points(12, 20, {"robot"});
              RobotOver(app, PopupType::Win, 0.6f);
          },
          0.6f}},
        {"collection-boss",
         {"two popups: the boss popup opened from the collection",
          [](eng::HeadlessApp& app) {
              Points(35, 35, {"robot"});
              RobotOver(app, PopupType::Collection, 0.5f);
          },
          0.6f}},
        {"rewarded-earned",
         {"the test rewarded video once its reward is earned",
          [](eng::HeadlessApp& app) { WatchRewarded(app, ""); }, 0.1f}},
        {"rewarded-long",
         {"the same with a long text in the reward pill",
          [](eng::HeadlessApp& app) {
              WatchRewarded(app, "Reward earned! Your prize is waiting for you back in the game");
          },
          0.1f}},
        {"settings",
         {"the settings with the music off",
          [](eng::HeadlessApp&) {
              // Muted before the popup is opened, so the settings come up with the music already
              // off.
              SoundManager::MuteMusic(true, true);
              MainController::OpenPopup(PopupType::Setting, true);
          },
          0.6f}},
        {"update",
         {"the update offer", [](eng::HeadlessApp&) { MainController::OpenPopup(PopupType::Update, true); },
          0.6f}},
        {"app-open-ad",
         {"an app-open ad of the second tier, as the local service draws it over the game",
          [](eng::HeadlessApp& app) {
              plat::AppOpenServices::SetAds(std::make_unique<plat::LocalAppOpenAds>(
                  std::vector<plat::LocalAdUnit>{{"tier-1", {0.0, 0.0}, 25000},
                                                 {"tier-2", {1.0, 0.0}, 12000}},
                  false, 1));
              // The callback may receive no ad. ShownAd() then stays null, the wait below runs out
              // and prints its message, and the picture is still taken, without the ad.
              plat::AppOpenServices::Ads().Load("tier-2", [](std::shared_ptr<plat::AppOpenAd> ad, auto) {
                  if (ad) {
                      // Added before Show(), so that a failure during the call itself is reported
                      // too.
                      ad->Events().fullScreenContentFailed.Add([](const plat::AppOpenError& error) {
                          std::fprintf(stderr, "looline-tool shot: the ad cannot show: %s\n",
                                       error.m_message.c_str());
                      });
                      ad->Show();
                  }
                  // Comes last, since the move leaves ad empty, and because a non-null ShownAd()
                  // is what ends the wait below.
                  ShownAd() = std::move(ad);
              });
              // the service answers from a worker thread
              if (!app.RunUntil([] { return ShownAd() != nullptr; }, 600))
                  std::fputs("looline-tool shot: no app-open ad loaded\n", stderr);
          },
          0.5f}},
        {"cheat",
         {"the developer panel, opened by its hidden sequence",
          [](eng::HeadlessApp&) {
              // The manager comes from the "popups/popup-manager" prefab that RunPopupShot
              // instantiates. The panel opens only after the three steps, called in this order.
              if (auto* manager = eng::World::Current().FindObjectOfType<PopupManager>()) {
                  manager->CheatFirstOnclick();
                  manager->CheatSecondOnclick();
                  manager->CheatThirdOnclick();
              }
          },
          0.3f}},
    };
    return scenes;
}

} // namespace

// Builds a small game around one popup: a headless app, the configuration, a few prefabs, a
// camera, then the chosen entry of Scenes(), the picture and the teardown. Returns 2 for a wrong
// command line and 1 when a prefab or the picture fails. Everything is checked before the app is
// created, so a wrong name costs nothing.
int RunPopupShot(ToolContext& context, const std::vector<std::string>& args) {
    std::string name, out;
    int width = 1080, height = 1920;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
        if (a == "--popup")
            name = next();
        else if (a == "--out")
            out = next();
        else if (a == "--size") {
            const std::string size = next();
            char rest = 0;
            // The extra %c is there to catch a tail: "1080x1920" fills two fields, "1080x1920px"
            // fills three and is refused, and an empty value fills none.
            if (std::sscanf(size.c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width <= 0 ||
                height <= 0) {
                std::fprintf(stderr, "looline-tool shot: --size takes WxH, got \"%s\"\n", size.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "looline-tool shot: unexpected argument \"%s\"\n", a.c_str());
            return 2;
        }
    }
    // A missing --popup leaves the name empty, which is not in the table, so it ends in the same
    // list of names as a misspelt one.
    auto scene = Scenes().find(name);
    if (scene == Scenes().end() || out.empty()) {
        std::fputs("usage: looline-tool shot --popup NAME --out FILE.png [--size WxH]\npopups:\n", stderr);
        for (auto& [n, s] : Scenes())
            std::fprintf(stderr, "  %-12s %s\n", n.c_str(), s.m_summary);
        return 2;
    }
    eng::HeadlessApp app(1.0f / 60.0f, width, height);
    eng::World& world = app.GetWorld();
    MainController::LoadConfig();
    // Instantiated in the order listed. The loop's name hides the popup's, which is no longer
    // needed, as the iterator scene already holds the entry.
    for (const char* name : {"config/game-config", "prototypes/sound-manager", "prototypes/sound-library",
                             "levels/level-03", "popups/popup-manager"}) {
        auto made = context.m_store->Instantiate(name);
        if (!made.Ok()) {
            std::fprintf(stderr, "looline-tool shot: %s\n", made.ErrorText().c_str());
            // Nothing but the world needs undoing here: the services and the platform UI's store
            // are set further down.
            world.Clear();
            return 1;
        }
    }
    // The call that draws the picture is given the world, a path and a size, but no viewpoint, so
    // the camera has to be an object in this world.
    eng::GameObject* camera = world.CreateGameObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->GetTransform().SetPosition({0, 0, -10});
    camera->AddComponent<eng::Camera>();
    // A borrowed pointer: the context keeps the store, and the pointer is set back to null below
    // before this function returns.
    plat::PlatformUi::SetStore(context.m_store.get());
    // One frame with the level, the managers and the camera in place, so that the popup opens over
    // a scene already running.
    app.Frame();
    scene->second.m_open(app);
    app.AdvanceRealTime(scene->second.m_at);
    // The result is kept and looked at only after the teardown, so a failed picture is cleaned up
    // like a good one. The world is cleared first, while the ad, the services and the store its
    // objects may use still exist; the ad is let go before the service it came from.
    const eng::Status written = eng::RenderSceneToPng(world, out, width, height);
    world.Clear();
    ShownAd().reset();
    plat::AdsMediation::SetCurrent(nullptr);
    plat::AppOpenServices::SetAds(nullptr);
    plat::PlatformUi::SetStore(nullptr);
    if (!written) {
        std::fprintf(stderr, "looline-tool shot: %s\n", written.ErrorText().c_str());
        return 1;
    }
    std::printf("wrote %s (%s)\n", out.c_str(), scene->second.m_summary);
    return 0;
}

} // namespace loo::tools
