/*
 * Turns the text of a JSON file into a TesterSettings and pushes part of the result into
 * process-wide state. One JsonReader passes through the section readers, which write accepted
 * values straight into the caller's structs and leave their faults with the reader; Read then
 * turns the collected faults into one status. Because the target starts out holding the defaults,
 * a refused or absent key needs no repair afterwards. Parse and Load drop a partly filled result
 * when there is a fault, while LoadOrDefaults keeps it and logs. Apply comes last and acts on a
 * finished object.
 */
#include "platform/settings/TesterSettings.hpp"

#include "platform/appfacts/AppFacts.hpp"
#include "platform/reachability/Reachability.hpp"
#include "platform/remoteconfig/RemoteConfig.hpp"

#include "engine/core/JsonReader.hpp"
#include "engine/core/Log.hpp"

#include <fstream>
#include <sstream>

namespace plat {

namespace {

// Each read is folded in with ok &= rather than &&, because &= evaluates its right side even when
// ok is already false. A bad "service" therefore doesn't stop "fill" or "latency" from being read
// and reported in the same run.
bool ReadAds(eng::JsonReader& reader, const nlohmann::json& j, AdsSettings& out) {
    if (!reader.IsObject(j))
        return false;
    reader.CheckKeys(j, {"service", "fill", "latency", "bannerLoadFailures", "interstitialLoadFailures",
                         "rewardedLoadFailures", "interstitialShowFails", "rewardedShowFails", "rewardOrder",
                         "interstitialCloseAfter", "rewardedLength", "bannerRevenue", "interstitialRevenue",
                         "rewardedRevenue"});
    bool ok = true;
    // The field is assigned only after the name has matched one of the two spellings, so a wrong
    // word leaves the default service in place. The comparison is exact, so "Local" is refused.
    ok &= reader.Optional(j, "service", [&](const nlohmann::json& v) {
        std::string name;
        if (!reader.String(v, name))
            return false;
        if (name == "local" || name == "none") {
            out.m_service = name == "local" ? AdsSettings::Service::Local : AdsSettings::Service::None;
            return true;
        }
        reader.Fail("expected \"local\" or \"none\"");
        return false;
    });
    ok &= reader.Optional(j, "rewardOrder", [&](const nlohmann::json& v) {
        std::string name;
        if (!reader.String(v, name))
            return false;
        if (name == "rewardedFirst" || name == "closedFirst") {
            out.m_rewardOrder = name == "rewardedFirst" ? AdsSettings::RewardOrder::RewardedFirst
                                                        : AdsSettings::RewardOrder::ClosedFirst;
            return true;
        }
        reader.Fail("expected \"rewardedFirst\" or \"closedFirst\"");
        return false;
    });
    using eng::JsonRange;
    ok &= reader.OptionalNumber(j, "fill", JsonRange::From(0, 1), out.m_fill);
    ok &= reader.OptionalNumber(j, "latency", JsonRange::From(0, AdsSettings::kMaxLatencySeconds),
                                out.m_latencySeconds);
    ok &= reader.OptionalNumber(j, "interstitialCloseAfter",
                                JsonRange::From(0, AdsSettings::kMaxCloseAfterSeconds),
                                out.m_interstitialCloseAfterSeconds);
    ok &= reader.OptionalNumber(j, "rewardedLength", JsonRange::From(1, AdsSettings::kMaxRewardedSeconds),
                                out.m_rewardedSeconds);
    // The pairs in a braced list must all have one type, so the fields are grouped by what slot
    // points to: double here, int for the failure counts, bool for the show failures. A new field
    // goes into the loop of its own type.
    for (auto [key, slot] : {std::pair{"bannerRevenue", &out.m_bannerRevenue},
                             std::pair{"interstitialRevenue", &out.m_interstitialRevenue},
                             std::pair{"rewardedRevenue", &out.m_rewardedRevenue}})
        ok &= reader.OptionalNumber(j, key, JsonRange::From(0, AdsSettings::kMaxRevenue), *slot);
    // The lambda copies the pointer with slot = slot because C++17 doesn't let a lambda capture a
    // structured binding directly; the copy still points at the field in out.
    for (auto [key, slot] : {std::pair{"bannerLoadFailures", &out.m_bannerLoadFailures},
                             std::pair{"interstitialLoadFailures", &out.m_interstitialLoadFailures},
                             std::pair{"rewardedLoadFailures", &out.m_rewardedLoadFailures}})
        ok &= reader.Optional(j, key, [&, slot = slot](const nlohmann::json& v) {
            // The number is read into a 64-bit local and narrowed only after the range check. The
            // upper bound of 1000 fits an int, so the cast loses nothing, and a refused number
            // never reaches the field.
            std::int64_t n = 0;
            if (!reader.WholeNumber(v, 0, AdsSettings::kMaxFailures, n))
                return false;
            *slot = static_cast<int>(n);
            return true;
        });
    for (auto [key, slot] : {std::pair{"interstitialShowFails", &out.m_interstitialShowFails},
                             std::pair{"rewardedShowFails", &out.m_rewardedShowFails}})
        ok &= reader.Optional(j, key,
                              [&, slot = slot](const nlohmann::json& v) { return reader.Bool(v, *slot); });
    return ok;
}

// Shared by the app-open tiers and the store. The ads section checks against
// AdsSettings::kMaxLatencySeconds instead; both are 30 now, but changing one doesn't move the
// other.
bool Latency(eng::JsonReader& reader, const nlohmann::json& j, const char* key, double& out) {
    return reader.OptionalNumber(j, key, eng::JsonRange::From(0, TesterSettings::kMaxLatencySeconds), out);
}

bool Flag(eng::JsonReader& reader, const nlohmann::json& j, const char* key, bool& out) {
    return reader.Optional(j, key, [&](const nlohmann::json& v) { return reader.Bool(v, out); });
}

// Returns nothing, like the section readers below it: the bools inside only answer Optional, and
// Read decides success from the faults the reader holds.
void ReadPlatform(eng::JsonReader& reader, const nlohmann::json& doc, PlatformSettings& out) {
    reader.Optional(doc, "platform", [&](const nlohmann::json& j) {
        if (!reader.IsObject(j))
            return false;
        reader.CheckKeys(j, {"simulate"});
        return reader.Optional(j, "simulate", [&](const nlohmann::json& v) {
            std::string name;
            if (!reader.String(v, name))
                return false;
            std::optional<Platform> platform = PlatformFromName(name);
            // The message lists the accepted names by hand, so it has to follow PlatformFromName
            // when that learns a new one.
            if (!platform) {
                reader.Fail("expected \"desktop\", \"android\" or \"ios\", not " + eng::JsonDescribe(v));
                return false;
            }
            out.m_simulate = *platform;
            return true;
        });
    });
}

void ReadAppOpen(eng::JsonReader& reader, const nlohmann::json& doc, AppOpenSettings& out) {
    reader.Optional(doc, "appOpen", [&](const nlohmann::json& j) {
        if (!reader.IsObject(j))
            return false;
        reader.CheckKeys(j, {"tiers", "showFails"});
        reader.Optional(j, "tiers", [&](const nlohmann::json& tiers) {
            if (!reader.IsArray(tiers))
                return false;
            // one entry per ad unit: a shorter or longer list is a tester's mistake, not a wish
            if (tiers.size() != AppOpenSettings::kTiers) {
                reader.Fail("expected 3 tiers, not " + std::to_string(tiers.size()));
                return false;
            }
            bool ok = true;
            for (std::size_t i = 0; i < tiers.size(); ++i) {
                // Has to be a named object: it lives until the end of this pass, the continue
                // included, whereas an unnamed temporary would be gone before the entry's checks
                // run.
                eng::JsonReader::At at(reader, i);
                const nlohmann::json& tier = tiers[i];
                if (!reader.IsObject(tier)) {
                    ok = false;
                    continue;
                }
                reader.CheckKeys(tier, {"fill", "latency"});
                // The read stands to the left of && so that it runs even after an earlier fault.
                // Fields are stored one by one: with {"fill": 2, "latency": 3} as the first tier,
                // the fill is refused and stays 0.6 while the latency becomes 3.
                ok = reader.OptionalNumber(tier, "fill", eng::JsonRange::From(0, 1), out.m_tiers[i].m_fill) &&
                     ok;
                ok = Latency(reader, tier, "latency", out.m_tiers[i].m_latencySeconds) && ok;
            }
            return ok;
        });
        return Flag(reader, j, "showFails", out.m_showFails);
    });
}

void ReadConsent(eng::JsonReader& reader, const nlohmann::json& doc, ConsentSettings& out) {
    reader.Optional(doc, "consent", [&](const nlohmann::json& j) {
        if (!reader.IsObject(j))
            return false;
        reader.CheckKeys(j, {"required", "updateFails", "formFails"});
        // In this chain too the new read comes before && ok; written the other way round, a bad
        // "required" would hide faults in the two flags after it.
        bool ok = Flag(reader, j, "required", out.m_required);
        ok = Flag(reader, j, "updateFails", out.m_updateFails) && ok;
        return Flag(reader, j, "formFails", out.m_formFails) && ok;
    });
}

void ReadStore(eng::JsonReader& reader, const nlohmann::json& doc, StoreSettings& out) {
    reader.Optional(doc, "store", [&](const nlohmann::json& j) {
        if (!reader.IsObject(j))
            return false;
        reader.CheckKeys(j, {"updateAvailable", "checkFails", "reviewFails", "latency"});
        bool ok = Flag(reader, j, "updateAvailable", out.m_updateAvailable);
        ok = Flag(reader, j, "checkFails", out.m_checkFails) && ok;
        ok = Flag(reader, j, "reviewFails", out.m_reviewFails) && ok;
        return Latency(reader, j, "latency", out.m_latencySeconds) && ok;
    });
}

void ReadRemoteConfig(eng::JsonReader& reader, const nlohmann::json& doc, RemoteConfigSettings& out) {
    reader.Optional(doc, "remoteConfig", [&](const nlohmann::json& j) {
        if (!reader.IsObject(j))
            return false;
        reader.CheckKeys(j, {"url", "timeoutMs"});
        reader.Optional(j, "url", [&](const nlohmann::json& v) {
            std::string url;
            if (!reader.String(v, url))
                return false;
            // An empty address skips CheckRemoteUrl because it is a valid choice, meaning no
            // fetch. It is still stored, so m_url then holds an empty string, which differs from
            // the nullopt left when the key is absent.
            if (!url.empty()) {
                if (eng::Status allowed = CheckRemoteUrl(url); !allowed) {
                    reader.Fail(allowed.ErrorText());
                    return false;
                }
            }
            out.m_url = url;
            return true;
        });
        return reader.Optional(j, "timeoutMs", [&](const nlohmann::json& v) {
            std::int64_t ms = 0;
            if (!reader.WholeNumber(v, RemoteConfigSettings::kMinTimeoutMs,
                                    RemoteConfigSettings::kMaxTimeoutMs, ms))
                return false;
            out.m_timeoutMs = static_cast<int>(ms);
            return true;
        });
    });
}

} // namespace

eng::Status TesterSettings::Read(std::string_view text, const std::string& source, TesterSettings& out) {
    eng::JsonReader reader(source);
    std::optional<nlohmann::json> doc = reader.Parse(text);
    if (doc && reader.IsObject(*doc)) {
        // A section needs its name in this list as well as a branch below; with the branch alone,
        // a file using it would be reported as having an unknown key.
        reader.CheckKeys(
            *doc, {"network", "screen", "platform", "appOpen", "consent", "store", "remoteConfig", "ads"});
        reader.Optional(*doc, "ads", [&](const nlohmann::json& j) { return ReadAds(reader, j, out.m_ads); });
        reader.Optional(*doc, "network", [&](const nlohmann::json& j) {
            if (!reader.IsObject(j))
                return false;
            reader.CheckKeys(j, {"forceOffline"});
            return reader.Optional(j, "forceOffline", [&](const nlohmann::json& v) {
                return reader.Bool(v, out.m_network.m_forceOffline);
            });
        });
        reader.Optional(*doc, "screen", [&](const nlohmann::json& j) {
            if (!reader.IsObject(j))
                return false;
            reader.CheckKeys(j, {"safeAreaLeft"});
            return reader.Optional(j, "safeAreaLeft", [&](const nlohmann::json& v) {
                std::int64_t left = 0;
                if (!reader.WholeNumber(v, 0, kMaxSafeAreaLeft, left))
                    return false;
                out.m_screen.m_safeAreaLeft = static_cast<int>(left);
                return true;
            });
        });
        ReadPlatform(reader, *doc, out.m_platform);
        ReadAppOpen(reader, *doc, out.m_appOpen);
        ReadConsent(reader, *doc, out.m_consent);
        ReadStore(reader, *doc, out.m_store);
        ReadRemoteConfig(reader, *doc, out.m_remoteConfig);
    }
    // The only test of the outcome, and it comes after the last section so that the failure
    // carries the faults of the whole document. By then out may already hold accepted values, even
    // when this returns a failure.
    if (reader.HasErrors())
        return eng::Fail(reader.TakeErrors());
    return eng::Success();
}

// All or nothing: on a fault the partly filled local is dropped and only the error text goes back.
eng::Result<TesterSettings> TesterSettings::Parse(std::string_view text, const std::string& source) {
    TesterSettings settings;
    eng::Status status = Read(text, source, settings);
    if (!status)
        return status.AsFailure();
    return settings;
}

namespace {
/// The file's text; nullopt with no error when there is none, an error when it cannot be read.
eng::Result<std::optional<std::string>> ReadFile(const std::filesystem::path& file) {
    std::error_code ec;
    // The overload taking an error code reports trouble through ec instead of throwing, which
    // keeps this function's failures inside its Result.
    if (!std::filesystem::exists(file, ec))
        return std::optional<std::string>{};
    // a FIFO or a device in its place would block the start for ever
    if (!std::filesystem::is_regular_file(file, ec))
        return eng::Fail(file.string() + ": not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return eng::Fail(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file gives an optional that holds an empty string, so it goes on to the JSON parser
    // and isn't mistaken for a missing file.
    return std::optional<std::string>{text.str()};
}
} // namespace

eng::Result<TesterSettings> TesterSettings::Load(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / kFileName;
    auto text = ReadFile(file);
    if (!text)
        return text.AsFailure();
    // Two layers are unwrapped in order: the Result says whether reading went wrong, the optional
    // inside it whether there was a file at all.
    if (!text.Value())
        return TesterSettings{};
    return Parse(*text.Value(), file.string());
}

TesterSettings TesterSettings::LoadOrDefaults(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / kFileName;
    TesterSettings settings;
    auto text = ReadFile(file);
    if (!text) {
        eng::Log::Warning("settings: ", text.ErrorText(), "; the defaults apply");
        return settings;
    }
    if (!text.Value())
        return settings;
    // Calls Read directly rather than Parse to keep what was stored before and after a fault. With
    // forceOffline true and safeAreaLeft 5000, the inset is over 2000 and stays 0, yet the game
    // still starts offline, with a warning.
    if (eng::Status status = Read(*text.Value(), file.string(), settings); !status)
        eng::Log::Warning("settings: ", status.ErrorText(),
                          "\nsettings: the values above keep their defaults");
    else
        eng::Log::Info("settings: read ", file.string());
    return settings;
}

void TesterSettings::Apply() const {
    // Acts only when the flag is set: applying settings with it off leaves the current
    // reachability alone and doesn't undo an earlier forced offline. The inset and the platform
    // below are set on each call, defaults included.
    if (m_network.m_forceOffline) {
        eng::Log::Info("settings: the network is forced offline");
        Reachability::Set(std::make_unique<FixedReachability>(false));
    }
    AppFacts::SetSimulatedLeftInset(m_screen.m_safeAreaLeft);
    if (m_platform.m_simulate != Platform::Desktop)
        eng::Log::Info("settings: the game runs as on ", PlatformName(m_platform.m_simulate));
    AppFacts::SetSimulatedPlatform(m_platform.m_simulate);
}

} // namespace plat
