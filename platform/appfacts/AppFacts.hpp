#pragma once
// Facts the phone platform reports about the application and its screen: the identifier under which the
// application is installed, the screen's safe area and refresh rate, the platform's name. On this machine
// the application sets the identifier at start (the build setting, or a tester's --app-id) and a tester
// may simulate a cut-out at the left edge (settings.json, "screen"). Frame thread.

#include "engine/core/Math.hpp"

#include <string>

namespace plat {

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
    static const char* PlatformName() { return "desktop"; }

    AppFacts() = delete;

private:
    static inline std::string s_identifier;
    static inline int s_leftInset = 0;
};

} // namespace plat
