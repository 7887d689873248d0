/*
 * Turns the two answers to the update prompt into calls on SystemController, closing the popup in
 * either case.
 */
#include "game/ui/popups/PopupUpdate.hpp"

#include "game/core/MainController.hpp"

namespace loo {

void PopupUpdate::UpdateOnclick() {
    MainController::ClosePopup(PopupType::Update);
    MainController::ActiveLoading(true);
    SystemController::DoUpdate();
}

void PopupUpdate::CloseOnclick() {
    SystemController::CancelUpdate();
    MainController::ClosePopup(PopupType::Update);
}

} // namespace loo
