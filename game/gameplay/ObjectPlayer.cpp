/*
 * Carries a character from touch to the end of its run, driven by the events subscribed to in
 * Awake. A touch that wins the nearest-character test sets m_active, the path event then fills
 * m_path and sets m_finish, and the run event plays that path as a tween whose completion reports
 * the arrival. m_finish closes the character to touches, new paths and resets, while m_stop keeps
 * OnStop from replacing the current animation with idle. Only OnStop kills the tween.
 */
#include "game/gameplay/ObjectPlayer.hpp"

#include "game/core/GameController.hpp"
#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/gameplay/InputHandler.hpp"
#include "game/ui/GameExtension.hpp"

#include "engine/core/World.hpp"
#include "engine/tween/Tween.hpp"

namespace loo {

void ObjectPlayer::Awake() {
    m_subs.Add(InputHandler::startAction, this, &ObjectPlayer::OnInputStart);
    m_subs.Add(GameController::updatePathEvt, this, &ObjectPlayer::OnUpdatePath);
    m_subs.Add(GameController::startRunEvt, this, &ObjectPlayer::OnStartRun);
    m_subs.Add(GameController::stopEvt, this, &ObjectPlayer::OnStop);
    m_subs.Add(GameController::resetEvt, this, &ObjectPlayer::OnReset);
    m_subs.Add(MainController::changeSkinEvent, this, &ObjectPlayer::OnSkinChange);
}

void ObjectPlayer::OnDestroy() {
    m_subs.Clear();
}

void ObjectPlayer::Start() {
    // The event reports only later changes, so the current skins are applied here once.
    OnSkinChange(MainModel::skinBoy, MainModel::skinGirl);
    if (eng::SkeletonAnimation* skeleton = m_skeleton.Get())
        m_scaleX = skeleton->GetSkeleton().m_scaleX;
}

void ObjectPlayer::OnSkinChange(std::string skinBoy, std::string skinGirl) {
    if (eng::SkeletonAnimation* skeleton = m_skeleton.Get())
        GameExtension::SetSkin(*skeleton, m_type == PlayerType::Boy ? skinBoy : skinGirl);
}

void ObjectPlayer::Play(const char* animation, bool loop) {
    if (eng::SkeletonAnimation* skeleton = m_skeleton.Get())
        skeleton->SetAnimation(animation, loop);
}

// Mirrors by the sign of the scale read in Start, which keeps the skeleton's size. Zero counts as
// negative, but no caller passes it.
void ObjectPlayer::Face(float sign) {
    if (eng::SkeletonAnimation* skeleton = m_skeleton.Get())
        skeleton->GetSkeleton().m_scaleX = sign > 0 ? m_scaleX : -m_scaleX;
}

bool ObjectPlayer::CanBeTouchedAt(eng::Vector2 pos) const {
    const eng::Collider2D* collider = m_collider.Get();
    return !m_finish && collider && collider->OverlapPoint(pos);
}

void ObjectPlayer::OnInputStart(eng::Vector2 pos) {
    if (!CanBeTouchedAt(pos))
        return;
    // Touch shapes cover the whole drawn body, so those of two characters standing close overlap: one
    // touch must start one line, and the character nearest to the finger is the one the player meant.
    const eng::Vector3 at = GetTransform().GetPosition();
    const float mine = eng::Vector2::Distance(pos, {at.x, at.y});
    // With two characters both 2 units away, the first listed meets the second after itself, when
    // this is false, and goes on; the second meets the first while this is still true and returns.
    bool before = true; // on a tie, the one the scene lists first
    for (const ObjectPlayer* other : eng::World::Current().FindObjectsOfType<ObjectPlayer>()) {
        if (other == this) {
            before = false;
            continue;
        }
        // A character that already has its path cannot win the touch, so it must not block this
        // one either.
        if (!other->CanBeTouchedAt(pos))
            continue;
        const eng::Vector3 there = other->GetTransform().GetPosition();
        const float theirs = eng::Vector2::Distance(pos, {there.x, there.y});
        if (theirs < mine || (theirs == mine && before))
            return;
    }
    m_active = true;
    GameController::ActivePlayer(m_type, pos, m_lineColor);
}

void ObjectPlayer::OnUpdatePath(PlayerType playerType, std::vector<eng::Vector3> path) {
    // only the character that was touched takes the path; another of the same kind stays without one
    if (m_finish || !m_active || playerType != m_type)
        return;
    m_path = std::move(path);
    m_finish = true;
}

void ObjectPlayer::OnReset() {
    if (m_finish)
        return;
    m_active = false;
    m_stop = false;
    m_lockDirection = false;
}

void ObjectPlayer::OnStartRun() {
    m_lastFacingX = GetTransform().GetPosition().x;
    Play("run", true);
    // The tween's callbacks hold a reference instead of this and check it on each call, since the
    // character may be gone by then.
    eng::Ref<ObjectPlayer> self(this);
    eng::Tweens::DOPath(GetTransform(), m_path, m_timeMove)
        .SetEase(eng::Ease::Linear)
        .OnUpdate([self] {
            ObjectPlayer* p = self.Get();
            if (!p || p->m_lockDirection)
                return;
            const float x = p->GetTransform().GetPosition().x;
            // Measured from the last turn, not the last frame, so slow movement adds up: at 0.2 a
            // frame the character turns on the third frame, at 0.6.
            const float dx = x - p->m_lastFacingX;
            if (dx > kFacingThreshold || dx < -kFacingThreshold) {
                p->Face(dx);
                p->m_lastFacingX = x;
            }
        })
        .OnComplete([self] {
            if (ObjectPlayer* p = self.Get()) {
                p->Play("win", true);
                GameController::PlayerPee();
            }
        });
}

void ObjectPlayer::OnStop() {
    if (!m_stop)
        Play("idle", true);
    m_stop = true;
    m_finish = true;
    // killed without completing, so no arrival is reported
    eng::Tweens::System().KillAll(GetTransform(), false);
}

void ObjectPlayer::OnTriggerEnter2D(eng::Collider2D* other) {
    if (!other || !other->GetGameObject().CompareTag(GameTag::PLAYER))
        return;
    // The tween may still be moving the character, and its update would turn it away from the
    // other one.
    m_lockDirection = true;
    const eng::Vector3 mine = GetTransform().GetPosition();
    const eng::Vector3 theirs = other->GetGameObject().GetTransform().GetPosition();
    Face(mine.x < theirs.x ? 1.0f : -1.0f);
    GameController::PlayerFight({(mine.x + theirs.x) / 2, (mine.y + theirs.y) / 2});
    // Played after the report, so that it replaces the idle of any stop raised during that call.
    Play("dead", false);
}

void ObjectPlayer::OnAccident() {
    SoundManager::PlaySound(m_audioAccident, false, false);
    // Set first so that a stop following the accident leaves the dead animation playing.
    m_stop = true;
    Play("dead", false);
    if (eng::GameObject* tmpl = m_smoke.Get()) {
        eng::GameObject* smoke = eng::Instantiate(*tmpl);
        smoke->SetActive(true);
        eng::GameObject* holder = eng::World::Current().FindWithTag(GameTag::LAYER_EFFECT);
        smoke->GetTransform().SetParent(holder ? &holder->GetTransform() : nullptr, true);
        // Placed after parenting, so the holder's own position does not shift the smoke.
        smoke->GetTransform().SetPosition(GetTransform().GetPosition());
    }
}

} // namespace loo
