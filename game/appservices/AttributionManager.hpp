#pragma once
// Starts the attribution service when the start-up sequence asks for it (SystemController's
// initAttributionEvent); from then on the service sends the events that TrackingManager reports, and
// those reported before the start follow at once. With getConversionData the component registers
// itself as the listener; its four notifications only write a line through the service's own log.
//
// Lives on a scene object that survives scene loads, created with the loading screen. Frame thread
// only: the service hands its notifications over through the main-thread queue.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"

#include <string>

namespace loo {

class AttributionManager : public eng::Component {
    LOO_COMPONENT(AttributionManager, eng::Component)
public:
    /// The service's developer key and the application identifier (editor); empty takes the build
    /// setting, so the publisher's key lives in one place.
    std::string devKey;
    std::string appID;
    bool isDebug = false;
    bool getConversionData = true;

    void Awake() override;
    void OnDestroy() override;

    /// Hub handler: initAttributionEvent.
    void OnInit();

    // listener notifications
    void onConversionDataSuccess(const std::string& data);
    void onConversionDataFail(const std::string& error);
    void onAppOpenAttribution(const std::string& data);
    void onAppOpenAttributionFailure(const std::string& error);

    static void Reflect(eng::TypeBuilder<AttributionManager>& t) {
        t.Field("devKey", &AttributionManager::devKey)
            .Field("appID", &AttributionManager::appID)
            .Field("isDebug", &AttributionManager::isDebug)
            .Field("getConversionData", &AttributionManager::getConversionData);
    }

private:
    eng::Subscriptions m_hubs;
};

} // namespace loo
