#pragma once
// Who still listens: the subscribers left on every hub event and on the pointer input, by event name. A
// component that goes, or a stage that is taken down, must leave these as they were.

#include "game/core/GameController.hpp"
#include "game/core/MainController.hpp"
#include "game/gameplay/InputHandler.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <utility>

namespace test {

inline std::map<std::string, std::size_t> HubSubscribers() {
    std::map<std::string, std::size_t> out;
    auto count = [&out](const char* name, auto& event, auto...) {
        if (event.Count() > 0)
            out[name] = event.Count();
    };
    loo::GameController::ForEachEvent(count);
    loo::MainController::ForEachEvent(count);
    loo::SystemController::ForEachEvent(count);
    for (auto [name, event] : {std::pair{"startAction", &loo::InputHandler::startAction},
                               std::pair{"moveAction", &loo::InputHandler::moveAction},
                               std::pair{"endAction", &loo::InputHandler::endAction}})
        if (event->Count() > 0)
            out[name] = event->Count();
    return out;
}

} // namespace test
