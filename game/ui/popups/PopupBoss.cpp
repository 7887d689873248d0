/*
 * Dresses the skeleton once in Start, then runs a two-state loop in Update. While ready, a press
 * starts a random reaction; while busy, Update only watches for the track to end. m_ready and
 * m_reaction change together.
 */
#include "game/ui/popups/PopupBoss.hpp"

#include "game/core/MainController.hpp"
#include "game/ui/GameExtension.hpp"
#include "game/ui/popups/PopupCommon.hpp"

#include "engine/core/Input.hpp"
#include "engine/core/Log.hpp"

namespace loo {

std::mt19937& PopupBoss::Random() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

void PopupBoss::Start() {
    m_ready = true;
    m_reaction.clear();
    eng::SkeletonGraphic* skeleton = m_skeleton.Get();
    if (!skeleton) {
        eng::Log::Error("boss popup \"", GetGameObject().GetName(), "\" has no skeleton (m_skeleton)");
        return;
    }
    if (!skin.empty() && skeleton->HasSkeleton()) {
        GameExtension::SetSkin(*skeleton, skin);
        skeleton->RefitToSkin();
    }
}

void PopupBoss::Update() {
    eng::SkeletonGraphic* skeleton = m_skeleton.Get();
    if (!skeleton || !skeleton->HasSkeleton())
        return;
    if (!m_ready) {
        // back to idle once the reaction has played to its end
        const eng::TrackEntry* current = skeleton->GetAnimationState().GetCurrent();
        if (!current || current->IsFinished()) {
            skeleton->SetAnimation("idle", true);
            m_reaction.clear();
            m_ready = true;
        }
        // Returns even in the frame that goes back to idle, so a press in that frame starts
        // nothing.
        return;
    }
    if (!eng::Input::PointerDown() || m_anims.empty())
        return;
    // Both bounds are inclusive, so the last index is size - 1; the empty check above keeps that
    // from wrapping round.
    std::uniform_int_distribution<std::size_t> pick(0, m_anims.size() - 1);
    const std::string& reaction = m_anims[pick(Random())];
    // If the animation does not start, the state stays ready and the next press picks again.
    if (!skeleton->SetAnimation(reaction, false))
        return;
    m_ready = false;
    m_reaction = reaction;
}

void PopupBoss::CloseOnclick() {
    popup::Click();
    MainController::ClosePopup(PopupType::Boss);
}

} // namespace loo
