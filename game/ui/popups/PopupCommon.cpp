/*
 * Helpers shared by the popups. FillBossList is the centre: a routine that reads the catalogue
 * through Config and the points from MainModel, decides which bosses are unlocked, and hands each
 * copy to the caller's callbacks. FindBossItem later finds those copies by the name given there,
 * and ShowBossIcon draws the locked or unlocked look. The advertising gates pass the caller's step
 * to AdsManager, and each has its own fallback when there is none.
 */
#include "game/ui/popups/PopupCommon.hpp"

#include "game/appservices/AdsManager.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/ui/GameExtension.hpp"

#include "engine/core/Log.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace loo::popup {

void Click() {
    SoundManager::PlaySound(GameConstant::AUDIO_CLICK, false, false);
}

const GameConfigObject& Config() {
    if (ConfigLoader* loader = ConfigLoader::instance.Get())
        return loader->config;
    static bool reported = false;
    if (!reported) {
        reported = true;
        eng::Log::Error(
            "popups: no configuration holder (ConfigLoader) is registered: no boss skins are shown");
    }
    // Static, so the returned reference stays valid after the call, as callers may keep it.
    static const GameConfigObject empty;
    return empty;
}

bool ApproximatelyOne(float x) {
    // The first term is at least 1e-6, so it decides the result: 59 of 60 points (0.983) is not
    // taken as full.
    const float tolerance =
        std::max(1e-6f * std::max(std::fabs(x), 1.0f), 8.0f * std::numeric_limits<float>::denorm_min());
    return std::fabs(x - 1.0f) < tolerance;
}

eng::Routine
FillBossList(std::function<eng::Transform*()> content, const eng::GameObject* itemTemplate,
             std::function<void(eng::GameObject& copy)> wire,
             std::function<void(eng::GameObject& copy, const std::string& skin, bool unlock)> dress) {
    eng::Transform* list = content();
    if (!list || !itemTemplate)
        co_return;
    // Old items may still be under the list, pending destruction, while new ones arrive. That is
    // why FindBossItem and ListLayout::Arrange skip such children.
    for (int i = 0; i < list->GetChildCount(); ++i)
        eng::Destroy(&list->GetChild(i)->GetGameObject());
    const GameConfigObject& config = Config();
    const int lastPoint = MainModel::lastPoint, currentPoint = MainModel::currentPoint;
    const std::optional<SkinPoint> next = config.GetMaxSkinPoint(currentPoint);
    // The bar runs from base to the next threshold. With base 30 and next 60 the span is 30, so
    // lastPoint 60 gives 1 and unlocks that boss, while lastPoint 45 gives 0.5 and does not.
    const int base = config.GetMinSkinPoint(currentPoint);
    // 2147483647 as a float rounds to 2^31
    const float span = next ? static_cast<float>(next->point - base) : static_cast<float>(2147483647);
    // lastPoint, not currentPoint: the skin this very win reached shows unlocked beside the bar
    const bool unlockCurrent = ApproximatelyOne(static_cast<float>(lastPoint - base) / span);
    bool unlock = true;
    // Index of the first locked boss when the next one counts as unlocked; -1 matches no index.
    // For bosses A, B, C with B next, a full bar sets it to 2 and only C is locked; otherwise the
    // lock starts at B. Once false, unlock stays false for the rest.
    int lockIndex = -1;
    // a copy: the catalogue may change while the list fills over several frames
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
        // Asked again on each pass, because the list may have gone during the frame waited below.
        list = content();
        if (!list)
            co_return;
        eng::GameObject* copy = eng::Instantiate(*itemTemplate, list);
        copy->SetActive(true);
        // Named before wire runs, since the name is the key for clicks and for FindBossItem.
        copy->SetName(s);
        // The copy can be destroyed during the wait, so it is tested again before dress.
        eng::Ref<eng::GameObject> item(copy);
        wire(*copy);
        co_await eng::NextFrame{};
        if (item)
            dress(*item, s, unlock);
    }
}

std::string PointsText(int points, int needed) {
    return std::to_string(std::min(points, needed)) + " / " + std::to_string(needed);
}

bool InCollection(const std::string& skin) {
    const auto& c = MainModel::collection;
    return std::find(c.begin(), c.end(), skin) != c.end();
}

eng::GameObject* ItemChild(eng::GameObject& item, const char* name) {
    for (auto& child : item.GetChildren())
        if (child->GetName() == name)
            return child.get();
    eng::Log::Error("popup item \"", item.GetName(), "\" has no child \"", name, "\"");
    return nullptr;
}

eng::GameObject* FindBossItem(eng::Transform* content, const std::string& skin) {
    if (!content)
        return nullptr;
    for (int i = 0; i < content->GetChildCount(); ++i) {
        eng::GameObject& child = content->GetChild(i)->GetGameObject();
        if (child.GetName() == skin && !child.IsPendingDestroy())
            return &child;
    }
    return nullptr;
}

void ShowBossIcon(eng::SkeletonGraphic& icon, const std::string& skin, bool unlock) {
    // Serves as both tint and time scale: 0 gives black and stopped, 1 the skin's own colours at
    // normal speed. Alpha stays 1, so the silhouette is opaque.
    const float c = unlock ? 1.0f : 0.0f;
    if (icon.HasSkeleton())
        GameExtension::SetSkin(icon, skin);
    icon.SetColor(eng::Color(c, c, c, 1));
    icon.m_timeScale = c;
}

} // namespace loo::popup

namespace loo::popup {

void ShowInterstitial(const std::string& place, GameCallback doAction) {
    if (AdsManager* ads = AdsManager::Instance.Get()) {
        ads->ShowInterstitial(place, std::move(doAction));
        return;
    }
    // a scene without an ads manager (a tool, a test): the gate's other branch, the step runs at once
    if (doAction)
        doAction();
}

void ShowVideoReward(GameCallback reward) {
    if (AdsManager* ads = AdsManager::Instance.Get()) {
        ads->ShowVideoReward(std::move(reward));
        return;
    }
    // a scene without an ads manager: no video can be shown, so the reward is not granted
    MainController::ShowNotice(GameConstant::MESSAGE_NO_ADS);
}

} // namespace loo::popup
