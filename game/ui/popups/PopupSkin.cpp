/*
 * Fills the shop on the first enable through a routine that spreads the work over frames; later
 * enables keep those items and re-evaluate their buttons and icons. A click goes from an item's
 * button through a bound lambda to a handler of the popup, which changes the player's state
 * through MainController and then refreshes the whole list, so the item worn before gets its
 * select button back. m_items is both the list and the mark that building has begun.
 */
#include "game/ui/popups/PopupSkin.hpp"

#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/ui/GameExtension.hpp"
#include "game/ui/popups/PopupCommon.hpp"

#include "engine/core/Log.hpp"
#include "engine/ui/Selectable.hpp"

namespace loo {

void StoreSkinItem::Init(PlayerType type, const std::string& skinName) {
    playerType = type;
    skin = skinName;
    Refresh();
}

void StoreSkinItem::Refresh() {
    const bool unlocked = MainModel::IsSkinUnlock(skin);
    // Worn is judged per character, so one boy skin and one girl skin can be worn at the same
    // time.
    const bool worn = skin == (playerType == PlayerType::Girl ? MainModel::skinGirl : MainModel::skinBoy);
    if (eng::GameObject* select = m_buttonSelect.Get())
        select->SetActive(unlocked && !worn);
    if (eng::GameObject* get = m_buttonGet.Get())
        get->SetActive(!unlocked);
    if (eng::SkeletonGraphic* icon = m_icon.Get(); icon && icon->HasSkeleton())
        GameExtension::SetSkin(*icon, skin);
}

void PopupSkin::OnEnable() {
    if (m_items)
        Refresh();
    else
        StartRoutine(IInit());
}

eng::Routine PopupSkin::IInit() {
    // Engaged before the first wait, so another enable during the build refreshes instead of
    // starting a second build.
    m_items.emplace();
    const GameConfigObject& config = popup::Config();
    // Copied into the routine, because the loop spans many frames and must not depend on the
    // configuration staying unchanged.
    const std::vector<std::string> boys = config.skinsBoy, girls = config.skinsGirl;
    const std::size_t nb = boys.size(), ng = girls.size();
    std::size_t b = 0, g = 0;
    // Boys A, B, C and girl X come out as A, X, B, C. Both waits run even when one list is used
    // up, so B and C are two frames apart.
    while (b < nb || g < ng) {
        if (b < nb)
            CreateItem(PlayerType::Boy, boys[b]);
        co_await eng::NextFrame{};
        ++b;
        if (g < ng)
            CreateItem(PlayerType::Girl, girls[g]);
        co_await eng::NextFrame{};
        ++g;
    }
    if (eng::ScrollRect* scroll = m_scroll.Get())
        scroll->SetVerticalNormalizedPosition(1);
}

void PopupSkin::CreateItem(PlayerType type, const std::string& skin) {
    eng::ScrollRect* scroll = m_scroll.Get();
    eng::RectTransform* content = scroll ? scroll->GetContent() : nullptr;
    const eng::GameObject* itemTemplate = m_itemTemplate.Get();
    if (!content || !itemTemplate) {
        eng::Log::Error("skin shop \"", GetGameObject().GetName(),
                        "\": needs a list (m_scroll with a content) and an item template");
        return;
    }
    eng::GameObject* copy = eng::Instantiate(*itemTemplate, &content->GetTransform());
    copy->SetActive(true);
    auto* item = copy->GetComponent<StoreSkinItem>();
    if (!item) {
        eng::Log::Error("skin shop: the item template has no StoreSkinItem on its root");
        eng::Destroy(copy);
        return;
    }
    copy->SetName(skin);
    // The click handlers hold references that are tested at click time, not raw pointers to the
    // popup and the item.
    eng::Ref<PopupSkin> self(this);
    eng::Ref<StoreSkinItem> ref(item);
    auto bind = [&](const eng::Ref<eng::GameObject>& button, void (PopupSkin::*handler)(StoreSkinItem*)) {
        if (eng::GameObject* object = button.Get())
            if (auto* b = object->GetComponent<eng::Button>())
                b->Clicked().Add([self, ref, handler] {
                    if (self && ref)
                        (self.Get()->*handler)(ref.Get());
                });
    };
    bind(item->m_buttonSelect, &PopupSkin::SlectItemOnclick);
    bind(item->m_buttonGet, &PopupSkin::GetItemOnclick);
    item->playerType = type;
    item->skin = skin;
    item->Refresh();
    m_items->push_back(ref);
}

void PopupSkin::Refresh() {
    if (!m_items)
        return;
    for (auto& item : *m_items)
        if (item)
            item->Refresh();
}

void PopupSkin::GetItemOnclick(StoreSkinItem* item) {
    if (!item)
        return;
    popup::Click();
    // Copied because the reward comes later: the skin is unlocked even if the popup is gone by
    // then, and just the refresh is skipped.
    const std::string skin = item->skin;
    eng::Ref<PopupSkin> self(this);
    popup::ShowVideoReward([self, skin] {
        MainController::UnlockSkin(skin);
        if (self)
            self->Refresh();
    });
}

void PopupSkin::SlectItemOnclick(StoreSkinItem* item) {
    if (!item)
        return;
    popup::Click();
    MainController::SelectSkin(item->playerType, item->skin);
    Refresh();
}

void PopupSkin::CloseOnclick() {
    popup::Click();
    MainController::ClosePopup(PopupType::Skins);
}

} // namespace loo
