/*
 * Turns analytics and attribution events into numbered JSON lines, which go to the log and, when a
 * path is set, are appended to a file through JsonLinesWriter. Both services live in static slots
 * that start with an empty path, so events reach just the log until UseLocalServices swaps in
 * file-backed ones. Attribution queues events until Start succeeds, sends them in the order they
 * were tracked, then passes conversion data from a worker thread to the frame thread.
 */
#include "platform/analytics/Analytics.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

JsonLinesWriter::JsonLinesWriter(std::filesystem::path file) : m_file(std::move(file)) {}

JsonLinesWriter::~JsonLinesWriter() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool JsonLinesWriter::Open() {
    // Setting m_failed makes Write give up at once from then on, so a bad path costs one warning
    // rather than one per event.
    auto fail = [this](const std::string& why) {
        m_failed = true;
        eng::Log::Warning("analytics stand-in cannot write ", m_file.string(), ": ", why,
                          "; events stay in the log only");
        return false;
    };
    // non-blocking, so that a FIFO in the file's place cannot hold the open (and the game) for ever
    const int fd = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        // a FIFO without a reader refuses a non-blocking open for writing with ENXIO
        return fail(errno == ENXIO ? "it is not a regular file" : std::strerror(errno));
    struct stat info {};
    // The check is made on the open descriptor, not the path, so it judges the very file that
    // would be written. A FIFO that has a reader opens without error and is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("it is not a regular file");
    }
    m_fd = fd;
    return true;
}

void JsonLinesWriter::Write(const std::string& line) {
    if (m_file.empty())
        return;
    std::lock_guard lock(m_mutex);
    // The file is opened, and created if need be, by the first line written;
    // LocalAttribution::Start relies on this when it looks for an earlier launch.
    if (m_fd < 0 && (m_failed || !Open()))
        return;
    const std::string text = line + '\n';
    std::string_view rest = text;
    while (!rest.empty()) {
        // A write may take just part of the text: if 4 of 10 bytes go out, the loop continues with
        // the other 6. The lock is held throughout, so lines from different threads cannot mix.
        const ssize_t put = ::write(m_fd, rest.data(), rest.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            eng::Log::Warning("analytics stand-in cannot write ", m_file.string(), ": ", std::strerror(errno),
                              "; events stay in the log only");
            ::close(m_fd);
            m_fd = -1;
            m_failed = true;
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(put));
    }
}

void LocalAnalytics::LogEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
    nlohmann::ordered_json params_json = nlohmann::ordered_json::object();
    // A parameter name given twice keeps its first position but takes the later value.
    for (const AnalyticsParam& p : params)
        std::visit([&](const auto& v) { params_json[p.m_name] = v; }, p.m_value);
    nlohmann::ordered_json line = {{"seq", ++m_sequence}, {"event", name}, {"params", params_json}};
    const std::string text = line.dump();
    eng::Log::Debug("analytics: ", text);
    m_writer.Write(text);
}

LocalAttribution::~LocalAttribution() {
    // Destroying a thread that is still joinable would end the program. Without a listener, or
    // before a start, there is nothing to join.
    if (m_worker.joinable())
        m_worker.join();
}

void LocalAttribution::SetHost(const std::string& prefix, const std::string& hostName) {
    m_host = prefix + hostName;
}

void LocalAttribution::Init(const std::string& devKey, const std::string& appId,
                            AttributionListener listener) {
    m_hasKey = !devKey.empty();
    m_appId = appId;
    m_listener = std::move(listener);
}

void LocalAttribution::Start() {
    if (m_started)
        return;
    // the key is a secret of the publisher: it is checked for presence, never written anywhere
    if (!m_hasKey) {
        // m_started stays false and the queue is kept, so Start can be called again once Init has
        // supplied a key.
        eng::Log::Warning("attribution not started: no developer key is set");
        return;
    }
    // Must come before the queued events are sent, since the first of them creates the file.
    // Without a path, every start counts as a first launch.
    const bool firstLaunch = m_writer.File().empty() || !std::filesystem::exists(m_writer.File());
    m_started = true;
    eng::Log::Info("attribution started for ", m_appId, m_host.empty() ? "" : " at ", m_host);
    auto pending = std::move(m_pending);
    m_pending.clear();
    if (m_dropped > 0)
        eng::Log::Warning("attribution: ", m_dropped,
                          " events tracked before the start were dropped (at most ", kMaxPendingEvents,
                          " wait for it)");
    m_dropped = 0;
    for (auto& [name, values] : pending)
        Send(name, values);
    if (m_listener) {
        const std::string data =
            nlohmann::ordered_json{{"install_source", "organic"}, {"first_launch", firstLaunch}}.dump();
        // the answer comes from the service's own thread and is handed to the frame thread
        m_worker = std::thread([listener = m_listener, data] {
            eng::MainThreadQueue::Post(
                [listener, data] { listener(AttributionNotice::ConversionData, data); });
        });
    }
}

void LocalAttribution::TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) {
    if (!m_started) {
        // When the queue is full the newest event is dropped and the earliest ones are kept.
        if (m_pending.size() < kMaxPendingEvents)
            m_pending.emplace_back(name, values);
        else
            ++m_dropped;
        return;
    }
    Send(name, values);
}

void LocalAttribution::Send(const std::string& name, const std::map<std::string, std::string>& values) {
    nlohmann::ordered_json line = {{"seq", ++m_sequence}, {"event", name}, {"values", values}};
    const std::string text = line.dump();
    if (m_debug)
        eng::Log::Info("attribution: ", text);
    else
        eng::Log::Debug("attribution: ", text);
    m_writer.Write(text);
}

void LocalAttribution::Log(const std::string& label, const std::string& text) {
    eng::Log::Info("attribution log: ", label, ": ", text);
}

namespace {
std::unique_ptr<IAnalyticsService>& AnalyticsSlot() {
    static std::unique_ptr<IAnalyticsService> slot =
        std::make_unique<LocalAnalytics>(std::filesystem::path{});
    return slot;
}
std::unique_ptr<IAttributionService>& AttributionSlot() {
    static std::unique_ptr<IAttributionService> slot =
        std::make_unique<LocalAttribution>(std::filesystem::path{});
    return slot;
}
} // namespace

IAnalyticsService& Services::Analytics() {
    return *AnalyticsSlot();
}
IAttributionService& Services::Attribution() {
    return *AttributionSlot();
}
void Services::SetAnalytics(std::unique_ptr<IAnalyticsService> service) {
    // The previous service is destroyed here, so a reference obtained from Analytics() must not be
    // kept across this call.
    AnalyticsSlot() = std::move(service);
}
void Services::SetAttribution(std::unique_ptr<IAttributionService> service) {
    AttributionSlot() = std::move(service);
}

// The new services take over nothing from the old: key, listener, queued events and sequence
// counters are lost, so call this before Init and before tracking.
void Services::UseLocalServices(const std::filesystem::path& dataDir) {
    SetAnalytics(std::make_unique<LocalAnalytics>(dataDir / "analytics.jsonl"));
    SetAttribution(std::make_unique<LocalAttribution>(dataDir / "attribution.jsonl"));
}

} // namespace plat
