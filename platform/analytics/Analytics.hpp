#pragma once
// Local stand-ins for the analytics and attribution services. Each appends one JSON line per event to a
// file in the user data directory and writes the event to the debug log, so a person can watch what the
// game reports and tests can read it back. The game talks to the interfaces only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace plat {

struct AnalyticsParam {
    std::string m_name;
    std::variant<std::int64_t, double, std::string> m_value;
};

class IAnalyticsService {
public:
    virtual ~IAnalyticsService() = default;
    /// An event with an ordered list of parameters (possibly empty).
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) = 0;
    void LogEvent(const std::string& name) { LogEvent(name, {}); }
    void LogEvent(const std::string& name, const std::string& param, std::int64_t value) {
        LogEvent(name, {AnalyticsParam{param, value}});
    }
    void LogEvent(const std::string& name, const std::string& param, const std::string& value) {
        LogEvent(name, {AnalyticsParam{param, value}});
    }
};

/// What the attribution service tells its listener about where the install came from.
enum class AttributionNotice {
    ConversionData,
    ConversionDataFailed,
    AppOpenAttribution,
    AppOpenAttributionFailed
};
/// Called on the frame thread (through the hand-over queue) with the notice and its text.
using AttributionListener = std::function<void(AttributionNotice, const std::string&)>;

/// The attribution service as the game drives it: host, debug logging, Init, Start, then in-app events.
class IAttributionService {
public:
    virtual ~IAttributionService() = default;
    virtual void SetHost(const std::string& prefix, const std::string& hostName) = 0;
    virtual void SetIsDebug(bool debug) = 0;
    /// The developer key, the application identifier and the listener (empty: none registered).
    virtual void Init(const std::string& devKey, const std::string& appId, AttributionListener listener) = 0;
    /// Starts the service; events sent before the start are kept and sent after it. Without a developer
    /// key given to Init the service does not start and keeps the events.
    virtual void Start() = 0;
    virtual bool IsStarted() const = 0;
    virtual void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) = 0;
    /// A line through the service's own log.
    virtual void Log(const std::string& label, const std::string& text) = 0;
};

/// Appends JSON lines to a file; an empty path keeps the events in the log only. Only a regular file is
/// written: anything else in its place (a FIFO that would block the open for ever, a folder, a device) is
/// reported once in the log, and the events then stay in the log only.
class JsonLinesWriter {
public:
    explicit JsonLinesWriter(std::filesystem::path file);
    ~JsonLinesWriter();
    JsonLinesWriter(const JsonLinesWriter&) = delete;
    JsonLinesWriter& operator=(const JsonLinesWriter&) = delete;
    void Write(const std::string& line);
    const std::filesystem::path& File() const { return m_file; }

private:
    bool Open();

    std::filesystem::path m_file;
    int m_fd = -1;
    std::mutex m_mutex;
    bool m_failed = false;
};

class LocalAnalytics final : public IAnalyticsService {
public:
    /// Events go to `file` (e.g. <user data>/analytics.jsonl).
    explicit LocalAnalytics(std::filesystem::path file) : m_writer(std::move(file)) {}
    void LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) override;
    using IAnalyticsService::LogEvent;

private:
    JsonLinesWriter m_writer;
    std::int64_t m_sequence = 0;
};

/// Sends each event as a JSON line to `file` once started; until then events wait, at most
/// kMaxPendingEvents of them (the earliest: the later ones are dropped and counted in a warning). When a
/// listener is registered, the start
/// reports conversion data from a worker thread, as the real service does after its first exchange: an
/// organic install, first launch when no attribution file existed before this start.
class LocalAttribution final : public IAttributionService {
public:
    explicit LocalAttribution(std::filesystem::path file) : m_writer(std::move(file)) {}
    ~LocalAttribution() override;
    void SetHost(const std::string& prefix, const std::string& hostName) override;
    void SetIsDebug(bool debug) override { m_debug = debug; }
    void Init(const std::string& devKey, const std::string& appId, AttributionListener listener) override;
    void Start() override;
    bool IsStarted() const override { return m_started; }
    void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) override;
    void Log(const std::string& label, const std::string& text) override;

private:
    void Send(const std::string& name, const std::map<std::string, std::string>& values);
    JsonLinesWriter m_writer;
    bool m_started = false;
    bool m_debug = false;
    // only whether a key was given: the key is the publisher's secret and is kept nowhere
    bool m_hasKey = false;
    std::string m_appId;
    std::string m_host;
    AttributionListener m_listener;
    std::thread m_worker;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> m_pending;
    std::size_t m_dropped = 0;
    std::int64_t m_sequence = 0;

public:
    /// A service that never starts (no key in this build) must not hold a whole session's events: a
    /// start normally comes within the first few events of a run, so this bound only ever cuts a queue
    /// that would otherwise grow with every level played.
    static constexpr std::size_t kMaxPendingEvents = 256;
};

/// Keeps every event in memory (tests).
class RecordingAnalytics final : public IAnalyticsService {
public:
    struct Event {
        std::string m_name;
        std::vector<AnalyticsParam> m_params;
    };
    void LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) override {
        m_events.push_back({name, params});
    }
    using IAnalyticsService::LogEvent;
    std::vector<Event> m_events;
};

class RecordingAttribution final : public IAttributionService {
public:
    struct Event {
        std::string m_name;
        std::map<std::string, std::string> m_values;
    };
    void SetHost(const std::string& prefix, const std::string& hostName) override {
        m_host = prefix + hostName;
    }
    void SetIsDebug(bool debug) override { m_debug = debug; }
    void Init(const std::string& devKey, const std::string& appId, AttributionListener listener) override {
        m_devKey = devKey;
        m_appId = appId;
        m_listener = std::move(listener);
    }
    void Start() override { m_started = true; }
    bool IsStarted() const override { return m_started; }
    void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) override {
        m_events.push_back({name, values});
    }
    void Log(const std::string& label, const std::string& text) override { m_log.emplace_back(label, text); }
    std::vector<Event> m_events;
    std::vector<std::pair<std::string, std::string>> m_log;
    AttributionListener m_listener;
    std::string m_devKey;
    std::string m_appId;
    std::string m_host;
    bool m_debug = false;
    bool m_started = false;
};

/// The process-wide services. Until set, events go to the debug log only.
class Services {
public:
    static IAnalyticsService& Analytics();
    static IAttributionService& Attribution();
    static void SetAnalytics(std::unique_ptr<IAnalyticsService> service);
    static void SetAttribution(std::unique_ptr<IAttributionService> service);
    /// Local file-backed services writing into `dataDir`.
    static void UseLocalServices(const std::filesystem::path& dataDir);
};

} // namespace plat
