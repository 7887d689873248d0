/*
 * Holds the part of drawing that backends share: handle checks, the clip stack, statistics and the
 * conversion of SDL surfaces. The public methods validate and count, then hand over to the Do
 * functions that a backend supplies. The clip stack and the texture slots are the state between
 * calls: a draw under an empty clip or with a stale texture handle stops here and does not reach
 * the backend. A frame runs from BeginFrame through the draws to EndFrame, with clip pushes and
 * pops balanced between them.
 */
#include "engine/render/Renderer.hpp"

#include "engine/core/Log.hpp"
#include "engine/sdl/SdlLibrary.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace eng {
namespace {

// No value means unclipped, so the first rectangle is taken whole. {0, 0, 100, 100} with {80, 50,
// 40, 20} gives {80, 50, 20, 20}; rectangles that do not meet give a width or height of 0, not a
// negative one.
std::optional<Rect> Intersect(const std::optional<Rect>& current, Rect rect) {
    if (!current)
        return rect;
    float x0 = std::max(current->x, rect.x), y0 = std::max(current->y, rect.y);
    float x1 = std::min(current->x + current->width, rect.x + rect.width);
    float y1 = std::min(current->y + current->height, rect.y + rect.height);
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// A missing clip is not empty: it lets everything through, while an empty one lets nothing
// through.
bool IsEmpty(const std::optional<Rect>& clip) {
    return clip && (clip->width <= 0 || clip->height <= 0);
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { Sdl().FreeSurface(s); }
};

/// The surface's pixels as tightly packed RGBA rows.
bool SurfaceToRgba(SDL_Surface& surface, std::vector<std::uint8_t>& out) {
    // a surface made by a library of its own (a font renderer) may be the first SDL this process touches
    if (const Result<SdlApi>& sdl = LoadSdl(); !sdl) {
        Log::Error("render: cannot read a surface: ", sdl.ErrorText());
        return false;
    }
    std::unique_ptr<SDL_Surface, SurfaceDeleter> rgba(
        Sdl().ConvertSurfaceFormat(&surface, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        Log::Error("render: cannot convert a surface to RGBA: ", Sdl().GetError());
        return false;
    }
    // The packed row length, which may be shorter than the surface's pitch; SDL can pad its rows,
    // hence the copy row by row below.
    const int rowBytes = rgba->w * 4;
    out.resize(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(rgba->h));
    // Some surfaces allow access to their pixels only between lock and unlock.
    if (SDL_MUSTLOCK(rgba.get()))
        Sdl().LockSurface(rgba.get());
    for (int y = 0; y < rgba->h; ++y)
        std::copy_n(static_cast<const std::uint8_t*>(rgba->pixels) +
                        static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                    rowBytes, out.data() + static_cast<std::ptrdiff_t>(y) * rowBytes);
    if (SDL_MUSTLOCK(rgba.get()))
        Sdl().UnlockSurface(rgba.get());
    return true;
}

// Clamps before scaling so the cast cannot overflow, and rounds to nearest: 0.5 becomes 127.5 and
// then 128.
std::uint8_t Channel(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

Rgba8 ToRgba8(Color color) {
    return {Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
}

TextureQuad TextureQuad::FromRect(Rect rect, Rect uv) {
    TextureQuad q;
    // Corners run round the rectangle from (x, y), along x first, not in rows.
    q.m_corners = {Vector2{rect.x, rect.y}, Vector2{rect.x + rect.width, rect.y},
                   Vector2{rect.x + rect.width, rect.y + rect.height}, Vector2{rect.x, rect.y + rect.height}};
    q.m_uv = uv;
    return q;
}

// Here y counts up from the bottom while the rows are stored top first. In an image 10 wide and 4
// high, (2, 0) lies in stored row 3, at byte (3 * 10 + 2) * 4 = 128.
Rgba8 Image::At(int x, int y) const {
    ENGINE_ASSERT(x >= 0 && y >= 0 && x < m_width && y < m_height, "pixel outside the image");
    const std::size_t row = static_cast<std::size_t>(m_height - 1 - y);
    const std::size_t i = (row * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4;
    return {m_rgba[i], m_rgba[i + 1], m_rgba[i + 2], m_rgba[i + 3]};
}

// Called once for the frame's numbers and once for the running totals. The triangle count is left
// out for textures.
void Renderer::CountDraw(RenderStats& stats, std::size_t triangles, bool texture) const {
    if (texture) {
        ++stats.m_textureDraws;
    } else {
        ++stats.m_meshes;
        stats.m_triangles += triangles;
    }
}

// Only the frame's statistics restart; the totals carry on. Clips left over from before are
// dropped, and the backend is told so before it begins the frame.
void Renderer::BeginFrame(Color clear) {
    m_frameStats = {};
    ++m_framesBegun;
    m_clipStack.clear();
    DoSetClip(std::nullopt);
    DoBeginFrame(clear);
}

void Renderer::DrawMesh(const Mesh& mesh) {
    if (mesh.Empty())
        return;
    // This test has to stand before the backend call: PushClipRect does not pass an empty clip on,
    // so the backend still holds the previous one and would draw with it.
    if (!m_clipStack.empty() && IsEmpty(m_clipStack.back())) {
        ++m_frameStats.m_clippedDraws;
        ++m_totalStats.m_clippedDraws;
        return;
    }
    CountDraw(m_frameStats, mesh.TriangleCount(), false);
    CountDraw(m_totalStats, mesh.TriangleCount(), false);
    DoDrawMesh(mesh);
}

void Renderer::DrawTexture(TextureId texture, const TextureQuad& quad, Color tint) {
    // A stale or empty handle is ignored without being counted as a draw.
    if (!FindSlot(texture))
        return;
    if (!m_clipStack.empty() && IsEmpty(m_clipStack.back())) {
        ++m_frameStats.m_clippedDraws;
        ++m_totalStats.m_clippedDraws;
        return;
    }
    CountDraw(m_frameStats, 2, true);
    CountDraw(m_totalStats, 2, true);
    DoDrawTexture(texture.m_index, quad, tint);
}

// Stores the intersection with the clip already in force, so a nested clip can only narrow it and
// popping needs no recomputing.
void Renderer::PushClipRect(Rect rect) {
    std::optional<Rect> current = m_clipStack.empty() ? std::nullopt : m_clipStack.back();
    m_clipStack.push_back(Intersect(current, rect));
    if (!IsEmpty(m_clipStack.back()))
        DoSetClip(m_clipStack.back());
}

void Renderer::PopClipRect() {
    ENGINE_ASSERT(!m_clipStack.empty(), "PopClipRect without a PushClipRect");
    m_clipStack.pop_back();
    std::optional<Rect> current = m_clipStack.empty() ? std::nullopt : m_clipStack.back();
    // If the clip uncovered is itself empty, the backend keeps what it has and the draw methods go
    // on skipping. With the stack now empty, it is told to stop clipping.
    if (!IsEmpty(current))
        DoSetClip(current);
}

std::optional<Rect> Renderer::CurrentClipRect() const {
    return m_clipStack.empty() ? std::nullopt : m_clipStack.back();
}

void Renderer::EndFrame() {
    ENGINE_ASSERT(m_clipStack.empty(), "a clip rectangle was pushed and never popped");
    DoEndFrame();
}

void Renderer::Present() {
    DoPresent();
}

TextureId Renderer::CreateTexture(int width, int height, std::span<const std::uint8_t> rgba) {
    ENGINE_ASSERT(width > 0 && height > 0, "a texture needs a positive size");
    ENGINE_ASSERT(rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                  "texture pixels do not match the size");
    // generations are shared by every renderer, so a handle only ever matches the texture it was made for
    const TextureId texture = m_textures.Insert(PixelSize{width, height});
    if (!DoCreateTexture(texture.m_index, width, height, rgba)) {
        m_textures.Erase(texture);
        return {};
    }
    return texture;
}

TextureId Renderer::CreateTextureFromSurface(SDL_Surface& surface) {
    std::vector<std::uint8_t> rgba;
    // Checked here because CreateTexture asserts on such a size, while a surface from outside gets
    // a logged error and an empty handle.
    if (surface.w <= 0 || surface.h <= 0) {
        Log::Error("render: cannot make a texture of an empty surface");
        return {};
    }
    if (!SurfaceToRgba(surface, rgba))
        return {};
    return CreateTexture(surface.w, surface.h, rgba);
}

bool Renderer::UpdateTexture(TextureId texture, std::span<const std::uint8_t> rgba) {
    const PixelSize* size = FindSlot(texture);
    if (!size)
        return false;
    ENGINE_ASSERT(rgba.size() ==
                      static_cast<std::size_t>(size->m_width) * static_cast<std::size_t>(size->m_height) * 4,
                  "texture pixels do not match the texture's size");
    return DoUpdateTexture(texture.m_index, rgba);
}

// The size must match, as the pixels are replaced in place. The handle is checked before the
// conversion, so a stale one costs no copy.
bool Renderer::UpdateTextureFromSurface(TextureId texture, SDL_Surface& surface) {
    const PixelSize* size = FindSlot(texture);
    if (!size)
        return false;
    ENGINE_ASSERT(*size == (PixelSize{surface.w, surface.h}), "surface size differs from the texture's");
    std::vector<std::uint8_t> rgba;
    if (!SurfaceToRgba(surface, rgba))
        return false;
    return DoUpdateTexture(texture.m_index, rgba);
}

void Renderer::DestroyTexture(TextureId texture) {
    if (!FindSlot(texture))
        return;
    // The backend lets go before the slot is erased, while the index still belongs to this texture
    // and cannot have been given to a new one.
    DoDestroyTexture(texture.m_index);
    m_textures.Erase(texture);
}

bool Renderer::HasTexture(TextureId texture) const {
    return FindSlot(texture) != nullptr;
}

std::optional<PixelSize> Renderer::GetTextureSize(TextureId texture) const {
    const PixelSize* size = FindSlot(texture);
    return size ? std::optional<PixelSize>(*size) : std::nullopt;
}

} // namespace eng
