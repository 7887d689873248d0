#include "game/ui/overlays/Overlays.hpp"

#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/RemoteConfig.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "platform/reachability/Reachability.hpp"

namespace loo {

namespace {
void Show(const eng::Ref<eng::GameObject>& object, bool shown) {
    if (object)
        object->SetActive(shown);
}
} // namespace

// ---- fade ---------------------------------------------------------------------------------------------

void SceneTransition::Awake() {
    m_subs.Add(MainController::sceneTransitionEvent, this, &SceneTransition::OnTransition);
}

void SceneTransition::OnDestroy() {
    m_subs.Clear();
}

void SceneTransition::OnTransition(bool isOpen, GameCallback action) {
    Show(m_blockInput, true);
    MainModel::readyToCheckInternet = false;
    if (!m_fade) {
        // without its image the overlay cannot fade, but the screen switch behind it must still happen
        eng::Log::Error("SceneTransition on \"", GetGameObject().GetName(), "\": no fade image (m_fade)");
        MainModel::readyToCheckInternet = true;
        if (action)
            action();
        Show(m_blockInput, false);
        return;
    }
    eng::UiImage* fade = m_fade.Get();
    eng::Ref<SceneTransition> self(this);
    eng::Tweens::DOFloat(
        eng::Ref<eng::Object>(fade), [fade] { return fade->GetAlpha(); },
        [fade](float a) { fade->SetAlpha(a); }, isOpen ? 0.0f : 1.0f, kFadeSeconds)
        .SetEase(eng::Ease::Linear)
        .OnComplete([self, action] {
            MainModel::readyToCheckInternet = true;
            if (action)
                action();
            // the action may have replaced the whole scene, this overlay with it
            if (self)
                Show(self->m_blockInput, false);
        });
}

// ---- spinner ------------------------------------------------------------------------------------------

void CircleLoading::Awake() {
    m_subs.Add(MainController::activeLoadingEvent, this, &CircleLoading::OnActive);
}

void CircleLoading::OnDestroy() {
    m_subs.Clear();
    StopAllRoutines();
}

void CircleLoading::OnActive(bool active) {
    Show(m_fader, active);
    // only an earlier auto-hide can be running: every show restarts the limit, a hide cancels it
    StopAllRoutines();
    if (active)
        StartRoutine(AutoHide());
}

eng::Routine CircleLoading::AutoHide() {
    co_await eng::Seconds{kAutoHideSeconds};
    Show(m_fader, false);
}

void CircleLoading::Update() {
    if (!m_wheel || !m_fader || !m_fader->IsActiveInHierarchy())
        return;
    // real time, so the spinner keeps turning while the no-internet panel holds game time still
    eng::Transform& t = m_wheel->GetTransform();
    eng::Vector3 angles = t.GetLocalEulerAngles();
    angles.z = std::fmod(angles.z - 360.0f * kTurnsPerSecond * eng::Time::UnscaledDeltaTime(), 360.0f);
    t.SetLocalEulerAngles(angles);
}

// ---- notice -------------------------------------------------------------------------------------------

void MessageUI::Awake() {
    if (m_content)
        m_startPos = m_content->GetTransform().GetLocalPosition();
    m_subs.Add(MainController::noticeEvent, this, &MessageUI::OnNotice);
}

void MessageUI::OnDestroy() {
    m_subs.Clear();
}

void MessageUI::OnNotice(std::string message) {
    if (!m_content) {
        eng::Log::Error("MessageUI on \"", GetGameObject().GetName(),
                        "\": no notice panel (m_content) for \"", message, "\"");
        return;
    }
    eng::GameObject& content = *m_content;
    if (eng::Transform* label = content.GetTransform().Find("text")) {
        if (auto* text = label->GetGameObject().GetComponent<eng::Text>())
            text->SetText(message);
        else
            eng::Log::Error("MessageUI: the notice's \"text\" child has no Text label");
    } else {
        eng::Log::Error("MessageUI: the notice panel has no child \"text\"");
    }
    eng::Transform& t = content.GetTransform();
    eng::Tweens::System().KillAll(t, false);
    t.SetLocalPosition(m_startPos);
    content.SetActive(true);
    const float y = m_startPos.y;
    eng::Ref<eng::GameObject> panel = m_content;
    eng::Tweens::DOLocalMoveY(t, y - kSlideUnits, kSlideSeconds).SetUpdate(true).OnComplete([panel, y] {
        if (!panel)
            return;
        eng::Tweens::DOLocalMoveY(panel->GetTransform(), y, kSlideSeconds)
            .SetDelay(kStaySeconds)
            .SetUpdate(true)
            .OnComplete([panel] {
                if (panel)
                    panel->SetActive(false);
            });
    });
}

// ---- no internet --------------------------------------------------------------------------------------

void InternetUI::Update() {
    if (!RemoteConfig::Current().showNoInternet)
        return;
    // During a fade the check is off: the fade runs on game time and must finish. But the panel may have
    // stopped the time in the frames between a screen's covering fade and the next one's uncovering fade;
    // that fade could then never finish, nor the check come back on, and the game would hang on the panel
    // after the connection returned. So the panel that stopped the time always lets it run again.
    const bool panelShown = m_panel && m_panel->IsActiveSelf();
    if (!MainModel::readyToCheckInternet && !panelShown)
        return;
    if (plat::Reachability::IsReachable()) {
        if (!MainModel::paused)
            eng::Time::SetTimeScale(1);
        Show(m_panel, false);
    } else if (MainModel::readyToCheckInternet) {
        eng::Time::SetTimeScale(0);
        Show(m_panel, true);
    }
}

} // namespace loo
