/*
 * Answers platform questions from the static state AppFacts holds, laying a simulated left inset
 * over what eng::Screen reports, and passes URLs and restart requests to the installed handlers.
 */
#include "platform/appfacts/AppFacts.hpp"

#include "engine/core/Input.hpp"
#include "engine/core/Log.hpp"

#include <algorithm>

namespace plat {

const char* PlatformName(Platform platform) {
    switch (platform) {
    case Platform::Android:
        return "android";
    case Platform::IOS:
        return "ios";
    case Platform::Desktop:
        break;
    }
    return "desktop";
}

std::optional<Platform> PlatformFromName(std::string_view name) {
    // Matching through PlatformName keeps both directions in step; a platform missing from this
    // list is never found.
    for (Platform p : {Platform::Desktop, Platform::Android, Platform::IOS})
        if (name == PlatformName(p))
            return p;
    return std::nullopt;
}

eng::Rect AppFacts::SafeArea() {
    const eng::Rect screen = eng::Screen::SafeArea();
    // The cap keeps the width from going negative: an inset of 120 on a width of 100 takes 100 and
    // leaves 0.
    const float inset = std::min(static_cast<float>(s_leftInset), screen.width);
    return eng::Rect{screen.x + inset, screen.y, screen.width - inset, screen.height};
}

int AppFacts::RefreshRate() {
    const int hz = eng::Screen::RefreshRate();
    return hz > 0 ? hz : 60;
}

void AppFacts::OpenUrl(const std::string& url) {
    if (s_urlOpener) {
        s_urlOpener(url);
        return;
    }
    eng::Log::Info("platform: ", PlatformName(), " opens ", url);
}

void AppFacts::RequestRestart() {
    eng::Log::Info("platform: the application restarts");
    if (s_restarter)
        s_restarter();
}

} // namespace plat
