/*
 * Draws the World through the attached backend and tells components when their renderers enter or
 * leave the camera's view. The Late phase runs UpdateVisibility and the Render phase runs Render;
 * both take their renderers from the list CollectRenderers caches until the tree or the World
 * changes. Render sorts a copy of it, lets the renderers in view append to a shared mesh through
 * RenderContext, then runs the overlays. RenderSceneToPng takes the same path with a temporary
 * software surface.
 */
#include "engine/render/RenderSystem.hpp"

#include "engine/core/Log.hpp"
#include "engine/render/LineRenderer.hpp"
#include "engine/render/RendererComponent.hpp"
#include "engine/render/SdlRenderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <algorithm>

namespace eng {

// ---- context ---------------------------------------------------------------------------------------------

RenderContext::RenderContext(Renderer& renderer, Mesh& batch)
    : m_renderer(&renderer), m_batch(&batch), m_tessellator(batch) {}

// Resets transform, scale and style together, so nothing the previous renderer or overlay set on
// the tessellator leaks into the next. The tessellator's own scale is 1 because its output is
// already in pixels, whatever pixelsPerUnit says about the camera.
void RenderContext::SetCamera(const Affine2& worldToScreen, float pixelsPerUnit, Rect visibleWorld) {
    m_worldToScreen = worldToScreen;
    m_pixelsPerUnit = pixelsPerUnit;
    m_visibleWorld = visibleWorld;
    m_tessellator.SetTransform(worldToScreen);
    m_tessellator.SetPixelsPerUnit(1);
    m_tessellator.SetStyle({});
}

// The right-hand transform applies first: local units go to the world, then to the screen. It
// builds on the matrix SetCamera stored, so the camera must be set before.
void RenderContext::SetLocalToWorld(const Affine2& localToWorld) {
    m_tessellator.SetTransform(m_worldToScreen * localToWorld);
}

void RenderContext::SetLocalToScreen(const Affine2& localToScreen) {
    m_tessellator.SetTransform(localToScreen);
}

// Clearing after the draw keeps the same triangles from being sent again by the next flush.
void RenderContext::Flush() {
    if (m_batch->Empty())
        return;
    m_renderer->DrawMesh(*m_batch);
    m_batch->Clear();
}

void RenderContext::DrawTexture(TextureId texture, const TextureQuad& quad, Color tint) {
    Flush();
    m_renderer->DrawTexture(texture, quad, tint);
}

// The backend applies the clip in force when a mesh is drawn, so shapes appended earlier must go
// out before the clip changes, here and in PopClipRect.
void RenderContext::PushClipRect(Rect rect) {
    Flush();
    m_renderer->PushClipRect(rect);
}

void RenderContext::PopClipRect() {
    Flush();
    m_renderer->PopClipRect();
}

// ---- system ----------------------------------------------------------------------------------------------

RenderSystem::OverlayId RenderSystem::AddOverlay(OverlayFn draw, int order, Component* owner) {
    ENGINE_ASSERT(draw, "an overlay needs a drawing function");
    // The owner flag is stored apart from the Ref because an overlay without an owner and one
    // whose owner has died both hold a Ref that gives null; only the second must be dropped.
    Overlay o{m_nextOverlay++, order, std::make_shared<OverlayFn>(std::move(draw)), owner != nullptr,
              Ref<Component>(owner)};
    const OverlayId id = o.m_id;
    // kept sorted by order, and by the order of adding within one order
    auto at = std::upper_bound(m_overlays.begin(), m_overlays.end(), order,
                               [](int value, const Overlay& e) { return value < e.m_order; });
    // With orders 0, 5, 5, 9 in the list, a new 5 goes in just before the 9.
    m_overlays.insert(at, std::move(o));
    return id;
}

void RenderSystem::RemoveOverlay(OverlayId id) {
    std::erase_if(m_overlays, [id](const Overlay& o) { return o.m_id == id; });
}

// Matches by id and not by pointer, and drops both the overlays the component owned and its entry
// among the visible renderers.
void RenderSystem::OnComponentDestroyed(Component& component) {
    const ObjectId id = component.GetId();
    std::erase_if(m_overlays, [id](const Overlay& o) { return o.m_hasOwner && o.m_owner.GetId() == id; });
    std::erase_if(m_visible, [id](const Ref<RendererComponent>& r) { return r.GetId() == id; });
}

void RenderSystem::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Late)
        UpdateVisibility();
    else if (phase == FramePhase::Render)
        Render();
}

// Refills m_renderers, whose raw pointers are good only while the tree version stands, so callers
// run this before they walk the list. Whether an object has a visibility listener is cached along
// with it.
void RenderSystem::CollectRenderers() {
    World* world = World::CurrentOrNull();
    if (!world) {
        m_renderers.clear();
        m_renderersWorld = nullptr;
        return;
    }
    // the walk of the whole tree is made again only once the tree changed (see GameObject::TreeVersion)
    if (m_renderersWorld == world && m_renderersVersion == GameObject::TreeVersion())
        return;
    m_renderers.clear();
    world->ForEachObject(
        [this](GameObject& go) {
            for (auto& c : go.GetComponents())
                if (auto* r = ComponentAs<RendererComponent>(c.get()); r && r->IsEnabled()) {
                    r->m_watched = r->HasVisibilityListener();
                    m_renderers.push_back(r);
                }
        },
        false);
    m_renderersWorld = world;
    m_renderersVersion = GameObject::TreeVersion();
}

// Works in two steps: it first settles the new state and records the changes, then raises the
// callbacks, so that no callback runs while the raw pointers of m_renderers are being walked.
void RenderSystem::UpdateVisibility() {
    CollectRenderers();
    Camera* camera = Camera::Main();
    const std::optional<Rect> view = camera ? std::optional<Rect>(camera->WorldRect()) : std::nullopt;

    std::vector<VisibilityChange>& changes = m_changes;
    std::vector<Ref<RendererComponent>>& nowVisible = m_visibleNext;
    changes.clear();
    nowVisible.clear();
    // Stamped on the renderers met in this pass; one from the previous visible list that still
    // carries an older stamp was not met and has left the view.
    ++m_visibilityPass;
    for (RendererComponent* r : m_renderers) {
        r->m_visibilityPass = m_visibilityPass;
        // nobody hears the change of a renderer whose object has no listener, and its bounds (a skeleton's
        // walk every shape of the pose) are most of the cost of this pass: IsVisible computes such a
        // renderer's answer when asked instead
        if (!r->m_watched) {
            // Cleared without a recorded change, as nobody would hear it; if a listener appears
            // later, the renderer counts as unseen and the next pass can report it.
            r->m_visible = false;
            continue;
        }
        bool visible = false;
        if (view) {
            std::optional<Rect> bounds = r->ComputeWorldBounds();
            visible = bounds && RectsOverlap(*bounds, *view);
        }
        if (visible)
            nowVisible.emplace_back(r);
        if (visible != r->m_visible) {
            r->m_visible = visible;
            changes.push_back({Ref<RendererComponent>(r), visible});
        }
    }
    // renderers that were seen and have since been switched off (or their object) leave the view too
    for (const Ref<RendererComponent>& ref : m_visible) {
        RendererComponent* r = ref.Get();
        if (!r || !r->m_visible || r->m_visibilityPass == m_visibilityPass)
            continue;
        r->m_visible = false;
        changes.push_back({ref, false});
    }
    // The old list becomes the next pass's scratch and keeps its storage.
    std::swap(m_visible, m_visibleNext);

    // the callbacks may destroy, disable or move anything: everything below goes through Refs
    for (const VisibilityChange& change : changes) {
        RendererComponent* r = change.m_renderer.Get();
        if (!r)
            continue;
        // A copy of the component list, because a callback may add or remove components of the
        // object being walked.
        m_notify.clear();
        for (auto& c : r->GetGameObject().GetComponents())
            m_notify.emplace_back(c.get());
        for (const Ref<Component>& ref : m_notify) {
            Component* c = ref.Get();
            if (!c)
                continue;
            if (change.m_visible)
                c->OnBecameVisible();
            else
                c->OnBecameInvisible();
        }
    }
}

// An orthographic size of 5 in a viewport 1600 by 1000 gives 100 pixels per unit. A camera at (2,
// 1) then gets the offset (600, 400), which puts its own position at (800, 500), the centre. A
// size of zero or less falls back to one pixel per unit instead of dividing by it.
Affine2 RenderSystem::CameraToScreen(const Camera& camera, PixelSize viewport, float& pixelsPerUnit) {
    const float size = camera.GetOrthographicSize();
    const float height = static_cast<float>(viewport.m_height);
    pixelsPerUnit = size > 0 ? height / (2 * size) : 1.0f;
    const Vector3 c = camera.GetTransform().GetPosition();
    return {pixelsPerUnit,
            0,
            0,
            pixelsPerUnit,
            static_cast<float>(viewport.m_width) * 0.5f - c.x * pixelsPerUnit,
            height * 0.5f - c.y * pixelsPerUnit};
}

// Without a main camera the frame is still cleared, to black, and the overlays still draw.
void RenderSystem::Render() {
    if (!m_renderer)
        return;
    Camera* camera = Camera::Main();
    const PixelSize viewport = m_renderer->GetViewportSize();
    m_renderer->BeginFrame(camera ? camera->GetBackgroundColor() : Color::Black());
    m_batch.Clear();
    if (!m_context)
        m_context.emplace(*m_renderer, m_batch);
    // The kept context points at the backend of the last frame, which may have been swapped since,
    // as RenderSceneToPng does.
    m_context->Retarget(*m_renderer);
    RenderContext& context = *m_context;

    if (camera && viewport.m_width > 0 && viewport.m_height > 0) {
        float ppu = 1;
        const Affine2 worldToScreen = CameraToScreen(*camera, viewport, ppu);
        const Vector3 c = camera->GetTransform().GetPosition();
        const float halfW = static_cast<float>(viewport.m_width) * 0.5f / ppu;
        const float halfH = static_cast<float>(viewport.m_height) * 0.5f / ppu;
        // Spans the whole viewport in world units, so a wider window shows more: 1600 pixels at
        // 100 per unit cover 16 units.
        const Rect visible{c.x - halfW, c.y - halfH, 2 * halfW, 2 * halfH};
        CollectRenderers();
        // Sorting happens in a copy because m_renderers has to stay in hierarchy order, on which
        // the tie-break below rests.
        m_scratch.assign(m_renderers.begin(), m_renderers.end());
        // stable: equal layer and order keep hierarchy order
        std::stable_sort(m_scratch.begin(), m_scratch.end(),
                         [](const RendererComponent* a, const RendererComponent* b) {
                             if (a->GetSortingLayer() != b->GetSortingLayer())
                                 return a->GetSortingLayer() < b->GetSortingLayer();
                             return a->GetSortingOrder() < b->GetSortingOrder();
                         });
        for (RendererComponent* r : m_scratch) {
            std::optional<Rect> bounds = r->ComputeWorldBounds();
            if (!bounds || !RectsOverlap(*bounds, visible))
                continue;
            context.SetCamera(worldToScreen, ppu, visible);
            r->Draw(context);
        }
    }

    // overlays draw in viewport pixels; the list may change while they draw, so walk a snapshot of ids
    const Rect screen{0, 0, static_cast<float>(viewport.m_width), static_cast<float>(viewport.m_height)};
    m_overlayIds.clear();
    for (const Overlay& o : m_overlays)
        m_overlayIds.push_back(o.m_id);
    // The overlay is looked up again by id at each step, as an earlier one may have inserted or
    // erased entries. One added during this loop waits for the next frame.
    for (std::size_t i = 0; i < m_overlayIds.size(); ++i) {
        const OverlayId id = m_overlayIds[i];
        auto it = std::find_if(m_overlays.begin(), m_overlays.end(),
                               [id](const Overlay& o) { return o.m_id == id; });
        if (it == m_overlays.end())
            continue;
        if (it->m_hasOwner) {
            Component* owner = it->m_owner.Get();
            if (!owner) {
                m_overlays.erase(it);
                continue;
            }
            if (!owner->IsActiveAndEnabled())
                continue;
        }
        context.SetCamera(Affine2::Identity(), 1, screen);
        // held here: the overlay may remove itself while it draws
        std::shared_ptr<OverlayFn> draw = it->m_draw;
        (*draw)(context);
    }
    // Sends the shapes still in the batch; they must reach the backend before the frame ends.
    context.Flush();
    m_renderer->EndFrame();
}

// ---- registration and shots ------------------------------------------------------------------------------

void RegisterRenderTypes() {
    RegisterType<SpriteRenderer>();
    RegisterType<LineRenderer>();
}

Status RenderSceneToPng(World& world, const std::string& path, int width, int height) {
    ENGINE_ASSERT(World::CurrentOrNull() == &world, "RenderSceneToPng draws the current World");
    Result<std::unique_ptr<SoftwareRenderer>> made = SoftwareRenderer::Create({width, height});
    if (!made)
        return made.AsFailure();
    std::unique_ptr<SoftwareRenderer> surface = made.TakeValue();
    RenderSystem& system = world.GetSystem<RenderSystem>();
    Renderer* previous = system.GetRenderer();
    // Attached for this one Render and swapped back before the surface is freed on return.
    // Visibility is not updated here, so taking a shot raises no visibility callbacks.
    system.SetRenderer(surface.get());
    system.Render();
    system.SetRenderer(previous);
    return surface->SavePng(path);
}

} // namespace eng
