#pragma once
// The hubs of everything that is not gameplay: screens, popups, overlays and the player's choices
// (MainController), and the start of the services (SystemController). Frame thread only.

#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"

#include <string>

namespace loo {

struct LevelResult;

class MainController {
public:
    static inline eng::Event<SceneType> openSceneEvent;
    static inline eng::Event<SceneType> readySceneEvent;
    static inline eng::Event<bool, GameCallback> sceneTransitionEvent;
    static inline eng::Event<PopupType, bool> openPopupEvent;
    static inline eng::Event<PopupType> closePopupEvent;
    static inline eng::Event<> finishPopupEvent;
    /// Always the current pair of chosen skins, boy first.
    static inline eng::Event<std::string, std::string> changeSkinEvent;
    static inline eng::Event<LevelResult> updateLevelResultEvent;
    static inline eng::Event<std::string> noticeEvent;
    static inline eng::Event<bool> activeLoadingEvent;
    static inline eng::Event<std::string> unlockBossEvent;

    /// Loads the player data from the preference store and writes it back at once.
    static void LoadConfig();
    static void UpdateUI();
    static void OpenPopup(PopupType type, bool playAnim) { openPopupEvent.Raise(type, playAnim); }
    static void ClosePopup(PopupType type) { closePopupEvent.Raise(type); }
    static void SelectSkin(PlayerType playerType, const std::string& skin);
    static void FinishPopup() { finishPopupEvent.Raise(); }
    static void ShowNotice(const std::string& message) { noticeEvent.Raise(message); }
    static void ActiveLoading(bool active) { activeLoadingEvent.Raise(active); }
    /// isOpen false covers the screen, true uncovers it; the overlay runs action when its fade ends.
    static void DoSceneTrasition(bool isOpen, const GameCallback& action) {
        sceneTransitionEvent.Raise(isOpen, action);
    }
    /// Sets the level to mapLevel + 1, covers the screen, then opens the game screen.
    static void PlayGame();
    static void OpenScene(SceneType sceneType) { openSceneEvent.Raise(sceneType); }
    static void SceneReady(SceneType sceneType) { readySceneEvent.Raise(sceneType); }
    static void UnlockSkin(const std::string& skin);
    static void UnlockBossSkin(const std::string& skin);
    /// Stores the ad-removal flag and hides the banner at once.
    static void RemoveAds();

    /// The ads manager registers how to hide its banner; none is registered while it does not exist.
    static inline std::function<void()> s_hideBanner;

    static void ClearAll();
    /// Calls visit(name, event, argumentNames...) for every event of the hub, named after the operation
    /// that raises it; the one list that ClearAll and the level player's recorder walk.
    template <class Visit> static void ForEachEvent(Visit&& visit) {
        visit("OpenScene", openSceneEvent, "scene");
        visit("SceneReady", readySceneEvent, "scene");
        visit("DoSceneTrasition", sceneTransitionEvent, "isOpen", "action");
        visit("OpenPopup", openPopupEvent, "popup", "playAnim");
        visit("ClosePopup", closePopupEvent, "popup");
        visit("FinishPopup", finishPopupEvent);
        visit("ChangeSkin", changeSkinEvent, "boy", "girl");
        visit("UpdateLevelResult", updateLevelResultEvent, "result");
        visit("ShowNotice", noticeEvent, "message");
        visit("ActiveLoading", activeLoadingEvent, "active");
        visit("UnlockBossSkin", unlockBossEvent, "skin");
    }
    MainController() = delete;
};

class SystemController {
public:
    static inline eng::Event<> initAppOpenEvent;
    static inline eng::Event<> initBundleEvent;
    static inline eng::Event<> initRemoteConfigEvent;
    static inline eng::Event<> initAdsEvent;
    static inline eng::Event<> initAttributionEvent;
    static inline eng::Event<> initInappUpdateEvent;
    static inline eng::Event<> configLoadedEvt;
    static inline eng::Event<> doUpdateEvt;

    static void InitAppOpen() { initAppOpenEvent.Raise(); }
    static void InitBundle() { initBundleEvent.Raise(); }
    static void InitRemoteConfig() { initRemoteConfigEvent.Raise(); }
    static void InitAds() { initAdsEvent.Raise(); }
    static void InitAttribution() { initAttributionEvent.Raise(); }
    static void InitInappUpdate() { initInappUpdateEvent.Raise(); }
    static void LoadConfigSuccess() { configLoadedEvt.Raise(); }
    static void DoUpdate() { doUpdateEvt.Raise(); }
    static void CancelUpdate();

    static void ClearAll();
    /// Calls visit(name, event) for every event of the hub; the one list that ClearAll and the level
    /// player's recorder walk.
    template <class Visit> static void ForEachEvent(Visit&& visit) {
        visit("InitAppOpen", initAppOpenEvent);
        visit("InitBundle", initBundleEvent);
        visit("InitRemoteConfig", initRemoteConfigEvent);
        visit("InitAds", initAdsEvent);
        visit("InitAttribution", initAttributionEvent);
        visit("InitInappUpdate", initInappUpdateEvent);
        visit("LoadConfigSuccess", configLoadedEvt);
        visit("DoUpdate", doUpdateEvt);
    }
    SystemController() = delete;
};

class SystemVariable {
public:
    static inline bool updateReady = false;
    SystemVariable() = delete;
};

} // namespace loo
