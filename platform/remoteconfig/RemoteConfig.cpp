/*
 * Serves configuration values from two sets, the active ones first and the defaults behind them,
 * while a third set holds what was fetched but not yet activated. Fetch downloads and checks a
 * JSON document on a worker thread and parks the result; Activate makes it the active set and
 * stores it, and the constructor reads it back on the next run. No lock guards the sets: the
 * worker gets copies and hands its result over through eng::MainThreadQueue. Completions come
 * through that queue too, and are dropped once the service is gone.
 */
#include "platform/remoteconfig/RemoteConfig.hpp"

#include "engine/core/JsonReader.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/prefs/Prefs.hpp"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <climits>
#include <optional>
#include <thread>

namespace plat {

namespace {

// The whole active set is kept under this one key, as JSON text.
constexpr const char* kActiveKey = "active";

// The cases follow the order of the alternatives in RemoteValue; a change of that order must be
// repeated here.
const char* TypeName(const RemoteValue& value) {
    switch (value.index()) {
    case 0:
        return "a whole number";
    case 1:
        return "true or false";
    default:
        return "a string";
    }
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

// Takes one flat JSON object. Errors gather in the reader, so a document with several bad values
// reports them together, and a single one fails the whole document.
eng::Result<RemoteValues> ParseRemoteValues(std::string_view text, const std::string& source) {
    eng::JsonReader reader(source);
    std::optional<nlohmann::json> doc = reader.Parse(text);
    RemoteValues values;
    if (doc && reader.IsObject(*doc)) {
        for (const auto& [key, value] : doc->items()) {
            eng::JsonReader::At at(reader, key);
            if (value.is_boolean()) {
                values.emplace(key, value.get<bool>());
            } else if (value.is_string()) {
                values.emplace(key, value.get<std::string>());
            } else if (value.is_number_integer()) {
                // is_number_integer also holds for unsigned numbers above INT64_MAX, such as
                // 9223372036854775808, hence the bounds. A number with a fraction, even 1.0, goes
                // to the branch below and is refused.
                std::int64_t number = 0;
                if (reader.WholeNumber(value, INT64_MIN, INT64_MAX, number))
                    values.emplace(key, number);
            } else {
                reader.Fail("expected a whole number, true or false, or a string, not " +
                            eng::JsonDescribe(value));
            }
        }
    }
    if (reader.HasErrors())
        return reader.TakeFailure();
    return values;
}

// Compares only the kind of value: with a default of 5, a fetched 7 passes and a fetched "7" is an
// error. A key without a default passes with any kind, and the mismatches are collected into one
// failure.
eng::Status CheckRemoteTypes(const RemoteValues& values, const RemoteValues& defaults,
                             const std::string& source) {
    std::vector<std::string> errors;
    for (const auto& [key, value] : values) {
        auto def = defaults.find(key);
        if (def != defaults.end() && def->second.index() != value.index())
            errors.push_back(source + ": /" + eng::JsonPointerSegment(key) + ": expected " +
                             TypeName(def->second) + " like its default, not " + TypeName(value));
    }
    if (!errors.empty())
        return eng::Fail(std::move(errors));
    return eng::Success();
}

std::string RemoteValuesToJson(const RemoteValues& values) {
    nlohmann::json doc = nlohmann::json::object();
    // Each value is written as its own JSON type, so ParseRemoteValues reads back the same
    // alternative.
    for (const auto& [key, value] : values)
        std::visit([&, &key = key](const auto& v) { doc[key] = v; }, value);
    // With the replace handler, bytes that are not UTF-8 become replacement characters; the
    // default handler would throw.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::int64_t ConfigValue::LongValue() const {
    if (const auto* n = std::get_if<std::int64_t>(&m_value))
        return *n;
    if (const auto* b = std::get_if<bool>(&m_value))
        return *b ? 1 : 0;
    const std::string& text = std::get<std::string>(m_value);
    std::int64_t n = 0;
    // The whole text must be a number within range: "12" gives 12, while "12a", " 12", "+12" and
    // "" give 0.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc{} && end == text.data() + text.size() ? n : 0;
}

bool ConfigValue::BooleanValue() const {
    if (const auto* b = std::get_if<bool>(&m_value))
        return *b;
    if (const auto* n = std::get_if<std::int64_t>(&m_value))
        return *n != 0;
    // "TRUE" and "1" are true; any other text, "yes" or "01" included, is false.
    const std::string& text = std::get<std::string>(m_value);
    return EqualsIgnoringCase(text, "true") || text == "1";
}

std::string ConfigValue::StringValue() const {
    // Comes first because m_value holds some alternative even when no value was found, and its
    // text would pass for a real one.
    if (!m_present)
        return {};
    if (const auto* n = std::get_if<std::int64_t>(&m_value))
        return std::to_string(*n);
    if (const auto* b = std::get_if<bool>(&m_value))
        return *b ? "true" : "false";
    return std::get<std::string>(m_value);
}

// ---- the service ---------------------------------------------------------------------------------------

struct RemoteConfigService::Core {
    RemoteValues m_defaults;
    RemoteValues m_active;
    // Set by a successful fetch and emptied by Activate. A failed fetch leaves an earlier set
    // waiting here.
    std::optional<RemoteValues> m_fetched;
    std::optional<eng::PrefStore> m_store;
    std::thread m_worker;
    // Atomic because the worker reads it during the transfer while the destructor sets it.
    std::atomic<bool> m_cancel{false};
    // True from the start of a worker until its completion runs from the queue, not just until the
    // thread ends.
    bool m_fetching = false;
};

namespace {
std::unique_ptr<RemoteConfigService>& DefaultSlot() {
    // statics go in the reverse order of their making: the queue, made first here, outlives the service
    // whose worker may still post into it while the process ends
    static std::unique_ptr<RemoteConfigService> slot = ((void)eng::MainThreadQueue::Pending(), nullptr);
    return slot;
}
} // namespace

RemoteConfigService& RemoteConfigService::DefaultInstance() {
    std::unique_ptr<RemoteConfigService>& slot = DefaultSlot();
    if (!slot)
        slot = std::make_unique<RemoteConfigService>(RemoteConfigOptions{});
    return *slot;
}

// A reference kept from DefaultInstance is not valid after this call, which also waits for a
// running fetch to end.
void RemoteConfigService::Configure(RemoteConfigOptions options) {
    // the old one goes first, so that its fetch has ended before the new one reads the file
    DefaultSlot().reset();
    DefaultSlot() = std::make_unique<RemoteConfigService>(std::move(options));
}

RemoteConfigService::RemoteConfigService(RemoteConfigOptions options)
    : m_options(std::move(options)), m_core(std::make_shared<Core>()) {
    // Without a data folder there is no store: nothing is read here and Persist does nothing.
    if (m_options.m_dataDir.empty())
        return;
    // a damaged file is set aside and reported through the store's own log sink; the service then
    // starts without active values, as on a first run
    m_core->m_store.emplace(eng::PrefStore::Open(m_options.m_dataDir, kFileName));
    const std::string text = m_core->m_store->GetString(kActiveKey);
    if (text.empty())
        return;
    const std::string source = m_core->m_store->GetPath().string();
    auto values = ParseRemoteValues(text, source);
    if (!values) {
        eng::Log::Warning("remote config: the values activated before cannot be read, so none apply:\n",
                          values.ErrorText());
        return;
    }
    m_core->m_active = values.TakeValue();
}

RemoteConfigService::~RemoteConfigService() {
    // The flag comes before the join: the transfer polls it and aborts, where the join alone would
    // wait for the full download or its time-out. The join is needed because the worker holds a
    // plain pointer to m_cancel inside the core.
    m_core->m_cancel = true;
    if (m_core->m_worker.joinable())
        m_core->m_worker.join();
}

// A fetch under way keeps checking against the defaults it copied when it started.
void RemoteConfigService::SetDefaults(RemoteValues defaults) {
    m_core->m_defaults = std::move(defaults);
}

// The completion is posted on every path, so `done` does not run inside this call.
void RemoteConfigService::Fetch(std::function<void(const eng::Status&)> done) {
    std::weak_ptr<Core> weak = m_core;
    if (m_core->m_fetching) {
        // the completion of the fetch under way still comes, and still applies
        eng::MainThreadQueue::Post([weak, done = std::move(done)] {
            if (weak.lock())
                done(eng::Fail("remote configuration: a fetch is already under way"));
        });
        return;
    }
    if (m_options.m_url.empty()) {
        // the usual state of a build without an address: said once, not warned about on every start
        eng::Log::Info("remote config: no address is set, so the active values stay");
        eng::MainThreadQueue::Post([weak, done = std::move(done)] {
            if (weak.lock())
                done(eng::Fail("remote configuration: no remote configuration address is set"));
        });
        return;
    }
    // Called on the worker, so it touches no state itself and only posts. The weak pointer keeps a
    // waiting completion from holding the core alive after the service is destroyed.
    auto finish = [weak, done = std::move(done)](eng::Result<RemoteValues> result) mutable {
        eng::MainThreadQueue::Post([weak, done = std::move(done), result = std::move(result)]() mutable {
            std::shared_ptr<Core> core = weak.lock();
            if (!core)
                return;
            // Cleared before `done` runs, so that `done` may start the next fetch.
            core->m_fetching = false;
            if (result) {
                eng::Log::Info("remote config: fetched ", result->size(), " values");
                core->m_fetched = result.TakeValue();
                done(eng::Success());
            } else {
                eng::Log::Warning("remote config: the fetch failed, the active values stay:\n",
                                  result.ErrorText());
                done(result.AsFailure());
            }
        });
    };
    // the one before has posted its completion already (m_fetching is clear), so this join is short
    if (m_core->m_worker.joinable())
        m_core->m_worker.join();
    m_core->m_fetching = true;
    // The address, limits and defaults are copied into the thread; the cancel flag is all it
    // shares with the service.
    m_core->m_worker =
        std::thread([url = m_options.m_url, limits = m_options.m_limits, defaults = m_core->m_defaults,
                     cancel = &m_core->m_cancel, finish = std::move(finish)]() mutable {
            const std::string source = "remote configuration";
            eng::Result<std::string> body = HttpGet(url, limits, cancel);
            if (!body) {
                finish(eng::Fail(source + ": " + body.ErrorText()));
                return;
            }
            eng::Result<RemoteValues> values = ParseRemoteValues(body.Value(), source);
            if (values) {
                // One value of the wrong kind refuses the whole document, so a fetch is not
                // applied in part.
                if (eng::Status types = CheckRemoteTypes(values.Value(), defaults, source); !types) {
                    finish(types.AsFailure());
                    return;
                }
            }
            // Carries the parsed values or, when parsing failed, that failure.
            finish(std::move(values));
        });
}

// Replaces the active set as a whole: a key the new set lacks falls back to its default. `done`
// gets true whenever a fetched set was waiting, even if its values equal the old ones.
void RemoteConfigService::Activate(std::function<void(bool)> done) {
    const bool changed = m_core->m_fetched.has_value();
    if (changed) {
        m_core->m_active = std::move(*m_core->m_fetched);
        // An optional that was moved from still has a value; without the reset, a second Activate
        // would put the emptied map in force and store it.
        m_core->m_fetched.reset();
        Persist();
    }
    std::weak_ptr<Core> weak = m_core;
    eng::MainThreadQueue::Post([weak, done = std::move(done), changed] {
        if (weak.lock())
            done(changed);
    });
}

void RemoteConfigService::Persist() {
    if (!m_core->m_store)
        return;
    m_core->m_store->SetString(kActiveKey, RemoteValuesToJson(m_core->m_active));
    // A failed write is only logged: the new values apply in this run but may be missing in the
    // next.
    if (eng::Status saved = m_core->m_store->Flush(); !saved)
        eng::Log::Error("remote config: the activated values could not be kept for the next run: ",
                        saved.ErrorText());
}

// With a default of 5 and an active 7 this gives 7; a key in neither set gives a ConfigValue
// without a value.
ConfigValue RemoteConfigService::GetValue(std::string_view key) const {
    if (auto it = m_core->m_active.find(key); it != m_core->m_active.end())
        return ConfigValue(it->second);
    if (auto it = m_core->m_defaults.find(key); it != m_core->m_defaults.end())
        return ConfigValue(it->second);
    return ConfigValue();
}

// The reference shows the new values after an Activate and must not outlive the service.
const RemoteValues& RemoteConfigService::ActiveValues() const {
    return m_core->m_active;
}

} // namespace plat
