/*
 * Configures and starts the attribution service when the start-up event arrives, and routes its
 * notices to four methods that log them. OnInit does the whole job in one pass: host and debug
 * switch, then the optional listener, then Init and Start. The component keeps no state of its own
 * beyond the editor fields and its hub subscription.
 */
#include "game/appservices/AttributionManager.hpp"

#include "game/core/MainController.hpp"
#include "game/types/BuildSettings.hpp"

#include "platform/analytics/Analytics.hpp"

namespace loo {

void AttributionManager::Awake() {
    m_hubs.Add(SystemController::initAttributionEvent, this, &AttributionManager::OnInit);
}

void AttributionManager::OnDestroy() {
    m_hubs.Clear();
}

void AttributionManager::OnInit() {
    plat::IAttributionService& service = plat::Services::Attribution();
    service.SetHost("", build::kAttributionHost);
    service.SetIsDebug(isDebug);
    plat::AttributionListener listener;
    // With the switch off the listener stays empty, and Init receives it that way.
    if (getConversionData) {
        // the notice may arrive after this component is gone: the Ref reads empty then
        listener = [self = eng::Ref<AttributionManager>(this)](plat::AttributionNotice notice,
                                                               const std::string& text) {
            AttributionManager* manager = self.Get();
            if (!manager)
                return;
            // Both failure notices carry their error in the same text argument that holds the data
            // on success.
            switch (notice) {
            case plat::AttributionNotice::ConversionData:
                manager->onConversionDataSuccess(text);
                break;
            case plat::AttributionNotice::ConversionDataFailed:
                manager->onConversionDataFail(text);
                break;
            case plat::AttributionNotice::AppOpenAttribution:
                manager->onAppOpenAttribution(text);
                break;
            case plat::AttributionNotice::AppOpenAttributionFailed:
                manager->onAppOpenAttributionFailure(text);
                break;
            }
        };
    }
    // Each value falls back separately, so a scene may set its own devKey and still take the
    // application identifier from the build settings. The listener is moved and must not be used
    // after this call.
    service.Init(devKey.empty() ? std::string(build::kAttributionKey) : devKey,
                 appID.empty() ? std::string(build::kApplicationId) : appID, std::move(listener));
    service.Start();
}

void AttributionManager::onConversionDataSuccess(const std::string& data) {
    plat::Services::Attribution().Log("didReceiveConversionData", data);
}
void AttributionManager::onConversionDataFail(const std::string& error) {
    plat::Services::Attribution().Log("didReceiveConversionDataWithError", error);
}
void AttributionManager::onAppOpenAttribution(const std::string& data) {
    plat::Services::Attribution().Log("onAppOpenAttribution", data);
}
void AttributionManager::onAppOpenAttributionFailure(const std::string& error) {
    plat::Services::Attribution().Log("onAppOpenAttributionFailure", error);
}

} // namespace loo
