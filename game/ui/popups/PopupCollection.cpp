#include "game/ui/popups/PopupCollection.hpp"

#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/TrackingManager.hpp"
#include "game/ui/popups/PopupBoss.hpp"
#include "game/ui/popups/PopupCommon.hpp"

#include "engine/core/Log.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"
#include "engine/ui/Selectable.hpp"

namespace loo {

void PopupCollection::Awake() {
    m_hubs.Add(MainController::unlockBossEvent, this, &PopupCollection::OnUnlockBoss);
}

void PopupCollection::OnEnable() {
    StartRoutine(IInit());
}

void PopupCollection::OnDestroy() {
    m_hubs.Clear();
}

eng::Transform* PopupCollection::Content() const {
    eng::ScrollRect* scroll = m_scroll.Get();
    eng::RectTransform* content = scroll ? scroll->GetContent() : nullptr;
    return content ? &content->GetTransform() : nullptr;
}

eng::Routine PopupCollection::IInit() {
    eng::Transform* content = Content();
    const eng::GameObject* itemTemplate = m_itemTemplate.Get();
    if (!content || !itemTemplate) {
        eng::Log::Error("boss collection \"", GetGameObject().GetName(),
                        "\": needs a list (m_scroll with a content) and an item template");
        co_return;
    }
    for (int i = 0; i < content->GetChildCount(); ++i)
        eng::Destroy(&content->GetChild(i)->GetGameObject());
    const GameConfigObject& config = popup::Config();
    const int lastPoint = MainModel::lastPoint, currentPoint = MainModel::currentPoint;
    const std::optional<SkinPoint> next = config.GetMaxSkinPoint(currentPoint);
    const int base = config.GetMinSkinPoint(currentPoint);
    const float span = next ? static_cast<float>(next->point - base) : static_cast<float>(2147483647);
    const bool unlockCurrent = popup::ApproximatelyOne(static_cast<float>(lastPoint - base) / span);
    bool unlock = true;
    int lockIndex = -1;
    const std::vector<SkinPoint> entries = config.progressSkin;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const std::string& s = entries[static_cast<std::size_t>(i)].skin;
        if (next && next->skin == s) {
            if (unlockCurrent)
                lockIndex = i + 1;
            else
                unlock = false;
        }
        if (lockIndex == i)
            unlock = false;
        content = Content();
        if (!content)
            co_return;
        eng::GameObject* copy = eng::Instantiate(*itemTemplate, content);
        copy->SetActive(true);
        copy->SetName(s);
        eng::Ref<eng::GameObject> item(copy);
        eng::Ref<PopupCollection> self(this);
        if (auto* button = copy->GetComponent<eng::Button>())
            button->Clicked().Add([self, item] {
                if (self && item)
                    self->ItemOnclick(item.Get());
            });
        if (eng::GameObject* get = popup::ItemChild(*copy, "button-get"))
            if (auto* button = get->GetComponent<eng::Button>())
                button->Clicked().Add([self, item] {
                    if (self && item)
                        self->GetItemOnclick(item.Get());
                });
        co_await eng::NextFrame{};
        if (item)
            InitBossItem(*item, s, unlock);
    }
    if (eng::ScrollRect* scroll = m_scroll.Get())
        scroll->SetVerticalNormalizedPosition(1);
}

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
}

void PopupCollection::OnUnlockBoss(std::string skin) {
    eng::Transform* content = Content();
    if (!content)
        return;
    for (int i = 0; i < content->GetChildCount(); ++i) {
        eng::GameObject& child = content->GetChild(i)->GetGameObject();
        if (child.GetName() == skin && !child.IsPendingDestroy()) {
            InitBossItem(child, skin, true);
            return;
        }
    }
}

void PopupCollection::ItemOnclick(eng::GameObject* item) {
    if (!item)
        return;
    popup::Click();
    PopupBoss::skin = item->GetName();
    MainController::OpenPopup(PopupType::Boss, true);
}

void PopupCollection::GetItemOnclick(eng::GameObject* item) {
    if (!item)
        return;
    popup::Click();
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
