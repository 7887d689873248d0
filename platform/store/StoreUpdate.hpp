#pragma once
// The app store's in-app update service: ask whether a newer version exists, start an immediate update,
// and complete it. Every step is asynchronous; the caller polls the returned request once per frame on
// the frame thread.
//
// The service is process-wide: StoreUpdate::CreateManager() makes a manager of the backend in use. Until
// a backend is set it is the "no store" one of builds that are not installed from a store: the check
// fails with "ServiceUnavailable", so no update is ever offered.

#include <functional>
#include <memory>
#include <string>

namespace plat {

enum class UpdateAvailability { Unknown, UpdateNotAvailable, UpdateAvailable };

struct AppUpdateInfo {
    UpdateAvailability m_availability = UpdateAvailability::Unknown;
};

struct AppUpdateOptions {
    bool m_immediate = true;
    bool m_allowAssetPackDeletion = false;
    static AppUpdateOptions Immediate(bool allowAssetPackDeletion) { return {true, allowAssetPackDeletion}; }
};

/// One asynchronous step of a store service.
class StoreStep {
public:
    virtual ~StoreStep() = default;
    virtual bool IsDone() const = 0;
    /// The error code's name once done; "" means success.
    virtual std::string Error() const = 0;
};

class AppUpdateInfoRequest : public StoreStep {
public:
    /// Once done without error: what the store says.
    virtual AppUpdateInfo Result() const = 0;
};

class AppUpdateRequest {
public:
    virtual ~AppUpdateRequest() = default;
    virtual bool IsDone() const = 0;
    /// From 0 to 1.
    virtual float DownloadProgress() const = 0;
};

class AppUpdateManager {
public:
    virtual ~AppUpdateManager() = default;
    virtual std::unique_ptr<AppUpdateInfoRequest> GetAppUpdateInfo() = 0;
    virtual std::unique_ptr<AppUpdateRequest> StartUpdate(const AppUpdateInfo& info,
                                                          const AppUpdateOptions& options) = 0;
    /// Installs what StartUpdate downloaded; the store then restarts the application.
    virtual std::unique_ptr<StoreStep> CompleteUpdate() = 0;
};

class StoreUpdate {
public:
    using Factory = std::function<std::unique_ptr<AppUpdateManager>()>;
    static std::unique_ptr<AppUpdateManager> CreateManager();
    /// Replaces the backend (tests, the game at start); empty restores the "no store" one.
    static void SetFactory(Factory factory);

    StoreUpdate() = delete;
};

class NoStoreUpdate final : public AppUpdateManager {
public:
    std::unique_ptr<AppUpdateInfoRequest> GetAppUpdateInfo() override;
    std::unique_ptr<AppUpdateRequest> StartUpdate(const AppUpdateInfo& info,
                                                  const AppUpdateOptions& options) override;
    std::unique_ptr<StoreStep> CompleteUpdate() override;
};

} // namespace plat
