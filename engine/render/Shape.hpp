#pragma once
// Vector artwork as data: a sprite or a skeleton attachment is a list of shapes, drawn in order.
// Coordinates are in the artwork's local units (world units for sprites, bone space for attachments),
// y pointing up.

#include "engine/core/Math.hpp"

#include <memory>
#include <string>
#include <vector>

namespace eng {

enum class ShapeKind {
    Polygon,   ///< closed outline of m_points (convex or concave, not self-intersecting)
    Circle,    ///< m_center, m_radius
    Ellipse,   ///< m_center, m_radii
    RoundRect, ///< m_center, m_size (full width and height), m_cornerRadius
    Polyline,  ///< open stroke through m_points, m_strokeWidth, round joins and caps
};

struct Shape {
    ShapeKind m_kind = ShapeKind::Polygon;
    std::vector<Vector2> m_points;
    Vector2 m_center{};
    float m_radius = 0.5f;
    Vector2 m_radii{0.5f, 0.5f};
    Vector2 m_size{1, 1};
    float m_cornerRadius = 0.1f;
    /// Fill colour; for a Polyline this is the stroke colour.
    Color m_fill = Color::White();
    bool m_filled = true;
    /// Outline drawn around filled shapes; width 0 draws none.
    Color m_outline = Color::Black();
    float m_outlineWidth = 0;
    /// Stroke width of a Polyline.
    float m_strokeWidth = 0.1f;

    bool operator==(const Shape&) const = default;
};

/// A vector sprite: shapes plus the bounds that layout code relies on (a door slides by its sprite's height).
struct VectorSprite {
    std::string m_name;
    std::vector<Shape> m_shapes;
    /// Local bounds of all shapes (including outlines and stroke widths); computed by ComputeBounds().
    Rect m_bounds{};

    bool operator==(const VectorSprite&) const = default;
};

/// Bounds of one shape in its local units, outline and stroke width included.
Rect ShapeBounds(const Shape& shape);
/// Union of the bounds of every shape; an empty list gives an empty rect at the origin.
Rect ComputeBounds(const std::vector<Shape>& shapes);

// Artwork made in code (the demos, the benchmarks, a tool's own marks) rather than read from a file. An
// outline of width 0 draws none.
Shape CircleShape(Vector2 centre, float radius, Color fill, float outline = 0,
                  Color outlineColour = Color::Black());
Shape EllipseShape(Vector2 centre, Vector2 radii, Color fill, float outline = 0,
                   Color outlineColour = Color::Black());
Shape RoundRectShape(Vector2 centre, Vector2 size, float corner, Color fill, float outline = 0,
                     Color outlineColour = Color::Black());
Shape PolygonShape(std::vector<Vector2> points, Color fill, float outline = 0,
                   Color outlineColour = Color::Black());
Shape PolylineShape(std::vector<Vector2> points, float width, Color colour);
/// The corners of a star with `tips` points, the first straight up, alternating `outer` and `inner` radii.
std::vector<Vector2> StarPoints(float outer, float inner, int tips);
/// A sprite of the shapes, its bounds computed.
std::shared_ptr<const VectorSprite> MakeVectorSprite(std::string name, std::vector<Shape> shapes);

} // namespace eng
