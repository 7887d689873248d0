/*
 * Prepares the current World for a run of the game without its loading scene. One function loads
 * the player data and creates objects marked to outlive scene loads; the other swaps in the named
 * scene, which leaves those objects alone.
 */
#include "tools/screens/ScreenRig.hpp"

#include "game/appservices/AdsManager.hpp"
#include "game/appservices/AttributionManager.hpp"
#include "game/appservices/InAppReviewManager.hpp"
#include "game/core/MainController.hpp"

#include "engine/core/World.hpp"

namespace loo::tools {

eng::Status CreateRunServices(eng::AssetStore& store) {
    // the player data first, before anything can save
    MainController::LoadConfig();
    std::vector<std::string> errors;
    for (const char* name : {"prototypes/sound-manager"}) {
        auto made = store.Instantiate(name);
        if (!made.Ok())
            errors.insert(errors.end(), made.Errors().begin(), made.Errors().end());
        else
            eng::DontDestroyOnLoad(made.Value());
    }
    // A prefab that failed stops the setup before the Services object exists; the player data
    // stays loaded.
    if (!errors.empty())
        return eng::Fail(std::move(errors));
    // One object carries the three managers, so marking it once keeps them all across scene loads.
    eng::GameObject* services = eng::World::Current().CreateGameObject("Services");
    eng::DontDestroyOnLoad(services);
    services->AddComponent<AdsManager>();
    services->AddComponent<AttributionManager>();
    services->AddComponent<InAppReviewManager>();
    return eng::Success();
}

eng::Status LoadMainScene(eng::AssetStore& store, const std::string& sceneName) {
    return eng::SceneManager::LoadScene(eng::MakeSceneSource(store, sceneName));
}

} // namespace loo::tools
