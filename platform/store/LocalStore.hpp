#pragma once
// The local app store: its review dialog and its update screen drawn in the game window (PlatformUi),
// set up by the testers' settings (settings.json, "store"). Each request takes the configured latency in
// unscaled game time; the review dialog is done when the player submits a rating or taps "Not now"; an
// update downloads for kDownloadSeconds while its screen shows the progress, and its completion waits for
// the player's "Restart", which asks the application to restart (AppFacts::RequestRestart). Nothing is
// sent anywhere. Frame thread only.

#include "platform/settings/TesterSettings.hpp"
#include "platform/store/StoreReview.hpp"
#include "platform/store/StoreUpdate.hpp"

#include "engine/core/GameObject.hpp"

namespace plat {

class LocalStoreReview final : public StoreReview {
public:
    static constexpr const char* kTemplate = "platform/store-review";

    explicit LocalStoreReview(StoreSettings settings) : m_settings(settings) {}
    std::unique_ptr<ReviewRequest> RequestReviewFlow() override;
    std::unique_ptr<ReviewRequest> LaunchReviewFlow(const ReviewRequest& request) override;

private:
    StoreSettings m_settings;
};

class LocalStoreUpdate final : public AppUpdateManager {
public:
    static constexpr const char* kTemplate = "platform/store-update";
    static constexpr float kDownloadSeconds = 3.0f;

    explicit LocalStoreUpdate(StoreSettings settings) : m_settings(settings) {}
    ~LocalStoreUpdate() override;
    std::unique_ptr<AppUpdateInfoRequest> GetAppUpdateInfo() override;
    std::unique_ptr<AppUpdateRequest> StartUpdate(const AppUpdateInfo& info,
                                                  const AppUpdateOptions& options) override;
    std::unique_ptr<StoreStep> CompleteUpdate() override;

private:
    StoreSettings m_settings;
    /// The update screen, from the start of the download until the restart.
    eng::Ref<eng::GameObject> m_screen;
};

} // namespace plat
