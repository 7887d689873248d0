#include "game/scenes/GameAssetManager.hpp"

#include "game/core/MainController.hpp"
#include "game/scenes/GameUtils.hpp"
#include "game/types/BuildSettings.hpp"
#include "game/types/GamePaths.hpp"
#include "game/types/GameTypes.hpp"

#include "engine/core/Log.hpp"

#include <system_error>

namespace loo {

namespace {
GameAssetSettings& TheSettings() {
    static GameAssetSettings settings;
    return settings;
}
} // namespace

void GameAssetManager::Configure(GameAssetSettings settings) {
    TheSettings() = std::move(settings);
}

const GameAssetSettings& GameAssetManager::Settings() {
    return TheSettings();
}

std::filesystem::path GameAssetManager::DefaultBundlePath() {
    // an installed game keeps its bundle with the rest of its data, not in bin/
    if (const std::filesystem::path installed = InstalledDataDir(); !installed.empty())
        return installed / "game";
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("game") : exe.parent_path() / "game";
}

void GameAssetManager::Awake() {
    if (!api)
        api = eng::Ref<GameAssetManager>(this);
    eng::DontDestroyOnLoad(&GetGameObject());
    // kept for the whole run; the subscription goes with the component, so a test's World leaves none
    m_subs.Add(SystemController::initBundleEvent, this, &GameAssetManager::OnInit);
}

void GameAssetManager::OnInit() {
    if (m_started)
        return;
    m_started = true;
    StartRoutine(LoadBundle());
}

void GameAssetManager::ActiveScene() {
    m_activeScene = true;
    // the scene already waits at its activation point: let it go now, as the routine would at its next
    // look a frame later, so that it is activated at the start of the very next frame
    if (m_complete && m_load)
        m_load->m_allowSceneActivation = true;
}

void GameAssetManager::Fail(std::string reason) {
    if (HasFailed())
        return;
    m_failure = std::move(reason);
    eng::Log::Error("the game data cannot be loaded: ", m_failure);
    failEvent.Raise(m_failure);
}

eng::Routine GameAssetManager::LoadBundle() {
    const GameAssetSettings& settings = Settings();
    if (!settings.m_store || !settings.m_files) {
        Fail("the bundle manager has no asset store to load into (GameAssetManager::Configure)");
        co_return;
    }
    const std::string id =
        settings.m_applicationId.empty() ? std::string(build::kApplicationId) : settings.m_applicationId;
    // reading and decrypting are one task: each chunk of the resource becomes plaintext right after it
    // is read, so the ciphertext is never held whole beside the plaintext
    m_task = GameUtils::DecryptAsync(settings.m_bundlePath, GameConstant::ENCRYPT_KEY(), id);
    // polled from the next frame on, never in the raise itself: a small bundle can be done before the
    // raise returns, and the frames that follow must not depend on how fast a worker thread was
    do
        co_await eng::NextFrame{};
    while (!m_task->IsDone());
    eng::Result<eng::DecryptedBundle> decrypted = m_task->Take();
    m_task.reset();
    if (!decrypted) {
        Fail(decrypted.ErrorText());
        co_return;
    }
    m_bundleData.emplace(decrypted.TakeValue());
    StartRoutine(BuildBundle());
}

eng::Routine GameAssetManager::BuildBundle() {
    // the entries were checked while they were decrypted: building takes the plaintext over as it is
    eng::DecryptedBundle data = std::move(*m_bundleData);
    m_bundleData.reset();
    m_bundle = std::make_shared<const eng::Bundle>(std::move(data.m_plaintext), std::move(data.m_index),
                                                   std::move(data.m_label));
    Settings().m_files->Mount(std::make_shared<eng::BundleFileSource>(m_bundle));
    eng::Log::Info("game data: ", m_bundle->Entries().size(), " files, ", m_bundle->MemorySize(), " bytes");
    StartRoutine(LoadSceneMain());
    co_return;
}

eng::Routine GameAssetManager::LoadSceneMain() {
    co_await eng::NextFrame{};
    const std::vector<std::string> scenes = m_bundle->ScenePaths();
    if (scenes.empty()) {
        Fail(m_bundle->Label() + ": the bundle holds no scene");
        co_return;
    }
    const std::string& path = scenes.front();
    const std::string name = path.ends_with(".json") ? path.substr(0, path.size() - 5) : path;
    eng::SceneSource source = eng::MakeSceneSource(*Settings().m_store, name);
    // the scene is known by its file name, without folder and extension
    source.m_name = std::filesystem::path(name).filename().string();
    m_load = eng::SceneManager::LoadSceneAsync(std::move(source));
    m_load->m_allowSceneActivation = false;
    while (m_load->Progress() < 0.9f) {
        if (m_load->IsDone()) {
            Fail(m_load->Error());
            co_return;
        }
        co_await eng::NextFrame{};
    }
    m_complete = true;
    completeEvent.Raise();
    while (!m_activeScene)
        co_await eng::NextFrame{};
    m_load->m_allowSceneActivation = true;
    // the scene's objects are built at activation: a template the packer let through could still fail
    // there, and the loading screen must hear of it rather than wait
    const std::shared_ptr<eng::AsyncOperation> load = m_load;
    while (!load->IsDone())
        co_await eng::NextFrame{};
    if (!load->Error().empty())
        Fail(load->Error());
}

} // namespace loo
