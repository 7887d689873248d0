#pragma once
// The app-open ads service and the consent form in front of it, as the game's app-open ads component sees
// them: ask for the player's consent, start the service, load an ad for one ad unit, show it, and listen
// to what the shown ad reports.
//
// Contract for implementations:
// - every operation is called on the frame thread and returns at once;
// - every callback and notification runs on the frame thread, at the start of a frame, never from inside
//   the call that caused it: a backend that works on another thread hands over through
//   eng::MainThreadQueue first;
// - a callback or notification whose service (or ad) is gone by then is dropped.
//
// The backends in use are process-wide (AppOpenServices). Until one is set they are the "no service"
// backends of builds without app-open ads: the consent step finds no form to show and allows ads, the
// service starts, and every load fails with "no app-open ads service", so nothing is ever shown.

#include "engine/core/Event.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace plat {

struct AppOpenError {
    int m_code = 0;
    std::string m_message;
};

/// One loaded app-open ad. Its notifications are raised after Show, in the order opened, paid and
/// impression, clicked (on a tap), closed; or failed alone when it cannot open.
class AppOpenAd {
public:
    struct Notifications {
        /// Value in micro-units of the currency, and the currency's code.
        eng::Event<std::int64_t, std::string> paid;
        eng::Event<> impressionRecorded;
        eng::Event<> clicked;
        eng::Event<> fullScreenContentOpened;
        eng::Event<> fullScreenContentClosed;
        eng::Event<AppOpenError> fullScreenContentFailed;
    };

    explicit AppOpenAd(std::string adUnitId) : m_adUnitId(std::move(adUnitId)) {}
    virtual ~AppOpenAd() = default;
    AppOpenAd(const AppOpenAd&) = delete;
    AppOpenAd& operator=(const AppOpenAd&) = delete;

    const std::string& AdUnitId() const { return m_adUnitId; }
    Notifications& Events() { return m_events; }
    /// Opens the ad over the whole window. An ad is shown at most once; a second Show fails.
    virtual void Show() = 0;

private:
    std::string m_adUnitId;
    Notifications m_events;
};

/// Runs with the error, or with none on success.
using ConsentCallback = std::function<void(std::optional<AppOpenError>)>;

class ConsentService {
public:
    virtual ~ConsentService() = default;
    /// Asks what consent this player needs; `tagForUnderAgeOfConsent` marks a child's device.
    virtual void RequestConsentInfoUpdate(bool tagForUnderAgeOfConsent, ConsentCallback done) = 0;
    /// Shows the consent form when the update said one is needed (and no answer is known yet); `dismissed`
    /// runs when the player has answered it, or at once in the next frame when none was needed.
    virtual void LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) = 0;
    /// Whether ads may be requested with what the player answered (or without consent, where none is
    /// needed). False before the first update.
    virtual bool CanRequestAds() const = 0;
};

class AppOpenAdService {
public:
    using LoadCallback =
        std::function<void(std::shared_ptr<AppOpenAd> ad, std::optional<AppOpenError> error)>;

    virtual ~AppOpenAdService() = default;
    /// Starts the service; `done` runs when it is up.
    virtual void Initialize(std::function<void()> done) = 0;
    /// iOS: pause the application while an ad covers it.
    virtual void SetIOSAppPauseOnBackground(bool pause) = 0;
    /// Loads an ad for the unit; `done` gets the ad, or none and the error.
    virtual void Load(const std::string& adUnitId, LoadCallback done) = 0;
};

class NoConsentService final : public ConsentService {
public:
    void RequestConsentInfoUpdate(bool tagForUnderAgeOfConsent, ConsentCallback done) override;
    void LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) override;
    bool CanRequestAds() const override { return m_updated; }

private:
    bool m_updated = false;
};

class NoAppOpenAdService final : public AppOpenAdService {
public:
    void Initialize(std::function<void()> done) override;
    void SetIOSAppPauseOnBackground(bool) override {}
    void Load(const std::string& adUnitId, LoadCallback done) override;
};

class AppOpenServices {
public:
    static ConsentService& Consent();
    static AppOpenAdService& Ads();
    /// Replace the backends (the game at start, tests); null restores the "no service" one.
    static void SetConsent(std::unique_ptr<ConsentService> consent);
    static void SetAds(std::unique_ptr<AppOpenAdService> ads);

    AppOpenServices() = delete;
};

} // namespace plat
