#pragma once
// Facts the phone platform reports about the application and its screen: the identifier under which the
// application is installed, the screen's safe area and refresh rate, the platform's name. On this machine
// the application sets the identifier at start (the build setting, or a tester's --app-id) and a tester
// may simulate a cut-out at the left edge (settings.json, "screen") or a phone system (settings.json,
// "platform"), so that the steps which differ on a phone (the store page, the iOS mutes and watchdogs)
// can be watched and tested here. Frame thread.

#include "engine/core/Math.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

/// The system the game believes it runs on. This machine is the desktop; Android and iOS are simulated.
enum class Platform { Desktop, Android, IOS };

/// "desktop", "android", "ios": the names the settings file and the log use.
const char* PlatformName(Platform platform);
/// The platform of `name` (one of the names above, exactly); nullopt for any other text.
std::optional<Platform> PlatformFromName(std::string_view name);

class AppFacts {
public:
    /// The identifier the platform reports ("" until set).
    static const std::string& Identifier() { return s_identifier; }
    static void SetIdentifier(std::string identifier) { s_identifier = std::move(identifier); }

    /// The part of the screen clear of cut-outs and rounded corners, in screen pixels (lower-left origin):
    /// the whole screen less the simulated left inset, which never takes more than the screen's width.
    static eng::Rect SafeArea();
    /// Pixels at the left edge that a simulated cut-out takes (0: none). Negative counts as 0.
    static void SetSimulatedLeftInset(int pixels) { s_leftInset = pixels < 0 ? 0 : pixels; }
    static int SimulatedLeftInset() { return s_leftInset; }

    /// The display's current refresh rate in hertz (60 when nothing reported one).
    static int RefreshRate();

    /// The system the game runs on: the desktop unless a tester simulates a phone.
    static Platform GetPlatform() { return s_platform; }
    static bool IsAndroid() { return s_platform == Platform::Android; }
    static bool IsIOS() { return s_platform == Platform::IOS; }
    static const char* PlatformName() { return plat::PlatformName(s_platform); }
    static void SetSimulatedPlatform(Platform platform) { s_platform = platform; }

    /// Asks the system to open `url`. No phone system is here to take it, so it is written to the log,
    /// or handed to the opener a test or a tool installed. Nothing is ever run for it: a URL must never
    /// become a command.
    static void OpenUrl(const std::string& url);
    /// Asks for the application to start again (an installed update needs it). The window's main loop
    /// takes it as a quit, and the player starts the game again; without one it is only logged.
    static void RequestRestart();
    static void SetRestarter(std::function<void()> restarter) { s_restarter = std::move(restarter); }

    /// Replaces what OpenUrl does; an empty function restores the log line.
    static void SetUrlOpener(std::function<void(const std::string&)> opener) {
        s_urlOpener = std::move(opener);
    }

    AppFacts() = delete;

private:
    static inline std::string s_identifier;
    static inline int s_leftInset = 0;
    static inline Platform s_platform = Platform::Desktop;
    static inline std::function<void(const std::string&)> s_urlOpener;
    static inline std::function<void()> s_restarter;
};

} // namespace plat
