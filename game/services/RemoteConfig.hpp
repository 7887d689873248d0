#pragma once
// Values with which the publisher tunes advertising and a few behaviours without a release. The one
// component of the run owns them; readers take them from RemoteConfig::Current(), which gives the
// built-in defaults while there is no component (a tool that plays levels without the loading scene, a
// test), so nothing a run or a test set lingers for the next. Three stages a run, and readers always see
// the latest reached, since nothing waits for the network:
//   1. the built-in defaults below, when the component is created;
//   2. the values the previous run cached in the preference store, at once on creation (with the loading
//      scene, before the start-up sequence);
//   3. the values of the remote service, once the start-up sequence has asked for them
//      (SystemController::initRemoteConfigEvent) and the fetch and its activation have finished, in
//      whatever way: a failed fetch leaves the values the service held active (those an earlier run
//      activated, else the defaults of stage 2). Then the six scalars are cached for the next run and
//      SystemController::LoadConfigSuccess() is raised.
// A fetch that never finishes leaves stage 2 in force and raises nothing. The test-level table is empty
// until stage 3 and is never cached.
//
// Remote keys: SHOW_INTER_AT_LEVEL, LEVEL_SHOW_POPUP_RATE_US, SHOW_INTER_ON_RESUME_AT_LEVEL (whole
// numbers, kept as their low 32 bits), SHOW_ADS_BANNER, SHOW_NO_INTERNET, SHOW_APP_OPEN (switches) and
// LEVEL_TEST_LIST: a comma-separated list of further keys "LEVEL_TEST_<level name>", each holding the name
// of the level that replaces that level.
//
// The component lives on a scene object that survives scene loads. Frame thread only: the service hands
// its completions over through the main-thread queue. Its operations are defined above the hubs and the
// player model (game/appservices/RemoteConfig.cpp), which call them; the class is declared here, below
// them, because the player model, the screens and the overlays read the values.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"

#include <functional>
#include <map>
#include <string>

namespace loo {

/// The tuned values, each starting at its built-in default.
struct RemoteConfigValues {
    bool showAppOpen = false;
    int levelShowInterstitial = 1;
    int levelShowPopupRateUs = 10;
    /// Fetched and cached only; nothing in the game reads it.
    int levelShowInterstitialResume = 5;
    bool showAdBanner = true;
    bool showNoInternet = true;
    /// Level name → the name of the level that replaces it.
    std::map<std::string, std::string> testLevels;
};

class RemoteConfig : public eng::Component {
    LOO_COMPONENT(RemoteConfig, eng::Component)
public:
    static constexpr const char* KEY_SHOW_APP_OPEN = "SHOW_APP_OPEN";

    /// The run's component, from its Awake until it goes; a second one is refused (logged) and owns
    /// values nobody reads.
    static inline eng::Ref<RemoteConfig> instance;

    /// The values in force: the component's, or the built-in defaults while there is none.
    static const RemoteConfigValues& Current();

    /// This component's values; the stages above write them on the frame thread.
    RemoteConfigValues m_values;

    /// The test table of a LEVEL_TEST_LIST value, each listed key read with `lookup`: blank (or only white
    /// space) lists nothing; otherwise every piece between commas is a key, untrimmed; a key whose value
    /// is missing or blank is skipped; the table key is the listed key with every "LEVEL_TEST_" removed.
    static std::map<std::string, std::string>
    ParseTestLevels(const std::string& list, const std::function<std::string(const std::string&)>& lookup);

    void Awake() override;
    void OnDestroy() override;

    /// Stage 2: the cached values over the current ones, then the in-app defaults of the service.
    void SetDefault();
    /// Hub handler: initRemoteConfigEvent.
    void OnInit();
    /// Starts the fetch chain: fetch, then FetchComplete, then ParseData, each continuation on the frame
    /// thread whatever the outcome of the step before.
    void FetchDataAsync();
    /// Asks the service to activate what it fetched.
    void FetchComplete();
    /// Stage 3: reads the service's values into the fields, caches them, raises LoadConfigSuccess.
    void ParseData();

    static void Reflect(eng::TypeBuilder<RemoteConfig>&) {}

private:
    static constexpr const char* KEY_SHOW_INTER_AT_LEVEL = "SHOW_INTER_AT_LEVEL";
    static constexpr const char* KEY_SHOW_POPUP_RATE_US = "LEVEL_SHOW_POPUP_RATE_US";
    static constexpr const char* KEY_SHOW_INTER_ON_RESUME_AT_LEVEL = "SHOW_INTER_ON_RESUME_AT_LEVEL";
    static constexpr const char* KEY_SHOW_ADS_BANNER = "SHOW_ADS_BANNER";
    static constexpr const char* KEY_SHOW_NO_INTERNET = "SHOW_NO_INTERNET";
    static constexpr const char* KEY_LEVEL_TEST_LIST = "LEVEL_TEST_LIST";

    eng::Subscriptions m_hubs;
};

} // namespace loo
