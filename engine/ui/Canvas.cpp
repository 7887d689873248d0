/*
 * Draws a canvas's UI tree as a render overlay and works out its scale factor. Awake calls
 * AddToSystems, which registers the overlay and the canvas for input; the overlay then calls Draw,
 * which resolves the canvas's node for the viewport and walks the tree with a DrawVisitor. The
 * sorting order is handed over at registration, so changing it later means registering again.
 */
#include "engine/ui/Canvas.hpp"

#include "engine/core/Input.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiInput.hpp"
#include "engine/ui/UiTree.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// Rejects NaN and infinity as well as zero and negative sizes, since both parts are used as
// divisors.
bool UsableReference(Vector2 r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && r.x > 0 && r.y > 0;
}

// Draws the enabled Graphic components of a node in component order and forwards clip rectangles
// to the render context.
class DrawVisitor {
public:
    explicit DrawVisitor(RenderContext& context) : m_context(context) {}
    bool Enter(const uitree::Node& node) {
        // a faded-out group shows nothing below it
        if (node.m_alpha <= 0)
            return false;
        for (const auto& c : node.m_object->GetComponents()) {
            auto* graphic = dynamic_cast<Graphic*>(c.get());
            if (graphic && graphic->IsEnabled())
                graphic->Draw(UiDrawArgs{m_context, node.m_layout, node.m_alpha});
        }
        return true;
    }
    void PushClip(Rect rect) { m_context.PushClipRect(rect); }
    void PopClip() { m_context.PopClipRect(); }

private:
    RenderContext& m_context;
};
} // namespace

void Canvas::SetSortingOrder(int order) {
    if (order == m_sortingOrder)
        return;
    m_sortingOrder = order;
    // A non-zero m_overlay marks a canvas that is already registered. Before that, storing the
    // order is enough, because Awake passes it on.
    if (m_overlay != 0) {
        if (RenderSystem* render = GetGameObject().GetWorld()->FindSystem<RenderSystem>())
            render->RemoveOverlay(m_overlay);
        AddToSystems();
    }
}

// For a reference of 1000 x 2000 and 2000 x 3000 pixels, the ratios are 2 and 1.5: Expand and
// MatchHeight give 1.5, MatchWidth gives 2. Expand takes the smaller ratio so the whole reference
// area fits.
float Canvas::ScaleFactorFor(Vector2 pixels) const {
    Vector2 reference = m_referenceResolution;
    if (!UsableReference(reference))
        reference = kDefaultReference;
    const float byWidth = pixels.x / reference.x;
    const float byHeight = pixels.y / reference.y;
    float scale = byWidth;
    switch (m_scaleMode) {
    case CanvasScaleMode::Expand:
        scale = std::min(byWidth, byHeight);
        break;
    case CanvasScaleMode::MatchWidth:
        scale = byWidth;
        break;
    case CanvasScaleMode::MatchHeight:
        scale = byHeight;
        break;
    }
    // an empty viewport still lays out (to nothing visible) rather than dividing by zero
    return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

Vector2 Canvas::GetPixelSize() const {
    // An explicit size, when set, wins over the screen size. Draw uses the viewport of its context
    // instead.
    if (m_pixelSize)
        return *m_pixelSize;
    return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

bool Canvas::IsRootCanvas() const {
    // Starts at the parent, so the canvas does not count itself.
    for (const GameObject* go = GetGameObject().GetParent(); go; go = go->GetParent())
        if (go->GetComponent<Canvas>())
            return false;
    return true;
}

const Canvas& Canvas::RootCanvas() const {
    const Canvas* root = uitree::FindRootCanvas(GetGameObject());
    return root ? *root : *this;
}

void Canvas::Awake() {
    // Only warns and leaves the field unchanged; ScaleFactorFor substitutes the default on each
    // call.
    if (!UsableReference(m_referenceResolution)) {
        Log::Warning("ui: ", GetGameObject().GetName(), ": Canvas reference resolution (",
                     m_referenceResolution.x, ", ", m_referenceResolution.y,
                     ") is not a positive size; laying out for 1080 x 1920");
    }
    AddToSystems();
}

void Canvas::AddToSystems() {
    World* world = GetGameObject().GetWorld();
    ENGINE_ASSERT(world, "a Canvas wakes only inside a World");
    // The overlay callback holds a Ref rather than this, so a call after the canvas is gone finds
    // null and draws nothing.
    Ref<Canvas> self(this);
    m_overlay = world->GetSystem<RenderSystem>().AddOverlay(
        [self](RenderContext& context) {
            if (Canvas* canvas = self.Get())
                canvas->Draw(context);
        },
        m_sortingOrder, this);
    world->GetSystem<UiInputSystem>().RegisterCanvas(*this);
}

void Canvas::Draw(RenderContext& context) {
    const PixelSize viewport = context.Viewport();
    if (viewport.m_width <= 0 || viewport.m_height <= 0)
        return;
    const std::optional<uitree::Node> node =
        uitree::Resolve(GetGameObject(),
                        Vector2{static_cast<float>(viewport.m_width), static_cast<float>(viewport.m_height)});
    if (!node)
        return;
    DrawVisitor visitor(context);
    // a nested canvas inside a scroll list or mask stays clipped by it
    if (node->m_clip)
        context.PushClipRect(*node->m_clip);
    // The clip push before the walk and the pop after it test the same condition and must stay
    // paired, or the clip would leak into later drawing.
    uitree::Walk(*node, visitor);
    if (node->m_clip)
        context.PopClipRect();
}

void CanvasGroup::SetAlpha(float alpha) {
    m_alpha = math::Clamp01(alpha);
}

} // namespace eng
