/*
 * Holds the remotely controlled settings in m_values, filled first from the numbers cached on the
 * device and later from the remote service. Awake claims the single instance, loads the cache and
 * subscribes to the init event. That event starts the chain of fetch, activate and ParseData, in
 * which each step is begun by the callback of the one before. ParseData overwrites the values,
 * caches them and announces them last. Readers go through Current, which has an answer at every
 * stage.
 */
#include "game/services/RemoteConfig.hpp"

#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"

#include "engine/core/Log.hpp"
#include "platform/remoteconfig/RemoteConfig.hpp"

#include <cstdint>

namespace loo {

namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    // A text of white space alone has nothing to keep, and npos as a start position would make
    // substr throw.
    if (first == std::string::npos)
        return {};
    // For "  ab " first is 2 and the last kept position is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// The piece must not be empty: it would be found at start every time and the loop would not
// advance. Text that joins up through a removal is not searched again, so
// "LEVEL_LEVEL_TEST_TEST_5" gives "LEVEL_TEST_5".
std::string RemoveAll(std::string text, const std::string& piece) {
    // removed in one pass from the left: "LEVEL_TEST_LEVEL_TEST_12" gives "12"
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, start)) {
        out.append(text, start, at - start);
        start = at + piece.size();
    }
    out.append(text, start, std::string::npos);
    return out;
}

/// The low 32 bits of a remote number, as the cache keeps it.
int Low32(std::int64_t value) {
    // The unsigned steps cut the number modulo 2^32: 4294967297 becomes 1 and 4294967295 becomes
    // -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

} // namespace

// Splits the list at commas and keeps the keys for which lookup gives a value that is not blank.
// Keys and values are used exactly as written, spaces included; trimming serves only the blank
// tests.
std::map<std::string, std::string>
RemoteConfig::ParseTestLevels(const std::string& list,
                              const std::function<std::string(const std::string&)>& lookup) {
    std::map<std::string, std::string> table;
    // Without this return, the loop below would still look up one blank key, since it takes a key
    // before it tests for the end.
    if (Trim(list).empty())
        return table;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string key =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::string value = lookup(key);
        if (!Trim(value).empty()) {
            // two listed keys that come to one level name ("LEVEL_TEST_12", "LEVEL_TEST_LEVEL_TEST_12"):
            // the first listed stays
            if (!table.emplace(RemoveAll(key, "LEVEL_TEST_"), value).second)
                eng::Log::Warning("remote config: ", key, " names a level listed before; the first stays");
        }
        if (comma == std::string::npos)
            return table;
        // After a trailing comma start equals the length of the list, where substr still gives an
        // empty key instead of throwing.
        start = comma + 1;
    }
}

// The reference points into the living component, or to the built-in values while there is none,
// so callers should read from it and not keep it.
const RemoteConfigValues& RemoteConfig::Current() {
    static const RemoteConfigValues builtIn;
    const RemoteConfig* config = instance.Get();
    return config ? config->m_values : builtIn;
}

void RemoteConfig::Awake() {
    if (instance) {
        // two would fetch twice and cache over each other
        eng::Log::Error("remote config: a second RemoteConfig on \"", GetGameObject().GetName(),
                        "\" is ignored");
        return;
    }
    instance = this;
    // Comes before the subscription, so a fetch started by the event finds the defaults already
    // registered.
    SetDefault();
    m_hubs.Add(SystemController::initRemoteConfigEvent, this, &RemoteConfig::OnInit);
}

void RemoteConfig::OnDestroy() {
    m_hubs.Clear();
    // A second component turned away in Awake also ends here and must not clear the first one's
    // claim.
    if (instance.Get() == this)
        instance.Reset();
}

// Each field's present value is passed as the fallback for its own cache entry. Switches are
// cached as 1 or 0, and only exactly 1 reads back as on.
void RemoteConfig::SetDefault() {
    RemoteConfigValues& v = m_values;
    v.showAppOpen = MainModel::GetRemoteValue(KEY_SHOW_APP_OPEN, v.showAppOpen ? 1 : 0) == 1;
    v.levelShowInterstitial = MainModel::GetRemoteValue(KEY_SHOW_INTER_AT_LEVEL, v.levelShowInterstitial);
    v.levelShowPopupRateUs = MainModel::GetRemoteValue(KEY_SHOW_POPUP_RATE_US, v.levelShowPopupRateUs);
    v.levelShowInterstitialResume =
        MainModel::GetRemoteValue(KEY_SHOW_INTER_ON_RESUME_AT_LEVEL, v.levelShowInterstitialResume);
    v.showAdBanner = MainModel::GetRemoteValue(KEY_SHOW_ADS_BANNER, v.showAdBanner ? 1 : 0) == 1;
    v.showNoInternet = MainModel::GetRemoteValue(KEY_SHOW_NO_INTERNET, v.showNoInternet ? 1 : 0) == 1;

    // The service gets the values just read from the cache as its defaults, not the built-in ones.
    plat::RemoteValues defaults;
    defaults.emplace(KEY_SHOW_INTER_AT_LEVEL, std::int64_t{v.levelShowInterstitial});
    defaults.emplace(KEY_SHOW_POPUP_RATE_US, std::int64_t{v.levelShowPopupRateUs});
    defaults.emplace(KEY_SHOW_INTER_ON_RESUME_AT_LEVEL, std::int64_t{v.levelShowInterstitialResume});
    defaults.emplace(KEY_SHOW_ADS_BANNER, v.showAdBanner);
    defaults.emplace(KEY_SHOW_NO_INTERNET, v.showNoInternet);
    defaults.emplace(KEY_LEVEL_TEST_LIST, std::string());
    defaults.emplace(KEY_SHOW_APP_OPEN, v.showAppOpen);
    plat::RemoteConfigService::DefaultInstance().SetDefaults(std::move(defaults));
}

void RemoteConfig::OnInit() {
    FetchDataAsync();
}

void RemoteConfig::FetchDataAsync() {
    // the continuations may come after this component is gone (a quit during the fetch): then nothing
    plat::RemoteConfigService::DefaultInstance().Fetch(
        [self = eng::Ref<RemoteConfig>(this)](const eng::Status&) {
            // The fetch status is not looked at: a failed fetch also goes on to activate and
            // parse, so the loaded event does not prove that new values arrived.
            if (RemoteConfig* config = self.Get())
                config->FetchComplete();
        });
}

void RemoteConfig::FetchComplete() {
    plat::RemoteConfigService::DefaultInstance().Activate([self = eng::Ref<RemoteConfig>(this)](bool) {
        if (RemoteConfig* config = self.Get())
            config->ParseData();
    });
}

void RemoteConfig::ParseData() {
    const plat::RemoteConfigService& service = plat::RemoteConfigService::DefaultInstance();
    const auto cacheLevel = [&](const char* key, int& field) {
        // The cache is written from the field, after the cut to 32 bits, so the next start reads
        // the same number that this run uses.
        field = Low32(service.GetValue(key).LongValue());
        MainModel::SetRemoteValue(key, field);
    };
    const auto cacheSwitch = [&](const char* key, bool& field) {
        field = service.GetValue(key).BooleanValue();
        MainModel::SetRemoteValue(key, field ? 1 : 0);
    };
    RemoteConfigValues& v = m_values;
    cacheLevel(KEY_SHOW_INTER_AT_LEVEL, v.levelShowInterstitial);
    cacheLevel(KEY_SHOW_POPUP_RATE_US, v.levelShowPopupRateUs);
    cacheLevel(KEY_SHOW_INTER_ON_RESUME_AT_LEVEL, v.levelShowInterstitialResume);
    cacheSwitch(KEY_SHOW_ADS_BANNER, v.showAdBanner);
    cacheSwitch(KEY_SHOW_NO_INTERNET, v.showNoInternet);
    v.testLevels =
        ParseTestLevels(service.GetValue(KEY_LEVEL_TEST_LIST).StringValue(),
                        [&](const std::string& key) { return service.GetValue(key).StringValue(); });
    cacheSwitch(KEY_SHOW_APP_OPEN, v.showAppOpen);
    // All values are set and flushed before the event, so its listeners find both m_values and the
    // cache complete.
    MainModel::FlushRemoteValues();
    SystemController::LoadConfigSuccess();
}

} // namespace loo
