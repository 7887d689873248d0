#include "engine/ui/Graphic.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace eng {

Color Graphic::DrawColor(const UiDrawArgs& args) const {
    Color c = m_color * m_stateTint;
    c.a *= args.m_groupAlpha;
    return c;
}

// ---- fill clipping ----------------------------------------------------------------------------------------

namespace {

// The UI draws on the frame thread only, so one set of scratch buffers serves every image.
Mesh& ScratchMesh() {
    static Mesh mesh;
    return mesh;
}
Tessellator& ScratchTessellator() {
    static Mesh unused;
    static Tessellator tessellator(unused);
    return tessellator;
}

struct ClipVertex {
    Vector2 m_pos;
    Color m_color;
};
using ClipPolygon = std::vector<ClipVertex>;

/// One side of a convex clip region: inside lies left of a -> b. A soft side cuts with a one-pixel fringe
/// centred on the line, like the anti-aliased outlines of the shapes, so the covered area stays exact.
struct ClipSide {
    Vector2 m_a, m_b;
    bool m_soft = false;
};

/// A convex region in the object's local space, its sides in order around it (either way round).
struct ClipRegion {
    std::vector<Vector2> m_points;
    /// m_soft[i] is for the side from point i to point i + 1.
    std::vector<bool> m_soft;
};

/// The part of `poly` where `distance` (per vertex, linear over the plane) is at most `limit`.
template <class Distance>
void KeepBelow(const ClipPolygon& poly, Distance distance, float limit, ClipPolygon& out) {
    out.clear();
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const ClipVertex& p = poly[i];
        const ClipVertex& q = poly[(i + 1) % poly.size()];
        const float dp = distance(p.m_pos) - limit, dq = distance(q.m_pos) - limit;
        if (dp <= 0)
            out.push_back(p);
        if ((dp <= 0) != (dq <= 0)) {
            const float t = dp / (dp - dq);
            out.push_back({Vector2::Lerp(p.m_pos, q.m_pos, t), Color::Lerp(p.m_color, q.m_color, t)});
        }
    }
    if (out.size() < 3)
        out.clear();
}

/// Appends the part of every triangle of `src` inside the convex region (viewport pixels, counter-
/// clockwise), colours interpolated along the cuts.
void ClipMeshInto(const Mesh& src, const std::vector<ClipSide>& sides, Mesh& out) {
    std::vector<ClipPolygon> pieces, next;
    ClipPolygon kept, band;
    for (std::size_t t = 0; t + 2 < src.m_indices.size(); t += 3) {
        pieces.assign(1, {});
        for (std::size_t k = 0; k < 3; ++k) {
            const Vertex& v = src.m_vertices[static_cast<std::size_t>(src.m_indices[t + k])];
            pieces.front().push_back({v.m_pos, v.m_color});
        }
        for (const ClipSide& side : sides) {
            const Vector2 along = (side.m_b - side.m_a).Normalized();
            // how far outside the side a point lies, in pixels
            auto outside = [&](Vector2 p) { return -Vector2::Cross(along, p - side.m_a); };
            next.clear();
            for (const ClipPolygon& piece : pieces) {
                if (!side.m_soft) {
                    KeepBelow(piece, outside, 0.0f, kept);
                    if (!kept.empty())
                        next.push_back(kept);
                    continue;
                }
                ClipPolygon reach;
                KeepBelow(piece, outside, 0.5f, reach);
                if (reach.empty())
                    continue;
                KeepBelow(reach, outside, -0.5f, kept);
                if (!kept.empty())
                    next.push_back(kept);
                KeepBelow(
                    reach, [&](Vector2 p) { return -outside(p); }, 0.5f, band);
                if (!band.empty()) {
                    // coverage falls linearly across the pixel that the cut runs through
                    for (ClipVertex& v : band)
                        v.m_color.a *= std::clamp(0.5f - outside(v.m_pos), 0.0f, 1.0f);
                    next.push_back(band);
                }
            }
            pieces.swap(next);
            if (pieces.empty())
                break;
        }
        for (const ClipPolygon& poly : pieces) {
            const int base = static_cast<int>(out.m_vertices.size());
            for (const ClipVertex& v : poly)
                out.m_vertices.push_back({v.m_pos, v.m_color});
            for (int i = 1; i + 1 < static_cast<int>(poly.size()); ++i) {
                out.m_indices.push_back(base);
                out.m_indices.push_back(base + i);
                out.m_indices.push_back(base + i + 1);
            }
        }
    }
}

/// The region's sides in viewport pixels, counter-clockwise whichever way the region and the mapping run.
std::vector<ClipSide> ToScreenSides(const ClipRegion& region, const Affine2& m) {
    const std::size_t n = region.m_points.size();
    std::vector<Vector2> points;
    points.reserve(n);
    for (const Vector2& p : region.m_points)
        points.push_back(m.TransformPoint(p));
    float area2 = 0;
    for (std::size_t i = 0; i < n; ++i)
        area2 += Vector2::Cross(points[i], points[(i + 1) % n]);
    std::vector<ClipSide> sides;
    sides.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2 a = points[i], b = points[(i + 1) % n];
        sides.push_back(area2 >= 0 ? ClipSide{a, b, region.m_soft[i]} : ClipSide{b, a, region.m_soft[i]});
    }
    return sides;
}

/// Direction `degrees` clockwise from straight up, in a y-up space.
Vector2 ClockwiseFromUp(float degrees) {
    const float r = degrees * kDeg2Rad;
    return {std::sin(r), std::cos(r)};
}

} // namespace

// ---- UiImage --------------------------------------------------------------------------------------------

void UiImage::SetFillAmount(float amount) {
    m_fillAmount = math::Clamp01(amount);
}

Affine2 UiImage::SpriteToLocal(const Rect& rect) const {
    const Rect b = m_sprite ? m_sprite->m_bounds : Rect{};
    const Vector2 bc = b.Center();
    if (b.width <= 0 || b.height <= 0)
        return Affine2::FromTranslation(rect.Center() - bc);
    float sx = rect.width / b.width, sy = rect.height / b.height;
    if (m_preserveAspect)
        sx = sy = std::min(sx, sy);
    return Affine2::FromTranslation(rect.Center()) * Affine2::Scale({sx, sy}) * Affine2::FromTranslation(-bc);
}

void UiImage::AppendGeometry(Mesh& out, const Affine2& localToScreen, const Rect& rect, Color color) const {
    const float fill = math::Clamp01(m_fillAmount);
    const bool clipped = m_type == ImageType::Filled && fill < 1;
    if (m_type == ImageType::Filled && fill <= 0)
        return;
    Mesh& target = clipped ? ScratchMesh() : out;
    if (clipped)
        target.Clear();

    Tessellator& tess = ScratchTessellator();
    tess.SetTarget(target);
    tess.SetPixelsPerUnit(1);
    tess.SetAntiAlias(true);
    DrawStyle plain;
    tess.SetStyle(plain);

    if (m_sprite) {
        DrawStyle style;
        style.m_tint = color;
        tess.DrawSprite(*m_sprite, localToScreen * SpriteToLocal(rect), style);
    } else {
        const Vector2 center = rect.Center();
        const Vector2 size{rect.width, rect.height};
        const float radius = m_cornerRadius > 0 ? m_cornerRadius : -1.0f;
        // shadow and outline keep their own colours and take the image's fade
        if (m_shadowColor.a > 0) {
            tess.SetTransform(localToScreen * Affine2::FromTranslation(m_shadowOffset));
            tess.FillRoundRect(center, size, radius, m_shadowColor.WithAlpha(m_shadowColor.a * color.a));
        }
        tess.SetTransform(localToScreen);
        tess.FillRoundRect(center, size, radius, color);
        if (m_outlineWidth > 0 && m_outlineColor.a > 0) {
            // the border lies inside the rect, so a bordered panel keeps its size
            const float w = std::min(m_outlineWidth, std::min(std::fabs(size.x), std::fabs(size.y)) * 0.5f);
            tess.StrokeRoundRect(center, {size.x - w, size.y - w},
                                 radius > 0 ? std::max(radius - w * 0.5f, 0.0f) : -1.0f, w,
                                 m_outlineColor.WithAlpha(m_outlineColor.a * color.a));
        }
    }
    if (!clipped)
        return;

    // the region that shows, in local units, large enough to hold every vertex drawn
    const std::optional<Affine2> toLocal = localToScreen.Inverse();
    if (!toLocal || target.m_vertices.empty())
        return;
    Vector2 lo = toLocal->TransformPoint(target.m_vertices.front().m_pos), hi = lo;
    for (const Vertex& v : target.m_vertices) {
        const Vector2 p = toLocal->TransformPoint(v.m_pos);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    lo -= Vector2{1, 1};
    hi += Vector2{1, 1};

    std::vector<ClipRegion> regions;
    switch (m_fillMethod) {
    case FillMethod::Horizontal: {
        const float cut = rect.x + rect.width * fill;
        if (cut > lo.x)
            regions.push_back(
                {{{lo.x, lo.y}, {cut, lo.y}, {cut, hi.y}, {lo.x, hi.y}}, {false, true, false, false}});
        break;
    }
    case FillMethod::Vertical: {
        const float cut = rect.y + rect.height * fill;
        if (cut > lo.y)
            regions.push_back(
                {{{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, cut}, {lo.x, cut}}, {false, false, true, false}});
        break;
    }
    case FillMethod::Radial360: {
        const Vector2 c = rect.Center();
        float reach = 0;
        for (const Vector2 corner : {lo, hi, Vector2{lo.x, hi.y}, Vector2{hi.x, lo.y}})
            reach = std::max(reach, (corner - c).Length());
        reach += 1;
        // wedges of at most a quarter turn, each a convex quadrilateral whose outer sides are tangent to the
        // circle of `reach`, so together they cover exactly the swept sector of everything drawn; only the
        // sweep's first and last rays are cuts that show
        const float sweep = fill * 360.0f;
        for (float start = 0; start < sweep - 1e-4f; start += 90.0f) {
            const float end = std::min(start + 90.0f, sweep);
            const float half = (end - start) * 0.5f;
            const Vector2 tip = c + ClockwiseFromUp(start + half) * (reach / std::cos(half * kDeg2Rad));
            regions.push_back({{c, c + ClockwiseFromUp(start) * reach, tip, c + ClockwiseFromUp(end) * reach},
                               {start == 0, false, false, end >= sweep}});
        }
        break;
    }
    }
    for (const ClipRegion& region : regions)
        ClipMeshInto(target, ToScreenSides(region, localToScreen), out);
}

void UiImage::Draw(const UiDrawArgs& args) {
    const Color color = DrawColor(args);
    if (color.a <= 0)
        return;
    AppendGeometry(args.m_context.Shapes().Target(), args.m_layout.m_localToScreen, args.m_layout.m_rect,
                   color);
}

} // namespace eng
