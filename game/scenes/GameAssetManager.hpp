#pragma once
// The bundle manager of the loading scene: on the start-up's InitBundle it reads the encrypted resource
// "game", has it decrypted and checked on worker threads (polled once per frame), builds the bundle, mounts
// its files over the plain content, and loads the bundle's first scene (the main scene) up to its
// activation point. There it waits until the loading screen calls ActiveScene().
//
// What the application sets up before the loading scene is created:
//
//     auto files = std::make_shared<eng::MountFileSource>(plainContent);   // the loading scene's files
//     eng::AssetStore store(files);                                        // the game's one store
//     loo::GameAssetManager::Configure({.m_bundlePath = loo::GameAssetManager::DefaultBundlePath(),
//                                       .m_applicationId = appId,          // --app-id, else the build's
//                                       .m_store = &store, .m_files = files});
//
// What the loading screen uses (all on the frame thread):
//   - completeEvent: raised once, when the main scene waits at its activation point;
//   - api->ActiveScene(): lets the activation go ahead (before or after completeEvent; the scene replaces
//     the loading scene at the start of a later frame);
//   - failEvent / api->HasFailed() / api->FailureReason(): the bundle or its scene cannot be loaded (missing,
//     damaged, made for another identifier or key). Raised at most once; after completeEvent only when the
//     scene's objects fail to build at activation (the loading scene then stays). The reason names the
//     failed check and is logged as an error. Nothing is retried, and nothing of the player's data is
//     touched.
//
// The object is kept across scene loads and the bundle is kept for the whole run (its files serve the
// store). The key comes from the build (GameConstant::ENCRYPT_KEY) and is never logged.

#include "engine/bundle/Bundle.hpp"
#include "engine/bundle/BundleLoader.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/SceneManager.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace loo {

/// Where the bundle manager finds the bundle and what it loads into.
struct GameAssetSettings {
    /// The encrypted resource "game".
    std::filesystem::path m_bundlePath;
    /// The identifier the IV is derived from: the one the platform reports (empty: the build setting
    /// LOO_APPLICATION_ID).
    std::string m_applicationId;
    /// The store the main scene is built through. Must outlive the run.
    eng::AssetStore* m_store = nullptr;
    /// The store's file source; the bundle's files are mounted on it, over the plain content.
    std::shared_ptr<eng::MountFileSource> m_files;
};

class GameAssetManager : public eng::Component {
    LOO_COMPONENT(GameAssetManager, eng::Component)
public:
    /// The registered bundle manager: the first one created (while it lives).
    static inline eng::Ref<GameAssetManager> api;
    /// Raised once, on the frame thread, when the main scene has loaded up to its activation point.
    static inline eng::Event<> completeEvent;
    /// Raised at most once, on the frame thread, with the reason, when the main scene will never be ready.
    static inline eng::Event<const std::string&> failEvent;

    /// Sets where the bundle comes from; call before the loading scene is created.
    static void Configure(GameAssetSettings settings);
    static const GameAssetSettings& Settings();
    /// The file "game" beside the running executable.
    static std::filesystem::path DefaultBundlePath();

    /// The decrypted, checked bundle, held only between decryption and bundle creation.
    std::optional<eng::DecryptedBundle> m_bundleData;
    /// The bundle built from it; kept for the whole run.
    std::shared_ptr<const eng::Bundle> m_bundle;
    /// False until ActiveScene is called.
    bool m_activeScene = false;

    void Awake() override;
    /// Handler of SystemController.initBundleEvent: starts LoadBundle (once).
    void OnInit();
    /// Lets the main scene be activated once it is ready.
    void ActiveScene();

    /// Whether completeEvent has been raised.
    bool IsReady() const { return m_complete; }
    bool HasFailed() const { return !m_failure.empty(); }
    const std::string& FailureReason() const { return m_failure; }
    /// Whether work runs on a background thread right now (decryption, or the scene's prepare step). The
    /// headless runner waits for it before each frame, so that its fixed-step game time cannot outrun the
    /// machine and a run reads the same however loaded the machine is.
    bool BackgroundWorkPending() const {
        return (m_task && !m_task->IsDone()) || (m_load && !m_load->IsDone() && !m_load->IsPrepared());
    }
    /// The registered manager's BackgroundWorkPending, false without one: what a headless app waits for
    /// (eng::HeadlessApp::SetBackgroundWork).
    static bool AnyBackgroundWorkPending() { return api && api->BackgroundWorkPending(); }
    /// The scene load, once started (for tests and tools).
    const std::shared_ptr<eng::AsyncOperation>& SceneLoad() const { return m_load; }

private:
    eng::Routine LoadBundle();
    eng::Routine BuildBundle();
    eng::Routine LoadSceneMain();
    void Fail(std::string reason);

    std::unique_ptr<eng::BundleTask> m_task;
    std::shared_ptr<eng::AsyncOperation> m_load;
    eng::Subscriptions m_subs;
    bool m_started = false;
    bool m_complete = false;
    std::string m_failure;
};

} // namespace loo
