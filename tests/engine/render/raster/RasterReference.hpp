#pragma once
// A slow, obvious rasteriser to judge the software raster by: every pixel centre tested against every
// triangle with exact edge functions, colours from barycentric weights in double, composited in double.
// Positions are the Renderer's (y up); rows are counted from the top, as the raster stores them.

#include "engine/render/Geometry.hpp"
#include "engine/render/SoftwareRaster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace eng::test {

/// Pixels in rows from the top, as the raster writes them, with a raster drawing into them.
struct Canvas {
    int m_width, m_height;
    std::vector<std::uint32_t> m_pixels;
    SoftwareRaster m_raster;

    Canvas(int width, int height, std::uint32_t fill, int threads = 1)
        : m_width(width), m_height(height),
          m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill),
          m_raster(threads) {
        m_raster.SetTarget({m_pixels.data(), width, height, width});
    }
    std::uint32_t At(int x, int row) const {
        return m_pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width) +
                        static_cast<std::size_t>(x)];
    }
};

/// Corner i of a triangle in rows from the top.
struct Corner {
    double x, y;
};

/// The top-left rule, written pixel by pixel: a centre strictly inside every edge is covered; one exactly on
/// an edge is covered when the triangle lies right of that edge, or below it for a horizontal edge.
/// Degenerate triangles cover nothing.
inline bool Covers(const Corner (&c)[3], double px, double py) {
    for (int i = 0; i < 3; ++i) {
        Corner a = c[i], b = c[(i + 1) % 3];
        const Corner other = c[(i + 2) % 3];
        // direct the edge downwards, or rightwards when horizontal, so that its sides have a fixed meaning
        if (a.y > b.y || (a.y == b.y && a.x > b.x))
            std::swap(a, b);
        auto side = [&](double x, double y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
        const double inside = side(other.x, other.y);
        if (inside == 0)
            return false;
        const double here = side(px, py);
        if (here == 0) {
            // downward edge: negative is right of it; horizontal edge: positive is below it
            const bool owned = a.y == b.y ? inside > 0 : inside < 0;
            if (!owned)
                return false;
        } else if ((here > 0) != (inside > 0)) {
            return false;
        }
    }
    return true;
}

inline double Area2(Corner a, Corner b, Corner c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

/// Straight colour in 0 to 255 a channel.
struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

inline Colour FromArgb(std::uint32_t p) {
    return {static_cast<double>((p >> 16) & 0xff), static_cast<double>((p >> 8) & 0xff),
            static_cast<double>(p & 0xff), static_cast<double>(p >> 24)};
}

inline std::uint32_t ToArgb(const Colour& c) {
    auto q = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return q(c.a) << 24 | q(c.r) << 16 | q(c.g) << 8 | q(c.b);
}

/// Source over destination, both straight.
inline Colour Over(const Colour& s, const Colour& d) {
    const double sa = s.a / 255, da = d.a / 255;
    const double a = sa + da * (1 - sa);
    if (a <= 0)
        return {};
    auto mix = [&](double sc, double dc) { return (sc * sa + dc * da * (1 - sa)) / a; };
    return {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), a * 255};
}

/// A corner as the raster places it: on the nearest 1/256 of a pixel (halves up), unless the triangle
/// reaches more than 2^20 pixels out, where it keeps its own position.
inline double Snap(double v) {
    return std::floor(v * 256 + 0.5) / 256;
}

/// Draws the mesh's triangles in order into `pixels` (rows from the top), the slow way. `covered`, when
/// given, counts for each pixel how many triangles covered it.
inline void ReferenceFill(const Mesh& mesh, int width, int height, std::vector<std::uint32_t>& pixels,
                          std::vector<int>* covered = nullptr) {
    for (std::size_t t = 0; t + 2 < mesh.m_indices.size(); t += 3) {
        Corner c[3];
        Colour colour[3];
        for (int k = 0; k < 3; ++k) {
            const Vertex& v =
                mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[t + static_cast<std::size_t>(k)])];
            c[k] = {v.m_pos.x, height - static_cast<double>(v.m_pos.y)};
            const Rgba8 q = ToRgba8(v.m_color);
            colour[k] = {static_cast<double>(q.r), static_cast<double>(q.g), static_cast<double>(q.b),
                         static_cast<double>(q.a)};
        }
        bool near = true;
        for (const Corner& k : c)
            near = near && std::fabs(k.x) <= 1 << 20 && std::fabs(k.y) <= 1 << 20;
        if (near)
            for (Corner& k : c)
                k = {Snap(k.x), Snap(k.y)};
        const double area = Area2(c[0], c[1], c[2]);
        if (area == 0 || !std::isfinite(area))
            continue;
        // only the box around the triangle, for speed; every centre in it is still tested
        auto lowest = [&](double v, int limit) {
            return static_cast<int>(std::clamp(std::floor(v) - 1, 0.0, static_cast<double>(limit)));
        };
        const int x0 = lowest(std::min({c[0].x, c[1].x, c[2].x}), width);
        const int x1 = lowest(std::max({c[0].x, c[1].x, c[2].x}) + 2, width);
        const int y0 = lowest(std::min({c[0].y, c[1].y, c[2].y}), height);
        const int y1 = lowest(std::max({c[0].y, c[1].y, c[2].y}) + 2, height);
        for (int row = y0; row < y1; ++row) {
            for (int x = x0; x < x1; ++x) {
                const double px = x + 0.5, py = row + 0.5;
                if (!Covers(c, px, py))
                    continue;
                const Corner p{px, py};
                const double w0 = Area2(p, c[1], c[2]) / area, w1 = Area2(c[0], p, c[2]) / area,
                             w2 = Area2(c[0], c[1], p) / area;
                const Colour s{w0 * colour[0].r + w1 * colour[1].r + w2 * colour[2].r,
                               w0 * colour[0].g + w1 * colour[1].g + w2 * colour[2].g,
                               w0 * colour[0].b + w1 * colour[1].b + w2 * colour[2].b,
                               w0 * colour[0].a + w1 * colour[1].a + w2 * colour[2].a};
                const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                      static_cast<std::size_t>(x);
                pixels[i] = ToArgb(Over(s, FromArgb(pixels[i])));
                if (covered)
                    ++(*covered)[i];
            }
        }
    }
}

/// The largest difference of any channel.
inline int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(
            worst, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return worst;
}

inline void AddTriangle(Mesh& mesh, Vector2 a, Vector2 b, Vector2 c, Color ca, Color cb, Color cc) {
    const int base = static_cast<int>(mesh.m_vertices.size());
    mesh.m_vertices.push_back({a, ca});
    mesh.m_vertices.push_back({b, cb});
    mesh.m_vertices.push_back({c, cc});
    mesh.m_indices.insert(mesh.m_indices.end(), {base, base + 1, base + 2});
}

inline void AddTriangle(Mesh& mesh, Vector2 a, Vector2 b, Vector2 c, Color colour) {
    AddTriangle(mesh, a, b, c, colour, colour, colour);
}

} // namespace eng::test
