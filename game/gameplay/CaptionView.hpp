#pragma once
// Shows the caption of the level on stage (LevelInfo) in a panel, for as long as the level wants it shown;
// the panel is hidden when there is nothing to say. Inside a canvas, the panel is centred on the level's
// caption height on the board, whatever the screen's shape and the level's zoom, so it covers the band the
// designer left free.

#include "engine/core/GameObject.hpp"
#include "engine/ui/Text.hpp"

namespace loo {

class LevelInfo;

class CaptionView : public eng::Component {
    LOO_COMPONENT(CaptionView, eng::Component)
public:
    eng::Ref<eng::GameObject> m_panel;
    eng::Ref<eng::Text> m_text;

    void LateUpdate() override;

    static void Reflect(eng::TypeBuilder<CaptionView>& t) {
        t.Field("m_panel", &CaptionView::m_panel).Field("m_text", &CaptionView::m_text);
    }

private:
    void Place(const LevelInfo& info, eng::GameObject& panel) const;
};

} // namespace loo
