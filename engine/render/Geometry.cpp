#include "engine/render/Geometry.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace eng {

namespace {

// Points closer than this on screen are one point: a finger path repeats positions, and a zero-length
// edge has no direction to build a normal from.
constexpr float kSamePointPixels = 1e-3f;
// A vertex this close to the line through its neighbours adds nothing to a fill but can stall ear
// clipping, so fills drop it.
constexpr float kCollinearPixels = 1e-3f;
constexpr int kMinCircleSegments = 8;
constexpr int kMaxCircleSegments = 1024;
constexpr float kMaxArcStep = kPi / 4;

Vector2 LeftNormal(Vector2 v) {
    return {-v.y, v.x};
}

Vector2 Rotated(Vector2 v, float radians) {
    float cs = std::cos(radians), sn = std::sin(radians);
    return {v.x * cs - v.y * sn, v.x * sn + v.y * cs};
}

bool IsFinite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

int SegmentsFor(float radians, float step) {
    return std::max(1, static_cast<int>(std::ceil(radians / step - 1e-4f)));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Bounds

Rect ShapeBounds(const Shape& shape) {
    float grow = shape.m_outlineWidth > 0 ? shape.m_outlineWidth * 0.5f : 0.0f;
    Vector2 lo, hi;
    switch (shape.m_kind) {
    case ShapeKind::Polygon:
    case ShapeKind::Polyline: {
        if (shape.m_points.empty())
            return {};
        lo = hi = shape.m_points.front();
        for (Vector2 p : shape.m_points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        if (shape.m_kind == ShapeKind::Polyline)
            grow = std::max(shape.m_strokeWidth, 0.0f) * 0.5f;
        break;
    }
    case ShapeKind::Circle:
        lo = shape.m_center - Vector2{shape.m_radius, shape.m_radius};
        hi = shape.m_center + Vector2{shape.m_radius, shape.m_radius};
        break;
    case ShapeKind::Ellipse:
        lo = shape.m_center - shape.m_radii;
        hi = shape.m_center + shape.m_radii;
        break;
    case ShapeKind::RoundRect:
        lo = shape.m_center - shape.m_size * 0.5f;
        hi = shape.m_center + shape.m_size * 0.5f;
        break;
    }
    lo -= Vector2{grow, grow};
    hi += Vector2{grow, grow};
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect ComputeBounds(const std::vector<Shape>& shapes) {
    bool any = false;
    Vector2 lo, hi;
    for (const Shape& shape : shapes) {
        bool pointBased = shape.m_kind == ShapeKind::Polygon || shape.m_kind == ShapeKind::Polyline;
        // a point list with no points covers nothing; it must not drag the union to the origin
        if (pointBased && shape.m_points.empty())
            continue;
        Rect r = ShapeBounds(shape);
        if (!any) {
            lo = r.Min();
            hi = r.Max();
            any = true;
        } else {
            lo = {std::min(lo.x, r.x), std::min(lo.y, r.y)};
            hi = {std::max(hi.x, r.Max().x), std::max(hi.y, r.Max().y)};
        }
    }
    if (!any)
        return {};
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// ---------------------------------------------------------------------------------------------------------
// Tessellator: settings and small helpers

void Tessellator::SetPixelsPerUnit(float pixelsPerUnit) {
    assert(pixelsPerUnit > 0 && std::isfinite(pixelsPerUnit) && "pixels per unit must be a positive number");
    m_pixelsPerUnit = pixelsPerUnit;
}

int Tessellator::AddVertex(Vector2 pos, Color color) {
    m_mesh->m_vertices.push_back({pos, color});
    return static_cast<int>(m_mesh->m_vertices.size()) - 1;
}

void Tessellator::AddTriangle(int i0, int i1, int i2) {
    // Stations of a join or a cap share vertices; a triangle that names one twice covers nothing.
    if (i0 == i1 || i1 == i2 || i0 == i2)
        return;
    m_mesh->m_indices.push_back(i0);
    m_mesh->m_indices.push_back(i1);
    m_mesh->m_indices.push_back(i2);
}

float Tessellator::WidthScale() const {
    return std::sqrt(std::fabs(m_transform.Determinant()));
}

float Tessellator::ArcStep(float radiusPixels) const {
    if (!(radiusPixels > kMaxCurveErrorPixels))
        return kMaxArcStep;
    // the chord of an arc of angle t sits r * (1 - cos(t / 2)) inside the arc
    float step = 2 * std::acos(1 - kMaxCurveErrorPixels / radiusPixels);
    return std::clamp(step, 2 * kPi / kMaxCircleSegments, kMaxArcStep);
}

// ---------------------------------------------------------------------------------------------------------
// Paths: points in output space, cleaned

void Tessellator::LoadPath(std::span<const Vector2> points, bool closed) {
    m_path.clear();
    float same = kSamePointPixels / m_pixelsPerUnit;
    float same2 = same * same;
    for (Vector2 p : points) {
        Vector2 q = m_transform.TransformPoint(p);
        if (!IsFinite(q))
            continue;
        if (m_path.empty() || (q - m_path.back()).SqrLength() > same2)
            m_path.push_back(q);
    }
    if (closed)
        while (m_path.size() > 1 && (m_path.front() - m_path.back()).SqrLength() <= same2)
            m_path.pop_back();
}

void Tessellator::RemoveCollinear() {
    int n = static_cast<int>(m_path.size());
    if (n < 3) {
        m_path.clear();
        return;
    }
    float tol = kCollinearPixels / m_pixelsPerUnit;
    float tol2 = tol * tol;
    m_prev.resize(n);
    m_next.resize(n);
    m_work.clear();
    for (int i = 0; i < n; ++i) {
        m_prev[i] = (i + n - 1) % n;
        m_next[i] = (i + 1) % n;
        m_work.push_back(i);
    }
    // -1 in m_prev marks a removed vertex
    int alive = n;
    while (!m_work.empty() && alive >= 3) {
        int i = m_work.back();
        m_work.pop_back();
        if (m_prev[i] < 0)
            continue;
        int a = m_prev[i], c = m_next[i];
        Vector2 pa = m_path[a], pb = m_path[i], pc = m_path[c];
        Vector2 ac = pc - pa;
        float base2 = ac.SqrLength();
        float cross = Vector2::Cross(pb - pa, ac);
        // distance of b from the line through a and c below the tolerance; a spike out and back to the same
        // point (a == c) encloses nothing either
        bool drop = base2 <= tol2 || cross * cross <= tol2 * base2;
        if (!drop)
            continue;
        m_next[a] = c;
        m_prev[c] = a;
        m_prev[i] = -1;
        --alive;
        m_work.push_back(a);
        m_work.push_back(c);
    }
    if (alive < 3) {
        m_path.clear();
        return;
    }
    // removal keeps the order of the survivors, so compacting by index keeps the outline
    std::size_t write = 0;
    for (int i = 0; i < n; ++i)
        if (m_prev[i] >= 0)
            m_path[write++] = m_path[i];
    m_path.resize(write);
}

float Tessellator::PathArea2() const {
    float area = 0;
    std::size_t n = m_path.size();
    if (n < 3)
        return 0;
    // relative to the first point, so large world offsets do not swamp the sum
    Vector2 o = m_path[0];
    for (std::size_t i = 1; i + 1 < n; ++i)
        area += Vector2::Cross(m_path[i] - o, m_path[i + 1] - o);
    return area;
}

bool Tessellator::PathIsConvex(float orientation) const {
    std::size_t n = m_path.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vector2 a = m_path[(i + n - 1) % n], b = m_path[i], c = m_path[(i + 1) % n];
        if (Vector2::Cross(b - a, c - b) * orientation < 0)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Fills

void Tessellator::EarClip(float orientation) {
    int n = static_cast<int>(m_path.size());
    m_triangles.clear();
    m_prev.resize(n);
    m_next.resize(n);
    for (int i = 0; i < n; ++i) {
        m_prev[i] = (i + n - 1) % n;
        m_next[i] = (i + 1) % n;
    }
    const std::vector<Vector2>& p = m_path;
    auto convex = [&](int i) {
        return Vector2::Cross(p[i] - p[m_prev[i]], p[m_next[i]] - p[i]) * orientation > 0;
    };
    auto isEar = [&](int i) {
        if (!convex(i))
            return false;
        int ia = m_prev[i], ic = m_next[i];
        Vector2 a = p[ia], b = p[i], c = p[ic];
        float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
        float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
        for (int j = m_next[ic]; j != ia; j = m_next[j]) {
            Vector2 q = p[j];
            if (q.x < minX || q.x > maxX || q.y < minY || q.y > maxY)
                continue;
            // a vertex repeated where the outline touches itself does not block the ear it belongs to
            if (q == a || q == b || q == c)
                continue;
            if (Vector2::Cross(b - a, q - a) * orientation >= 0 &&
                Vector2::Cross(c - b, q - b) * orientation >= 0 &&
                Vector2::Cross(a - c, q - c) * orientation >= 0)
                return false;
        }
        return true;
    };
    auto clip = [&](int i) {
        m_triangles.push_back(m_prev[i]);
        m_triangles.push_back(i);
        m_triangles.push_back(m_next[i]);
        m_next[m_prev[i]] = m_next[i];
        m_prev[m_next[i]] = m_prev[i];
    };
    int remaining = n, i = 0, misses = 0;
    while (remaining > 3) {
        if (isEar(i)) {
            int after = m_next[i];
            clip(i);
            --remaining;
            i = after;
            misses = 0;
            continue;
        }
        i = m_next[i];
        if (++misses < remaining)
            continue;
        // A whole round without an ear: crossing edges or rounding. Cut a convex corner anyway (any corner if
        // none is convex) so the loop always ends; the result may overlap but stays finite.
        int pick = i;
        for (int k = 0, j = i; k < remaining; ++k, j = m_next[j])
            if (convex(j)) {
                pick = j;
                break;
            }
        int after = m_next[pick];
        clip(pick);
        --remaining;
        i = after;
        misses = 0;
    }
    clip(i);
}

void Tessellator::FillPath(Color color, bool knownConvex) {
    int n = static_cast<int>(m_path.size());
    if (n < 3)
        return;
    float area2 = PathArea2();
    float minArea = kCollinearPixels / (m_pixelsPerUnit * m_pixelsPerUnit);
    if (!(std::fabs(area2) > minArea))
        return;
    float orientation = area2 > 0 ? 1.0f : -1.0f;
    bool convex = knownConvex || PathIsConvex(orientation);
    if (!convex)
        EarClip(orientation);

    Color core = m_style.Apply(color);
    int base = static_cast<int>(m_mesh->m_vertices.size());
    if (!m_antiAlias) {
        for (Vector2 p : m_path)
            AddVertex(p, core);
    } else {
        Color clear = core.WithAlpha(0);
        float half = 0.5f / m_pixelsPerUnit;
        m_mesh->m_vertices.resize(m_mesh->m_vertices.size() + 2 * static_cast<std::size_t>(n));
        Vertex* out = m_mesh->m_vertices.data() + base;
        for (int i = 0; i < n; ++i) {
            Vector2 a = m_path[(i + n - 1) % n], b = m_path[i], c = m_path[(i + 1) % n];
            Vector2 e0 = (b - a) / (b - a).Length(), e1 = (c - b) / (c - b).Length();
            // outward normals: a counter-clockwise outline has its outside on the right
            Vector2 n0 = Vector2{e0.y, -e0.x} * orientation, n1 = Vector2{e1.y, -e1.x} * orientation;
            Vector2 dm = (n0 + n1) * 0.5f;
            float d2 = dm.SqrLength();
            // dm / d2 reaches each edge's offset line exactly; past the limit only its direction is kept
            if (d2 * kMiterLimit * kMiterLimit >= 1)
                dm = dm / d2;
            else if (d2 > 1e-12f)
                dm = dm / std::sqrt(d2) * kMiterLimit;
            else
                dm = e0 * kMiterLimit;
            out[i] = {b - dm * half, core};
            out[n + i] = {b + dm * half, clear};
        }
        for (int i = 0; i < n; ++i) {
            int j = (i + 1) % n;
            AddTriangle(base + i, base + j, base + n + j);
            AddTriangle(base + i, base + n + j, base + n + i);
        }
    }
    if (convex) {
        for (int i = 1; i + 1 < n; ++i)
            AddTriangle(base, base + i, base + i + 1);
    } else {
        for (int t : m_triangles)
            m_mesh->m_indices.push_back(base + t);
    }
}

void Tessellator::FillConvexPolygon(std::span<const Vector2> points, Color color) {
    if (m_style.Apply(color).a <= 0)
        return;
    LoadPath(points, true);
    FillPath(color, true);
}

void Tessellator::FillPolygon(std::span<const Vector2> points, Color color) {
    if (m_style.Apply(color).a <= 0)
        return;
    LoadPath(points, true);
    RemoveCollinear();
    FillPath(color, false);
}

void Tessellator::AppendEllipse(Vector2 center, Vector2 radii, float extraRadius) {
    m_local.clear();
    float radius = std::max(std::fabs(radii.x), std::fabs(radii.y)) + std::max(extraRadius, 0.0f);
    float step = ArcStep(radius * m_transform.MaxScale() * m_pixelsPerUnit);
    int n = std::clamp(SegmentsFor(2 * kPi, step), kMinCircleSegments, kMaxCircleSegments);
    // rotate a unit vector step by step (in double, so a thousand steps do not drift) instead of calling
    // cos and sin per point
    double angle = 2 * 3.14159265358979323846 / n;
    double cs = std::cos(angle), sn = std::sin(angle), x = 1, y = 0;
    // Vertices a little outside the curve give the polygon the curve's own area: the chords dip in about as
    // far as the corners stand out, which halves the worst error and keeps small dots from looking thin.
    Vector2 r = radii * static_cast<float>(std::sqrt(angle / sn));
    for (int i = 0; i < n; ++i) {
        m_local.push_back({center.x + r.x * static_cast<float>(x), center.y + r.y * static_cast<float>(y)});
        double nx = x * cs - y * sn;
        y = x * sn + y * cs;
        x = nx;
    }
}

void Tessellator::AppendRoundRect(Vector2 center, Vector2 size, float cornerRadius, float extraRadius) {
    m_local.clear();
    float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
    float r = std::clamp(cornerRadius, 0.0f, std::min(hx, hy));
    int k = 0;
    if (r > 0) {
        float step = ArcStep((r + std::max(extraRadius, 0.0f)) * m_transform.MaxScale() * m_pixelsPerUnit);
        k = SegmentsFor(kPi / 2, step);
    }
    const Vector2 corners[4] = {{center.x + hx - r, center.y - hy + r},
                                {center.x + hx - r, center.y + hy - r},
                                {center.x - hx + r, center.y + hy - r},
                                {center.x - hx + r, center.y - hy + r}};
    for (int q = 0; q < 4; ++q) {
        float start = -kPi / 2 + q * (kPi / 2);
        if (k == 0) {
            m_local.push_back(corners[q]);
            continue;
        }
        for (int j = 0; j <= k; ++j) {
            float a = start + (kPi / 2) * static_cast<float>(j) / static_cast<float>(k);
            m_local.push_back(corners[q] + Vector2{std::cos(a), std::sin(a)} * r);
        }
    }
}

void Tessellator::FillCircle(Vector2 center, float radius, Color color) {
    FillEllipse(center, {radius, radius}, color);
}

void Tessellator::FillEllipse(Vector2 center, Vector2 radii, Color color) {
    if (m_style.Apply(color).a <= 0)
        return;
    AppendEllipse(center, radii, 0);
    LoadPath(m_local, true);
    FillPath(color, true);
}

void Tessellator::FillRoundRect(Vector2 center, Vector2 size, float cornerRadius, Color color) {
    if (m_style.Apply(color).a <= 0)
        return;
    AppendRoundRect(center, size, cornerRadius, 0);
    LoadPath(m_local, true);
    FillPath(color, true);
}

// ---------------------------------------------------------------------------------------------------------
// Strokes
//
// A stroke is a run of stations across it, each with four vertices: left fringe, left core, right core,
// right fringe. Neighbouring stations are joined by three quads. Joins and caps are more stations: on the
// inside of a turn they share the inner vertices (the triangles that would name one vertex twice are
// dropped), on the outside they walk round an arc. Where the inside of a turn cannot be mitred (the turn
// is too sharp for the segment lengths) the stroke breaks: both segments end square at the point and a disc
// covers the join, which is exactly the round join's shape.

Tessellator::Side Tessellator::MakeSide(const StrokeSetup& setup, Vector2 at, Vector2 direction, float scale,
                                        Color color, int sharedCore) {
    int core = sharedCore >= 0 ? sharedCore : AddVertex(at + direction * (setup.m_core * scale), color);
    int fringe =
        m_antiAlias ? AddVertex(at + direction * (setup.m_fringe * scale), color.WithAlpha(0)) : core;
    return {core, fringe};
}

void Tessellator::PushStation(const StrokeSetup& setup, Vector2 at, Vector2 normal, float scale, Color color,
                              bool connected) {
    int shared = setup.m_core > 0 ? -1 : AddVertex(at, color);
    Side left = MakeSide(setup, at, normal, scale, color, shared);
    Side right = MakeSide(setup, at, -normal, scale, color, shared);
    m_stations.push_back({left.m_fringe, left.m_core, right.m_core, right.m_fringe, connected});
}

void Tessellator::ConnectStations(const Station& a, const Station& b) {
    AddTriangle(a.m_leftFringe, a.m_leftCore, b.m_leftCore);
    AddTriangle(a.m_leftFringe, b.m_leftCore, b.m_leftFringe);
    AddTriangle(a.m_leftCore, a.m_rightCore, b.m_rightCore);
    AddTriangle(a.m_leftCore, b.m_rightCore, b.m_leftCore);
    AddTriangle(a.m_rightCore, a.m_rightFringe, b.m_rightFringe);
    AddTriangle(a.m_rightCore, b.m_rightFringe, b.m_rightCore);
}

void Tessellator::Disc(const StrokeSetup& setup, Vector2 at, Color color) {
    int n = std::clamp(SegmentsFor(2 * kPi, setup.m_arcStep), kMinCircleSegments, kMaxCircleSegments);
    int center = AddVertex(at, color);
    bool hasCore = setup.m_core > 0;
    int coreBase = static_cast<int>(m_mesh->m_vertices.size());
    double angle = 2 * 3.14159265358979323846 / n;
    double cs = std::cos(angle), sn = std::sin(angle), x = 1, y = 0;
    for (int i = 0; i < n; ++i) {
        Vector2 dir{static_cast<float>(x), static_cast<float>(y)};
        if (hasCore)
            AddVertex(at + dir * setup.m_core, color);
        if (m_antiAlias)
            AddVertex(at + dir * setup.m_fringe, color.WithAlpha(0));
        double nx = x * cs - y * sn;
        y = x * sn + y * cs;
        x = nx;
    }
    int stride = (hasCore ? 1 : 0) + (m_antiAlias ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        int ci = hasCore ? coreBase + i * stride : center, cj = hasCore ? coreBase + j * stride : center;
        if (hasCore)
            AddTriangle(center, ci, cj);
        if (m_antiAlias) {
            int fi = coreBase + i * stride + stride - 1, fj = coreBase + j * stride + stride - 1;
            AddTriangle(ci, fi, fj);
            AddTriangle(ci, fj, cj);
        }
    }
}

void Tessellator::StrokeCap(const StrokeSetup& setup, Vector2 at, Vector2 dir, bool start, Color color) {
    Vector2 normal = LeftNormal(dir);
    Vector2 back = start ? -dir : dir;
    int k = SegmentsFor(kPi / 2, setup.m_arcStep);
    int shared = setup.m_core > 0 ? -1 : AddVertex(at, color);
    // the start cap runs from its tip to the stroke's first station, the end cap from the last station to
    // its tip, so consecutive stations always connect
    for (int s = 0; s <= k; ++s) {
        int j = start ? k - s : s;
        bool connected = !(start && s == 0);
        if (j == k) {
            Side tip = MakeSide(setup, at, back, 1, color, shared);
            m_stations.push_back({tip.m_fringe, tip.m_core, tip.m_core, tip.m_fringe, connected});
            continue;
        }
        float a = (kPi / 2) * static_cast<float>(j) / static_cast<float>(k);
        float cs = std::cos(a), sn = std::sin(a);
        Side left = MakeSide(setup, at, normal * cs + back * sn, 1, color, shared);
        Side right = MakeSide(setup, at, -normal * cs + back * sn, 1, color, shared);
        m_stations.push_back({left.m_fringe, left.m_core, right.m_core, right.m_fringe, connected});
    }
}

void Tessellator::StrokeJoin(const StrokeSetup& setup, Vector2 at, Vector2 dirIn, Vector2 dirOut, float lenIn,
                             float lenOut, Color color) {
    float cross = Vector2::Cross(dirIn, dirOut);
    float dot = Vector2::Dot(dirIn, dirOut);
    float turn = std::atan2(std::fabs(cross), dot);
    Vector2 nIn = LeftNormal(dirIn), nOut = LeftNormal(dirOut);
    // The inner offset lines meet fringe * tan(turn / 2) behind the point on both segments; each segment
    // lends at most half its length so the joins at its two ends cannot cross.
    bool innerMitre =
        dot > -0.999f && setup.m_fringe * std::fabs(cross) <= 0.5f * std::min(lenIn, lenOut) * (1 + dot);
    if (!innerMitre) {
        PushStation(setup, at, nIn, 1, color, true);
        Disc(setup, at, color);
        PushStation(setup, at, nOut, 1, color, false);
        return;
    }
    Vector2 mid = (nIn + nOut).Normalized();
    float mitre = 1 / Vector2::Dot(mid, nIn);
    int steps = turn < setup.m_arcStep ? 1 : SegmentsFor(turn, setup.m_arcStep);
    if (steps <= 1) {
        // a gentle bend: its outer mitre stays within the allowed curve error, so one station does
        PushStation(setup, at, mid, mitre, color, true);
        return;
    }
    float side = cross > 0 ? 1.0f : -1.0f; // +1: turning left, the inside is on the left
    int shared = setup.m_core > 0 ? -1 : AddVertex(at, color);
    Side inner = MakeSide(setup, at, mid * side, mitre, color, shared);
    Vector2 outerStart = nIn * -side;
    for (int k = 0; k <= steps; ++k) {
        Vector2 dir =
            k == steps ? nOut * -side
                       : Rotated(outerStart, side * turn * static_cast<float>(k) / static_cast<float>(steps));
        Side outer = MakeSide(setup, at, dir, 1, color, shared);
        if (side > 0)
            m_stations.push_back({inner.m_fringe, inner.m_core, outer.m_core, outer.m_fringe, true});
        else
            m_stations.push_back({outer.m_fringe, outer.m_core, inner.m_core, inner.m_fringe, true});
    }
}

void Tessellator::StrokePath(float width, Color startColor, Color endColor, bool closed) {
    int n = static_cast<int>(m_path.size());
    if (n == 0 || !(width > 0))
        return;
    StrokeSetup setup{};
    float pixel = 1 / m_pixelsPerUnit;
    float half = width * 0.5f;
    float alpha = 1;
    if (m_antiAlias) {
        setup.m_core = std::max(half - pixel * 0.5f, 0.0f);
        setup.m_fringe = setup.m_core + pixel;
        // below a pixel the stroke keeps its one-pixel fringe and fades, so its coverage still equals its
        // width
        if (width < pixel)
            alpha = width / pixel;
    } else {
        setup.m_core = setup.m_fringe = half;
    }
    setup.m_arcStep = ArcStep(setup.m_fringe * m_pixelsPerUnit);
    Color c0 = m_style.Apply(startColor), c1 = m_style.Apply(endColor);
    c0.a *= alpha;
    c1.a *= alpha;
    if (c0.a <= 0 && c1.a <= 0)
        return;

    if (n == 1) {
        Disc(setup, m_path[0], c0);
        return;
    }
    if (closed && n == 2)
        closed = false; // there and back: the same ink as the open line

    m_stations.clear();
    if (closed) {
        for (int i = 0; i < n; ++i) {
            Vector2 prev = m_path[(i + n - 1) % n], at = m_path[i], next = m_path[(i + 1) % n];
            float lenIn = (at - prev).Length(), lenOut = (next - at).Length();
            StrokeJoin(setup, at, (at - prev) / lenIn, (next - at) / lenOut, lenIn, lenOut, c0);
        }
    } else {
        m_along.resize(n);
        m_along[0] = 0;
        for (int i = 1; i < n; ++i)
            m_along[i] = m_along[i - 1] + (m_path[i] - m_path[i - 1]).Length();
        float total = m_along[n - 1];
        auto colorAt = [&](int i) { return c0 == c1 ? c0 : Color::Lerp(c0, c1, m_along[i] / total); };

        StrokeCap(setup, m_path[0], (m_path[1] - m_path[0]) / (m_along[1] - m_along[0]), true, c0);
        for (int i = 1; i + 1 < n; ++i) {
            float lenIn = m_along[i] - m_along[i - 1], lenOut = m_along[i + 1] - m_along[i];
            StrokeJoin(setup, m_path[i], (m_path[i] - m_path[i - 1]) / lenIn,
                       (m_path[i + 1] - m_path[i]) / lenOut, lenIn, lenOut, colorAt(i));
        }
        float lastLen = m_along[n - 1] - m_along[n - 2];
        StrokeCap(setup, m_path[n - 1], (m_path[n - 1] - m_path[n - 2]) / lastLen, false, c1);
    }
    std::size_t count = m_stations.size();
    for (std::size_t k = 1; k < count; ++k)
        if (m_stations[k].m_connected)
            ConnectStations(m_stations[k - 1], m_stations[k]);
    if (closed && count > 1 && m_stations[0].m_connected)
        ConnectStations(m_stations[count - 1], m_stations[0]);
}

void Tessellator::StrokePolyline(std::span<const Vector2> points, float width, Color color) {
    StrokePolyline(points, width, color, color);
}

void Tessellator::StrokePolyline(std::span<const Vector2> points, float width, Color startColor,
                                 Color endColor) {
    if (m_style.Apply(startColor).a <= 0 && m_style.Apply(endColor).a <= 0)
        return;
    LoadPath(points, false);
    StrokePath(width * WidthScale(), startColor, endColor, false);
}

void Tessellator::StrokeClosed(std::span<const Vector2> points, float width, Color color) {
    if (m_style.Apply(color).a <= 0)
        return;
    LoadPath(points, true);
    StrokePath(width * WidthScale(), color, color, true);
}

void Tessellator::StrokeCircle(Vector2 center, float radius, float width, Color color) {
    StrokeEllipse(center, {radius, radius}, width, color);
}

void Tessellator::StrokeEllipse(Vector2 center, Vector2 radii, float width, Color color) {
    if (m_style.Apply(color).a <= 0)
        return;
    AppendEllipse(center, radii, width * 0.5f);
    LoadPath(m_local, true);
    StrokePath(width * WidthScale(), color, color, true);
}

void Tessellator::StrokeRoundRect(Vector2 center, Vector2 size, float cornerRadius, float width,
                                  Color color) {
    if (m_style.Apply(color).a <= 0)
        return;
    AppendRoundRect(center, size, cornerRadius, width * 0.5f);
    LoadPath(m_local, true);
    StrokePath(width * WidthScale(), color, color, true);
}

// ---------------------------------------------------------------------------------------------------------
// Shapes

void Tessellator::DrawShape(const Shape& shape) {
    bool outline = shape.m_outlineWidth > 0;
    switch (shape.m_kind) {
    case ShapeKind::Polygon:
        if (shape.m_filled)
            FillPolygon(shape.m_points, shape.m_fill);
        if (outline)
            StrokeClosed(shape.m_points, shape.m_outlineWidth, shape.m_outline);
        break;
    case ShapeKind::Circle:
        if (shape.m_filled)
            FillCircle(shape.m_center, shape.m_radius, shape.m_fill);
        if (outline)
            StrokeCircle(shape.m_center, shape.m_radius, shape.m_outlineWidth, shape.m_outline);
        break;
    case ShapeKind::Ellipse:
        if (shape.m_filled)
            FillEllipse(shape.m_center, shape.m_radii, shape.m_fill);
        if (outline)
            StrokeEllipse(shape.m_center, shape.m_radii, shape.m_outlineWidth, shape.m_outline);
        break;
    case ShapeKind::RoundRect:
        if (shape.m_filled)
            FillRoundRect(shape.m_center, shape.m_size, shape.m_cornerRadius, shape.m_fill);
        if (outline)
            StrokeRoundRect(shape.m_center, shape.m_size, shape.m_cornerRadius, shape.m_outlineWidth,
                            shape.m_outline);
        break;
    case ShapeKind::Polyline:
        StrokePolyline(shape.m_points, shape.m_strokeWidth, shape.m_fill);
        break;
    }
}

void Tessellator::DrawShape(const Shape& shape, const Affine2& transform, const DrawStyle& style) {
    Affine2 savedTransform = m_transform;
    DrawStyle savedStyle = m_style;
    m_transform = transform;
    m_style = style;
    DrawShape(shape);
    m_transform = savedTransform;
    m_style = savedStyle;
}

void Tessellator::DrawSprite(const VectorSprite& sprite, const Affine2& transform, const DrawStyle& style) {
    Affine2 savedTransform = m_transform;
    DrawStyle savedStyle = m_style;
    m_transform = transform;
    m_style = style;
    for (const Shape& shape : sprite.m_shapes)
        DrawShape(shape);
    m_transform = savedTransform;
    m_style = savedStyle;
}

} // namespace eng
