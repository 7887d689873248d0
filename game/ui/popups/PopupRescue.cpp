#include "game/ui/popups/PopupRescue.hpp"

#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/TrackingManager.hpp"
#include "game/ui/GameExtension.hpp"
#include "game/ui/popups/PopupCommon.hpp"

namespace loo {

void PopupRescue::OnEnable() {
    m_skinCf = popup::Config().GetMaxSkinPoint(MainModel::lastPoint);
    DressPreview();
    StopAllRoutines();
    StartRoutine(ActiveNothanks());
}

void PopupRescue::Start() {
    // a preview below this object wakes after it: dressed here if it was not built yet at the enable
    DressPreview();
}

void PopupRescue::DressPreview() {
    eng::SkeletonGraphic* preview = m_skin.Get();
    if (!m_skinCf || !preview || !preview->HasSkeleton())
        return;
    GameExtension::SetSkin(*preview, m_skinCf->skin);
    preview->RefitToSkin();
}

eng::Routine PopupRescue::ActiveNothanks() {
    if (eng::GameObject* button = m_buttonNothanks.Get())
        button->SetActive(false);
    co_await eng::Seconds{kNothanksDelay};
    if (eng::GameObject* button = m_buttonNothanks.Get())
        button->SetActive(true);
}

void PopupRescue::CloseOnclick() {
    popup::Click();
    MainController::ClosePopup(PopupType::Rescue);
}

void PopupRescue::ClaimOnclick() {
    popup::Click();
    if (!m_skinCf)
        return;
    const std::string skin = m_skinCf->skin;
    popup::ShowVideoReward([skin] {
        // first, so that the win popup below (if still open) refreshes that boss item
        MainController::UnlockBossSkin(skin);
        MainController::ClosePopup(PopupType::Rescue);
        TrackingManager::WatchAdsBossWin(skin);
    });
}

} // namespace loo
