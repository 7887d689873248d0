/*
 * Turns a list of 3D points into 2D strokes with colour and width running along the length, and
 * computes the box they cover. Draw and ComputeWorldBounds both refill the shared scratch m_world
 * through CollectWorldPoints before reading it, so these const paths still write to the object.
 * Points leave here already in world units, which is why widths of a local-space line are scaled
 * by hand. A line of even width goes to the tessellator in one stroke, a tapering one in many
 * short strokes.
 */
#include "engine/render/LineRenderer.hpp"

#include "engine/core/Log.hpp"
#include "engine/render/RenderSystem.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

void LineRenderer::SetPositionCount(int count) {
    // A negative count would turn into a huge size in the cast below.
    ENGINE_ASSERT(count >= 0, "a line cannot have a negative number of points");
    m_positions.resize(static_cast<std::size_t>(count));
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    ENGINE_ASSERT(index >= 0 && index < GetPositionCount(), "line point index out of range");
    m_positions[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    ENGINE_ASSERT(index >= 0 && index < GetPositionCount(), "line point index out of range");
    return m_positions[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPositions(std::span<const Vector3> positions) {
    m_positions.assign(positions.begin(), positions.end());
}

void LineRenderer::CollectWorldPoints() const {
    m_world.clear();
    if (m_useWorldSpace) {
        for (const Vector3& p : m_positions)
            m_world.push_back(p.xy());
        return;
    }
    const Affine2 toWorld = LocalToWorld2D();
    for (const Vector3& p : m_positions)
        m_world.push_back(toWorld.TransformPoint(p.xy()));
}

namespace {
/// Width change between neighbouring pieces of a tapering line, in pixels.
constexpr float kTaperStepPixels = 1.5f;
// widths of a local-space line follow the object's scale the way the tessellator scales strokes
float WidthScaleOf(const Affine2& t) {
    // The determinant is the area scale, so its root is a length scale: scaling by 2 and 8 gives
    // 4. The absolute value keeps a mirrored transform from yielding NaN.
    return std::sqrt(std::fabs(t.Determinant()));
}
} // namespace

void LineRenderer::Draw(RenderContext& context) {
    if (m_positions.empty())
        return;
    CollectWorldPoints();
    const float scale = m_useWorldSpace ? 1.0f : WidthScaleOf(LocalToWorld2D());
    Tessellator& t = context.Shapes();
    // The points are in world space by now; the object's own transform would be applied a second
    // time.
    context.SetLocalToWorld(Affine2::Identity());
    t.SetStyle(MakeDrawStyle(Color::White()));
    // A single point has to go this way, since the segment loop below would run zero times and
    // draw no dot.
    if (m_startWidth == m_endWidth || m_world.size() == 1) {
        t.StrokePolyline(m_world, m_startWidth * scale, m_startColor, m_endColor);
        return;
    }
    // the tessellator strokes one width per call, so a tapering line goes down in short pieces, each at the
    // width of its middle, short enough that neighbours differ by at most a pixel or so; their round caps
    // overlap and close the joints
    m_along.assign(m_world.size(), 0.0f);
    for (std::size_t i = 1; i < m_world.size(); ++i)
        m_along[i] = m_along[i - 1] + Vector2::Distance(m_world[i - 1], m_world[i]);
    const float total = m_along.back();
    const float pixelsPerWidth = scale * context.PixelsPerUnit();
    for (std::size_t i = 0; i + 1 < m_world.size(); ++i) {
        // When all points coincide the total is 0; the fallback avoids NaN and gives every piece
        // the start width and colour.
        const float t0 = total > 0 ? m_along[i] / total : 0.0f;
        const float t1 = total > 0 ? m_along[i + 1] / total : 0.0f;
        const float stepPixels = std::fabs(m_endWidth - m_startWidth) * (t1 - t0) * pixelsPerWidth;
        // Widths 0.1 to 0.5 over one segment at 100 pixels per unit change by 40 pixels, giving 27
        // pieces. The lower bound keeps a segment with no width change drawn; the upper bound
        // limits the strokes, so changes above 96 pixels take coarser steps.
        const int pieces = std::clamp(static_cast<int>(std::ceil(stepPixels / kTaperStepPixels)), 1, 64);
        for (int k = 0; k < pieces; ++k) {
            const float f0 = static_cast<float>(k) / static_cast<float>(pieces);
            const float f1 = static_cast<float>(k + 1) / static_cast<float>(pieces);
            // f0 and f1 are fractions of this segment, a0 and a1 of the whole line. Positions use
            // the former, width and colour the latter, so the gradient continues across points.
            const float a0 = math::Lerp(t0, t1, f0), a1 = math::Lerp(t0, t1, f1);
            const Vector2 piece[2] = {Vector2::Lerp(m_world[i], m_world[i + 1], f0),
                                      Vector2::Lerp(m_world[i], m_world[i + 1], f1)};
            const float width = math::Lerp(m_startWidth, m_endWidth, (a0 + a1) * 0.5f) * scale;
            t.StrokePolyline(piece, width, Color::Lerp(m_startColor, m_endColor, a0),
                             Color::Lerp(m_startColor, m_endColor, a1));
        }
    }
}

std::optional<Rect> LineRenderer::ComputeWorldBounds() const {
    if (m_positions.empty())
        return std::nullopt;
    CollectWorldPoints();
    const float scale = m_useWorldSpace ? 1.0f : WidthScaleOf(LocalToWorld2D());
    // The wider end sets the margin for the whole line: widths 0.2 and 0.6 at scale 1 pad every
    // side by 0.3.
    const float half = std::max(std::fabs(m_startWidth), std::fabs(m_endWidth)) * scale * 0.5f;
    Vector2 lo = m_world.front(), hi = m_world.front();
    for (const Vector2& p : m_world) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return Rect{lo.x - half, lo.y - half, hi.x - lo.x + 2 * half, hi.y - lo.y + 2 * half};
}

} // namespace eng
