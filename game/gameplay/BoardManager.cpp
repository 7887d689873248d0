/*
 * Drives one level from events: the handlers registered in Awake draw a line point by point, hand
 * the finished path to the hub and count characters. m_currentLine is set only while a drawing is
 * open; OnActiveToilet clears it on acceptance, so the reset that follows a lifted finger removes
 * just a refused line. m_playerCounter serves twice, first for finished paths and then, from zero,
 * for arrivals. m_stop is set by the first fight or accident and not cleared again here, which
 * ends drawing and blocks a second loss. The delayed endings are routines that stop with the
 * component.
 */
#include "game/gameplay/BoardManager.hpp"

#include "game/audio/SoundManager.hpp"
#include "game/core/GameController.hpp"
#include "game/gameplay/InputHandler.hpp"
#include "game/gameplay/ObjectPlayer.hpp"

#include "engine/core/World.hpp"

namespace loo {

void BoardManager::Awake() {
    m_subs.Add(InputHandler::moveAction, this, &BoardManager::OnInputMove);
    m_subs.Add(InputHandler::endAction, this, &BoardManager::OnInputEnd);
    m_subs.Add(GameController::activePlayerEvt, this, &BoardManager::OnActivePlayer);
    m_subs.Add(GameController::activeToiletEvt, this, &BoardManager::OnActiveToilet);
    m_subs.Add(GameController::playerPeeEvt, this, &BoardManager::OnPlayerPee);
    m_subs.Add(GameController::resetEvt, this, &BoardManager::OnReset);
    m_subs.Add(GameController::playerFightEvt, this, &BoardManager::OnPlayerFight);
    m_subs.Add(GameController::playerAccidentEvt, this, &BoardManager::OnPlayerAccident);
}

void BoardManager::OnDestroy() {
    // The handlers are detached first, so that no event can start a new routine once the pending
    // ones are stopped.
    m_subs.Clear();
    // a pending Win or Lose must not outlive the level
    StopAllRoutines();
    DestroyRunSound();
}

void BoardManager::Start() {
    // every component of the level has subscribed by now: the level is instantiated as a whole
    m_playerMax = static_cast<int>(eng::World::Current().FindObjectsOfType<ObjectPlayer>().size());
    if (m_activeHint)
        GameController::Hint();
    GameController::ZoomCamera(m_cameraZoom);
    HideWarning();
}

// A point count of zero is the state "no warning"; OnInputEnd reads the count to decide whether
// the drawing is refused.
void BoardManager::HideWarning() {
    if (eng::LineRenderer* warning = m_lineWarning.Get())
        warning->SetPositionCount(0);
}

// The reference is dropped as well, so win, loss and teardown can each call this, whichever comes
// first.
void BoardManager::DestroyRunSound() {
    if (eng::GameObject* run = m_audioRun.Get())
        eng::Destroy(run);
    m_audioRun.Reset();
}

void BoardManager::OnActivePlayer(PlayerType /*playerType*/, eng::Vector2 pos, eng::Color lineColor) {
    HideWarning();
    eng::GameObject* tmpl = m_lineTemp.Get();
    if (!tmpl)
        return;
    eng::Transform* parent = tmpl->GetTransform().GetParent();
    eng::GameObject* line = eng::Instantiate(*tmpl);
    line->SetActive(true);
    line->GetTransform().SetParent(parent, true);
    eng::LineRenderer* renderer = line->GetComponent<eng::LineRenderer>();
    m_currentLine = renderer;
    if (!renderer)
        return;
    renderer->SetStartColor(lineColor);
    renderer->SetEndColor(lineColor);
    // The path, the line and m_lastTouchPos start at the same point and must advance together,
    // because the wall test and the spacing are both measured from m_lastTouchPos.
    m_currentPath.clear();
    renderer->SetPositionCount(1);
    renderer->SetPosition(0, {pos.x, pos.y, 0});
    m_lastTouchPos = pos;
    m_currentPath.push_back({pos.x, pos.y, 0});
    // the tip is a copy of the line template under the line, so it goes wherever the line goes
    eng::GameObject* tip = eng::Instantiate(*tmpl);
    tip->SetActive(true);
    tip->GetTransform().SetParent(&line->GetTransform(), true);
    if (eng::LineRenderer* tipRenderer = tip->GetComponent<eng::LineRenderer>()) {
        tipRenderer->SetColor(lineColor);
        tipRenderer->SetPositionCount(0);
        m_currentTip = tipRenderer;
    }
}

void BoardManager::HideTip() {
    if (eng::LineRenderer* tip = m_currentTip.Get())
        tip->SetPositionCount(0);
}

void BoardManager::OnInputMove(eng::Vector2 pos) {
    eng::LineRenderer* line = m_currentLine.Get();
    if (m_stop || !line)
        return;
    // The segment runs from the last kept point, not from the previous event, so a wall that a
    // fast finger crosses between two events still lies on the ray. A length near zero gets a zero
    // direction, which avoids dividing by zero.
    const eng::Vector2 d = pos - m_lastTouchPos;
    const float len = d.Length();
    const eng::Vector2 dir = len > 0.00001f ? d / len : eng::Vector2{};
    const eng::RaycastHit2D hit = eng::Physics2D::Raycast(m_lastTouchPos, dir, len, m_layerWall);
    if (hit.collider) {
        // the drawing keeps its last point: the finger must come back where a straight segment is clear
        HideTip();
        if (eng::LineRenderer* warning = m_lineWarning.Get()) {
            warning->SetPositionCount(2);
            warning->SetPosition(0, {m_lastTouchPos.x, m_lastTouchPos.y, 0});
            warning->SetPosition(1, {pos.x, pos.y, 0});
        }
        return;
    }
    HideWarning();
    // At 1.0 unit from the last point only the tip moves; at 1.3 the finger's position becomes a
    // point. One event adds at most one point, so a jump of 5 units gives one long segment.
    if (len >= kPointSpacing) {
        const int count = line->GetPositionCount();
        line->SetPositionCount(count + 1);
        line->SetPosition(count, {pos.x, pos.y, 0});
        m_currentPath.push_back({pos.x, pos.y, 0});
        m_lastTouchPos = pos;
    }
    if (eng::LineRenderer* tip = m_currentTip.Get()) {
        tip->SetPositionCount(2);
        tip->SetPosition(0, {m_lastTouchPos.x, m_lastTouchPos.y, 0});
        tip->SetPosition(1, {pos.x, pos.y, 0});
    }
}

void BoardManager::OnInputEnd(eng::Vector2 pos) {
    eng::LineRenderer* warning = m_lineWarning.Get();
    // A visible warning means that the last segment crosses a wall. The drawing is dropped without
    // EndDraw, so the lift is not offered to the toilets.
    if (warning && warning->GetPositionCount() >= 1) {
        GameController::Reset();
        return;
    }
    GameController::EndDraw(pos);
    // The delay leaves time for a toilet to accept. An accepted line is no longer m_currentLine
    // when the reset comes, so OnReset leaves it on the board.
    StartRoutine(ResetAfterTwoFrames());
}

eng::Routine BoardManager::ResetAfterTwoFrames() {
    co_await eng::NextFrame{};
    co_await eng::NextFrame{};
    GameController::Reset();
}

void BoardManager::OnActiveToilet(PlayerType playerType, eng::Vector2 pos) {
    // the path ends exactly where the finger lifted, whatever its distance from the last point
    m_currentPath.push_back({pos.x, pos.y, 0});
    if (eng::LineRenderer* line = m_currentLine.Get()) {
        const int count = line->GetPositionCount();
        line->SetPositionCount(count + 1);
        line->SetPosition(count, {pos.x, pos.y, 0});
    }
    GameController::UpdatePath(playerType, m_currentPath);
    if (eng::LineRenderer* tip = m_currentTip.Get())
        eng::Destroy(&tip->GetGameObject());
    m_currentTip.Reset();
    m_currentLine.Reset();
    m_playerCounter += 1;
    // With two characters the first path makes the counter 1, and the second makes it 2 and starts
    // the run. The counter returns to 0 before StartRun, so that an arrival reported from within
    // that call already counts.
    if (m_playerCounter >= m_playerMax) {
        m_audioRun = SoundManager::PlaySound(GameConstant::AUDIO_RUN, true, false);
        m_playerCounter = 0;
        GameController::StartRun();
    }
}

void BoardManager::OnReset() {
    if (eng::LineRenderer* line = m_currentLine.Get()) {
        // a refused line says so: it flashes red and fades instead of vanishing without a sign
        HideTip();
        StartRoutine(FadeRefused(line));
    }
    // Dropping the references frees the board for the next drawing, while FadeRefused holds its
    // own reference to the old line.
    m_currentLine.Reset();
    m_currentTip.Reset();
    HideWarning();
}

eng::Routine BoardManager::FadeRefused(eng::Ref<eng::LineRenderer> line) {
    const eng::Color red = eng::Color::FromRgb(0xff3b30);
    if (eng::LineRenderer* l = line.Get())
        l->SetColor(red);
    co_await eng::RealSeconds{kRefusedFlash};
    // faded on real time: a stopped level still clears its refused line
    const double start = eng::Time::UnscaledTime();
    // The line is looked up again after each wait, since it may have been destroyed meanwhile. At
    // 0.1 seconds into the fade t is 0.25 and the alpha 0.75.
    while (eng::LineRenderer* l = line.Get()) {
        const float t = static_cast<float>(eng::Time::UnscaledTime() - start) / kRefusedFade;
        if (t >= 1) {
            eng::Destroy(&l->GetGameObject());
            break;
        }
        l->SetColor({red.r, red.g, red.b, 1 - t});
        co_await eng::NextFrame{};
    }
}

void BoardManager::OnPlayerPee() {
    m_playerCounter += 1;
    if (m_playerCounter >= m_playerMax)
        StartRoutine(WinSequence());
}

eng::Routine BoardManager::WinSequence() {
    GameController::Finish();
    SoundManager::StopMusic();
    DestroyRunSound();
    SoundManager::PlaySound(GameConstant::AUDIO_WIN, false, false);
    co_await eng::Seconds{kWinDelay};
    GameController::Win(m_point);
}

void BoardManager::OnPlayerFight(eng::Vector2 pos) {
    if (m_stop)
        return;
    DestroyRunSound();
    SoundManager::PlaySound(GameConstant::AUDIO_FIGHT, false, false);
    // Set before Stop, so that a fight or accident raised in response returns at the guard.
    m_stop = true;
    GameController::Stop();
    StartRoutine(FightSequence(pos));
}

eng::Routine BoardManager::FightSequence(eng::Vector2 pos) {
    // The effect is optional: without a template the loss still follows after the same delay.
    if (eng::GameObject* tmpl = m_effectFight.Get()) {
        eng::GameObject* effect = eng::Instantiate(*tmpl);
        eng::GameObject* holder = eng::World::Current().FindWithTag(GameTag::LAYER_EFFECT);
        effect->GetTransform().SetParent(holder ? &holder->GetTransform() : nullptr, true);
        effect->GetTransform().SetPosition({pos.x, pos.y, 0});
    }
    co_await eng::Seconds{kLoseDelay};
    GameController::Lose();
}

void BoardManager::OnPlayerAccident() {
    if (m_stop)
        return;
    DestroyRunSound();
    m_stop = true;
    GameController::Stop();
    StartRoutine(AccidentSequence());
}

eng::Routine BoardManager::AccidentSequence() {
    co_await eng::Seconds{kLoseDelay};
    GameController::Lose();
}

} // namespace loo
