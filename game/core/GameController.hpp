#pragma once
// The gameplay hub: the events through which the pieces of a level talk to each other and to the rest of
// the game. Components subscribe when created and unsubscribe the same handlers when destroyed, so the
// subscriber lists always describe the level on screen. Frame thread only.

#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/Math.hpp"

#include <string>
#include <vector>

namespace loo {

using eng::Color;
using eng::Event;
using eng::Vector2;
using eng::Vector3;

class GameController {
public:
    static inline Event<> loadlevelStartEvent;
    static inline Event<> loadLevelEndEvent;
    static inline Event<PlayerType, Vector2, Color> activePlayerEvt;
    static inline Event<PlayerType, Vector2> activeToiletEvt;
    /// Every handler receives its own copy of the path.
    static inline Event<PlayerType, std::vector<Vector3>> updatePathEvt;
    static inline Event<> startRunEvt;
    static inline Event<> playerPeeEvt;
    static inline Event<> finishEvent;
    static inline Event<> winEvt;
    static inline Event<> loseEvt;
    static inline Event<> stopEvt;
    static inline Event<> resetEvt;
    static inline Event<Vector2> playerFightEvt;
    static inline Event<> playerAccidentEvt;
    static inline Event<> hintEvt;
    static inline Event<std::string> triggerEvent;
    static inline Event<float> zoomCameraEvent;
    static inline Event<Vector2> endDrawEvt;

    static void Init() { loadlevelStartEvent.Raise(); }
    static void LevelReady() { loadLevelEndEvent.Raise(); }
    static void ActivePlayer(PlayerType type, Vector2 pos, Color lineColor) {
        activePlayerEvt.Raise(type, pos, lineColor);
    }
    static void ActiveToilet(PlayerType type, Vector2 pos) { activeToiletEvt.Raise(type, pos); }
    static void UpdatePath(PlayerType type, const std::vector<Vector3>& path) {
        updatePathEvt.Raise(type, path);
    }
    static void StartRun() { startRunEvt.Raise(); }
    static void PlayerPee() { playerPeeEvt.Raise(); }
    static void Finish() { finishEvent.Raise(); }
    static void Stop() { stopEvt.Raise(); }
    static void Reset() { resetEvt.Raise(); }
    static void PlayerFight(Vector2 pos) { playerFightEvt.Raise(pos); }
    static void PlayerAccident() { playerAccidentEvt.Raise(); }
    static void Hint() { hintEvt.Raise(); }
    static void DoTrigger(const std::string& key) { triggerEvent.Raise(key); }
    static void ZoomCamera(float ratio) { zoomCameraEvent.Raise(ratio); }
    static void EndDraw(Vector2 pos) { endDrawEvt.Raise(pos); }

    /// A won level: raises winEvt (listeners see the points of before the win), adds the points, opens the
    /// win popup and reports the completed level.
    static void Win(int point);
    /// A lost level: raises loseEvt, opens the lose popup, reports the failed level.
    static void Lose();
    /// Starts level mapLevel + 1.
    static void Play();
    /// Records the current level as completed (upwards only), then starts level mapLevel + 1.
    static void PlayNext();
    /// The same as PlayNext: a skipped level counts as completed.
    static void SkipLevel();
    /// Opens the game screen again with the same level.
    static void Replay();

    /// Drops every subscription (tests start from a clean hub).
    static void ClearAll();

    /// Calls visit(name, event, argumentNames...) for every event of the hub, named after the operation
    /// that raises it. The one list of the hub's events: ClearAll and the level player's recorder walk it,
    /// so a new event goes here and nowhere else.
    template <class Visit> static void ForEachEvent(Visit&& visit) {
        visit("Init", loadlevelStartEvent);
        visit("LevelReady", loadLevelEndEvent);
        visit("ActivePlayer", activePlayerEvt, "type", "pos", "color");
        visit("ActiveToilet", activeToiletEvt, "type", "pos");
        visit("UpdatePath", updatePathEvt, "type", "path");
        visit("StartRun", startRunEvt);
        visit("PlayerPee", playerPeeEvt);
        visit("Finish", finishEvent);
        visit("Win", winEvt);
        visit("Lose", loseEvt);
        visit("Stop", stopEvt);
        visit("Reset", resetEvt);
        visit("PlayerFight", playerFightEvt, "pos");
        visit("PlayerAccident", playerAccidentEvt);
        visit("Hint", hintEvt);
        visit("DoTrigger", triggerEvent, "key");
        visit("ZoomCamera", zoomCameraEvent, "ratio");
        visit("EndDraw", endDrawEvt, "pos");
    }

    GameController() = delete;
};

} // namespace loo
