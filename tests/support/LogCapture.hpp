#pragma once
// Log lines collected while a test runs, so that it can check what was reported.

#include "engine/core/Log.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace test {

/// Collects the log lines at or above `minimum` for as long as it lives.
class LogCapture {
public:
    explicit LogCapture(eng::LogLevel minimum = eng::LogLevel::Warning) {
        m_sink = eng::Log::AddSink([this, minimum](eng::LogLevel level, std::string_view line) {
            if (level >= minimum)
                m_lines.emplace_back(line);
        });
    }
    ~LogCapture() { eng::Log::RemoveSink(m_sink); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Whether any line holds `part`.
    bool Contains(std::string_view part) const { return Count({part}) > 0; }
    /// How many lines hold every one of the parts.
    int Count(std::initializer_list<std::string_view> parts) const {
        int n = 0;
        for (const std::string& line : m_lines) {
            bool all = true;
            for (std::string_view part : parts)
                all = all && line.find(part) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    int m_sink = 0;
    std::vector<std::string> m_lines;
};

} // namespace test
