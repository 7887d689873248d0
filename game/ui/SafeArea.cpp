#include "game/ui/SafeArea.hpp"

#include "engine/core/Log.hpp"
#include "engine/ui/RectTransform.hpp"
#include "platform/appfacts/AppFacts.hpp"

namespace loo {

void SafeAreaHelper::UpdateSafeArea() {
    auto* rect = GetGameObject().GetComponent<eng::RectTransform>();
    if (!rect) {
        eng::Log::Error("SafeAreaHelper on \"", GetGameObject().GetName(),
                        "\": the object has no RectTransform");
        return;
    }
    const eng::Rect safe = plat::AppFacts::SafeArea();
    // the safe area is in screen pixels, the rectangle in canvas units: on a screen that the canvas
    // scales (any but the reference size) the pixels must be converted or the margin comes out wrong
    float scale = 1;
    if (auto layout = rect->GetLayout(); layout && layout->m_canvasScale > 0)
        scale = layout->m_canvasScale;
    const float margin = safe.x / scale;
    rect->SetAnchoredPosition({margin * 0.5f, rect->GetAnchoredPosition().y});
    rect->SetSizeDelta({-margin, rect->GetSizeDelta().y});
}

} // namespace loo
