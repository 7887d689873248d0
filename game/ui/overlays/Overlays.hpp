#pragma once
// The four overlays of the user interface, placed in the main scene's overlay canvas above the screens
// and popups. Each answers one hub request, except the no-internet panel, which follows the network:
// - SceneTransition: DoSceneTrasition → a 0.5-second fade to opaque (cover) or to clear (uncover), on
//   game time, with an input blocker for as long as it runs; the action runs when the fade ends.
// - CircleLoading: ActiveLoading → a spinner, hidden again at the latest 5 seconds (game time) after the
//   last show.
// - MessageUI: ShowNotice → a panel that slides 300 units down in 0.5 s, stays 2 s and slides back, on
//   real time so it works while game time stands still; a new notice cuts off the one showing.
// - InternetUI: every frame, once the first fade has ended and while the remote setting allows it: no
//   connection shows the panel and stops game time; a connection hides it and lets time run again
//   (unless the game is paused).
// The three hub subscribers subscribe on creation and unsubscribe when they go.

#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/Ui.hpp"

#include <string>

namespace loo {

class SceneTransition final : public eng::Component {
    LOO_COMPONENT(SceneTransition, eng::Component)
public:
    static constexpr float kFadeSeconds = 0.5f;

    eng::Ref<eng::GameObject> m_blockInput;
    eng::Ref<eng::UiImage> m_fade;

    void Awake() override;
    void OnDestroy() override;
    /// isOpen true uncovers the screen (alpha to 0), false covers it (alpha to 1); `action` runs when the
    /// fade ends, unless it is empty. A fade that is running is not stopped.
    void OnTransition(bool isOpen, GameCallback action);

    static void Reflect(eng::TypeBuilder<SceneTransition>& t) {
        t.Field("m_blockInput", &SceneTransition::m_blockInput).Field("m_fade", &SceneTransition::m_fade);
    }

private:
    eng::Subscriptions m_subs;
};

class CircleLoading final : public eng::Component {
    LOO_COMPONENT(CircleLoading, eng::Component)
public:
    static constexpr float kAutoHideSeconds = 5.0f;
    /// Turns of the spinner's wheel per second, on real time.
    static constexpr float kTurnsPerSecond = 1.25f;

    eng::Ref<eng::GameObject> m_fader;
    /// The part of the spinner that turns (optional).
    eng::Ref<eng::GameObject> m_wheel;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void OnActive(bool active);

    static void Reflect(eng::TypeBuilder<CircleLoading>& t) {
        t.Field("m_fader", &CircleLoading::m_fader).Field("m_wheel", &CircleLoading::m_wheel);
    }

private:
    eng::Routine AutoHide();
    eng::Subscriptions m_subs;
};

class MessageUI final : public eng::Component {
    LOO_COMPONENT(MessageUI, eng::Component)
public:
    static constexpr float kSlideUnits = 300;
    static constexpr float kSlideSeconds = 0.5f;
    static constexpr float kStaySeconds = 2.0f;

    /// The notice panel; its direct child "text" holds the label.
    eng::Ref<eng::GameObject> m_content;

    void Awake() override;
    void OnDestroy() override;
    void OnNotice(std::string message);
    eng::Vector3 StartPosition() const { return m_startPos; }

    static void Reflect(eng::TypeBuilder<MessageUI>& t) { t.Field("m_content", &MessageUI::m_content); }

private:
    eng::Vector3 m_startPos{};
    eng::Subscriptions m_subs;
};

class InternetUI final : public eng::Component {
    LOO_COMPONENT(InternetUI, eng::Component)
public:
    eng::Ref<eng::GameObject> m_panel;

    void Update() override;

    static void Reflect(eng::TypeBuilder<InternetUI>& t) { t.Field("m_panel", &InternetUI::m_panel); }
};

} // namespace loo
