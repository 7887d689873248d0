#pragma once
// Internal to the UI module: walking a canvas's tree with each object's layout, the state of the
// CanvasGroups above it and the clip of the masks above it. Drawing, hit testing and the layout queries
// all go through here, so they agree on where everything is.

#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

#include <optional>

namespace eng::uitree {

struct Node {
    const GameObject* m_object = nullptr;
    UiLayout m_layout;
    /// Product of the CanvasGroup alphas on the object and above it.
    float m_alpha = 1;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
    /// Viewport pixels that this object is clipped to, when a mask lies above it.
    std::optional<Rect> m_clip;
};

/// The topmost Canvas on `object` or above it, or nullptr.
Canvas* FindRootCanvas(const GameObject& object);
/// The layout of a root canvas's own object for a viewport of `pixels`.
UiLayout RootLayout(const Canvas& root, Vector2 pixels);
/// The layout of `child` inside its parent's layout.
UiLayout ChildLayout(const UiLayout& parent, const GameObject& child);
/// The node of `child` below `parent`, clipped to `clip`.
Node ChildNode(const Node& parent, const GameObject& child, const std::optional<Rect>& clip);
/// The clip that `node` puts on its children (a RectMask, or a ScrollRect's viewport), if any.
std::optional<Rect> ClipForChildren(const Node& node);
std::optional<Rect> Intersect(const std::optional<Rect>& a, Rect b);
/// The node of any object below a root canvas (layout for `pixels`, the root canvas's pixel size when
/// not given); nothing outside canvases.
std::optional<Node> Resolve(const GameObject& object, std::optional<Vector2> pixels);

/// Visits `node` and, when the visitor's Enter says so, its active children in order, skipping the trees of
/// nested canvases (they draw on their own). The visitor has bool Enter(const Node&), void PushClip(Rect)
/// and void PopClip(). It must not change the hierarchy.
template <class Visitor> void Walk(const Node& node, Visitor& visitor) {
    if (!visitor.Enter(node))
        return;
    std::optional<Rect> clip = node.m_clip;
    const std::optional<Rect> own = ClipForChildren(node);
    if (own) {
        clip = Intersect(clip, *own);
        visitor.PushClip(*clip);
    }
    for (const auto& child : node.m_object->GetChildren()) {
        if (!child->IsActiveSelf() || child->GetComponent<Canvas>())
            continue;
        Walk(ChildNode(node, *child, clip), visitor);
    }
    if (own)
        visitor.PopClip();
}

} // namespace eng::uitree
