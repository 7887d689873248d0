/*
 * Gets the player's consent, starts the app-open service, then loads an ad and shows it. The work
 * is a chain of callbacks: OnInit asks for consent, AfterConsent starts the service,
 * OnSdkInitialized begins the load, and OnAdLoaded keeps the ad or moves to the next tier. An ad
 * that closes or fails to open is dropped and another load begins. The service callbacks hold a
 * Ref and check it, while the handlers on the ad capture this and depend on m_adEvents being
 * cleared in OnDestroy.
 */
#include "game/appservices/AppOpenAdManager.hpp"

#include "game/appservices/AdsManager.hpp"
#include "game/core/MainController.hpp"
#include "game/services/RemoteConfig.hpp"
#include "game/types/BuildSettings.hpp"

#include "engine/core/Log.hpp"
#include "platform/appopen/AppOpenAds.hpp"

namespace loo {

const std::string AppOpenAdManager::ID_TIER_1 = build::kAppOpenTier1;
const std::string AppOpenAdManager::ID_TIER_2 = build::kAppOpenTier2;
const std::string AppOpenAdManager::ID_TIER_3 = build::kAppOpenTier3;

void AppOpenAdManager::Awake() {
    eng::DontDestroyOnLoad(&GetGameObject());
    instance = this;
    m_hubs.Add(SystemController::initAppOpenEvent, this, &AppOpenAdManager::OnInit);
    // the ads manager asks on each return to the foreground; the answer says whether this took it
    AdsManager::s_appOpenResume = [] {
        // Reads instance at call time instead of capturing this, so the hook follows the newest
        // component and finds nothing once that one is gone.
        AppOpenAdManager* manager = instance.Get();
        if (!manager || !manager->ConfigResumeApp)
            return false;
        // The resume counts as taken even when no ad can be shown, for example because it has
        // expired; no interstitial replaces it then.
        manager->ShowAdIfAvailable();
        return true;
    };
}

void AppOpenAdManager::OnDestroy() {
    m_hubs.Clear();
    m_adEvents.Clear();
    // Awake of a newer component has already replaced instance and the hook, so an older one that
    // goes later must leave both alone.
    if (instance.Get() == this) {
        instance.Reset();
        AdsManager::s_appOpenResume = nullptr;
    }
}

bool AppOpenAdManager::IsAdAvailable() const {
    if (!ad)
        return false;
    // Fractional hours, compared strictly: an ad loaded at 10:00 gives 3.5 at 13:30 and is
    // available, but gives 4.0 at 14:00 and is not.
    const double hours = std::chrono::duration<double, std::ratio<3600>>(Now() - loadTime).count();
    return hours < kAdLifetimeHours;
}

void AppOpenAdManager::OnInit() {
    if (m_consentRunning)
        return;
    // Stays set across both waits, the information update and the form. Each outcome below has to
    // release it, or later calls to OnInit would return at once.
    m_consentRunning = true;
    eng::Ref<AppOpenAdManager> self(this);
    plat::AppOpenServices::Consent().RequestConsentInfoUpdate(
        false, [self](std::optional<plat::AppOpenError> error) {
            AppOpenAdManager* manager = self.Get();
            if (!manager)
                return;
            if (error) {
                manager->m_consentRunning = false;
                eng::Log::Info("AppOpenAdManager: Consent error - ", error->m_message);
                return;
            }
            plat::AppOpenServices::Consent().LoadAndShowConsentFormIfRequired(
                [self](std::optional<plat::AppOpenError> formError) {
                    AppOpenAdManager* m = self.Get();
                    if (!m)
                        return;
                    m->m_consentRunning = false;
                    if (formError) {
                        eng::Log::Info("AppOpenAdManager: Consent form error - ", formError->m_message);
                        return;
                    }
                    m->AfterConsent();
                });
        });
}

void AppOpenAdManager::AfterConsent() {
    if (!plat::AppOpenServices::Consent().CanRequestAds()) {
        // Counts the first-open show as used up, so an ad that loads later in this run waits for a
        // return to the foreground.
        showFirstOpen = true;
        SystemController::InitAds();
        return;
    }
    if (!RemoteConfig::Current().showAppOpen) {
        showFirstOpen = true;
        return;
    }
    // This point can be reached more than once, because ShowAdIfAvailable repeats the consent step
    // until the service is up. The flag is not reset, so only the first pass starts the service.
    if (!m_sdkStarting) {
        m_sdkStarting = true;
        eng::Ref<AppOpenAdManager> self(this);
        plat::AppOpenServices::Ads().Initialize([self] {
            if (AppOpenAdManager* manager = self.Get())
                manager->OnSdkInitialized();
        });
    }
    SystemController::InitAds();
}

void AppOpenAdManager::OnSdkInitialized() {
    // From here on ShowAdIfAvailable looks at the loaded ad instead of going back to the consent
    // step.
    m_initStatus = true;
    plat::AppOpenServices::Ads().SetIOSAppPauseOnBackground(true);
    LoadAd();
}

void AppOpenAdManager::LoadAd() {
    LoadAOA();
}

void AppOpenAdManager::LoadAOA() {
    eng::Log::Info("Start request Open App Ads Tier ", tierIndex);
    const std::string& unit = tierIndex == 2 ? ID_TIER_2 : tierIndex == 3 ? ID_TIER_3 : ID_TIER_1;
    eng::Ref<AppOpenAdManager> self(this);
    plat::AppOpenServices::Ads().Load(
        unit, [self](std::shared_ptr<plat::AppOpenAd> loaded, std::optional<plat::AppOpenError> error) {
            if (AppOpenAdManager* manager = self.Get())
                manager->OnAdLoaded(std::move(loaded), error);
        });
}

void AppOpenAdManager::OnAdLoaded(std::shared_ptr<plat::AppOpenAd> loaded,
                                  const std::optional<plat::AppOpenError>& error) {
    if (error || !loaded) {
        eng::Log::Info("Failed to load the ad. (reason: ", error ? error->m_message : std::string("no ad"),
                       "), tier ", tierIndex);
        // With every load failing, the index goes 1, 2, 3 and then 4, which ends the chain after
        // three requests.
        ++tierIndex;
        if (tierIndex > 3) {
            // the chain ends here; the next close starts it again from the first tier
            tierIndex = 1;
            return;
        }
        LoadAOA();
        return;
    }
    // These handlers sit on the previous ad's events, so they go before the assignment below can
    // release that ad.
    m_adEvents.Clear();
    ad = std::move(loaded);
    tierIndex = 1;
    // Must be set before the show below: IsAdAvailable measures from it, and the initial value,
    // the clock's epoch, would make a fresh ad look decades old.
    loadTime = Now();
    if (!showFirstOpen && configOpenApp) {
        ShowAdIfAvailable();
        showFirstOpen = true;
    }
}

void AppOpenAdManager::DropAd() {
    // the handlers go first: they are registered on the ad's own events
    m_adEvents.Clear();
    ad.reset();
}

void AppOpenAdManager::ShowAdIfAvailable() {
    if (!m_initStatus) {
        OnInit();
        return;
    }
    if (!IsAdAvailable() || isShowingAd)
        return;
    // The events belong to the ad, so this reference is good only until DropAd releases it.
    plat::AppOpenAd::Notifications& events = ad->Events();
    // one set of handlers per ad: a second show of the same ad must not double every reaction
    m_adEvents.Clear();
    m_adEvents
        .Add(events.paid,
             [](std::int64_t micros, const std::string& currency) {
                 eng::Log::Info("App open ad paid ", micros, " ", currency, ".");
             })
        .Add(events.impressionRecorded, [] { eng::Log::Info("App open ad recorded an impression."); })
        .Add(events.clicked, [] { eng::Log::Info("App open ad was clicked."); })
        .Add(events.fullScreenContentOpened,
             [this] {
                 eng::Log::Info("App open ad full screen content opened.");
                 isShowingAd = true;
             })
        .Add(events.fullScreenContentClosed,
             [this] {
                 eng::Log::Info("App open ad full screen content closed.");
                 DropAd();
                 isShowingAd = false;
                 LoadAd();
             })
        .Add(events.fullScreenContentFailed, [this](const plat::AppOpenError& error) {
            eng::Log::Error("App open ad failed to open full screen content with error : ", error.m_message);
            DropAd();
            LoadAd();
        });
    // Comes after the registrations, so that an event raised during the call already finds its
    // handler.
    ad->Show();
}

} // namespace loo
