/*
 * Backs drawable components with effect values, named sorting layers, bounds and visibility
 * answers. Effect values sit in small name/value lists, and MakeDrawStyle turns the fill entries
 * into the style for artwork. Layer names live in one process-wide table behind a mutex; loading,
 * saving and SetSortingLayerName all look names up there. Bounds and visibility build on the
 * subclass's ComputeWorldBounds, except that a watched renderer answers visibility from its stored
 * flag.
 */
#include "engine/render/RendererComponent.hpp"

#include "engine/core/Camera.hpp"
#include "engine/core/World.hpp"
#include "engine/render/RenderSystem.hpp"

#include <algorithm>
#include <map>
#include <mutex>

namespace eng {

// ---- property block ------------------------------------------------------------------------------------

namespace {
// A linear search that suits the handful of entries a block holds. The pointer leads into the
// vector, so it is good only until the next insertion or Clear.
template <class T> T* FindValue(std::vector<std::pair<std::string, T>>& list, std::string_view name) {
    for (auto& [key, value] : list)
        if (key == name)
            return &value;
    return nullptr;
}
template <class T>
const T* FindValue(const std::vector<std::pair<std::string, T>>& list, std::string_view name) {
    for (auto& [key, value] : list)
        if (key == name)
            return &value;
    return nullptr;
}
} // namespace

// Overwrites in place, so a name occurs at most once. New names go to the end, and the defaulted
// operator== compares the entries in that order.
void MaterialPropertyBlock::SetColor(std::string_view name, Color value) {
    if (Color* c = FindValue(m_colors, name))
        *c = value;
    else
        m_colors.emplace_back(std::string(name), value);
}

Color MaterialPropertyBlock::GetColor(std::string_view name) const {
    const Color* c = FindValue(m_colors, name);
    return c ? *c : Color::Clear();
}

bool MaterialPropertyBlock::HasColor(std::string_view name) const {
    return FindValue(m_colors, name) != nullptr;
}

void MaterialPropertyBlock::SetFloat(std::string_view name, float value) {
    if (float* f = FindValue(m_floats, name))
        *f = value;
    else
        m_floats.emplace_back(std::string(name), value);
}

float MaterialPropertyBlock::GetFloat(std::string_view name) const {
    const float* f = FindValue(m_floats, name);
    return f ? *f : 0.0f;
}

bool MaterialPropertyBlock::HasFloat(std::string_view name) const {
    return FindValue(m_floats, name) != nullptr;
}

void MaterialPropertyBlock::Clear() {
    m_colors.clear();
    m_floats.clear();
}

// ---- sorting layers --------------------------------------------------------------------------------------

namespace {
// std::less<> lets Find look up a string_view without building a std::string first.
struct LayerNames {
    std::mutex m_mutex;
    std::map<std::string, int, std::less<>> m_byName{{"Default", 0}};
};
// Built on the first call, so other files may define layers even from their static initialisers.
LayerNames& Layers() {
    static LayerNames names;
    return names;
}
} // namespace

void SortingLayer::Define(std::string name, int value) {
    LayerNames& l = Layers();
    std::lock_guard lock(l.m_mutex);
    l.m_byName[std::move(name)] = value;
}

std::optional<int> SortingLayer::Find(std::string_view name) {
    LayerNames& l = Layers();
    std::lock_guard lock(l.m_mutex);
    auto it = l.m_byName.find(name);
    return it == l.m_byName.end() ? std::nullopt : std::optional<int>(it->second);
}

// Walks the names in sorted order, so the first one wins when several share a value: with "Back"
// and "Default" both at 0, the answer is "Back".
std::optional<std::string> SortingLayer::NameOf(int value) {
    LayerNames& l = Layers();
    std::lock_guard lock(l.m_mutex);
    for (auto& [name, v] : l.m_byName)
        if (v == value)
            return name;
    return std::nullopt;
}

// A name must be defined before the data using it is loaded. An unknown name leaves `out` as it
// was, while a number needs no defined name.
bool FieldTraits<SortingLayer>::Load(const Json& j, SortingLayer& out, FieldLoadContext& ctx) {
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        if (std::optional<int> value = SortingLayer::Find(name)) {
            out.m_value = *value;
            return true;
        }
        ctx.Fail("unknown sorting layer \"" + name + "\"");
        return false;
    }
    if (!j.is_number()) {
        ctx.Fail("expected a sorting layer name or number");
        return false;
    }
    return detail::LoadInt(j, out.m_value, ctx);
}

// Prefers the name, so the saved text loads again only where that name is defined; a value without
// a name is saved as a number.
void FieldTraits<SortingLayer>::Save(const SortingLayer& v, Json& j, FieldSaveContext&) {
    if (std::optional<std::string> name = SortingLayer::NameOf(v.m_value))
        j = *name;
    else
        j = v.m_value;
}

// ---- renderer base ---------------------------------------------------------------------------------------

bool RendererComponent::SetSortingLayerName(std::string_view name) {
    std::optional<int> value = SortingLayer::Find(name);
    if (!value)
        return false;
    m_sortingLayer.m_value = *value;
    return true;
}

DrawStyle RendererComponent::MakeDrawStyle(Color tint) const {
    DrawStyle style;
    style.m_tint = tint;
    if (m_propertyBlock.HasColor(MaterialPropertyBlock::kFillColor))
        style.m_fillColor = m_propertyBlock.GetColor(MaterialPropertyBlock::kFillColor);
    // Needs no HasFloat test: a missing phase reads as 0. The colour above is tested so that
    // DrawStyle's own default survives.
    style.m_fillPhase = m_propertyBlock.GetFloat(MaterialPropertyBlock::kFillPhase);
    return style;
}

Rect RendererComponent::GetBounds() const {
    if (std::optional<Rect> bounds = ComputeWorldBounds())
        return *bounds;
    Vector3 p = GetTransform().GetPosition();
    return {p.x, p.y, 0, 0};
}

bool RendererComponent::HasVisibilityListener() const {
    for (const auto& c : GetGameObject().GetComponents())
        if (c->GetType().WatchesVisibility())
            return true;
    return false;
}

bool RendererComponent::IsVisible() const {
    if (HasVisibilityListener())
        return m_visible;
    const Camera* camera = IsActiveAndEnabled() ? Camera::Main() : nullptr;
    if (!camera)
        return false;
    // Uses ComputeWorldBounds and not GetBounds, whose zero-size fallback rect could lie inside
    // the view and make a renderer with nothing to draw count as visible.
    const std::optional<Rect> bounds = ComputeWorldBounds();
    return bounds && RectsOverlap(*bounds, camera->WorldRect());
}

void RendererComponent::Awake() {
    // visibility callbacks must run in headless worlds too, so every World with a renderer gets the system
    if (World* world = GetGameObject().GetWorld())
        world->GetSystem<RenderSystem>();
}

// Takes rows 0 and 1 and columns 0, 1 and 3 of the 3D matrix; everything to do with z drops out.
Affine2 RendererComponent::LocalToWorld2D() const {
    const Affine3 m = GetTransform().GetLocalToWorld();
    return {m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1], m.m[0][3], m.m[1][3]};
}

// The comparisons include equality, so zero-size rects can match too: {0, 0, 2, 2} and {2, 0, 1,
// 1} share only the edge x = 2 and still count. Widths and heights must not be negative.
bool RectsOverlap(Rect a, Rect b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

} // namespace eng
