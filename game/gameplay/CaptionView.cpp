#include "game/gameplay/CaptionView.hpp"

#include "game/gameplay/LevelInfo.hpp"

namespace loo {

void CaptionView::LateUpdate() {
    const LevelInfo* info = LevelInfo::Current();
    const std::string caption = info ? info->ShownCaption() : std::string();
    if (eng::Text* text = m_text.Get(); text && text->GetText() != caption)
        text->SetText(caption);
    if (eng::GameObject* panel = m_panel.Get(); panel && panel->IsActiveSelf() == caption.empty())
        panel->SetActive(!caption.empty());
}

} // namespace loo
