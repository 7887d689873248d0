/*
 * Runs the store's review flow as a routine in two waits, first requesting the flow and then
 * launching it, with the loading overlay raised by Rate and lowered on both ways out of the
 * routine.
 */
#include "game/appservices/InAppReviewManager.hpp"

#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"

#include "engine/core/Log.hpp"
#include "platform/store/StoreReview.hpp"

#include <memory>

namespace loo {

void InAppReviewManager::Awake() {
    eng::DontDestroyOnLoad(&GetGameObject());
    if (!instance)
        instance = this;
    m_rated = MainModel::GetRated();
}

void InAppReviewManager::OnDestroy() {
    if (instance.Get() == this)
        instance.Reset();
}

void InAppReviewManager::Rate() {
    if (m_rated)
        return;
    // Marked and stored before the flow starts, so a second call during the wait does nothing, and
    // a flow that fails still counts as started.
    m_rated = true;
    MainModel::SetRated();
    MainController::ActiveLoading(true);
    StartRoutine(IAndroidReview());
}

eng::Routine InAppReviewManager::IAndroidReview() {
    plat::StoreReview& store = plat::StoreReview::Current();
    std::unique_ptr<plat::ReviewRequest> request = store.RequestReviewFlow();
    co_await eng::Until{[&request] { return request->IsDone(); }};
    if (std::string error = request->Error(); !error.empty()) {
        MainController::ActiveLoading(false);
        eng::Log::Info("InAppReviewManager - Android review fail:", error);
        co_return;
    }
    // The launch works on the first request, which the routine's frame keeps alive until the
    // routine ends.
    std::unique_ptr<plat::ReviewRequest> launch = store.LaunchReviewFlow(*request);
    co_await eng::Until{[&launch] { return launch->IsDone(); }};
    if (std::string error = launch->Error(); !error.empty())
        eng::Log::Info("InAppReviewManager - Android review fail:", error);
    else
        eng::Log::Info("InAppReviewManager - Android review success");
    MainController::ActiveLoading(false);
}

} // namespace loo
