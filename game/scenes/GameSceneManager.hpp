#pragma once
// The two screens of the game, home and game, are templates that this manager instantiates under its own
// object, one at a time. Any code opens a screen with MainController::OpenScene; the manager stops the
// music at once, tears the old screen down, builds the new one, asks the transition overlay to uncover it
// and, when the reveal has ended, starts the screen's music and reports the screen ready.
//
// A request runs over five frames: the old screen goes one frame after it, the new one is built on the
// third and the reveal starts on the fourth. A later request wins over one still in progress: the earlier
// one stops where it is and its reveal, if it began, neither starts music nor reports, so two requests
// close together never leave two screens alive.
//
// Lives as long as the main scene. Frame thread only.

#include "game/audio/SoundManager.hpp"
#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"

#include <cstdint>

namespace loo {

class GameSceneManager : public eng::Component {
    LOO_COMPONENT(GameSceneManager, eng::Component)
public:
    /// Screen templates (editor): the home template holds a HomeScene, the game template a GameScene.
    eng::Ref<eng::GameObject> m_home;
    eng::Ref<eng::GameObject> m_game;
    ClipRef m_musicHome;
    ClipRef m_musicGame;
    /// The screen now shown, or none.
    eng::Ref<eng::GameObject> m_currentScene;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnOpenScene(SceneType sceneType);

    static void Reflect(eng::TypeBuilder<GameSceneManager>& t) {
        t.Field("m_home", &GameSceneManager::m_home)
            .Field("m_game", &GameSceneManager::m_game)
            .Field("m_musicHome", &GameSceneManager::m_musicHome)
            .Field("m_musicGame", &GameSceneManager::m_musicGame);
    }

private:
    eng::Routine IOpenScene(SceneType sceneType, std::uint64_t request);

    eng::Subscriptions m_subs;
    eng::RoutineId m_opening{};
    /// Counts requests; a reveal that finishes for an older one does nothing.
    std::uint64_t m_request = 0;
    /// The frame in which the current screen was built.
    std::int64_t m_builtFrame = -1;
};

} // namespace loo
