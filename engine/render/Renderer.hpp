#pragma once
// The drawing backends behind one interface: an SDL window (SdlWindowRenderer), an SDL software surface that
// needs no display and saves PNG files (SoftwareRenderer), and a null backend that only counts
// (NullRenderer).
//
// Coordinates: every position passed in is in pixels of the game's viewport with the origin at the
// lower-left corner and y pointing up, the same space as Input's screen points; the SDL backends flip to
// SDL's y-down rows themselves.
//
// A frame is BeginFrame, draws, EndFrame, then Present. Reading pixels between EndFrame and Present gives
// what Present will show (a window's back buffer is undefined after Present).
//
// Subclassing: implement the protected Do* operations. The base keeps the clip stack, the statistics and the
// texture handles (slot index + generation), so a backend only stores a payload per texture slot index.

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/render/Geometry.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct SDL_Surface;

namespace eng {

/// A size in whole pixels.
struct PixelSize {
    int m_width = 0;
    int m_height = 0;
    constexpr bool operator==(const PixelSize&) const = default;
};

/// One texture of one renderer. Generations are unique across every renderer of the process, so a handle
/// reads as gone after DestroyTexture, and a handle of another (or a destroyed) renderer never names a live
/// texture. The default value is no texture.
struct TextureTag {};
using TextureId = Handle<TextureTag>;

/// Where a texture goes: four corners in viewport pixels and the part of the texture that fills them.
struct TextureQuad {
    /// Lower-left, lower-right, upper-right, upper-left corner of the image as it is shown.
    std::array<Vector2, 4> m_corners{};
    /// Texture coordinates 0 to 1, (0, 0) at the image's top-left pixel (its first row in memory).
    Rect m_uv{0, 0, 1, 1};

    /// An upright quad covering `rect` (x, y its lower-left corner in viewport pixels).
    static TextureQuad FromRect(Rect rect, Rect uv = {0, 0, 1, 1});
};

/// What a renderer was asked to draw.
struct RenderStats {
    int m_meshes = 0;
    std::size_t m_triangles = 0;
    int m_textureDraws = 0;
    /// Draws dropped because the clip rectangle was empty.
    int m_clippedDraws = 0;
};

/// One RGBA pixel, 8 bits a channel.
struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

/// RGBA pixels, four bytes a pixel, rows from the top as image files store them.
struct Image {
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_rgba;

    bool Empty() const { return m_width <= 0 || m_height <= 0; }
    /// The pixel at (x, y) with the origin at the lower-left corner, like screen points; asserts in range.
    Rgba8 At(int x, int y) const;
};

/// Float colour to 8-bit channels, rounded to the nearest step (channels outside 0 to 1 saturate).
Rgba8 ToRgba8(Color color);

class Renderer {
public:
    Renderer() = default;
    virtual ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Size of the game's viewport in pixels (a window's letterboxed game area, a surface's whole size).
    virtual PixelSize GetViewportSize() const = 0;

    /// Starts a frame: clears the viewport to `clear` (letterbox bars of a window to black), resets the clip
    /// stack and the frame's statistics.
    void BeginFrame(Color clear);
    /// Draws the mesh's triangles; positions in viewport pixels (lower-left origin).
    void DrawMesh(const Mesh& mesh);
    /// Draws a texture into the quad, its colours multiplied by `tint`. A gone texture draws nothing.
    void DrawTexture(TextureId texture, const TextureQuad& quad, Color tint = Color::White());
    /// Limits drawing to `rect` (viewport pixels, lower-left corner in x, y) intersected with the current
    /// clip; pair every push with a pop.
    void PushClipRect(Rect rect);
    void PopClipRect();
    /// The clip in force, or nothing when drawing is not clipped.
    std::optional<Rect> CurrentClipRect() const;
    /// Finishes the frame's drawing (pending work reaches the target).
    void EndFrame();
    /// Shows the frame (a window) or does nothing (surfaces, null).
    void Present();
    /// The viewport's pixels as drawn so far; empty for the null backend.
    virtual Image ReadPixels() = 0;

    /// A texture from RGBA pixels, four bytes a pixel, rows from the top; `rgba` holds width * height * 4
    /// bytes. Returns no texture (and logs why) when the backend cannot make one.
    [[nodiscard]] TextureId CreateTexture(int width, int height, std::span<const std::uint8_t> rgba);
    /// A texture from any SDL surface in any pixel format; the surface stays the caller's. Opens SDL if
    /// nothing has yet, and returns no texture (and logs why) when it cannot.
    [[nodiscard]] TextureId CreateTextureFromSurface(SDL_Surface& surface);
    /// Replaces every pixel of a texture; `rgba` must match its size. False when the texture is gone.
    bool UpdateTexture(TextureId texture, std::span<const std::uint8_t> rgba);
    bool UpdateTextureFromSurface(TextureId texture, SDL_Surface& surface);
    /// Frees the texture; harmless for a gone texture or no texture.
    void DestroyTexture(TextureId texture);
    bool HasTexture(TextureId texture) const;
    /// Size of a live texture, or nothing.
    std::optional<PixelSize> GetTextureSize(TextureId texture) const;
    std::size_t LiveTextureCount() const { return m_textures.Size(); }

    /// Counts since the last BeginFrame, and since the renderer was made.
    const RenderStats& FrameStats() const { return m_frameStats; }
    const RenderStats& TotalStats() const { return m_totalStats; }
    int FramesBegun() const { return m_framesBegun; }

protected:
    virtual void DoBeginFrame(Color clear) = 0;
    virtual void DoDrawMesh(const Mesh& mesh) = 0;
    virtual void DoDrawTexture(std::uint32_t slot, const TextureQuad& quad, Color tint) = 0;
    /// Nothing: drawing is not clipped. A rect is never empty here (the base drops draws under an empty
    /// clip).
    virtual void DoSetClip(const std::optional<Rect>& rect) = 0;
    virtual void DoEndFrame() {}
    virtual void DoPresent() {}
    /// Makes the payload of texture slot `slot` (slots are reused after a destroy); false when it cannot.
    virtual bool DoCreateTexture(std::uint32_t slot, int width, int height,
                                 std::span<const std::uint8_t> rgba) = 0;
    virtual bool DoUpdateTexture(std::uint32_t slot, std::span<const std::uint8_t> rgba) = 0;
    virtual void DoDestroyTexture(std::uint32_t slot) = 0;

private:
    const PixelSize* FindSlot(TextureId texture) const { return m_textures.Find(texture); }
    void CountDraw(RenderStats& stats, std::size_t triangles, bool texture) const;

    /// The size of every live texture; the backends keep the pixels under the same slot index.
    SlotMap<PixelSize, TextureTag> m_textures;
    std::vector<std::optional<Rect>> m_clipStack;
    RenderStats m_frameStats;
    RenderStats m_totalStats;
    int m_framesBegun = 0;
};

/// Draws nothing and records what it was asked to draw: headless tests and runs that want statistics.
class NullRenderer final : public Renderer {
public:
    explicit NullRenderer(PixelSize viewport = {1080, 1920}) : m_viewport(viewport) {}
    PixelSize GetViewportSize() const override { return m_viewport; }
    void SetViewportSize(PixelSize size) { m_viewport = size; }
    Image ReadPixels() override { return {}; }

    /// The meshes of the current frame as they were drawn (copies), when keeping is switched on.
    void SetKeepMeshes(bool keep) { m_keepMeshes = keep; }
    const std::vector<Mesh>& FrameMeshes() const { return m_meshes; }

protected:
    void DoBeginFrame(Color) override { m_meshes.clear(); }
    void DoDrawMesh(const Mesh& mesh) override {
        if (m_keepMeshes)
            m_meshes.push_back(mesh);
    }
    void DoDrawTexture(std::uint32_t, const TextureQuad&, Color) override {}
    void DoSetClip(const std::optional<Rect>&) override {}
    bool DoCreateTexture(std::uint32_t, int, int, std::span<const std::uint8_t>) override { return true; }
    bool DoUpdateTexture(std::uint32_t, std::span<const std::uint8_t>) override { return true; }
    void DoDestroyTexture(std::uint32_t) override {}

private:
    PixelSize m_viewport;
    bool m_keepMeshes = false;
    std::vector<Mesh> m_meshes;
};

} // namespace eng
