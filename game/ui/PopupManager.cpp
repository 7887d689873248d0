/*
 * Turns hub requests into popup copies and decides when each may appear. An open request either
 * instantiates a copy at once or joins m_queue; a close shrinks the copy, then OnClosed destroys
 * it and, once m_prev is empty, starts the next waiting request or hides the mask. A copy leaves
 * m_popups when its close begins but stays in m_prev until the close has finished. The hidden
 * button sequence runs apart from this, on m_cheatCounter and a timed reset.
 */
#include "game/ui/PopupManager.hpp"

#include "game/audio/SoundManager.hpp"
#include "game/core/MainController.hpp"

#include "engine/core/Log.hpp"
#include "engine/tween/Tween.hpp"

#include <algorithm>

namespace loo {

namespace {

const char* NameOf(PopupType type) {
    for (auto& [name, value] : eng::EnumNames<PopupType>::List())
        if (value == type)
            return name;
    return "?";
}

eng::Transform* PanelOf(eng::GameObject& copy) {
    for (auto& child : copy.GetChildren())
        if (child->GetName() == "panel")
            return &child->GetTransform();
    return nullptr;
}

} // namespace

void PopupManager::Awake() {
    m_hubs.Add(MainController::openPopupEvent, this, &PopupManager::OnOpenPopup)
        .Add(MainController::closePopupEvent, this, &PopupManager::OnClosePopup);
    using Step = void (PopupManager::*)();
    const Step steps[] = {&PopupManager::CheatFirstOnclick, &PopupManager::CheatSecondOnclick,
                          &PopupManager::CheatThirdOnclick};
    if (!m_cheatButtons.empty() && m_cheatButtons.size() != 3)
        eng::Log::Error("popup manager \"", GetGameObject().GetName(), "\": ", m_cheatButtons.size(),
                        " hidden-sequence buttons, expected 3 (first, second, third step)");
    // A wrong number of buttons is logged but not fatal: those present are wired to their steps,
    // and buttons past the third are ignored.
    for (std::size_t i = 0; i < m_cheatButtons.size() && i < 3; ++i)
        if (eng::Button* button = m_cheatButtons[i].Get())
            m_buttons.Add(button->Clicked(), this, steps[i]);
}

void PopupManager::OnDestroy() {
    m_hubs.Clear();
    m_buttons.Clear();
}

const eng::Ref<eng::GameObject>& PopupManager::TemplateOf(PopupType type) const {
    switch (type) {
    case PopupType::Skins:
        return m_skins;
    case PopupType::Win:
        return m_win;
    case PopupType::Lose:
        return m_lose;
    case PopupType::Setting:
        return m_setting;
    case PopupType::Update:
        return m_update;
    case PopupType::Rescue:
        return m_rescue;
    case PopupType::Boss:
        return m_boss;
    case PopupType::Collection:
        return m_collection;
    }
    // Static, so the returned reference outlives the call; OpenPopup treats the empty reference as
    // a missing template.
    static const eng::Ref<eng::GameObject> none;
    return none;
}

void PopupManager::SetMask(bool shown) {
    if (eng::GameObject* mask = m_mask.Get())
        mask->SetActive(shown);
}

bool PopupManager::IsMaskShown() const {
    const eng::GameObject* mask = m_mask.Get();
    return mask && mask->IsActiveSelf();
}

eng::GameObject* PopupManager::GetPopup(PopupType type) const {
    auto it = m_popups.find(type);
    return it == m_popups.end() ? nullptr : it->second.Get();
}

void PopupManager::OnOpenPopup(PopupType type, bool playAnim) {
    const bool onTop = type == PopupType::Rescue || type == PopupType::Boss;
    // the map holds one copy per type: a second rescue or boss over the first would orphan it
    if (onTop && GetPopup(type))
        return;
    SetMask(true);
    // Copies destroyed elsewhere leave empty references; if they stayed, the list would look
    // occupied and this request could wait behind a popup that no longer exists.
    std::erase_if(m_prev, [](const eng::Ref<eng::GameObject>& copy) { return !copy; });
    if (onTop || m_prev.empty()) {
        // If the first popup fails to open, the mask raised above must come down again. With
        // another copy still open, the mask stays and that copy's close takes care of it.
        if (!OpenPopup(type, playAnim) && m_prev.empty())
            OpenNextOrFinish(false);
        return;
    }
    // a request that waited always opens with its animation: playAnim is not kept
    m_queue.push_back(PopupData{type, {}});
}

bool PopupManager::OpenPopup(PopupType type, bool playAnim) {
    const eng::GameObject* original = TemplateOf(type).Get();
    if (!original) {
        eng::Log::Error("popup manager: no template for the popup ", NameOf(type), ": nothing opens");
        return false;
    }
    eng::GameObject* copy = eng::Instantiate(*original, &GetTransform());
    m_popups[type] = copy;
    if (eng::Transform* panel = PanelOf(*copy)) {
        panel->SetLocalScale({0, 0, 0});
        eng::Tweens::DOScale(*panel, eng::Vector3{1, 1, 1}, playAnim ? kAnimSeconds : 0.0f)
            .SetEase(eng::Ease::OutBack)
            .SetUpdate(true);
    } else {
        eng::Log::Error("popup ", NameOf(type), " (", copy->GetName(),
                        ") has no child \"panel\": it shows unanimated");
    }
    m_prev.push_back(copy);
    if (!m_openSound.empty())
        SoundManager::PlaySound(m_openSound, false, false);
    return true;
}

void PopupManager::OnClosePopup(PopupType type) {
    ClosePopup(type);
}

void PopupManager::ClosePopup(PopupType type) {
    auto it = m_popups.find(type);
    if (it == m_popups.end())
        return;
    // Copied before the erase, which destroys the map's own reference.
    eng::Ref<eng::GameObject> copy = it->second;
    // from here on a close of the same type finds nothing
    m_popups.erase(it);
    eng::GameObject* object = copy.Get();
    eng::Transform* panel = object ? PanelOf(*object) : nullptr;
    // With no panel to shrink, or the copy already gone, the close finishes at once; OnClosed
    // accepts an empty reference.
    if (!panel) {
        OnClosed(copy);
        return;
    }
    panel->SetLocalScale({1, 1, 1});
    // The callback runs later, when the manager may be gone, so it holds a checked reference
    // instead of a bare this.
    eng::Ref<PopupManager> self(this);
    eng::Tweens::DOScale(*panel, eng::Vector3{0, 0, 0}, kAnimSeconds)
        .SetEase(eng::Ease::InBack)
        .SetUpdate(true)
        .OnComplete([self, copy] {
            if (PopupManager* manager = self.Get())
                manager->OnClosed(copy);
        });
}

void PopupManager::OnClosed(eng::Ref<eng::GameObject> copy) {
    std::erase_if(m_prev, [&](const eng::Ref<eng::GameObject>& c) { return c == copy || !c; });
    if (eng::GameObject* object = copy.Get())
        eng::Destroy(object);
    // Closing a Rescue that lies over a Win leaves the Win in the list, so the mask stays and the
    // queue keeps waiting.
    if (!m_prev.empty())
        return;
    OpenNextOrFinish(true);
}

void PopupManager::OpenNextOrFinish(bool closed) {
    while (!m_queue.empty()) {
        // Taken off the queue before the attempt, so a request without a template is dropped and
        // the loop moves on to the next one.
        PopupData next = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        // the mask stays shown while the next one opens
        if (OpenPopup(next.pType, true))
            return;
    }
    // Hidden before FinishPopup is raised: in the reverse order, a listener that opened a popup at
    // once would lose its mask.
    SetMask(false);
    if (closed)
        MainController::FinishPopup();
}

// The counter goes -1, 0, 1 and back to -1. A tap that does not fit the current value is ignored:
// it neither advances the sequence nor restarts the time limit.
void PopupManager::CheatFirstOnclick() {
    if (m_cheatCounter != -1)
        return;
    StopAllRoutines();
    m_cheatCounter = 0;
    StartRoutine(DelayResetCheat());
}

void PopupManager::CheatSecondOnclick() {
    if (m_cheatCounter != 0)
        return;
    // Ends the first step's timer. With taps at 0 s and 0.8 s, it would otherwise reset the
    // counter at 1 s, although the third tap has until 1.8 s.
    StopAllRoutines();
    m_cheatCounter = 1;
    StartRoutine(DelayResetCheat());
}

void PopupManager::CheatThirdOnclick() {
    if (m_cheatCounter != 1)
        return;
    // Back to idle with the timer stopped, so the sequence can be entered again from the first
    // step.
    m_cheatCounter = -1;
    StopAllRoutines();
    if (eng::GameObject* cheat = m_cheat.Get())
        cheat->SetActive(true);
    else
        eng::Log::Error(
            "popup manager: the hidden sequence is complete but there is no developer panel (m_cheat)");
}

// The steps cancel this with StopAllRoutines, which would also stop any other routine started on
// this component.
eng::Routine PopupManager::DelayResetCheat() {
    co_await eng::Seconds{kCheatWindowSeconds};
    m_cheatCounter = -1;
}

} // namespace loo
