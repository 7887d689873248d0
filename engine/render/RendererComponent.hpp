#pragma once
// The base of everything the RenderSystem draws in the world: sorting, a property block for colour effects,
// world bounds and visibility.
//
// Subclassing RendererComponent (the skeleton module does): put LOO_COMPONENT(MyRenderer,
// eng::RendererComponent) first, implement Draw() to append triangles through the RenderContext, and
// ComputeWorldBounds() to say where the drawing lands in world units; a subclass that overrides Awake() calls
// RendererComponent::Awake() first (it makes sure the World has a RenderSystem). The RenderSystem draws
// enabled renderers of active objects ordered by sorting layer, then sorting order, then hierarchy order; it
// skips those whose bounds miss the camera's view, and it raises OnBecameVisible / OnBecameInvisible on every
// component of the renderer's object when that changes (with or without a drawing backend).

#include "engine/core/Affine2.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/render/Geometry.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class RenderContext;

/// Per-renderer values that colour effects write: "_FillColor" and "_FillPhase" drive the flash towards a
/// colour (see DrawStyle). Copy out with GetPropertyBlock, change, and set back with SetPropertyBlock.
class MaterialPropertyBlock {
public:
    void SetColor(std::string_view name, Color value);
    /// The colour set under `name`, or transparent black when none was.
    Color GetColor(std::string_view name) const;
    bool HasColor(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    /// The number set under `name`, or 0 when none was.
    float GetFloat(std::string_view name) const;
    bool HasFloat(std::string_view name) const;
    void Clear();
    bool IsEmpty() const { return m_colors.empty() && m_floats.empty(); }
    bool operator==(const MaterialPropertyBlock&) const = default;

    static constexpr std::string_view kFillColor = "_FillColor";
    static constexpr std::string_view kFillPhase = "_FillPhase";

private:
    std::vector<std::pair<std::string, Color>> m_colors;
    std::vector<std::pair<std::string, float>> m_floats;
};

/// A sorting layer value: lower layers draw first. Templates write the value as a number or as a layer name
/// defined with SortingLayer::Define; "Default" is 0.
struct SortingLayer {
    int m_value = 0;
    bool operator==(const SortingLayer&) const = default;

    /// Names a layer value for templates; defining a name again changes its value.
    static void Define(std::string name, int value);
    /// The value of a defined name, or nothing.
    static std::optional<int> Find(std::string_view name);
    /// The name of a value, or nothing when no name has it.
    static std::optional<std::string> NameOf(int value);
};

template <> struct FieldTraits<SortingLayer> {
    static constexpr const char* kName = "sortingLayer";
    static bool Load(const Json& j, SortingLayer& out, FieldLoadContext& ctx);
    static void Save(const SortingLayer& v, Json& j, FieldSaveContext&);
    static void Clone(const SortingLayer& s, SortingLayer& d, const CloneContext&) { d = s; }
};

class RendererComponent : public Component {
    LOO_COMPONENT(RendererComponent, Component)
public:
    int GetSortingLayer() const { return m_sortingLayer.m_value; }
    void SetSortingLayer(int layer) { m_sortingLayer.m_value = layer; }
    /// Sets the layer by a defined name; false (and no change) for an unknown name.
    bool SetSortingLayerName(std::string_view name);
    int GetSortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }

    /// Copies this renderer's property block into `block`.
    void GetPropertyBlock(MaterialPropertyBlock& block) const { block = m_propertyBlock; }
    void SetPropertyBlock(const MaterialPropertyBlock& block) { m_propertyBlock = block; }
    /// The draw style for artwork tinted by `tint`, with the property block's fill colour and phase.
    DrawStyle MakeDrawStyle(Color tint) const;

    /// World-space bounding box of what Draw() puts down; an empty rect at the object's position when there
    /// is nothing to draw.
    Rect GetBounds() const;
    /// Whether the main camera sees this renderer: as of the last visibility check (once a frame, in the
    /// Late phase) when its object has a component that listens to visibility, else as of now (the check
    /// skips renderers that nobody listens to).
    bool IsVisible() const;
    /// Whether a component of this renderer's object overrides OnBecameVisible or OnBecameInvisible.
    bool HasVisibilityListener() const;

    /// Appends this renderer's triangles for the current frame.
    virtual void Draw(RenderContext& context) = 0;
    /// World-space bounds, or nothing when the renderer has nothing to draw.
    virtual std::optional<Rect> ComputeWorldBounds() const = 0;

    void Awake() override;

    static void Reflect(TypeBuilder<RendererComponent>& t) {
        t.Field("sortingLayer", &RendererComponent::m_sortingLayer)
            .Field("sortingOrder", &RendererComponent::m_sortingOrder);
    }

    /// The 2D part of the object's local-to-world transform (x and y columns and translation).
    Affine2 LocalToWorld2D() const;

protected:
    RendererComponent() = default;

private:
    friend class RenderSystem;
    SortingLayer m_sortingLayer;
    int m_sortingOrder = 0;
    MaterialPropertyBlock m_propertyBlock;
    bool m_visible = false;
    /// Whether the object had a visibility listener when the RenderSystem last listed its renderers.
    bool m_watched = false;
    /// The RenderSystem's last visibility pass that found this renderer switched on.
    std::uint64_t m_visibilityPass = 0;
};

/// True when the rectangles overlap or touch.
bool RectsOverlap(Rect a, Rect b);

} // namespace eng
