#pragma once
// Filling meshes straight into 32-bit pixels in memory: the software backend's triangle filler.
//
// Coverage: a pixel belongs to a triangle when its centre lies inside; a centre exactly on an edge belongs to
// the triangle on the edge's right (in rows from the top), and a centre on a horizontal edge to the triangle
// below it (the top-left rule). So triangles that share an edge cover every pixel along it exactly once, and
// a mesh of adjacent translucent triangles blends each pixel once, with no seams. Corners are first placed
// on the nearest 1/256 of a pixel (those of triangles reaching more than 2^20 pixels out keep their place).
//
// Colours: vertex colours go to 8 bits a channel first (as SDL's vertices store them), then red, green, blue
// and alpha are interpolated linearly across the triangle, straight (not premultiplied), the way a GPU
// interpolates SDL_RenderGeometry's vertex colours. Each pixel is then composited "source over" the target:
// the source's colour weighted by its alpha over what the target shows. The target's pixels are straight
// too (what PNG files store), so over a pixel that is not opaque the result is divided by the new alpha
// instead of darkening the colour; over opaque pixels this is the usual blend, rounded to the nearest step.
//
// Threads: the triangles of a big mesh are sorted into bins of rows (small enough to stay in a core's cache),
// and threads take bins until none is left, each filling its bin's rows of every triangle that touches it,
// in the mesh's order. A pixel's value does not depend on the bins, so every thread count gives the same
// pixels. A few big triangles (a background) are cut into one band of rows per thread instead.

#include "engine/render/Geometry.hpp"
#include "engine/render/Renderer.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace eng {

/// The pixels a SoftwareRaster draws into: 32 bits each holding alpha, red, green, blue from the top byte
/// down (SDL_PIXELFORMAT_ARGB8888), straight alpha, rows from the top. The raster does not own them.
struct RasterTarget {
    std::uint32_t* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    /// Pixels from the start of one row to the start of the next (at least m_width).
    int m_stride = 0;
};

/// Whole target pixels, rows from the top: columns m_x0 up to (not including) m_x1, rows m_y0 up to m_y1.
struct RasterRect {
    int m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    constexpr bool Empty() const { return m_x1 <= m_x0 || m_y1 <= m_y0; }
    constexpr bool operator==(const RasterRect&) const = default;
};

/// Texels to copy: 32 bits each as in a RasterTarget (straight ARGB), rows from the top. Not owned.
struct RasterImage {
    const std::uint32_t* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0; ///< texels from one row's start to the next's
};

/// A colour as the target stores it.
constexpr std::uint32_t PackArgb(Rgba8 c) {
    return static_cast<std::uint32_t>(c.a) << 24 | static_cast<std::uint32_t>(c.r) << 16 |
           static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
}
constexpr Rgba8 UnpackArgb(std::uint32_t p) {
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)};
}

/// A texture quad that is a copy of whole texels onto as many pixels: the texels of `m_source` (texture
/// pixels, rows from the top) land with their first one at column m_x, row m_y of the viewport (rows from the
/// top).
struct TexelBlit {
    RasterRect m_source;
    int m_x = 0, m_y = 0;
};

/// The quad as a TexelBlit when it is one: upright, not mirrored, texel for pixel (text is drawn so). A quad
/// off the pixel grid lands on the nearest pixels, as sampling the texel under each pixel centre would.
/// Anything else (scaled, turned, a part of a texel) is nothing: it needs a sampling filler.
std::optional<TexelBlit> AsTexelBlit(int textureWidth, int textureHeight, const TextureQuad& quad,
                                     int viewportHeight);

/// A clip in viewport pixels (lower-left origin) as whole pixels in rows from the top, its edges rounded (not
/// its size, so that nested clips sharing an edge stay flush). A clip thinner than half a pixel comes out as
/// the pixel at (-2, -2), outside every viewport: some of SDL's backends read a zero size as "no clip".
RasterRect ClipToRows(const Rect& rect, int viewportHeight);

/// RGBA bytes (four a pixel) as packed ARGB pixels.
void RgbaToArgb(std::span<const std::uint8_t> rgba, std::vector<std::uint32_t>& out);

/// Fills meshes into a RasterTarget. Not thread-safe: one caller at a time; the raster's own helper threads
/// only run inside its calls.
class SoftwareRaster {
public:
    /// `threads` is how many threads share a big fill, the caller's included: 0 picks a few from the
    /// machine's cores, 1 fills on the caller's thread only. Helper threads start the first time a fill is
    /// big enough to share and end with the raster.
    explicit SoftwareRaster(int threads = 0);
    ~SoftwareRaster();
    SoftwareRaster(const SoftwareRaster&) = delete;
    SoftwareRaster& operator=(const SoftwareRaster&) = delete;

    /// The pixels to draw into from now on (they must outlive the calls that draw); the clip is reset to the
    /// whole target.
    void SetTarget(const RasterTarget& target);
    const RasterTarget& Target() const { return m_target; }
    /// Limits fills to `clip` inside the target; nothing fills the whole target.
    void SetClip(const std::optional<RasterRect>& clip);
    /// The rectangle fills are limited to (the clip inside the target), possibly empty.
    RasterRect ClipRect() const { return m_clip; }
    /// Sets every pixel of the target to `argb`, whatever the clip.
    void Clear(std::uint32_t argb);
    /// Fills the mesh's triangles in order, each composited over what is below. Positions are pixels of the
    /// Renderer's viewport space: origin at the target's lower-left corner, y up. Triangles of zero area or
    /// with non-finite corners fill nothing; indices must name vertices of the mesh (asserted).
    void FillMesh(const Mesh& mesh);
    /// Copies the image texel for pixel with its first texel at column x, row y of the target (rows from
    /// the top), each texel's channels multiplied by `tint` (ARGB) and composited over like a mesh's pixels;
    /// limited by the clip.
    void DrawImage(const RasterImage& image, int x, int y, std::uint32_t tint);
    /// DrawImage of `blit`'s texels out of a texture's packed ARGB pixels (`textureWidth` a row).
    void DrawBlit(const std::uint32_t* texels, int textureWidth, const TexelBlit& blit, std::uint32_t tint);
    /// How many threads share a big fill, the caller's included.
    int ThreadCount() const { return m_threads; }

private:
    class Pool;
    /// Runs job(band) for bands 0 to count - 1, on the pool's threads and the caller's; returns when all ran.
    template <class Job> void RunBands(int count, Job& job);
    bool ShouldShare(const Mesh& mesh) const;
    /// Big meshes: triangles sorted into bins of rows first, then the bins filled.
    void FillBinned(const Mesh& mesh);

    RasterTarget m_target;
    RasterRect m_clip;
    int m_threads = 1;
    std::unique_ptr<Pool> m_pool;
    /// Per slice of a mesh's triangles and bin of rows, the triangles that may touch the bin; kept between
    /// fills so that a busy frame allocates nothing.
    std::vector<std::vector<std::uint32_t>> m_bins;
};

} // namespace eng
