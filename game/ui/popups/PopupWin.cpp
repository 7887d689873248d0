/*
 * Runs two routines per enable: one drives the points bar and decides whether a skin goes to the
 * rescue popup, the other fills the boss list. m_rescuSkin links the bar with the next button:
 * IEnable sets it when the win fills the bar, and HandOffRescue consumes it from the end of the
 * fill, from the path without a bar, or from next. Unlock events are subscribed from Awake to
 * OnDestroy and redraw the one item concerned. Replay, next and close do their work in the
 * callback given to the interstitial.
 */
#include "game/ui/popups/PopupWin.hpp"

#include "game/core/GameController.hpp"
#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/TrackingManager.hpp"
#include "game/ui/GameExtension.hpp"
#include "game/ui/popups/PopupBoss.hpp"
#include "game/ui/popups/PopupCommon.hpp"

#include "engine/core/Log.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/Selectable.hpp"

#include <algorithm>
#include <cmath>

namespace loo {

void PopupWin::Awake() {
    m_hubs.Add(MainController::unlockBossEvent, this, &PopupWin::OnUnlockBoss);
}

void PopupWin::OnEnable() {
    StartRoutine(IEnable());
    StartRoutine(IInitBoss());
}

void PopupWin::OnDestroy() {
    m_hubs.Clear();
}

eng::Transform* PopupWin::Content() const {
    eng::ScrollRect* scroll = m_scroll.Get();
    eng::RectTransform* content = scroll ? scroll->GetContent() : nullptr;
    return content ? &content->GetTransform() : nullptr;
}

eng::Routine PopupWin::IEnable() {
    // Cleared so that a skin left over from an earlier win cannot be handed off by this one.
    m_rescuSkin = "";
    const GameConfigObject& config = popup::Config();
    const int lastPoint = MainModel::lastPoint, currentPoint = MainModel::currentPoint;
    const std::optional<SkinPoint> next = config.GetMaxSkinPoint(lastPoint);
    const int base = config.GetMinSkinPoint(lastPoint);
    // differences are taken as integers, then divided as floats
    const float span = next ? static_cast<float>(next->point - base) : 1000000.0f;
    // With a base of 10, a next threshold of 30, 12 points before and 20 after, the span is 20:
    // the bar starts at 2 / 20 = 0.1 and the target is 10 / 20 = 0.5.
    if (eng::UiImage* bar = m_progress.Get())
        bar->SetFillAmount(static_cast<float>(lastPoint - base) / span);
    // Capped at a full bar: 35 points in the same example would give 1.25.
    const float target = std::min(static_cast<float>(currentPoint - base) / span, 1.0f);
    if (eng::GameObject* group = m_skinProgress.Get())
        group->SetActive(next.has_value());
    if (!next)
        co_return;
    // the numbers follow the fill, so the bar never reads one total while showing another
    const int needed = next->point;
    // The lambda holds copies, since the tween calls it after this routine has ended. It turns a
    // fill back into points: 0.3 gives 10 + 6 = 16, rounded so that a float just under 6 does not
    // show 15. Because the target is capped, the count stops at the threshold.
    eng::Ref<eng::Text> pointsRef = m_progressPoints;
    auto showPoints = [pointsRef, base, span, needed](float fill) {
        if (eng::Text* points = pointsRef.Get())
            points->SetText(popup::PointsText(base + static_cast<int>(std::lround(fill * span)), needed));
    };
    showPoints(static_cast<float>(lastPoint - base) / span);
    // Recorded before the first wait, so next can hand the skin on while the bar is still waiting
    // or filling.
    if (popup::ApproximatelyOne(target))
        m_rescuSkin = next->skin;
    co_await eng::NextFrame{};
    co_await eng::NextFrame{};
    if (eng::SkeletonGraphic* preview = m_skin.Get(); preview && preview->HasSkeleton())
        GameExtension::SetSkin(*preview, next->skin);
    co_await eng::Seconds{kFillDelay};
    eng::UiImage* bar = m_progress.Get();
    // Without a bar there is no tween whose end could hand the skin on, so it happens here.
    if (!bar) {
        HandOffRescue();
        co_return;
    }
    eng::Ref<eng::UiImage> barRef(bar);
    eng::Ref<PopupWin> self(this);
    // the tween facility's default ease: no other is asked for
    eng::Tweens::DOFloat(
        barRef, [barRef] { return barRef->GetFillAmount(); },
        [barRef, showPoints](float v) {
            barRef->SetFillAmount(v);
            showPoints(v);
        },
        target, kFillSeconds)
        .OnComplete([self] {
            if (PopupWin* popup = self.Get())
                popup->HandOffRescue();
        });
}

void PopupWin::HandOffRescue() {
    if (m_rescuSkin.empty())
        return;
    // at most once per win popup: whichever path comes first clears it
    m_rescuSkin = "";
    MainController::OpenPopup(PopupType::Rescue, true);
}

eng::Routine PopupWin::IInitBoss() {
    if (!Content()) {
        eng::Log::Error("win popup \"", GetGameObject().GetName(),
                        "\": no boss list (m_scroll with a content)");
        co_return;
    }
    if (!m_bossItemTemplate.Get()) {
        eng::Log::Error("win popup \"", GetGameObject().GetName(), "\": no boss item template");
        co_return;
    }
    // The first callback binds the click of a new copy, the second dresses an item for its skin
    // and unlock state. The content is passed as a function, so it can be looked up anew.
    co_await popup::FillBossList([this] { return Content(); }, m_bossItemTemplate.Get(),
                                 [this](eng::GameObject& copy) {
                                     eng::Ref<eng::GameObject> item(&copy);
                                     eng::Ref<PopupWin> self(this);
                                     if (auto* button = copy.GetComponent<eng::Button>())
                                         button->Clicked().Add([self, item] {
                                             if (self && item)
                                                 self->BossItemOnclick(item.Get());
                                         });
                                 },
                                 [this](eng::GameObject& item, const std::string& skin, bool unlock) {
                                     InitBossItem(item, skin, unlock);
                                 });
    if (eng::ScrollRect* scroll = m_scroll.Get())
        scroll->SetHorizontalNormalizedPosition(0);
}

// Also called for items already in the list, so it sets the full state. The badge follows the
// collection, not the unlock: a skin that is unlocked but not yet collected is clickable and still
// wears it. The lock stays hidden either way.
void PopupWin::InitBossItem(eng::GameObject& item, const std::string& skin, bool unlock) {
    if (auto* button = item.GetComponent<eng::Button>())
        button->SetInteractable(unlock);
    if (eng::GameObject* lock = popup::ItemChild(item, "lock"))
        lock->SetActive(false);
    if (eng::GameObject* ads = popup::ItemChild(item, "ads"))
        ads->SetActive(!popup::InCollection(skin));
    if (eng::GameObject* icon = popup::ItemChild(item, "icon"))
        if (auto* skeleton = icon->GetComponent<eng::SkeletonGraphic>())
            popup::ShowBossIcon(*skeleton, skin, unlock);
}

void PopupWin::OnUnlockBoss(std::string skin) {
    // An item that is not found is skipped.
    if (eng::GameObject* item = popup::FindBossItem(Content(), skin))
        InitBossItem(*item, skin, true);
}

void PopupWin::BossItemOnclick(eng::GameObject* item) {
    if (!item)
        return;
    // The item's name is its skin. A collected skin opens the boss popup, with PopupBoss::skin set
    // beforehand; another one asks for a video, whose callback holds the name by value and so
    // needs neither item nor popup.
    const std::string s = item->GetName();
    popup::Click();
    if (popup::InCollection(s)) {
        PopupBoss::skin = s;
        MainController::OpenPopup(PopupType::Boss, true);
        return;
    }
    popup::ShowVideoReward([s] {
        MainController::UnlockBossSkin(s);
        TrackingManager::WatchAdsBossPopup(s);
    });
}

void PopupWin::ReplayOnclick() {
    popup::Click();
    popup::ShowInterstitial("REPLAY", [] {
        GameController::Replay();
        MainController::ClosePopup(PopupType::Win);
    });
}

void PopupWin::NextOnclick() {
    popup::Click();
    // the bar's routines end here; a fill already running goes on
    StopAllRoutines();
    eng::Ref<PopupWin> self(this);
    popup::ShowInterstitial("NEXT", [self] {
        GameController::PlayNext();
        // Does nothing if the end of the fill has already handed the skin over.
        if (PopupWin* popup = self.Get())
            popup->HandOffRescue();
        MainController::ClosePopup(PopupType::Win);
    });
}

void PopupWin::CloseOnclick() {
    popup::Click();
    popup::ShowInterstitial("WIN", [] {
        MainController::OpenScene(SceneType::Home);
        MainController::ClosePopup(PopupType::Win);
    });
}

} // namespace loo
