#include "platform/appfacts/AppFacts.hpp"

#include "engine/core/Input.hpp"

#include <algorithm>

namespace plat {

eng::Rect AppFacts::SafeArea() {
    const eng::Rect screen = eng::Screen::SafeArea();
    const float inset = std::min(static_cast<float>(s_leftInset), screen.width);
    return eng::Rect{screen.x + inset, screen.y, screen.width - inset, screen.height};
}

int AppFacts::RefreshRate() {
    const int hz = eng::Screen::RefreshRate();
    return hz > 0 ? hz : 60;
}

} // namespace plat
