#pragma once
// What every popup shares: the click, the configuration, the boss-item looks, the approximate float
// comparison of the skin-progress rules, and the two advertising gates.

#include "game/data/ConfigLoader.hpp"
#include "game/types/GameTypes.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"

#include <string>

namespace loo::popup {

/// "ui_click", once: every popup button plays it before it acts.
void Click();

/// The configuration of the registered loader; an empty one (logged once) when none is registered, so a
/// popup shows no bosses rather than crash.
const GameConfigObject& Config();

/// |x - 1| < max(1e-6 * max(|x|, 1), 8 * the smallest positive float): the float "equals 1" of the
/// skin-progress rules.
bool ApproximatelyOne(float x);

/// Whether the player's boss collection holds the skin.
bool InCollection(const std::string& skin);

/// The direct child of `item` with that name, or nullptr (logged with the item's name).
eng::GameObject* ItemChild(eng::GameObject& item, const char* name);

/// Dresses a boss icon in `skin` and shows it in colour and moving (unlocked) or as a black, frozen
/// silhouette.
void ShowBossIcon(eng::SkeletonGraphic& icon, const std::string& skin, bool unlock);

/// The step behind an interstitial: runs exactly once, at once when no advertisement is shown.
void ShowInterstitial(const std::string& place, GameCallback doAction);
/// A reward: runs only when a rewarded video has been watched to its end. Without a video the notice
/// "No Video ads are available at the moment" shows and the reward is not granted.
void ShowVideoReward(GameCallback reward);

} // namespace loo::popup
