/*
 * Builds the boss list afresh on each enable and keeps its items in step with the player's
 * collection. IInit gives popup::FillBossList two callbacks: one binds the clicks of a new copy,
 * the other passes it to InitBossItem for its look. Unlock events reach the same InitBossItem
 * through OnUnlockBoss. An item's object name is its skin, and both the click handlers and the
 * event lookup depend on that.
 */
#include "game/ui/popups/PopupCollection.hpp"

#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/TrackingManager.hpp"
#include "game/ui/popups/PopupBoss.hpp"
#include "game/ui/popups/PopupCommon.hpp"

#include "engine/core/Log.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Text.hpp"

#include <algorithm>

namespace loo {

void PopupCollection::Awake() {
    // Subscribed from Awake to OnDestroy rather than per enable, so turning the popup off and on
    // does not add a second handler.
    m_hubs.Add(MainController::unlockBossEvent, this, &PopupCollection::OnUnlockBoss);
}

void PopupCollection::OnEnable() {
    StartRoutine(IInit());
}

void PopupCollection::OnDestroy() {
    m_hubs.Clear();
}

// Returns nullptr when the scroll or its content is missing. The fill calls this again before each
// copy, so a list that goes away midway ends the fill instead of leaving a stale pointer.
eng::Transform* PopupCollection::Content() const {
    eng::ScrollRect* scroll = m_scroll.Get();
    eng::RectTransform* content = scroll ? scroll->GetContent() : nullptr;
    return content ? &content->GetTransform() : nullptr;
}

eng::Routine PopupCollection::IInit() {
    if (!Content() || !m_itemTemplate.Get()) {
        eng::Log::Error("boss collection \"", GetGameObject().GetName(),
                        "\": needs a list (m_scroll with a content) and an item template");
        co_return;
    }
    co_await popup::FillBossList([this] { return Content(); }, m_itemTemplate.Get(),
                                 [this](eng::GameObject& copy) {
                                     // The handlers outlive this call, so they hold Refs and test
                                     // both before use; a plain pointer could dangle once the item
                                     // or the popup is gone.
                                     eng::Ref<eng::GameObject> item(&copy);
                                     eng::Ref<PopupCollection> self(this);
                                     if (auto* button = copy.GetComponent<eng::Button>())
                                         button->Clicked().Add([self, item] {
                                             if (self && item)
                                                 self->ItemOnclick(item.Get());
                                         });
                                     if (eng::GameObject* get = popup::ItemChild(copy, "button-get"))
                                         if (auto* button = get->GetComponent<eng::Button>())
                                             button->Clicked().Add([self, item] {
                                                 if (self && item)
                                                     self->GetItemOnclick(item.Get());
                                             });
                                 },
                                 [this](eng::GameObject& item, const std::string& skin, bool unlock) {
                                     InitBossItem(item, skin, unlock);
                                 });
    if (eng::ScrollRect* scroll = m_scroll.Get())
        scroll->SetVerticalNormalizedPosition(1);
}

// Sets every part both ways, because the same item can be dressed again after an unlock. Claimed:
// the root button works and the get button hides. Reached but unclaimed: only the get button
// works. Not reached: neither does, and the points show.
void PopupCollection::InitBossItem(eng::GameObject& item, const std::string& skin, bool unlock) {
    const bool claimed = popup::InCollection(skin);
    if (auto* button = item.GetComponent<eng::Button>())
        button->SetInteractable(claimed);
    if (eng::GameObject* lock = popup::ItemChild(item, "lock"))
        lock->SetActive(false);
    if (eng::GameObject* get = popup::ItemChild(item, "button-get"))
        get->SetActive(unlock && !claimed);
    if (eng::GameObject* icon = popup::ItemChild(item, "icon"))
        if (auto* skeleton = icon->GetComponent<eng::SkeletonGraphic>())
            popup::ShowBossIcon(*skeleton, skin, unlock);
    if (eng::GameObject* points = popup::ItemChild(item, "points")) {
        // a silhouette alone does not say how far away its boss is: the player's points of those needed
        const std::vector<SkinPoint>& thresholds = popup::Config().progressSkin;
        const auto entry = std::find_if(thresholds.begin(), thresholds.end(),
                                        [&](const SkinPoint& e) { return e.skin == skin; });
        // A skin with no entry in the catalogue has no threshold to quote, so its points stay
        // hidden even while it is locked.
        points->SetActive(!unlock && entry != thresholds.end());
        if (entry != thresholds.end())
            if (eng::Transform* label = points->GetTransform().Find("label"))
                if (auto* text = label->GetGameObject().GetComponent<eng::Text>())
                    text->SetText(popup::PointsText(MainModel::currentPoint, entry->point));
    }
}

// Passes unlock as true whatever the points say, so the silhouette turns to colour and the points
// hide. A skin whose item is not in the list changes nothing.
void PopupCollection::OnUnlockBoss(std::string skin) {
    if (eng::GameObject* item = popup::FindBossItem(Content(), skin))
        InitBossItem(*item, skin, true);
}

void PopupCollection::ItemOnclick(eng::GameObject* item) {
    if (!item)
        return;
    popup::Click();
    // Must be set before the popup opens, since PopupBoss reads it in Start.
    PopupBoss::skin = item->GetName();
    MainController::OpenPopup(PopupType::Boss, true);
}

void PopupCollection::GetItemOnclick(eng::GameObject* item) {
    if (!item)
        return;
    popup::Click();
    // The name is copied because the reward may run later, when the item may no longer exist. The
    // callback holds only this string and so needs neither the item nor the popup.
    const std::string s = item->GetName();
    popup::ShowVideoReward([s] {
        MainController::UnlockBossSkin(s);
        TrackingManager::WatchAdsBossCollection(s);
    });
}

void PopupCollection::CloseOnclick() {
    popup::Click();
    MainController::ClosePopup(PopupType::Collection);
}

} // namespace loo
