#pragma once
// Every boss skin in a vertical list: claimed ones in colour (a tap shows the boss), reached but unclaimed
// ones in colour with a get button (claimed for a rewarded video), and the ones below their threshold as
// black, frozen silhouettes that say how many points they need, beside the player's own.
//
// Item template: a root with a Button and four direct children "lock", "button-get" (with a Button),
// "icon" (a SkeletonGraphic) and "points" (with a Text child "label"). Copies are named after their skin.
// The clicks are bound here.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/ScrollRect.hpp"

#include <string>

namespace loo {

class PopupCollection : public eng::Component {
    LOO_COMPONENT(PopupCollection, eng::Component)
public:
    eng::Ref<eng::ScrollRect> m_scroll;
    eng::Ref<eng::GameObject> m_itemTemplate;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void OnUnlockBoss(std::string skin);
    void CloseOnclick();
    void ItemOnclick(eng::GameObject* item);
    void GetItemOnclick(eng::GameObject* item);
    void InitBossItem(eng::GameObject& item, const std::string& skin, bool unlock);

    static void Reflect(eng::TypeBuilder<PopupCollection>& t) {
        t.Field("m_scroll", &PopupCollection::m_scroll)
            .Field("m_itemTemplate", &PopupCollection::m_itemTemplate)
            .Message("CloseOnclick", &PopupCollection::CloseOnclick);
    }

private:
    eng::Routine IInit();
    eng::Transform* Content() const;

    eng::Subscriptions m_hubs;
};

} // namespace loo
