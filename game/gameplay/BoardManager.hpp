#pragma once
// One per level: turns pointer events into paths. A drawing starts on a character, follows the finger,
// refuses to cross walls and is accepted only when the finger lifts on a toilet that takes that character.
// When every character has a path the run starts; the board then counts arrivals and plays the win
// sequence, or at the first fight or accident stops everything and plays the loss sequence. It talks to
// characters, toilets and hazards only through the gameplay hub.

#include "game/types/GameTypes.hpp"

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/LineRenderer.hpp"

#include <vector>

namespace loo {

class BoardManager : public eng::Component {
    LOO_COMPONENT(BoardManager, eng::Component)
public:
    static constexpr float kPointSpacing = 1.25f;
    static constexpr float kWinDelay = 1.5f;
    static constexpr float kLoseDelay = 1.4f;
    /// A refused line shows red this long, then fades out over kRefusedFade seconds.
    static constexpr float kRefusedFlash = 0.12f;
    static constexpr float kRefusedFade = 0.4f;

    bool m_activeHint = false;
    float m_cameraZoom = 1;
    int m_point = 1;
    eng::Ref<eng::GameObject> m_lineTemp;
    eng::Ref<eng::GameObject> m_effectFight;
    eng::Ref<eng::LineRenderer> m_lineWarning;
    eng::LayerMask m_layerWall = 0;

    int m_playerMax = 0;
    int m_playerCounter = 0;
    eng::Ref<eng::LineRenderer> m_currentLine;
    std::vector<eng::Vector3> m_currentPath;
    eng::Vector2 m_lastTouchPos{};
    bool m_stop = false;
    eng::Ref<eng::GameObject> m_audioRun;
    /// Display only: the stretch from the drawing's last point to the finger, so the line's end follows
    /// the finger while the path keeps its points every 1.25 units.
    eng::Ref<eng::LineRenderer> m_currentTip;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnInputMove(eng::Vector2 pos);
    void OnInputEnd(eng::Vector2 pos);
    void OnActivePlayer(PlayerType playerType, eng::Vector2 pos, eng::Color lineColor);
    void OnActiveToilet(PlayerType playerType, eng::Vector2 pos);
    void OnPlayerPee();
    void OnReset();
    void OnPlayerFight(eng::Vector2 pos);
    void OnPlayerAccident();

    static void Reflect(eng::TypeBuilder<BoardManager>& t) {
        t.Field("m_activeHint", &BoardManager::m_activeHint)
            .Field("m_cameraZoom", &BoardManager::m_cameraZoom)
            .Field("m_point", &BoardManager::m_point)
            .Field("m_lineTemp", &BoardManager::m_lineTemp)
            .Field("m_effectFight", &BoardManager::m_effectFight)
            .Field("m_lineWarning", &BoardManager::m_lineWarning)
            .Field("m_layerWall", &BoardManager::m_layerWall);
    }

private:
    void HideWarning();
    void DestroyRunSound();
    eng::Routine ResetAfterTwoFrames();
    eng::Routine WinSequence();
    eng::Routine FightSequence(eng::Vector2 pos);
    eng::Routine AccidentSequence();
    eng::Routine FadeRefused(eng::Ref<eng::LineRenderer> line);
    void HideTip();
    // what this component listens to, removed with it
    eng::Subscriptions m_subs;
};

} // namespace loo
