/*
 * Filters log lines by level, prints them to stderr and hands them to registered callbacks. The
 * settings and callbacks live in one LogState behind its mutex, built on first use, so logging
 * also works during static initialisation. Write copies the callbacks under the lock and calls
 * them after releasing it, on the caller's thread.
 */
#include "engine/core/Log.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace eng {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    LogLevel minimum = LogLevel::Info;
    bool stderrEnabled = true;
    LogState() {
        // Read once, when the state is first used; a later SetMinimumLevel replaces the result.
        if (const char* env = std::getenv("LOO_LOG"); env && std::strcmp(env, "debug") == 0)
            minimum = LogLevel::Debug;
    }
};

LogState& State() {
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

} // namespace

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        if (level < s.minimum)
            return;
        // The length is passed because a string_view need not end in a zero byte.
        if (s.stderrEnabled)
            std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()),
                         message.data());
        for (auto& [id, sink] : s.sinks)
            sinks.push_back(sink);
    }
    // sinks run outside the lock so that one may log again without deadlock
    for (auto& sink : sinks)
        sink(level, message);
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.emplace_back(s.nextId, std::move(sink));
    return s.nextId++;
}

// An unknown id changes nothing. A Write on another thread that has already copied the sinks may
// still call this one after the removal returns.
void Log::RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](auto& p) { return p.first == id; });
}

void Log::SetMinimumLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().minimum = level;
}

void Log::SetStderrEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().stderrEnabled = enabled;
}

// Bypasses Write, so neither the minimum level nor the stderr switch can hide the message. The
// flush comes first because abort need not flush streams.
void AssertFailed(const char* expr, const char* message, const char* file, int line) {
    std::fprintf(stderr, "assertion failed: %s (%s) at %s:%d\n", message, expr, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace eng
