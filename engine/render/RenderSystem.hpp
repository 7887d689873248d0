#pragma once
// The World's drawing: the renderers of the world seen through the main camera, then the overlays (the UI
// canvas), once a frame in the Render phase. Also the visibility of renderers, checked in the Late phase
// whether or not a backend is attached, because gameplay listens to OnBecameVisible / OnBecameInvisible.
//
// Every renderer appends to one shared mesh, which reaches the backend in one draw call unless a texture or a
// clip change needs it flushed first.

#include "engine/core/Camera.hpp"
#include "engine/core/Result.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Geometry.hpp"
#include "engine/render/Renderer.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class RendererComponent;

/// What a renderer or an overlay draws with during one frame; do not keep it past the Draw call it is passed
/// to. Tests and tools may make their own to draw into a mesh and a backend directly.
class RenderContext {
public:
    RenderContext(Renderer& renderer, Mesh& batch);

    /// Appends to the frame's batch. Its output space is viewport pixels (lower-left origin), one pixel per
    /// output unit; SetLocalToWorld or SetLocalToScreen place the artwork drawn next.
    Tessellator& Shapes() { return m_tessellator; }
    /// The tessellator draws local units placed in the world by `localToWorld`, then seen by the camera.
    void SetLocalToWorld(const Affine2& localToWorld);
    /// The tessellator draws local units placed directly in viewport pixels (overlays).
    void SetLocalToScreen(const Affine2& localToScreen);
    /// World units to viewport pixels through the camera being drawn (identity while overlays draw).
    const Affine2& WorldToScreen() const { return m_worldToScreen; }
    /// Viewport pixels per world unit.
    float PixelsPerUnit() const { return m_pixelsPerUnit; }
    PixelSize Viewport() const { return m_renderer->GetViewportSize(); }
    /// The part of the world the camera shows.
    Rect VisibleWorldRect() const { return m_visibleWorld; }

    /// Sends what the batch holds to the backend now.
    void Flush();
    /// Draws a texture over what was appended so far (the batch is flushed first to keep the order).
    void DrawTexture(TextureId texture, const TextureQuad& quad, Color tint = Color::White());
    /// Clips what is drawn from now on to `rect` in viewport pixels; pair with PopClipRect.
    void PushClipRect(Rect rect);
    void PopClipRect();
    /// The backend, for textures; draw through the context so that the order stays right.
    Renderer& GetRenderer() const { return *m_renderer; }

private:
    friend class RenderSystem;
    void Retarget(Renderer& renderer) { m_renderer = &renderer; }
    void SetCamera(const Affine2& worldToScreen, float pixelsPerUnit, Rect visibleWorld);

    Renderer* m_renderer;
    Mesh* m_batch;
    Tessellator m_tessellator;
    Affine2 m_worldToScreen;
    float m_pixelsPerUnit = 1;
    Rect m_visibleWorld{};
};

class RenderSystem final : public WorldSystem {
public:
    using OverlayFn = std::function<void(RenderContext&)>;
    using OverlayId = std::uint64_t;

    /// The backend to draw with, or null to draw nothing (visibility still runs). Not owned: it must outlive
    /// its attachment.
    void SetRenderer(Renderer* renderer) { m_renderer = renderer; }
    Renderer* GetRenderer() const { return m_renderer; }

    /// Adds a drawing pass after the world, in viewport pixels; lower `order` draws first, equal orders in
    /// the order added. With an `owner`, the overlay draws only while the owner is active and enabled and is
    /// dropped once the owner is destroyed.
    OverlayId AddOverlay(OverlayFn draw, int order = 0, Component* owner = nullptr);
    /// Removes an overlay; harmless for one already removed.
    void RemoveOverlay(OverlayId id);
    std::size_t OverlayCount() const { return m_overlays.size(); }

    /// Compares the bounds of every renderer whose object has a component that listens (overrides
    /// OnBecameVisible or OnBecameInvisible) with the main camera's view and raises OnBecameVisible /
    /// OnBecameInvisible where that changed. Runs in the Late phase; with no main camera nothing is visible.
    /// A renderer starts as unseen once its object has a listener, so a listener added to an object already
    /// in view hears OnBecameVisible at the next pass.
    void UpdateVisibility();
    /// Draws the current state of the World with the attached backend (the Render phase calls it):
    /// BeginFrame with the camera's background colour, the renderers, the overlays, EndFrame. Present is left
    /// to the caller. Does nothing without a backend.
    void Render();

    /// The transform from world units to viewport pixels of a camera seen in a viewport of `viewport`
    /// pixels: the camera's orthographic size fills the height, its position sits at the centre.
    static Affine2 CameraToScreen(const Camera& camera, PixelSize viewport, float& pixelsPerUnit);

    void OnPhase(FramePhase phase) override;
    void OnComponentDestroyed(Component& component) override;
    /// Runs after every other system of the Render phase.
    int Order() const override { return 1000; }

private:
    struct Overlay {
        OverlayId m_id;
        int m_order;
        std::shared_ptr<OverlayFn> m_draw;
        bool m_hasOwner;
        Ref<Component> m_owner;
    };
    struct VisibilityChange {
        Ref<RendererComponent> m_renderer;
        bool m_visible;
    };
    void CollectRenderers();

    Renderer* m_renderer = nullptr;
    std::vector<Overlay> m_overlays;
    OverlayId m_nextOverlay = 1;
    // the enabled renderers of active objects in hierarchy order, as of m_renderersVersion of the tree
    std::vector<RendererComponent*> m_renderers;
    const World* m_renderersWorld = nullptr;
    std::uint64_t m_renderersVersion = 0;
    // the same sorted for drawing
    std::vector<RendererComponent*> m_scratch;
    std::vector<Ref<RendererComponent>> m_visible, m_visibleNext;
    std::vector<VisibilityChange> m_changes;
    std::uint64_t m_visibilityPass = 0;
    std::vector<OverlayId> m_overlayIds;
    std::vector<Ref<Component>> m_notify;
    Mesh m_batch;
    // kept from frame to frame, so that the tessellator's scratch buffers stop allocating
    std::optional<RenderContext> m_context;
};

/// Registers the render components (SpriteRenderer, LineRenderer) for templates.
void RegisterRenderTypes();

/// Draws the World as it is now into a software surface of width x height pixels and saves it as a PNG file.
/// The camera keeps its orthographic size (the height) and shows as much width as the aspect gives. Overlays
/// draw too; they lay out for the Screen's size, so set it to the same size before running frames.
Status RenderSceneToPng(World& world, const std::string& path, int width, int height);

} // namespace eng
