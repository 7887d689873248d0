#pragma once
// Offers the boss skin that the last win reached, for a rewarded video. The decline button appears only
// after 3 s of game time; the claim button works from the first moment. It looks the skin up itself from
// the points before the win (the same goal the win popup's bar aimed at).

#include "game/data/ConfigLoader.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"

#include <optional>

namespace loo {

class PopupRescue : public eng::Component {
    LOO_COMPONENT(PopupRescue, eng::Component)
public:
    static constexpr float kNothanksDelay = 3.0f;

    eng::Ref<eng::GameObject> m_buttonNothanks;
    eng::Ref<eng::SkeletonGraphic> m_skin;
    std::optional<SkinPoint> m_skinCf;

    void OnEnable() override;
    void Start() override;
    void ClaimOnclick();
    void CloseOnclick();

    static void Reflect(eng::TypeBuilder<PopupRescue>& t) {
        t.Field("m_buttonNothanks", &PopupRescue::m_buttonNothanks)
            .Field("m_skin", &PopupRescue::m_skin)
            .Message("ClaimOnclick", &PopupRescue::ClaimOnclick)
            .Message("CloseOnclick", &PopupRescue::CloseOnclick);
    }

private:
    eng::Routine ActiveNothanks();
    void DressPreview();
};

} // namespace loo
