#include "game/GameStart.hpp"

#include "game/Game.hpp"
#include "game/data/MainModel.hpp"
#include "game/scenes/GameAssetManager.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/types/BuildSettings.hpp"
#include "game/ui/overlays/Overlays.hpp"

#include "engine/assets/RecordingFileSource.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/render/Shape.hpp"
#include "engine/ui/Font.hpp"
#include "platform/ads/LocalAdsMediation.hpp"
#include "platform/analytics/Analytics.hpp"
#include "platform/appfacts/AppFacts.hpp"
#include "platform/appopen/LocalAppOpen.hpp"
#include "platform/remoteconfig/RemoteConfig.hpp"
#include "platform/settings/TesterSettings.hpp"
#include "platform/store/LocalStore.hpp"
#include "platform/ui/PlatformUi.hpp"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace loo {

namespace {

/// The ads mediation the settings ask for. The local one draws from the platform screens' store.
void UseAdsService(const plat::AdsSettings& settings) {
    if (settings.m_service == plat::AdsSettings::Service::None) {
        plat::AdsMediation::SetCurrent(std::make_unique<plat::NoAdsMediation>());
        return;
    }
    plat::AdsMediation::SetCurrent(std::make_unique<plat::LocalAdsMediation>(settings));
}

void UseLocalPhoneServices(const std::filesystem::path& dataDir, const plat::TesterSettings& settings) {
    const plat::AppOpenSettings& ads = settings.m_appOpen;
    // what a shown ad earns falls with the tier, as the units are ordered by value
    std::vector<plat::LocalAdUnit> units = {{build::kAppOpenTier1, ads.m_tiers[0], 25000},
                                            {build::kAppOpenTier2, ads.m_tiers[1], 12000},
                                            {build::kAppOpenTier3, ads.m_tiers[2], 5000}};
    plat::AppOpenServices::SetAds(
        std::make_unique<plat::LocalAppOpenAds>(std::move(units), ads.m_showFails, std::random_device{}()));
    plat::AppOpenServices::SetConsent(std::make_unique<plat::LocalConsent>(dataDir, settings.m_consent));
    plat::StoreReview::SetCurrent(std::make_unique<plat::LocalStoreReview>(settings.m_store));
    plat::StoreUpdate::SetFactory(
        [store = settings.m_store] { return std::make_unique<plat::LocalStoreUpdate>(store); });

    plat::HttpLimits limits;
    limits.m_timeoutMs = settings.m_remoteConfig.m_timeoutMs;
    limits.m_connectTimeoutMs = std::min(limits.m_connectTimeoutMs, limits.m_timeoutMs);
    // the tester's address wins over the build's, an empty one too (no fetch)
    plat::RemoteConfigService::Configure(
        {.m_url = settings.m_remoteConfig.m_url.value_or(build::kRemoteConfigUrl),
         .m_dataDir = dataDir,
         .m_limits = limits});
}
} // namespace

eng::Result<std::filesystem::path> GameStart::DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "looline";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home) / ".local" / "share" / "looline";
    return eng::Fail("no data folder: set XDG_DATA_HOME or HOME, or pass --data-dir DIR");
}

eng::Result<std::unique_ptr<GameStart>> GameStart::Begin(GameStartOptions options) {
    RegisterEverything();
    if (options.m_dataDir.empty())
        return eng::Fail("no data folder given");
    std::error_code ec;
    std::filesystem::create_directories(options.m_dataDir, ec);
    if (ec)
        return eng::Fail(options.m_dataDir.string() + ": cannot create the data folder: " + ec.message());
    if (options.m_contentDir.empty())
        options.m_contentDir = DefaultContentDir();
    if (options.m_generatedDir.empty())
        options.m_generatedDir = DefaultGeneratedDir();
    if (options.m_bundlePath.empty())
        options.m_bundlePath = GameAssetManager::DefaultBundlePath();
    if (!std::filesystem::is_directory(options.m_contentDir, ec))
        return eng::Fail(options.m_contentDir.string() + ": no content folder");

    // a damaged store is set aside and reported; the game still starts (from defaults). The loading
    // screen loads the player's data from it before anything else runs.
    MainModel::OpenStore(options.m_dataDir);
    plat::Services::UseLocalServices(options.m_dataDir);
    const plat::TesterSettings settings = plat::TesterSettings::LoadOrDefaults(options.m_dataDir);
    settings.Apply();
    plat::AppFacts::SetIdentifier(options.m_applicationId.empty() ? std::string(build::kApplicationId)
                                                                  : options.m_applicationId);
    UseLocalPhoneServices(options.m_dataDir, settings);

    std::unique_ptr<GameStart> start(new GameStart());
    const std::shared_ptr<const eng::IFileSource> plain =
        OpenContent(options.m_contentDir, options.m_generatedDir);
    start->m_plain = std::make_shared<eng::RecordingFileSource>(plain);
    start->m_files = std::make_shared<eng::MountFileSource>(start->m_plain);
    start->m_store = std::make_unique<eng::AssetStore>(start->m_files);
    // the consent form and the ads are the device's screens, not the game's: they draw from the plain
    // content, in a store of their own that the seal below leaves alone, and are there before the bundle
    start->m_platformStore = std::make_unique<eng::AssetStore>(plain);
    plat::PlatformUi::SetStore(start->m_platformStore.get());
    UseAdsService(settings.m_ads);
    GameAssetManager::Configure({.m_bundlePath = options.m_bundlePath,
                                 .m_applicationId = plat::AppFacts::Identifier(),
                                 .m_store = start->m_store.get(),
                                 .m_files = start->m_files});
    start->m_options = std::move(options);
    if (eng::Status loaded =
            eng::SceneManager::LoadScene(eng::MakeSceneSource(*start->m_store, kLoadingScene));
        !loaded)
        return loaded.AsFailure();
    // the plain content is the loading scene and nothing more: levels, clips and screens come from the
    // bundle, so a missing or stale bundle shows as such instead of being papered over by loose files
    start->m_plain->Seal();
    return start;
}

GameStart::BackAction GameStart::OnBackKey() {
    eng::World* world = eng::World::CurrentOrNull();
    if (!world)
        return BackAction::None;
    // the fade's blocker holds every press back, the back key's too: one switch at a time
    for (SceneTransition* fade : world->FindObjectsOfType<SceneTransition>())
        if (fade->m_blockInput && fade->m_blockInput->IsActiveInHierarchy())
            return BackAction::None;
    if (GameScene* game = world->FindObjectOfType<GameScene>()) {
        game->BackOnclick();
        return BackAction::Back;
    }
    if (world->FindObjectOfType<HomeScene>())
        return BackAction::Quit;
    return BackAction::None;
}

GameStart::~GameStart() {
    GameAssetManager::Configure({});
    plat::PlatformUi::SetStore(nullptr);
    // their worker threads end here, not at exit after the queue they post to is gone
    plat::AppOpenServices::SetConsent(nullptr);
    plat::AppOpenServices::SetAds(nullptr);
    plat::StoreReview::SetCurrent(nullptr);
    plat::StoreUpdate::SetFactory(nullptr);
    // the service drew into this game's World and answered its ads manager; both are gone by now
    plat::AdsMediation::SetCurrent(nullptr);
}

} // namespace loo
