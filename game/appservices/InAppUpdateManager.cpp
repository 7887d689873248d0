/*
 * Checks the store for an update, offers the popup on a home screen and runs the update when the
 * player asks. The check leaves its result in m_info and raises updateReady; OnSceneReady reads
 * that flag, and OnDoUpdate hands m_info to the update routine. Both routines share m_manager and
 * poll their requests from frame to frame.
 */
#include "game/appservices/InAppUpdateManager.hpp"

#include "game/core/MainController.hpp"

#include "engine/core/Log.hpp"

namespace loo {

void InAppUpdateManager::Awake() {
    eng::DontDestroyOnLoad(&GetGameObject());
    instance = this;
    m_hubs.Add(SystemController::initInappUpdateEvent, this, &InAppUpdateManager::OnInit)
        .Add(SystemController::doUpdateEvt, this, &InAppUpdateManager::OnDoUpdate)
        .Add(MainController::readySceneEvent, this, &InAppUpdateManager::OnSceneReady);
}

void InAppUpdateManager::OnDestroy() {
    m_hubs.Clear();
    if (instance.Get() == this)
        instance.Reset();
}

void InAppUpdateManager::OnInit() {
    StartRoutine(ICheckUpdate());
}

eng::Routine InAppUpdateManager::ICheckUpdate() {
    m_manager = plat::StoreUpdate::CreateManager();
    std::unique_ptr<plat::AppUpdateInfoRequest> request = m_manager->GetAppUpdateInfo();
    co_await eng::Until{[&request] { return request->IsDone(); }};
    if (std::string error = request->Error(); !error.empty()) {
        eng::Log::Info("InAppUpdateManager - Check update fail:", error);
        co_return;
    }
    // Kept whatever the availability says; only UpdateAvailable raises the flag that leads to the
    // popup.
    m_info = request->Result();
    if (m_info->m_availability == plat::UpdateAvailability::UpdateAvailable)
        SystemVariable::updateReady = true;
}

void InAppUpdateManager::OnSceneReady(SceneType scene) {
    // an update the store reports would otherwise never reach the player: nothing else opens the popup
    if (scene != SceneType::Home || m_offered || !SystemVariable::updateReady)
        return;
    // Tested above together with the flag, so returning to the home screen does not open the popup
    // again during this component's life.
    m_offered = true;
    MainController::OpenPopup(PopupType::Update, true);
}

void InAppUpdateManager::OnDoUpdate() {
    // The routine takes the information by value, so its copy stays valid across frames even if a
    // new check replaces m_info.
    StartRoutine(StartUpdate(m_info));
}

eng::Routine InAppUpdateManager::StartUpdate(std::optional<plat::AppUpdateInfo> info) {
    SystemVariable::updateReady = false;
    // Covers a request that comes before any check has created the manager; the information is
    // then empty and a default one is passed below.
    if (!m_manager)
        m_manager = plat::StoreUpdate::CreateManager();
    std::unique_ptr<plat::AppUpdateRequest> update = m_manager->StartUpdate(
        info.value_or(plat::AppUpdateInfo{}), plat::AppUpdateOptions::Immediate(false));
    while (!update->IsDone()) {
        eng::Log::Info("InAppUpdateManager - Update process:", update->DownloadProgress());
        co_await eng::NextFrame{};
    }
    std::unique_ptr<plat::StoreStep> complete = m_manager->CompleteUpdate();
    co_await eng::Until{[&complete] { return complete->IsDone(); }};
}

} // namespace loo
