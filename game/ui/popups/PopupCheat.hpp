#pragma once
// The hidden developer panel: stores a highest completed level (its magnitude: -12 stores 12) and goes
// home, or removes advertisements, or opens the skin shop (no screen of the game offers it to players;
// testers reach it here). Both fields must hold a 32-bit decimal integer (the world number is checked
// and not used); otherwise nothing happens. The popup manager's hidden sequence shows the panel; it hides
// itself.

#include "engine/core/GameObject.hpp"
#include "engine/ui/InputField.hpp"

#include <optional>
#include <string_view>

namespace loo {

class PopupCheat : public eng::Component {
    LOO_COMPONENT(PopupCheat, eng::Component)
public:
    eng::Ref<eng::InputField> m_inputLevel;
    eng::Ref<eng::InputField> m_inputWorld;

    void OkOnclick();
    void RemoveAdsOnclick();
    void SkinShopOnclick();
    void CloseOnlick();

    /// A 32-bit signed decimal integer with optional sign and surrounding blanks, or nothing.
    static std::optional<int> ParseInt(std::string_view text);

    static void Reflect(eng::TypeBuilder<PopupCheat>& t) {
        t.Field("m_inputLevel", &PopupCheat::m_inputLevel)
            .Field("m_inputWorld", &PopupCheat::m_inputWorld)
            .Message("OkOnclick", &PopupCheat::OkOnclick)
            .Message("RemoveAdsOnclick", &PopupCheat::RemoveAdsOnclick)
            .Message("SkinShopOnclick", &PopupCheat::SkinShopOnclick)
            .Message("CloseOnlick", &PopupCheat::CloseOnlick);
    }
};

} // namespace loo
