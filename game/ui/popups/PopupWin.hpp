#pragma once
// The popup after a won level: a bar that fills from the points before the win to the points after it,
// toward the next boss skin (previewed beside it); a horizontal list of every boss skin, unlocked ones in
// colour and moving, locked ones as black silhouettes, unclaimed ones with an advertising badge; and
// replay, next and close, each behind an interstitial. When the win reaches a boss skin's threshold, the
// skin is handed to the rescue popup once: when the bar has filled, or on next, whichever comes first.
//
// Boss item template: a root with a Button and three direct children "lock", "ads" and "icon" (a
// SkeletonGraphic). Copies are named after their skin. The item's click is bound here.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace loo {

class PopupWin : public eng::Component {
    LOO_COMPONENT(PopupWin, eng::Component)
public:
    /// Seconds of game time from dressing the preview to the start of the fill, and the fill's length.
    static constexpr float kFillDelay = 0.25f;
    static constexpr float kFillSeconds = 0.25f;

    eng::Ref<eng::GameObject> m_skinProgress;
    eng::Ref<eng::UiImage> m_progress;
    /// The points on the bar, as the collection shows them ("12 / 30"); they count up with the fill.
    eng::Ref<eng::Text> m_progressPoints;
    eng::Ref<eng::SkeletonGraphic> m_skin;
    eng::Ref<eng::ScrollRect> m_scroll;
    eng::Ref<eng::GameObject> m_bossItemTemplate;
    /// The boss skin to hand to the rescue popup; "" when there is none (or it has been handed off).
    std::string m_rescuSkin;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void OnUnlockBoss(std::string skin);
    void ReplayOnclick();
    void NextOnclick();
    void CloseOnclick();
    void BossItemOnclick(eng::GameObject* item);
    void InitBossItem(eng::GameObject& item, const std::string& skin, bool unlock);

    static void Reflect(eng::TypeBuilder<PopupWin>& t) {
        t.Field("m_skinProgress", &PopupWin::m_skinProgress)
            .Field("m_progress", &PopupWin::m_progress)
            .Field("m_progressPoints", &PopupWin::m_progressPoints)
            .Field("m_skin", &PopupWin::m_skin)
            .Field("m_scroll", &PopupWin::m_scroll)
            .Field("m_bossItemTemplate", &PopupWin::m_bossItemTemplate)
            .Message("ReplayOnclick", &PopupWin::ReplayOnclick)
            .Message("NextOnclick", &PopupWin::NextOnclick)
            .Message("CloseOnclick", &PopupWin::CloseOnclick);
    }

private:
    eng::Routine IEnable();
    eng::Routine IInitBoss();
    void HandOffRescue();
    eng::Transform* Content() const;

    eng::Subscriptions m_hubs;
};

} // namespace loo
