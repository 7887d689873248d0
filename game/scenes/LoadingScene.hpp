#pragma once
// The loading screen of the loading scene, and the start-up of the whole game.
//
// On creation (Awake) it keeps the screen awake, caps the frame rate at the display's refresh rate (60 at
// most, vsync off), loads the player data and writes it back before anything else can touch the store,
// subscribes to the bundle manager's completeEvent (and failEvent), starts the 2-second bar and the
// service start-up routine, and reports loading-start. The routine raises the services' start one after
// the other with its waits:
//
//   frame 0: nothing, so every component of the loading scene has subscribed to its service event
//   InitAppOpen, 0.5 s; InitBundle, 0.5 s; InitRemoteConfig, 0.25 s; InitAds, 0.1 s;
//   InitAttribution, 0.1 s; nothing, 0.1 s; InitInappUpdate
//
// then checks once a frame: when the bar is full and the main scene waits at its activation point it
// reports loading-end and lets the bundle manager activate the main scene, which replaces the loading
// scene (this component with it).
//
// A main scene that will never be ready (the game data is missing, damaged, or made for another
// identifier) must not leave the player in front of a full bar for ever: once the bar is full the screen
// shows kDamagedMessage instead of the percentage. The reason is in the log (the bundle manager names the
// failed check); the player's data stays as it was loaded.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/Ui.hpp"

#include <string>

namespace loo {

class LoadingScene final : public eng::Component {
    LOO_COMPONENT(LoadingScene, eng::Component)
public:
    static constexpr float kBarSeconds = 2.0f;
    static constexpr int kMaxFrameRate = 60;
    static constexpr const char* kDamagedMessage = "The game data is damaged. Please reinstall the game.";

    /// "LOADING...NN%".
    eng::Ref<eng::Text> m_textProgress;
    /// The bar; its fill amount runs from 0 to 1.
    eng::Ref<eng::UiImage> m_process;
    /// Shown, with kDamagedMessage in its child "text", when the game data cannot be loaded.
    eng::Ref<eng::GameObject> m_damaged;
    bool m_simulateComplete = false;
    bool m_resourceComplete = false;

    /// The label for a fill amount: "LOADING..." and the fill times 100 rounded to the nearest whole
    /// number, halves to the even neighbour (0.125 gives 12, 0.375 gives 38), and "%".
    static std::string ProgressLabel(float fill);
    /// The frame rate to aim at on a display of `refreshRate` hertz: the rate itself, 60 at most.
    static int TargetFrameRate(int refreshRate);

    void Awake() override;
    void OnDestroy() override;
    /// Handler of GameAssetManager::completeEvent.
    void OnLoadResourceComplete();
    /// Handler of GameAssetManager::failEvent.
    void OnLoadResourceFailed(const std::string& reason);
    /// The game data cannot be loaded and the message is showing.
    bool ShowsDamaged() const { return m_showsDamaged; }

    static void Reflect(eng::TypeBuilder<LoadingScene>& t) {
        t.Field("m_textProgress", &LoadingScene::m_textProgress)
            .Field("m_process", &LoadingScene::m_process)
            .Field("m_damaged", &LoadingScene::m_damaged);
    }

private:
    eng::Routine IComplete();
    /// The routine's check after its last step: loading-end and the activation once both flags are set.
    /// True once done.
    bool TryFinish();
    void ShowDamaged();

    eng::Subscriptions m_subs;
    eng::TweenHandle m_bar;
    bool m_resourceFailed = false;
    bool m_showsDamaged = false;
    bool m_checking = false; ///< the routine is past its last step
    bool m_finished = false;
    std::string m_failure;
};

} // namespace loo
