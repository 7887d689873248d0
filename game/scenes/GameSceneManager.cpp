#include "game/scenes/GameSceneManager.hpp"

#include "game/core/MainController.hpp"

#include "engine/core/Time.hpp"

namespace loo {

void GameSceneManager::Awake() {
    m_subs.Add(MainController::openSceneEvent, this, &GameSceneManager::OnOpenScene);
}

void GameSceneManager::Start() {
    // how the home screen comes up after start-up
    MainController::OpenScene(SceneType::Home);
}

void GameSceneManager::OnDestroy() {
    m_subs.Clear();
}

void GameSceneManager::OnOpenScene(SceneType sceneType) {
    SoundManager::StopMusic();
    // the later request wins: an earlier one still building would leave a second screen alive
    StopRoutine(m_opening);
    // a screen built in this frame has not had its first frame: it must not start (a game screen would
    // load a level that nothing removes any more)
    if (eng::GameObject* screen = m_currentScene.Get(); screen && eng::Time::FrameCount() == m_builtFrame)
        screen->SetActive(false);
    m_opening = StartRoutine(IOpenScene(sceneType, ++m_request));
}

eng::Routine GameSceneManager::IOpenScene(SceneType sceneType, std::uint64_t request) {
    co_await eng::NextFrame{};
    if (eng::GameObject* old = m_currentScene.Get())
        eng::Destroy(old);
    m_currentScene.Reset();
    co_await eng::NextFrame{};
    const eng::GameObject* tmpl = sceneType == SceneType::Game ? m_game.Get() : m_home.Get();
    const float delay = 0;
    if (!tmpl)
        co_return;
    co_await eng::NextFrame{};
    // keeps the template's placement relative to the manager
    eng::GameObject* screen = eng::Instantiate(*tmpl, &GetTransform());
    screen->SetActive(true);
    m_currentScene = screen;
    m_builtFrame = eng::Time::FrameCount();
    co_await eng::Seconds{delay};
    const ClipRef music = sceneType == SceneType::Game ? m_musicGame : m_musicHome;
    eng::Ref<GameSceneManager> self = this;
    MainController::DoSceneTrasition(true, [self, request, sceneType, music] {
        GameSceneManager* manager = self.Get();
        // a newer request took over meanwhile: its own reveal starts its music
        if (!manager || manager->m_request != request)
            return;
        SoundManager::PlaySound(music, true, true);
        MainController::SceneReady(sceneType);
    });
}

} // namespace loo
