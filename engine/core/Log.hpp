#pragma once
// The debug log. Every line goes to stderr and to any sinks a test or tool adds.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    /// Writes one line. Thread-safe: work off the frame thread may log too.
    static void Write(LogLevel level, std::string_view message);

    template <class... Args> static void Debug(const Args&... args) { Write(LogLevel::Debug, Join(args...)); }
    template <class... Args> static void Info(const Args&... args) { Write(LogLevel::Info, Join(args...)); }
    template <class... Args> static void Warning(const Args&... args) {
        Write(LogLevel::Warning, Join(args...));
    }
    template <class... Args> static void Error(const Args&... args) { Write(LogLevel::Error, Join(args...)); }

    /// Adds a sink; returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    /// Lines below this level are dropped (stderr and sinks alike). Default Info; LOO_LOG=debug lowers it.
    static void SetMinimumLevel(LogLevel level);
    /// Keeps stderr quiet (sinks still receive lines); tests and tools use it.
    static void SetStderrEnabled(bool enabled);

    template <class... Args> static std::string Join(const Args&... args) {
        std::ostringstream out;
        (out << ... << args);
        return out.str();
    }
};

/// A programmer error: logs and aborts in every build type.
[[noreturn]] void AssertFailed(const char* expr, const char* message, const char* file, int line);

} // namespace eng

#define ENGINE_ASSERT(cond, message)                                                                         \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::eng::AssertFailed(#cond, message, __FILE__, __LINE__);                                         \
    } while (0)
