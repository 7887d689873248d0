#pragma once
// Vector shapes to coloured triangles, ready for SDL_RenderGeometry (positions, per-vertex colours, int
// indices). No SDL here: a backend copies Mesh::m_vertices into its own vertex type.
//
// Anti-aliasing works the way vector renderers do it without multisampling: every filled shape gets a
// one-pixel fringe along its outline, the inner edge of the fringe at full alpha and the outer edge at alpha
// 0, centred on the true outline (half a pixel in, half a pixel out), so the coverage adds up to the shape's
// area. Strokes get the same fringe on both sides; strokes thinner than a pixel fade instead of shrinking.
// The fringe is sized in the transform's output space through the pixels-per-unit value, so it stays one
// screen pixel wide at every zoom.
//
// A Tessellator keeps scratch buffers, so drawing a frame's shapes into a reused Mesh allocates nothing once
// the buffers have grown to the busiest frame's size.

#include "engine/core/Affine2.hpp"
#include "engine/core/Math.hpp"
#include "engine/render/Shape.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace eng {

struct Vertex {
    Vector2 m_pos;
    Color m_color;
};

/// Triangles of many shapes, in draw order; one SDL_RenderGeometry call draws them all. Clear() keeps the
/// capacity, so a mesh reused every frame stops allocating.
struct Mesh {
    std::vector<Vertex> m_vertices;
    /// Three per triangle, into m_vertices.
    std::vector<int> m_indices;

    void Clear() {
        m_vertices.clear();
        m_indices.clear();
    }
    void Reserve(std::size_t vertices, std::size_t indices) {
        m_vertices.reserve(vertices);
        m_indices.reserve(indices);
    }
    bool Empty() const { return m_indices.empty(); }
    std::size_t TriangleCount() const { return m_indices.size() / 3; }
};

/// Colour effects of one draw call. The shape's colour is multiplied by m_tint, then its red, green and blue
/// move towards m_fillColor by m_fillPhase (0 leaves the colour, 1 replaces it: a white hit flash); alpha
/// stays that of colour times tint.
struct DrawStyle {
    Color m_tint = Color::White();
    Color m_fillColor = Color::White();
    float m_fillPhase = 0;

    constexpr Color Apply(Color color) const {
        Color tinted = color * m_tint;
        return {tinted.r + (m_fillColor.r - tinted.r) * m_fillPhase,
                tinted.g + (m_fillColor.g - tinted.g) * m_fillPhase,
                tinted.b + (m_fillColor.b - tinted.b) * m_fillPhase, tinted.a};
    }
};

/// Appends shapes to a Mesh. Points are given in local units and mapped by the current transform into the
/// output space (world or screen, as the caller chooses); the pixels-per-unit value says how many screen
/// pixels one output unit covers. Curves get as many segments as keep them within kMaxCurveErrorPixels of the
/// true curve on screen. Widths (strokes, outlines) scale with the square root of the transform's area
/// scale, so a non-uniform scale draws strokes of even width.
///
/// Polygons must be simple (no crossing edges); either winding is fine, as are repeated and collinear points.
/// Degenerate input draws what is left of it, or nothing, and never produces NaN. Fills narrower than a
/// pixel come out a little heavy, since their fringe cannot shrink with them.
///
/// Not thread-safe: one Tessellator per thread, each with its own scratch buffers.
class Tessellator {
public:
    static constexpr float kMaxCurveErrorPixels = 0.25f;
    /// A fringe corner sticks out at most this many half-pixels, so spikes do not grow long whiskers.
    static constexpr float kMiterLimit = 2.5f;

    /// Appends to `target`, which must outlive the calls that draw into it.
    explicit Tessellator(Mesh& target) : m_mesh(&target) {}

    void SetTarget(Mesh& target) { m_mesh = &target; }
    Mesh& Target() const { return *m_mesh; }
    void SetTransform(const Affine2& transform) { m_transform = transform; }
    const Affine2& Transform() const { return m_transform; }
    /// Screen pixels per output unit, above 0: 1 when the transform already maps to pixels.
    void SetPixelsPerUnit(float pixelsPerUnit);
    float PixelsPerUnit() const { return m_pixelsPerUnit; }
    void SetStyle(const DrawStyle& style) { m_style = style; }
    const DrawStyle& Style() const { return m_style; }
    /// Off draws hard edges with no fringe (fewer triangles; hit masks and tests).
    void SetAntiAlias(bool enabled) { m_antiAlias = enabled; }
    bool AntiAlias() const { return m_antiAlias; }

    /// A fan over the points: right for convex outlines only (FillPolygon takes any simple outline).
    void FillConvexPolygon(std::span<const Vector2> points, Color color);
    /// Any simple outline, convex or not (ear clipping).
    void FillPolygon(std::span<const Vector2> points, Color color);
    void FillCircle(Vector2 center, float radius, Color color);
    void FillEllipse(Vector2 center, Vector2 radii, Color color);
    /// `size` is the full width and height; the corner radius is at most half the shorter side (a larger
    /// one draws a capsule), and a negative one draws square corners.
    void FillRoundRect(Vector2 center, Vector2 size, float cornerRadius, Color color);

    /// An open stroke with round joins and round caps; one point draws a dot of the stroke's width.
    void StrokePolyline(std::span<const Vector2> points, float width, Color color);
    /// The same, its colour running from `startColor` to `endColor` along the stroke's length.
    void StrokePolyline(std::span<const Vector2> points, float width, Color startColor, Color endColor);
    /// A closed stroke through the points (the last joins the first) with round joins, centred on the line.
    void StrokeClosed(std::span<const Vector2> points, float width, Color color);
    void StrokeCircle(Vector2 center, float radius, float width, Color color);
    void StrokeEllipse(Vector2 center, Vector2 radii, float width, Color color);
    void StrokeRoundRect(Vector2 center, Vector2 size, float cornerRadius, float width, Color color);

    /// Fill, then outline; a Polyline draws its stroke in m_fill and has no outline.
    void DrawShape(const Shape& shape);
    /// Draws with this transform and style, then restores the current ones.
    void DrawShape(const Shape& shape, const Affine2& transform, const DrawStyle& style = {});
    /// Every shape of the sprite in order, with this transform and style.
    void DrawSprite(const VectorSprite& sprite, const Affine2& transform, const DrawStyle& style = {});

private:
    struct Station {
        int m_leftFringe, m_leftCore, m_rightCore, m_rightFringe;
        /// False where the stroke breaks (a join drawn as a disc): no quads to the previous station.
        bool m_connected;
    };
    struct StrokeSetup {
        float m_core;   ///< distance of the full-alpha edge from the centre line
        float m_fringe; ///< distance of the alpha-0 edge
        float m_arcStep;
    };

    void LoadPath(std::span<const Vector2> points, bool closed);
    void RemoveCollinear();
    /// Twice the signed area of m_path: positive counter-clockwise in a y-up space.
    float PathArea2() const;
    bool PathIsConvex(float orientation) const;
    /// Fills m_path; a fan when `knownConvex`, otherwise a fan or ear clipping as the outline needs.
    void FillPath(Color color, bool knownConvex);
    void StrokePath(float width, Color startColor, Color endColor, bool closed);
    void StrokeJoin(const StrokeSetup& setup, Vector2 at, Vector2 dirIn, Vector2 dirOut, float lenIn,
                    float lenOut, Color color);
    void StrokeCap(const StrokeSetup& setup, Vector2 at, Vector2 dir, bool start, Color color);
    /// A station across the stroke at `at`, its sides `scale` times the setup's distances along +-normal.
    void PushStation(const StrokeSetup& setup, Vector2 at, Vector2 normal, float scale, Color color,
                     bool connected);
    struct Side {
        int m_core, m_fringe;
    };
    Side MakeSide(const StrokeSetup& setup, Vector2 at, Vector2 direction, float scale, Color color,
                  int sharedCore);
    void Disc(const StrokeSetup& setup, Vector2 at, Color color);
    void ConnectStations(const Station& from, const Station& to);
    void EarClip(float orientation);
    void AppendEllipse(Vector2 center, Vector2 radii, float extraRadius);
    void AppendRoundRect(Vector2 center, Vector2 size, float cornerRadius, float extraRadius);
    /// Angle of one curve segment for an on-screen radius, so the chord stays within the allowed error.
    float ArcStep(float radiusPixels) const;
    int AddVertex(Vector2 pos, Color color);
    void AddTriangle(int i0, int i1, int i2);
    float WidthScale() const;

    Mesh* m_mesh;
    Affine2 m_transform;
    float m_pixelsPerUnit = 1;
    DrawStyle m_style;
    bool m_antiAlias = true;

    // Scratch, kept between calls so that steady drawing does not allocate.
    std::vector<Vector2> m_local;
    std::vector<Vector2> m_path;
    std::vector<float> m_along;
    std::vector<int> m_prev, m_next, m_work, m_triangles;
    std::vector<Station> m_stations;
};

} // namespace eng
