#pragma once
// Confirms or declines an available update of the game.

#include "engine/core/GameObject.hpp"

namespace loo {

class PopupUpdate : public eng::Component {
    LOO_COMPONENT(PopupUpdate, eng::Component)
public:
    /// Closes, covers the screen with the spinner and starts the update.
    void UpdateOnclick();
    /// Clears the update-ready flag and closes.
    void CloseOnclick();

    static void Reflect(eng::TypeBuilder<PopupUpdate>& t) {
        t.Message("UpdateOnclick", &PopupUpdate::UpdateOnclick)
            .Message("CloseOnclick", &PopupUpdate::CloseOnclick);
    }
};

} // namespace loo
