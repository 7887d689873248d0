/*
 * Builds shapes and sprites in code as plain values. The closed kinds share a helper that sets
 * kind, fill and outline, and each builder then adds its own geometry, leaving fields the kind
 * does not use at their defaults. Sizes and point lists are taken as given, without checks.
 */
#include "engine/render/Shape.hpp"

#include <cmath>
#include <utility>

namespace eng {

namespace {
Shape Filled(ShapeKind kind, Color fill, float outline, Color outlineColour) {
    Shape s;
    s.m_kind = kind;
    s.m_fill = fill;
    s.m_outlineWidth = outline;
    s.m_outline = outlineColour;
    return s;
}
} // namespace

Shape CircleShape(Vector2 centre, float radius, Color fill, float outline, Color outlineColour) {
    Shape s = Filled(ShapeKind::Circle, fill, outline, outlineColour);
    s.m_center = centre;
    s.m_radius = radius;
    return s;
}

Shape EllipseShape(Vector2 centre, Vector2 radii, Color fill, float outline, Color outlineColour) {
    Shape s = Filled(ShapeKind::Ellipse, fill, outline, outlineColour);
    s.m_center = centre;
    s.m_radii = radii;
    return s;
}

Shape RoundRectShape(Vector2 centre, Vector2 size, float corner, Color fill, float outline,
                     Color outlineColour) {
    Shape s = Filled(ShapeKind::RoundRect, fill, outline, outlineColour);
    s.m_center = centre;
    s.m_size = size;
    s.m_cornerRadius = corner;
    return s;
}

Shape PolygonShape(std::vector<Vector2> points, Color fill, float outline, Color outlineColour) {
    Shape s = Filled(ShapeKind::Polygon, fill, outline, outlineColour);
    s.m_points = std::move(points);
    return s;
}

// The stroke colour goes into m_fill and the outline width stays at its default of 0.
Shape PolylineShape(std::vector<Vector2> points, float width, Color colour) {
    Shape s;
    s.m_kind = ShapeKind::Polyline;
    s.m_points = std::move(points);
    s.m_strokeWidth = width;
    s.m_fill = colour;
    return s;
}

std::vector<Vector2> StarPoints(float outer, float inner, int tips) {
    std::vector<Vector2> out;
    for (int i = 0; i < 2 * tips; ++i) {
        // The corners run counterclockwise in equal steps. With 5 tips the step is 36 degrees:
        // outer at 90, inner at 126, outer at 162. With 0 tips the loop never runs, so nothing is
        // divided by 0.
        const float a = kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(tips);
        const float r = i % 2 == 0 ? outer : inner;
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

std::shared_ptr<const VectorSprite> MakeVectorSprite(std::string name, std::vector<Shape> shapes) {
    auto sprite = std::make_shared<VectorSprite>();
    sprite->m_name = std::move(name);
    sprite->m_shapes = std::move(shapes);
    // Measures the sprite's own list, because the parameter was moved from just above.
    sprite->m_bounds = ComputeBounds(sprite->m_shapes);
    return sprite;
}

} // namespace eng
