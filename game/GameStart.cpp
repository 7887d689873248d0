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
#include "platform/analytics/Analytics.hpp"
#include "platform/appfacts/AppFacts.hpp"
#include "platform/settings/TesterSettings.hpp"

#include <cstdlib>

namespace loo {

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
    plat::TesterSettings::LoadOrDefaults(options.m_dataDir).Apply();
    plat::AppFacts::SetIdentifier(options.m_applicationId.empty() ? std::string(build::kApplicationId)
                                                                  : options.m_applicationId);

    std::unique_ptr<GameStart> start(new GameStart());
    start->m_plain =
        std::make_shared<eng::RecordingFileSource>(OpenContent(options.m_contentDir, options.m_generatedDir));
    start->m_files = std::make_shared<eng::MountFileSource>(start->m_plain);
    start->m_store = std::make_unique<eng::AssetStore>(start->m_files);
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
}

} // namespace loo
