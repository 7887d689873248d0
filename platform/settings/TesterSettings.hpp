#pragma once
// The testers' settings: one small JSON file, "settings.json" in the game's data folder, that lets a
// person force the paths a real device would only take by chance (no network, a display cut-out…). The
// game plays the same without it; every value below is the default.
//
//   {
//     "network": {
//       "forceOffline": false      // true: the device reports no connection, so the no-internet
//                                  // panel shows (and game time stops) once the first fade has ended
//     },
//     "screen": {
//       "safeAreaLeft": 0          // pixels of the screen's left edge taken by a simulated cut-out,
//                                  // 0 to 2000; the safe area starts there
//     },
//     "remoteConfig": {
//       "url": "",                 // the configuration document instead of the build's: https, or
//                                  // http to this machine; "" fetches nothing; left out, the build's
//       "timeoutMs": 10000         // the whole fetch, 100 to 60000
//     }
//   }
//
// Each platform stand-in owns one section and reads only that one; a stand-in that needs settings adds
// its section here (a struct, a member of TesterSettings, a branch in the reader). Unknown sections and
// keys are errors, so a misspelt key is reported instead of silently doing nothing. A missing file is no
// error. A damaged file is reported with every fault ("settings.json: /network/forceOffline: expected
// true or false") and the defaults apply to the values that could not be read.

#include "engine/core/Result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct NetworkSettings {
    bool m_forceOffline = false;
};

struct ScreenSettings {
    /// Simulated unsafe margin at the left edge, in screen pixels.
    int m_safeAreaLeft = 0;
};

struct RemoteConfigSettings {
    static constexpr int kMinTimeoutMs = 100;
    static constexpr int kMaxTimeoutMs = 60000;
    /// Replaces the build's address when set (an empty one too: no fetch).
    std::optional<std::string> m_url;
    int m_timeoutMs = 10000;
};

struct TesterSettings {
    static constexpr const char* kFileName = "settings.json";
    static constexpr int kMaxSafeAreaLeft = 2000;

    NetworkSettings m_network;
    ScreenSettings m_screen;
    RemoteConfigSettings m_remoteConfig;

    /// The settings of `text`; `source` names the file in errors. Fails with every fault found.
    [[nodiscard]] static eng::Result<TesterSettings> Parse(std::string_view text, const std::string& source);
    /// The settings file of `dataDir`: the defaults when there is none.
    [[nodiscard]] static eng::Result<TesterSettings> Load(const std::filesystem::path& dataDir);
    /// As Load, but a damaged file is logged (every fault) and the values that could be read apply, the
    /// rest keep their defaults: a tester's typo must not keep the game from starting.
    static TesterSettings LoadOrDefaults(const std::filesystem::path& dataDir);
    /// Hands every section to its stand-in: a forced offline replaces the reachability, the simulated
    /// inset goes to the application facts.
    void Apply() const;

private:
    /// Reads what it can into `out`; the faults are in the returned status.
    static eng::Status Read(std::string_view text, const std::string& source, TesterSettings& out);
};

} // namespace plat
