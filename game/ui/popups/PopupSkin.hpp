#pragma once
// The skin shop: every character skin of the configuration, boy and girl alternating, in one scrolling
// list. A locked skin shows a get button (unlocked for a rewarded video), an owned one a select button, the
// worn one no button. The list is built one item per frame when the shop opens.
//
// Item template: a StoreSkinItem on its root, with its icon and its two buttons (objects with a Button);
// their clicks are bound here.

#include "game/types/GameTypes.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"
#include "engine/ui/ScrollRect.hpp"

#include <optional>
#include <string>
#include <vector>

namespace loo {

class StoreSkinItem : public eng::Component {
    LOO_COMPONENT(StoreSkinItem, eng::Component)
public:
    eng::Ref<eng::SkeletonGraphic> m_icon;
    eng::Ref<eng::GameObject> m_buttonSelect;
    eng::Ref<eng::GameObject> m_buttonGet;
    PlayerType playerType = PlayerType::Boy;
    std::string skin;

    void Init(PlayerType type, const std::string& skinName);
    /// Shows the get, the select or no button for the player's skins now, and dresses the icon.
    void Refresh();

    static void Reflect(eng::TypeBuilder<StoreSkinItem>& t) {
        t.Field("m_icon", &StoreSkinItem::m_icon)
            .Field("m_buttonSelect", &StoreSkinItem::m_buttonSelect)
            .Field("m_buttonGet", &StoreSkinItem::m_buttonGet)
            .Field("playerType", &StoreSkinItem::playerType)
            .Field("skin", &StoreSkinItem::skin);
    }
};

class PopupSkin : public eng::Component {
    LOO_COMPONENT(PopupSkin, eng::Component)
public:
    eng::Ref<eng::ScrollRect> m_scroll;
    eng::Ref<eng::GameObject> m_itemTemplate;
    /// The items in creation order; none until the list is first built.
    std::optional<std::vector<eng::Ref<StoreSkinItem>>> m_items;

    void OnEnable() override;
    void CloseOnclick();
    void GetItemOnclick(StoreSkinItem* item);
    void SlectItemOnclick(StoreSkinItem* item);
    void Refresh();

    static void Reflect(eng::TypeBuilder<PopupSkin>& t) {
        t.Field("m_scroll", &PopupSkin::m_scroll)
            .Field("m_itemTemplate", &PopupSkin::m_itemTemplate)
            .Message("CloseOnclick", &PopupSkin::CloseOnclick);
    }

private:
    eng::Routine IInit();
    void CreateItem(PlayerType type, const std::string& skin);
};

} // namespace loo
