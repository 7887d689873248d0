#pragma once
// The home screen's component: on its first frame it asks for a store review once the player is far
// enough, and shows the number of the level that play will start; it holds the handlers of the screen's
// buttons (named operations, so the template's buttons call them).

#include "game/audio/SoundManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/ui/Text.hpp"

namespace loo {

class HomeScene : public eng::Component {
    LOO_COMPONENT(HomeScene, eng::Component)
public:
    /// Shows "LEVEL " and the level number that play starts (editor).
    eng::Ref<eng::Text> m_textLevel;
    /// Played once by the play button (editor).
    ClipRef m_audioPlay;

    void Start() override;

    void SettingOnclick();
    void SkinOnclick();
    void PlayOnclick();

    static void Reflect(eng::TypeBuilder<HomeScene>& t) {
        t.Field("m_textLevel", &HomeScene::m_textLevel)
            .Field("m_audioPlay", &HomeScene::m_audioPlay)
            .Message("SettingOnclick", &HomeScene::SettingOnclick)
            .Message("SkinOnclick", &HomeScene::SkinOnclick)
            .Message("PlayOnclick", &HomeScene::PlayOnclick);
    }
};

} // namespace loo
