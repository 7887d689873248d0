/*
 * Works out where a UI object lies by walking from its topmost canvas down to it. RootLayout
 * supplies the first rectangle, and each step down derives a child Node from its parent's: layout,
 * group alpha, interaction flags and clip. The RectTransform queries keep no result, so each call
 * walks the path again and costs more the deeper the object is. Without a canvas above, they give
 * an empty rect, nullopt or false.
 */
#include "engine/ui/RectTransform.hpp"

#include "engine/ui/Canvas.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiTree.hpp"

#include <algorithm>
#include <vector>

namespace eng {

// ---- UiLayout ------------------------------------------------------------------------------------------

std::array<Vector2, 4> UiLayout::ScreenCorners() const {
    // Runs around the rect from its x, y corner, along the width first. A mirroring scale reverses
    // the turn on screen.
    const Rect& r = m_rect;
    return {m_localToScreen.TransformPoint({r.x, r.y}), m_localToScreen.TransformPoint({r.x + r.width, r.y}),
            m_localToScreen.TransformPoint({r.x + r.width, r.y + r.height}),
            m_localToScreen.TransformPoint({r.x, r.y + r.height})};
}

Rect UiLayout::ScreenBounds() const {
    return TransformBounds(m_localToScreen, m_rect);
}

std::optional<Vector2> UiLayout::ScreenToLocal(Vector2 screen) const {
    // A scale of zero flattens the object and leaves no inverse, so callers must handle a missing
    // point.
    const std::optional<Affine2> inverse = m_localToScreen.Inverse();
    if (!inverse)
        return std::nullopt;
    return inverse->TransformPoint(screen);
}

// ---- the tree --------------------------------------------------------------------------------------------

namespace uitree {

Canvas* FindRootCanvas(const GameObject& object) {
    Canvas* root = nullptr;
    // Goes on past the first canvas found, so the topmost one wins over nested ones. The object
    // itself counts, and so does a disabled Canvas.
    for (const GameObject* go = &object; go; go = go->GetParent())
        if (Canvas* c = go->GetComponent<Canvas>())
            root = c;
    return root;
}

UiLayout RootLayout(const Canvas& root, Vector2 pixels) {
    UiLayout layout;
    const float scale = root.ScaleFactorFor(pixels);
    layout.m_canvasScale = scale;
    // The rect is in canvas units: 1920 x 1080 pixels at scale 2 give 960 x 540, which
    // m_localToScreen scales back up to pixels.
    layout.m_rect = {0, 0, pixels.x / scale, pixels.y / scale};
    layout.m_localToCanvas = Affine2::Identity();
    layout.m_localToScreen = Affine2::Scale({scale, scale});
    return layout;
}

UiLayout ChildLayout(const UiLayout& parent, const GameObject& child) {
    // no RectTransform: fill the parent
    Vector2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, position{}, sizeDelta{};
    if (const RectTransform* rt = child.GetComponent<RectTransform>()) {
        anchorMin = rt->GetAnchorMin();
        anchorMax = rt->GetAnchorMax();
        pivot = rt->GetPivot();
        position = rt->GetAnchoredPosition();
        sizeDelta = rt->GetSizeDelta();
    }
    const Rect& p = parent.m_rect;
    const Vector2 cornerMin{p.x + p.width * anchorMin.x, p.y + p.height * anchorMin.y};
    const Vector2 cornerMax{p.x + p.width * anchorMax.x, p.y + p.height * anchorMax.y};
    const Vector2 span = cornerMax - cornerMin;
    // sizeDelta is added to the span between the anchors. In a parent 400 wide, anchors 0.25 and
    // 0.75 span 200, and a sizeDelta of -20 leaves 180. When the anchors coincide the span is 0
    // and sizeDelta is the size itself.
    const Vector2 size = span + sizeDelta;
    const Transform& t = child.GetTransform();
    // The pivot is placed within the anchor span, not within the final size, so changing sizeDelta
    // grows the rect around a pivot that stays put. The Transform's local position is added on top
    // of the anchored position.
    const Vector2 pivotPoint =
        cornerMin + Vector2{span.x * pivot.x, span.y * pivot.y} + position + t.GetLocalPosition().xy();

    float press = 1;
    // The Selectable's visual scale goes into the layout itself, so it carries over to the
    // children and to hit tests made through this layout.
    if (const Selectable* s = child.GetComponent<Selectable>(); s && s->IsEnabled())
        press = s->VisualScale();
    const Vector3 scale = t.GetLocalScale();
    const Affine2 local =
        Affine2::FromTrs(pivotPoint, t.GetLocalEulerAngles().z, {scale.x * press, scale.y * press});

    UiLayout layout;
    // The local origin is the pivot, which makes rotation and scale act around it. A width of 180
    // with pivot 0.5 runs from -90 to 90.
    layout.m_rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    layout.m_localToCanvas = parent.m_localToCanvas * local;
    layout.m_canvasScale = parent.m_canvasScale;
    // The canvas scale is applied once, outside the accumulated canvas transform. Building on the
    // parent's m_localToScreen instead would give the same result only while both stay in step.
    layout.m_localToScreen =
        Affine2::Scale({parent.m_canvasScale, parent.m_canvasScale}) * layout.m_localToCanvas;
    return layout;
}

namespace {
// Groups can only narrow the flags: once an ancestor turns one off, no group below can turn it
// back on. Alphas multiply, so 0.5 inside 0.5 gives 0.25. A disabled group changes nothing.
void ApplyGroup(Node& node) {
    if (const CanvasGroup* g = node.m_object->GetComponent<CanvasGroup>(); g && g->IsEnabled()) {
        node.m_alpha *= g->GetAlpha();
        node.m_interactable = node.m_interactable && g->IsInteractable();
        node.m_blocksRaycasts = node.m_blocksRaycasts && g->GetBlocksRaycasts();
    }
}
} // namespace

Node ChildNode(const Node& parent, const GameObject& child, const std::optional<Rect>& clip) {
    Node node;
    node.m_object = &child;
    node.m_layout = ChildLayout(parent.m_layout, child);
    node.m_alpha = parent.m_alpha;
    node.m_interactable = parent.m_interactable;
    node.m_blocksRaycasts = parent.m_blocksRaycasts;
    node.m_clip = clip;
    ApplyGroup(node);
    return node;
}

// Gives the clip that this node puts on its children; the node itself is held only by the clip it
// inherited. nullopt means that it adds none, not that nothing shows.
std::optional<Rect> ClipForChildren(const Node& node) {
    const GameObject& go = *node.m_object;
    bool clips = false;
    if (const RectMask* mask = go.GetComponent<RectMask>(); mask && mask->IsEnabled())
        clips = true;
    if (const ScrollRect* s = go.GetComponent<ScrollRect>(); s && s->IsEnabled() && s->IsViewport(go))
        clips = true;
    // A viewport may also be a direct child of the ScrollRect's object, so the parent is asked as
    // well.
    if (const GameObject* parent = go.GetParent())
        if (const ScrollRect* s = parent->GetComponent<ScrollRect>();
            s && s->IsEnabled() && s->IsViewport(go))
            clips = true;
    if (!clips)
        return std::nullopt;
    // These are upright screen bounds, so a rotated mask clips to the box around it.
    return node.m_layout.ScreenBounds();
}

std::optional<Rect> Intersect(const std::optional<Rect>& a, Rect b) {
    if (!a)
        return b;
    const float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    const float x1 = std::min(a->x + a->width, b.x + b.width),
                y1 = std::min(a->y + a->height, b.y + b.height);
    // Rects that do not meet give a size of zero rather than a negative one: 0..100 and 150..200
    // give x0 = 150 and width 0. Such an empty clip hides everything, while nullopt hides nothing.
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

std::optional<Node> Resolve(const GameObject& object, std::optional<Vector2> pixels) {
    Canvas* root = FindRootCanvas(object);
    if (!root)
        return std::nullopt;
    std::vector<const GameObject*> path; // from the object up to the root canvas's object
    // Needs no null check, because the root was found on this same parent chain.
    for (const GameObject* go = &object;; go = go->GetParent()) {
        path.push_back(go);
        if (go == &root->GetGameObject())
            break;
    }
    Node node;
    node.m_object = path.back();
    node.m_layout = RootLayout(*root, pixels ? *pixels : root->GetPixelSize());
    ApplyGroup(node);
    // Starts just below the root, which is the last entry, and ends at index 0, the object. When
    // the object is the root itself, the loop does not run.
    for (std::size_t i = path.size() - 1; i-- > 0;) {
        std::optional<Rect> clip = node.m_clip;
        // Uses the parent's node before it is replaced, so the object's own mask is left out of
        // the clip returned for it.
        if (const std::optional<Rect> own = ClipForChildren(node))
            clip = Intersect(clip, *own);
        node = ChildNode(node, *path[i], clip);
    }
    return node;
}

} // namespace uitree

// ---- RectTransform ---------------------------------------------------------------------------------------

std::optional<UiLayout> ComputeUiLayout(const GameObject& object, std::optional<Vector2> pixels) {
    std::optional<uitree::Node> node = uitree::Resolve(object, pixels);
    if (!node)
        return std::nullopt;
    return node->m_layout;
}

Canvas* RectTransform::GetCanvas() const {
    return uitree::FindRootCanvas(GetGameObject());
}

std::optional<UiLayout> RectTransform::GetLayout() const {
    return ComputeUiLayout(GetGameObject());
}

Rect RectTransform::GetRect() const {
    const std::optional<UiLayout> layout = GetLayout();
    // An empty rect can also be a real layout of zero size; GetLayout tells the two apart.
    return layout ? layout->m_rect : Rect{};
}

Rect RectTransform::GetCanvasRect() const {
    const std::optional<UiLayout> layout = GetLayout();
    return layout ? TransformBounds(layout->m_localToCanvas, layout->m_rect) : Rect{};
}

Rect RectTransform::GetScreenRect() const {
    const std::optional<UiLayout> layout = GetLayout();
    return layout ? layout->ScreenBounds() : Rect{};
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    const std::optional<UiLayout> layout = GetLayout();
    if (!layout)
        return false;
    const std::optional<Vector2> local = layout->ScreenToLocal(screen);
    // Tested in local space, so a rotated rect is hit exactly, not by its screen bounds.
    return local && layout->m_rect.Contains(*local);
}

} // namespace eng
