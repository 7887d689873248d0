#pragma once
// What every popup shares: the click, the configuration, the boss list and its items' looks, the
// approximate float comparison of the skin-progress rules, and the two advertising gates.

#include "game/data/ConfigLoader.hpp"
#include "game/types/GameTypes.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Routine.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"

#include <functional>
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

/// How far the player is toward a boss threshold, as every popup shows it: "points / needed", for example
/// "35 / 60". Points past the threshold read as the threshold: the goal is met, not overshot.
std::string PointsText(int points, int needed);

/// Whether the player's boss collection holds the skin.
bool InCollection(const std::string& skin);

/// The direct child of `item` with that name, or nullptr (logged with the item's name).
eng::GameObject* ItemChild(eng::GameObject& item, const char* name);

/// The item of `skin` in a boss list filled by FillBossList, or nullptr (no list, or not there). An item
/// the last refill is taking down is skipped: dressing it would change nothing the player sees.
eng::GameObject* FindBossItem(eng::Transform* content, const std::string& skin);

/// Fills a boss list the way the win and collection popups show it: empties `content()`, then puts one copy
/// of `itemTemplate` under it for each boss of the catalogue, in order, one a frame. `wire(copy)` runs as
/// each copy is made and `dress(copy, skin, unlock)` a frame later, once its layout has run. The bosses
/// before the one the player's points reach next are unlocked, and that one too when the last win filled
/// its bar. Ends early when the list goes. Run it with `co_await` from the popup's own routine: the
/// callbacks may then use the popup, which owns the routine.
eng::Routine
FillBossList(std::function<eng::Transform*()> content, const eng::GameObject* itemTemplate,
             std::function<void(eng::GameObject& copy)> wire,
             std::function<void(eng::GameObject& copy, const std::string& skin, bool unlock)> dress);

/// Dresses a boss icon in `skin` and shows it in colour and moving (unlocked) or as a black, frozen
/// silhouette.
void ShowBossIcon(eng::SkeletonGraphic& icon, const std::string& skin, bool unlock);

/// The step behind an interstitial: runs exactly once, at once when no advertisement is shown.
void ShowInterstitial(const std::string& place, GameCallback doAction);
/// A reward: runs only when a rewarded video has been watched to its end. Without a video the notice
/// "No Video ads are available at the moment" shows and the reward is not granted.
void ShowVideoReward(GameCallback reward);

} // namespace loo::popup
