#pragma once
// The game screen's component: on its first frame it asks the level loader for the level of
// MainModel::gameInfo and labels it; it holds the handlers of the screen's buttons (named operations, so
// the template's buttons call them). Back, replay and next cover the screen first and act behind an
// advertisement; hint acts at once behind a rewarded video.

#include "game/types/GameTypes.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/ui/Text.hpp"

namespace loo {

class GameScene : public eng::Component {
    LOO_COMPONENT(GameScene, eng::Component)
public:
    /// "Tutorial" for level 0, else "Level " and the number (editor).
    eng::Ref<eng::Text> m_textLevel;

    /// The label of a level number.
    static std::string LevelLabel(int level);

    void Start() override;

    void BackOnclick();
    void ReplayOnclick();
    void HintOnclick();
    void NextOnclick();

    static void Reflect(eng::TypeBuilder<GameScene>& t) {
        t.Field("m_textLevel", &GameScene::m_textLevel)
            .Message("BackOnclick", &GameScene::BackOnclick)
            .Message("ReplayOnclick", &GameScene::ReplayOnclick)
            .Message("HintOnclick", &GameScene::HintOnclick)
            .Message("NextOnclick", &GameScene::NextOnclick);
    }

private:
    // made once, on first use, and reused
    GameCallback m_back;
    GameCallback m_backHome;
    GameCallback m_replay;
    GameCallback m_replayOpen;
    GameCallback m_hint;
    GameCallback m_next;
    GameCallback m_nextReward;
    GameCallback m_nextNoReward;
};

} // namespace loo
