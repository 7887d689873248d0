#include "platform/settings/TesterSettings.hpp"

#include "platform/appfacts/AppFacts.hpp"
#include "platform/reachability/Reachability.hpp"
#include "platform/remoteconfig/RemoteConfig.hpp"

#include "engine/core/JsonReader.hpp"
#include "engine/core/Log.hpp"

#include <fstream>
#include <sstream>

namespace plat {

eng::Status TesterSettings::Read(std::string_view text, const std::string& source, TesterSettings& out) {
    eng::JsonReader reader(source);
    std::optional<nlohmann::json> doc = reader.Parse(text);
    if (doc && reader.IsObject(*doc)) {
        reader.CheckKeys(*doc, {"network", "screen", "remoteConfig"});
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
        reader.Optional(*doc, "remoteConfig", [&](const nlohmann::json& j) {
            if (!reader.IsObject(j))
                return false;
            reader.CheckKeys(j, {"url", "timeoutMs"});
            reader.Optional(j, "url", [&](const nlohmann::json& v) {
                std::string url;
                if (!reader.String(v, url))
                    return false;
                if (!url.empty()) {
                    if (eng::Status allowed = CheckRemoteUrl(url); !allowed) {
                        reader.Fail(allowed.ErrorText());
                        return false;
                    }
                }
                out.m_remoteConfig.m_url = url;
                return true;
            });
            return reader.Optional(j, "timeoutMs", [&](const nlohmann::json& v) {
                std::int64_t ms = 0;
                if (!reader.WholeNumber(v, RemoteConfigSettings::kMinTimeoutMs,
                                        RemoteConfigSettings::kMaxTimeoutMs, ms))
                    return false;
                out.m_remoteConfig.m_timeoutMs = static_cast<int>(ms);
                return true;
            });
        });
    }
    if (reader.HasErrors())
        return eng::Fail(reader.TakeErrors());
    return eng::Success();
}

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
    return std::optional<std::string>{text.str()};
}
} // namespace

eng::Result<TesterSettings> TesterSettings::Load(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / kFileName;
    auto text = ReadFile(file);
    if (!text)
        return text.AsFailure();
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
    if (eng::Status status = Read(*text.Value(), file.string(), settings); !status)
        eng::Log::Warning("settings: ", status.ErrorText(),
                          "\nsettings: the values above keep their defaults");
    else
        eng::Log::Info("settings: read ", file.string());
    return settings;
}

void TesterSettings::Apply() const {
    if (m_network.m_forceOffline) {
        eng::Log::Info("settings: the network is forced offline");
        Reachability::Set(std::make_unique<FixedReachability>(false));
    }
    AppFacts::SetSimulatedLeftInset(m_screen.m_safeAreaLeft);
}

} // namespace plat
