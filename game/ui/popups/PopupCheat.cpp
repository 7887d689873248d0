#include "game/ui/popups/PopupCheat.hpp"

#include "game/core/MainController.hpp"
#include "game/data/ConfigLoader.hpp"

#include "engine/core/Log.hpp"

#include <charconv>
#include <limits>

namespace loo {

std::optional<int> PopupCheat::ParseInt(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

void PopupCheat::OkOnclick() {
    // both fields are always read, so a bad world number refuses a good level too
    const std::optional<int> level = ParseInt(m_inputLevel ? m_inputLevel->GetText() : "");
    const std::optional<int> world = ParseInt(m_inputWorld ? m_inputWorld->GetText() : "");
    if (!level || !world)
        return;
    // the one magnitude an int cannot hold: refused rather than stored as a negative level
    if (*level == std::numeric_limits<int>::min()) {
        eng::Log::Warning("developer panel: level ", *level, " has no positive counterpart; nothing stored");
        return;
    }
    ConfigLoader::SetMapLevel(*level < 0 ? -*level : *level);
    CloseOnlick();
    MainController::DoSceneTrasition(false, [] { MainController::OpenScene(SceneType::Home); });
}

void PopupCheat::RemoveAdsOnclick() {
    MainController::RemoveAds();
    CloseOnlick();
}

void PopupCheat::SkinShopOnclick() {
    // the panel goes first: the shop opens as a player would see it, with nothing of the panel over it
    CloseOnlick();
    MainController::OpenPopup(PopupType::Skins, true);
}

void PopupCheat::CloseOnlick() {
    GetGameObject().SetActive(false);
}

} // namespace loo
