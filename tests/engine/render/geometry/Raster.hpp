#pragma once
// Test helpers: a tiny coverage rasteriser for meshes and the plane geometry to judge its output by.

#include "engine/render/Geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace eng::test {

/// Alpha coverage of a mesh: pixel (x, y) spans [x, x + 1] x [y, y + 1] of the mesh's space and is sampled
/// at its centre. Triangles are composited "over" in order, as a blending renderer would.
struct Coverage {
    int m_width = 0, m_height = 0;
    std::vector<float> m_alpha;

    float At(int x, int y) const { return m_alpha[static_cast<std::size_t>(y * m_width + x)]; }
    double Sum() const {
        double s = 0;
        for (float a : m_alpha)
            s += a;
        return s;
    }
    /// Rows top (high y) first, '#' full, '+' partial, '.' empty: for eyeballing a failure.
    std::string Picture() const {
        std::string out;
        for (int y = m_height - 1; y >= 0; --y) {
            for (int x = 0; x < m_width; ++x) {
                float a = At(x, y);
                out += a >= 0.999f ? '#' : a > 0.001f ? '+' : '.';
            }
            out += '\n';
        }
        return out;
    }
};

/// Which side of the line from a to b the point p lies on, in double. Swapping a and b negates the result
/// exactly, so a pixel centre on an edge shared by two triangles is inside exactly one of them.
inline double EdgeSide(Vector2 a, Vector2 b, Vector2 p) {
    bool swap = a.x > b.x || (a.x == b.x && a.y > b.y);
    if (swap)
        std::swap(a, b);
    double v = (static_cast<double>(b.x) - a.x) * (static_cast<double>(p.y) - a.y) -
               (static_cast<double>(b.y) - a.y) * (static_cast<double>(p.x) - a.x);
    return swap ? -v : v;
}

inline Coverage Rasterise(const Mesh& mesh, int width, int height) {
    Coverage img{width, height, std::vector<float>(static_cast<std::size_t>(width * height), 0.0f)};
    // A shared edge belongs to exactly one of its two triangles: the rule is antisymmetric in the direction.
    auto owns = [](Vector2 d) { return d.y > 0 || (d.y == 0 && d.x < 0); };
    for (std::size_t t = 0; t + 2 < mesh.m_indices.size(); t += 3) {
        const Vertex* v[3] = {&mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[t])],
                              &mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[t + 1])],
                              &mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[t + 2])]};
        double area = EdgeSide(v[0]->m_pos, v[1]->m_pos, v[2]->m_pos);
        if (area == 0)
            continue;
        if (area < 0) {
            std::swap(v[1], v[2]);
            area = -area;
        }
        Vector2 p0 = v[0]->m_pos, p1 = v[1]->m_pos, p2 = v[2]->m_pos;
        int x0 = std::max(0, static_cast<int>(std::floor(std::min({p0.x, p1.x, p2.x}))));
        int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({p0.x, p1.x, p2.x}))));
        int y0 = std::max(0, static_cast<int>(std::floor(std::min({p0.y, p1.y, p2.y}))));
        int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({p0.y, p1.y, p2.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                Vector2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                double w0 = EdgeSide(p1, p2, p), w1 = EdgeSide(p2, p0, p), w2 = EdgeSide(p0, p1, p);
                auto in = [&](double w, Vector2 d) { return w > 0 || (w == 0 && owns(d)); };
                if (!in(w0, p2 - p1) || !in(w1, p0 - p2) || !in(w2, p1 - p0))
                    continue;
                double sum = w0 + w1 + w2;
                double a = (w0 * v[0]->m_color.a + w1 * v[1]->m_color.a + w2 * v[2]->m_color.a) / sum;
                float& dst = img.m_alpha[static_cast<std::size_t>(y * width + x)];
                dst = static_cast<float>(a + dst * (1 - a));
            }
    }
    return img;
}

inline double PolygonArea(std::span<const Vector2> pts) {
    double a = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        Vector2 p = pts[i], q = pts[(i + 1) % pts.size()];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return a / 2;
}

inline bool InsidePolygon(std::span<const Vector2> pts, Vector2 p) {
    bool inside = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        Vector2 a = pts[i], b = pts[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

inline float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    Vector2 ab = b - a;
    float len2 = ab.SqrLength();
    float t = len2 > 0 ? std::clamp(Vector2::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).Length();
}

/// Distance to an open polyline (closed: the last point joins the first).
inline float PathDistance(std::span<const Vector2> pts, Vector2 p, bool closed) {
    float best = std::numeric_limits<float>::max();
    if (pts.size() == 1)
        return (p - pts[0]).Length();
    std::size_t edges = closed ? pts.size() : pts.size() - 1;
    for (std::size_t i = 0; i < edges; ++i)
        best = std::min(best, SegmentDistance(p, pts[i], pts[(i + 1) % pts.size()]));
    return best;
}

inline bool MeshIsFinite(const Mesh& mesh) {
    for (const Vertex& v : mesh.m_vertices)
        if (!std::isfinite(v.m_pos.x) || !std::isfinite(v.m_pos.y) || !std::isfinite(v.m_color.r) ||
            !std::isfinite(v.m_color.g) || !std::isfinite(v.m_color.b) || !std::isfinite(v.m_color.a))
            return false;
    return true;
}

inline bool IndicesInRange(const Mesh& mesh) {
    if (mesh.m_indices.size() % 3 != 0)
        return false;
    for (int i : mesh.m_indices)
        if (i < 0 || static_cast<std::size_t>(i) >= mesh.m_vertices.size())
            return false;
    return true;
}

} // namespace eng::test
