/*
 * Pulls the current level's caption each frame into a text and its panel, then has Place move the
 * panel to the board height that the level gives. Having no level and having an empty caption are
 * treated alike: the text is emptied and the panel hidden.
 */
#include "game/gameplay/CaptionView.hpp"

#include "game/gameplay/LevelInfo.hpp"

#include "engine/core/Camera.hpp"
#include "engine/ui/RectTransform.hpp"

namespace loo {

void CaptionView::LateUpdate() {
    const LevelInfo* info = LevelInfo::Current();
    const std::string caption = info ? info->ShownCaption() : std::string();
    if (eng::Text* text = m_text.Get(); text && text->GetText() != caption)
        text->SetText(caption);
    eng::GameObject* panel = m_panel.Get();
    if (!panel)
        return;
    // Equality here means a mismatch: the panel is active with no caption, or hidden while there
    // is one.
    if (panel->IsActiveSelf() == caption.empty())
        panel->SetActive(!caption.empty());
    if (info && !caption.empty())
        Place(*info, *panel);
}

void CaptionView::Place(const LevelInfo& info, eng::GameObject& panel) const {
    auto* rect = panel.GetComponent<eng::RectTransform>();
    const eng::Transform* parent = panel.GetTransform().GetParent();
    const auto* parentRect = parent ? parent->GetGameObject().GetComponent<eng::RectTransform>() : nullptr;
    const eng::Camera* camera = eng::Camera::Main();
    // Whenever a step of the conversion is not possible, the panel keeps its last place.
    if (!rect || !parentRect || !camera)
        return;
    const std::optional<eng::UiLayout> layout = parentRect->GetLayout();
    if (!layout)
        return;
    // the board's middle column at the caption's height, wherever the camera shows it now
    const eng::Vector3 screen = camera->WorldToScreenPoint({0, info.m_captionY, 0});
    const std::optional<eng::Vector2> local = layout->ScreenToLocal({screen.x, screen.y});
    if (!local)
        return;
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->SetPivot({0.5f, 0.5f});
    // With both anchors in the middle, the position counts from the parent's centre. For a parent
    // rectangle from (0, 0) to (800, 600), local (400, 450) minus the centre (400, 300) gives (0,
    // 150).
    rect->SetAnchoredPosition(*local - layout->m_rect.Center());
}

} // namespace loo
