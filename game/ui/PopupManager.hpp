#pragma once
// The one component that creates, shows, queues and destroys the popups. Nobody calls it: code asks with
// MainController::OpenPopup(type, playAnim) and ClosePopup(type), and the manager handles both events.
//
// - Every opening instantiates a fresh copy of the type's template as the manager's last child (drawn
//   above the earlier ones); the copy's direct child "panel" grows from 0 to full size (0.25 s, back-out,
//   real time) and shrinks back when it closes (0.25 s, back-in, real time), after which the copy goes.
// - One popup at a time: a request while any copy is on screen (opening, open or closing) waits in a
//   first-in first-out queue and opens with its animation when the last copy has gone. Rescue and Boss
//   open at once above whatever is open; a second request for one of them while that type is open is
//   ignored.
// - The mask shows from the first request until the last copy has gone with nothing waiting; then the
//   manager raises MainController::FinishPopup. A request for a type without a template is logged and
//   opens nothing; the mask never stays up with nothing open or waiting.
// - Three invisible buttons (m_cheatButtons, in step order: the template decides which corner takes which
//   step) open the developer panel m_cheat when they are tapped in order, each within 1 s of game time of
//   the one before. The panel is shown directly: no mask, no queue.
//
// Popup templates must be active and have a direct child named "panel". Frame thread only.

#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/Selectable.hpp"

#include <any>
#include <map>
#include <string>
#include <vector>

namespace loo {

class PopupManager : public eng::Component {
    LOO_COMPONENT(PopupManager, eng::Component)
public:
    static constexpr float kAnimSeconds = 0.25f;
    static constexpr float kCheatWindowSeconds = 1.0f;

    struct PopupData {
        PopupType pType = PopupType::Skins;
        /// A payload slot: no caller fills it and the manager never reads it.
        std::any data;
    };

    eng::Ref<eng::GameObject> m_mask;
    eng::Ref<eng::GameObject> m_skins;
    eng::Ref<eng::GameObject> m_setting;
    eng::Ref<eng::GameObject> m_lose;
    eng::Ref<eng::GameObject> m_win;
    eng::Ref<eng::GameObject> m_update;
    eng::Ref<eng::GameObject> m_rescue;
    eng::Ref<eng::GameObject> m_boss;
    eng::Ref<eng::GameObject> m_collection;
    /// The developer panel: a long-lived, initially hidden object of the scene, not a template.
    eng::Ref<eng::GameObject> m_cheat;
    /// The invisible buttons of the hidden sequence: first, second and third step, in that order.
    std::vector<eng::Ref<eng::Button>> m_cheatButtons;
    /// Played as an effect when a popup opens; "" plays nothing.
    std::string m_openSound;

    std::vector<PopupData> m_queue;
    /// Open copies in opening order, closing ones included.
    std::vector<eng::Ref<eng::GameObject>> m_prev;
    /// Open copies that are not closing, one per type.
    std::map<PopupType, eng::Ref<eng::GameObject>> m_popups;
    /// -1 idle, 0 after the first step, 1 after the second.
    int m_cheatCounter = -1;

    void Awake() override;
    void OnDestroy() override;

    void OnOpenPopup(PopupType type, bool playAnim);
    void OnClosePopup(PopupType type);

    /// The three steps of the hidden sequence, one per invisible button.
    void CheatFirstOnclick();
    void CheatSecondOnclick();
    void CheatThirdOnclick();

    /// The open copy of a type that is not closing, or nullptr.
    eng::GameObject* GetPopup(PopupType type) const;
    bool IsMaskShown() const;

    static void Reflect(eng::TypeBuilder<PopupManager>& t) {
        t.Field("m_mask", &PopupManager::m_mask)
            .Field("m_skins", &PopupManager::m_skins)
            .Field("m_setting", &PopupManager::m_setting)
            .Field("m_lose", &PopupManager::m_lose)
            .Field("m_win", &PopupManager::m_win)
            .Field("m_update", &PopupManager::m_update)
            .Field("m_rescue", &PopupManager::m_rescue)
            .Field("m_boss", &PopupManager::m_boss)
            .Field("m_collection", &PopupManager::m_collection)
            .Field("m_cheat", &PopupManager::m_cheat)
            .Field("m_cheatButtons", &PopupManager::m_cheatButtons)
            .Field("m_openSound", &PopupManager::m_openSound)
            .Message("CheatFirstOnclick", &PopupManager::CheatFirstOnclick)
            .Message("CheatSecondOnclick", &PopupManager::CheatSecondOnclick)
            .Message("CheatThirdOnclick", &PopupManager::CheatThirdOnclick);
    }

private:
    /// False when the type has no template (nothing is created).
    bool OpenPopup(PopupType type, bool playAnim);
    void ClosePopup(PopupType type);
    void OnClosed(eng::Ref<eng::GameObject> copy);
    /// Opens the oldest waiting request that can open, or, with nothing left, hides the mask; `closed` says
    /// whether a popup has just gone (then FinishPopup is raised).
    void OpenNextOrFinish(bool closed);
    const eng::Ref<eng::GameObject>& TemplateOf(PopupType type) const;
    void SetMask(bool shown);
    eng::Routine DelayResetCheat();

    eng::Subscriptions m_hubs;
    eng::Subscriptions m_buttons;
};

} // namespace loo
