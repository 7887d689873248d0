#include "game/scenes/LoadingScene.hpp"

#include "game/core/MainController.hpp"
#include "game/scenes/GameAssetManager.hpp"
#include "game/services/TrackingManager.hpp"

#include "engine/core/Application.hpp"
#include "engine/core/Log.hpp"
#include "platform/appfacts/AppFacts.hpp"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace loo {

std::string LoadingScene::ProgressLabel(float fill) {
    // nearbyint rounds in the current mode, which is to nearest with ties to even unless someone
    // changed it; say so rather than rely on it
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double percent = std::nearbyint(static_cast<double>(std::clamp(fill, 0.0f, 1.0f)) * 100.0);
    std::fesetround(previous);
    return "LOADING..." + std::to_string(static_cast<int>(percent)) + "%";
}

int LoadingScene::TargetFrameRate(int refreshRate) {
    return std::min(refreshRate, kMaxFrameRate);
}

void LoadingScene::Awake() {
    eng::Application::SetSleepTimeout(eng::SleepTimeout::NeverSleep);
    eng::Application::SetTargetFrameRate(TargetFrameRate(plat::AppFacts::RefreshRate()));
    eng::Application::SetVSyncCount(0);
    // the player's data first: nothing may write the store before it has been loaded
    MainController::LoadConfig();

    m_subs.Add(GameAssetManager::completeEvent, this, &LoadingScene::OnLoadResourceComplete);
    m_subs.Add(GameAssetManager::failEvent, this, &LoadingScene::OnLoadResourceFailed);

    if (m_process) {
        eng::UiImage* bar = m_process.Get();
        bar->SetFillAmount(0);
        eng::Ref<LoadingScene> self(this);
        m_bar = eng::Tweens::DOFloat(
                    eng::Ref<eng::Object>(bar), [bar] { return bar->GetFillAmount(); },
                    [bar](float v) { bar->SetFillAmount(v); }, 1.0f, kBarSeconds)
                    .SetEase(eng::Ease::Linear)
                    .OnUpdate([self, bar] {
                        if (self && self->m_textProgress && !self->m_showsDamaged)
                            self->m_textProgress->SetText(ProgressLabel(bar->GetFillAmount()));
                    })
                    .OnComplete([self] {
                        if (!self)
                            return;
                        self->m_simulateComplete = true;
                        // the bar ends in the frame's tween step, after the routines: checking here
                        // rather than at the routine's next look saves the player a frame
                        if (self->m_checking)
                            self->TryFinish();
                    });
    } else {
        // without its bar the screen cannot show progress; the start-up must still go on
        eng::Log::Error("LoadingScene on \"", GetGameObject().GetName(), "\": no progress bar (m_process)");
        m_simulateComplete = true;
    }
    if (m_damaged)
        m_damaged->SetActive(false);
    StartRoutine(IComplete());
    TrackingManager::LoadingStart();
}

void LoadingScene::OnDestroy() {
    m_subs.Clear();
    m_bar.Kill(false);
}

void LoadingScene::OnLoadResourceComplete() {
    m_resourceComplete = true;
    if (m_checking)
        TryFinish();
}

void LoadingScene::OnLoadResourceFailed(const std::string& reason) {
    m_resourceFailed = true;
    m_failure = reason;
}

void LoadingScene::ShowDamaged() {
    if (m_showsDamaged)
        return;
    m_showsDamaged = true;
    eng::Log::Error("loading: the game cannot start: ", m_failure);
    if (m_damaged) {
        m_damaged->SetActive(true);
        eng::Transform* label = m_damaged->GetTransform().Find("text");
        if (eng::Text* text = label ? label->GetGameObject().GetComponent<eng::Text>() : nullptr)
            text->SetText(kDamagedMessage);
        if (m_textProgress)
            m_textProgress->GetGameObject().SetActive(false);
    } else if (m_textProgress) {
        m_textProgress->SetText(kDamagedMessage);
    }
}

eng::Routine LoadingScene::IComplete() {
    co_await eng::NextFrame{};
    SystemController::InitAppOpen();
    co_await eng::Seconds{0.5f};
    SystemController::InitBundle();
    co_await eng::Seconds{0.5f};
    SystemController::InitRemoteConfig();
    co_await eng::Seconds{0.25f};
    SystemController::InitAds();
    co_await eng::Seconds{0.1f};
    SystemController::InitAttribution();
    co_await eng::Seconds{0.1f};
    co_await eng::Seconds{0.1f};
    SystemController::InitInappUpdate();
    m_checking = true;
    while (!TryFinish())
        co_await eng::NextFrame{};
}

bool LoadingScene::TryFinish() {
    if (m_finished)
        return true;
    if (!(m_resourceComplete && m_simulateComplete)) {
        // a failure is known long before the bar is full; tell the player only then, in its place
        if (m_resourceFailed && m_simulateComplete)
            ShowDamaged();
        return false;
    }
    m_finished = true;
    TrackingManager::LoadingEnd();
    if (GameAssetManager::api)
        GameAssetManager::api->ActiveScene();
    else
        eng::Log::Error("loading: no bundle manager to activate the main scene");
    return true;
}

} // namespace loo
