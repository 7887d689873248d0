#pragma once
// The local stand-in for the remote configuration service: the publisher's tuning values, fetched as one
// JSON document over HTTP, checked, activated and kept in the data folder for the next run.
//
// The document is one flat object; each member is a value under its key, a whole number (64-bit), true
// or false, or a string:
//
//   { "SHOW_INTER_AT_LEVEL": 3, "SHOW_ADS_BANNER": false,
//     "LEVEL_TEST_LIST": "LEVEL_TEST_12", "LEVEL_TEST_12": "40" }
//
// Anything else (not JSON, not an object, a fraction, null, a list or an object as a value, a value whose
// type differs from the in-app default of its key) refuses the whole document: a half-applied
// configuration is worse than the previous one, so the active values stay as they were.
//
// Where it may come from: https anywhere; plain http only from this machine (127.0.0.0/8, ::1,
// localhost), for tests and a tester's local server. Redirects are followed only to https, so a server
// can never send the fetch on to plain http, a file or another protocol. A fetch ends after its time-out,
// past its size limit, or on any status but 200.
//
// Lifecycle, as the game drives it: SetDefaults (the in-app values), Fetch (off the frame thread; its
// completion is handed to the frame thread), Activate (the fetched values become the active ones and are
// written to the data folder), then GetValue. A run that cannot fetch reads the values activated by an
// earlier run, else the defaults. Frame thread only, except where an operation says otherwise.

#include "engine/core/Result.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace plat {

using RemoteValue = std::variant<std::int64_t, bool, std::string>;
using RemoteValues = std::map<std::string, RemoteValue, std::less<>>;

/// The bounds of one fetch.
struct HttpLimits {
    /// The whole exchange, connection included.
    int m_timeoutMs = 10000;
    int m_connectTimeoutMs = 5000;
    /// The largest body accepted; a configuration document is a few hundred bytes.
    std::size_t m_maxBytes = 64 * 1024;
    int m_maxRedirects = 3;
};

/// Success for an https address, or an http address whose host is this machine; otherwise the reason.
[[nodiscard]] eng::Status CheckRemoteUrl(std::string_view url);

/// The body of a GET of `url` that answered 200 within `limits`; otherwise what went wrong (the address
/// refused by CheckRemoteUrl, no connection, the time-out, a redirect that is not to https, the size
/// limit, another status). Any thread. `cancel`, when given and set from another thread, ends the
/// exchange within about a second.
[[nodiscard]] eng::Result<std::string> HttpGet(const std::string& url, const HttpLimits& limits,
                                               const std::atomic<bool>* cancel = nullptr);

/// The values of a configuration document (see the file comment); `source` starts every error.
[[nodiscard]] eng::Result<RemoteValues> ParseRemoteValues(std::string_view text, const std::string& source);
/// Refuses `values` when one of them has another type than the default of its key; keys without a
/// default may hold any type.
[[nodiscard]] eng::Status CheckRemoteTypes(const RemoteValues& values, const RemoteValues& defaults,
                                           const std::string& source);
/// The document that ParseRemoteValues reads back as `values`.
std::string RemoteValuesToJson(const RemoteValues& values);

/// One value as the game reads it: present or not, and three readings of it.
class ConfigValue {
public:
    ConfigValue() = default;
    explicit ConfigValue(RemoteValue value) : m_value(std::move(value)), m_present(true) {}

    /// The key has an active value or a default.
    bool IsPresent() const { return m_present; }
    /// A number as it is; true 1, false 0; a string that is a whole decimal number, else 0; absent 0.
    std::int64_t LongValue() const;
    /// A switch as it is; a number other than 0; the strings "true" and "1" (any case), else false.
    bool BooleanValue() const;
    /// A string as it is; a number in decimal; "true" or "false"; absent "".
    std::string StringValue() const;

private:
    RemoteValue m_value;
    bool m_present = false;
};

struct RemoteConfigOptions {
    /// Where the document comes from; empty: no fetch (every fetch fails at once, saying so).
    std::string m_url;
    /// Where the activated values are kept (kFileName); empty: in memory only.
    std::filesystem::path m_dataDir;
    HttpLimits m_limits;
};

class RemoteConfigService {
public:
    /// The activated values, in a preference-store file of their own, so that a crash during the write
    /// leaves the old values or the new ones.
    static constexpr const char* kFileName = "remote-config.json";

    /// The process-wide service; one without an address or a data folder until Configure.
    static RemoteConfigService& DefaultInstance();
    /// Replaces the process-wide service (the game at start-up, tests). A fetch of the replaced one is
    /// cancelled and its completion never runs.
    static void Configure(RemoteConfigOptions options);

    /// Reads the values activated by an earlier run from the data folder; a damaged file is set aside and
    /// logged, and the service starts without active values.
    explicit RemoteConfigService(RemoteConfigOptions options);
    /// Cancels a fetch under way and waits for its thread.
    ~RemoteConfigService();
    RemoteConfigService(const RemoteConfigService&) = delete;
    RemoteConfigService& operator=(const RemoteConfigService&) = delete;

    /// The in-app values: what GetValue answers for a key without an active value, and the types a
    /// fetched document must keep.
    void SetDefaults(RemoteValues defaults);
    /// Fetches the document on a worker thread; `done` runs later on the frame thread (through the
    /// hand-over queue) with the outcome, the fetched values kept for Activate on success. A fetch while
    /// another is under way fails (at once, through the queue too).
    void Fetch(std::function<void(const eng::Status&)> done);
    /// Makes the values of the last successful fetch the active ones and writes them to the data folder;
    /// `done` runs later on the frame thread, with true when there were fetched values to activate.
    void Activate(std::function<void(bool)> done);
    /// The active value of `key`, else its default, else an absent value.
    ConfigValue GetValue(std::string_view key) const;

    const RemoteConfigOptions& Options() const { return m_options; }
    const RemoteValues& ActiveValues() const;

private:
    struct Core;
    void Persist();

    RemoteConfigOptions m_options;
    // shared with the completions in the hand-over queue, which do nothing once the service has gone
    std::shared_ptr<Core> m_core;
};

} // namespace plat
