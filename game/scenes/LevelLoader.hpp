#pragma once
// Turns the current level number into a level on screen. When the game screen asks on its first frame
// (GameController::Init), the loader looks the number up in the catalogue, lets the remote test table
// substitute another level for it, instantiates the template under its own object (the parent of every
// level) and announces the level. It removes the level whenever a screen is opened, and, when the
// catalogue says so, records the level as completed as soon as its win sequence begins.
//
// It must exist, subscribed, before the first game screen's first frame: it lives in the main scene beside
// the scene manager. Frame thread only.

#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"

namespace loo {

class LevelLoader : public eng::Component {
    LOO_COMPONENT(LevelLoader, eng::Component)
public:
    /// The number of the level this loader last started.
    int m_levelStart = 0;
    /// The level on screen, or none.
    eng::Ref<eng::GameObject> m_levelObj;

    void Awake() override;
    void OnDestroy() override;

    void OnLoad();
    /// Instantiates the level of MainModel::gameInfo; with no template for it (nor for its substitute)
    /// it opens the home screen instead and reports nothing.
    void StartLevel();
    void OnFinish();
    void OnOpenScene(SceneType sceneType);

    static void Reflect(eng::TypeBuilder<LevelLoader>&) {}

private:
    eng::Subscriptions m_subs;
};

} // namespace loo
