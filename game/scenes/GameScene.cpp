#include "game/scenes/GameScene.hpp"

#include "game/appservices/AdsManager.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/core/GameController.hpp"
#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"

#include "engine/core/Log.hpp"

#include <string>

namespace loo {

namespace {

void Click() {
    SoundManager::PlaySound(GameConstant::AUDIO_CLICK, false, false);
}

/// The ads manager lives from the loading screen on; without it (a tool that built only the main scene)
/// an interstitial step runs at once and a reward is never granted, as with no ads service.
void Interstitial(const std::string& location, const GameCallback& then) {
    if (AdsManager* ads = AdsManager::Instance.Get()) {
        ads->ShowInterstitial(location, then);
        return;
    }
    eng::Log::Warning("game screen: no ads manager; \"", location, "\" goes on without an advertisement");
    then();
}

void VideoReward(const GameCallback& reward, const GameCallback& noReward) {
    if (AdsManager* ads = AdsManager::Instance.Get()) {
        ads->ShowVideoReward(reward, noReward);
        return;
    }
    eng::Log::Warning("game screen: no ads manager; no rewarded video");
    MainController::ShowNotice(GameConstant::MESSAGE_NO_ADS);
    if (noReward)
        noReward();
}

} // namespace

std::string GameScene::LevelLabel(int level) {
    return level == 0 ? std::string("Tutorial") : "Level " + std::to_string(level);
}

void GameScene::Start() {
    GameController::Init();
    if (eng::Text* label = m_textLevel.Get())
        label->SetText(LevelLabel(MainModel::gameInfo.level));
}

void GameScene::BackOnclick() {
    Click();
    if (!m_back) {
        m_backHome = [] { MainController::OpenScene(SceneType::Home); };
        // the cover takes half a second; the screen may be gone by then
        m_back = [self = eng::Ref<GameScene>(this)] {
            if (GameScene* screen = self.Get())
                Interstitial("BACK_HOME", screen->m_backHome);
        };
    }
    MainController::DoSceneTrasition(false, m_back);
}

void GameScene::ReplayOnclick() {
    Click();
    if (!m_replay) {
        m_replayOpen = [] { MainController::OpenScene(SceneType::Game); };
        m_replay = [self = eng::Ref<GameScene>(this)] {
            if (GameScene* screen = self.Get())
                Interstitial("REPLAY", screen->m_replayOpen);
        };
    }
    MainController::DoSceneTrasition(false, m_replay);
}

void GameScene::HintOnclick() {
    Click();
    if (!m_hint)
        m_hint = [] { GameController::Hint(); };
    VideoReward(m_hint, nullptr);
}

void GameScene::NextOnclick() {
    Click();
    if (!m_next) {
        m_nextReward = [] { GameController::PlayNext(); };
        // no video, or one closed early: the player stays on the level, so the cover must go again
        m_nextNoReward = [] { MainController::DoSceneTrasition(true, nullptr); };
        m_next = [self = eng::Ref<GameScene>(this)] {
            if (GameScene* screen = self.Get())
                VideoReward(screen->m_nextReward, screen->m_nextNoReward);
        };
    }
    MainController::DoSceneTrasition(false, m_next);
}

} // namespace loo
