#pragma once
// Asks the app store whether a newer version exists (SystemController's initInappUpdateEvent, the last
// step of the start-up) and, when the update popup's button asks for it (doUpdateEvt), runs an
// immediate update, logging the download's progress each frame. A reported update sets
// SystemVariable::updateReady, and the update popup is offered once, on the first home screen after it.
//
// Lives on a scene object that survives scene loads, created with the loading screen; every new instance
// becomes `instance`. Frame thread only: the store's steps are polled once per frame.

#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "platform/store/StoreUpdate.hpp"

#include <memory>
#include <optional>

namespace loo {

class InAppUpdateManager : public eng::Component {
    LOO_COMPONENT(InAppUpdateManager, eng::Component)
public:
    static inline eng::Ref<InAppUpdateManager> instance;

    std::unique_ptr<plat::AppUpdateManager> m_manager;
    /// What the last successful check returned.
    std::optional<plat::AppUpdateInfo> m_info;

    void Awake() override;
    void OnDestroy() override;

    /// Hub handlers: initInappUpdateEvent, doUpdateEvt.
    void OnInit();
    void OnDoUpdate();

    static void Reflect(eng::TypeBuilder<InAppUpdateManager>&) {}

private:
    void OnSceneReady(SceneType scene);
    eng::Routine ICheckUpdate();
    eng::Routine StartUpdate(std::optional<plat::AppUpdateInfo> info);

    bool m_offered = false;
    eng::Subscriptions m_hubs;
};

} // namespace loo
