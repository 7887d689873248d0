#pragma once
// 2D affine transforms: the placement of vector artwork, skeleton bones and UI rectangles.

#include "engine/core/Math.hpp"

#include <cmath>
#include <optional>

namespace eng {

/// A 2D affine transform, a plain value type like Vector2: the linear part [a b; c d] and the translation
/// (tx, ty). A point p maps to (a*p.x + b*p.y + tx, c*p.x + d*p.y + ty); `A * B` applies B first, then A.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr bool operator==(const Affine2&) const = default;

    /// The transform that applies `o` first and then this one.
    constexpr Affine2 operator*(const Affine2& o) const {
        return {a * o.a + b * o.c, a * o.b + b * o.d,        c * o.a + d * o.c,
                c * o.b + d * o.d, a * o.tx + b * o.ty + tx, c * o.tx + d * o.ty + ty};
    }
    constexpr Vector2 TransformPoint(Vector2 p) const {
        return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty};
    }
    /// Maps a direction: the linear part only, no translation.
    constexpr Vector2 TransformVector(Vector2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
    constexpr Vector2 Translation() const { return {tx, ty}; }
    /// Rotation of the local x axis, degrees in (-180, 180].
    float Rotation() const { return std::atan2(c, a) * kRad2Deg; }
    /// Negative when the transform mirrors (an odd number of flipped axes).
    constexpr float Determinant() const { return a * d - b * c; }
    /// The longest that a unit vector can become (the larger singular value); sizes curve segments.
    float MaxScale() const {
        // from the trace of M^T M and the determinant
        float sum = a * a + b * b + c * c + d * d, det = Determinant();
        float disc = std::sqrt(std::fmax(sum * sum - 4 * det * det, 0.0f));
        return std::sqrt(std::fmax((sum + disc) * 0.5f, 0.0f));
    }
    /// The inverse, or nothing when the transform squashes the plane (a zero scale on some axis).
    std::optional<Affine2> Inverse() const {
        float det = Determinant();
        if (!std::isfinite(det) || std::fabs(det) <= std::numeric_limits<float>::min())
            return std::nullopt;
        float inv = 1 / det;
        Affine2 r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
        r.tx = -(r.a * tx + r.b * ty);
        r.ty = -(r.c * tx + r.d * ty);
        return r;
    }

    static constexpr Affine2 Identity() { return {}; }
    static constexpr Affine2 FromTranslation(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    /// Counter-clockwise in a y-up space.
    static Affine2 FromRotation(float degrees) { return FromTrs({}, degrees, {1, 1}); }
    static constexpr Affine2 Scale(Vector2 scale) { return {scale.x, 0, 0, scale.y, 0, 0}; }
    /// A point is scaled, then rotated (degrees, counter-clockwise), then moved.
    static Affine2 FromTrs(Vector2 translation, float rotationDegrees, Vector2 scale) {
        float r = rotationDegrees * kDeg2Rad;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs * scale.x, -sn * scale.y, sn * scale.x, cs * scale.y, translation.x, translation.y};
    }
};

/// The axis-aligned bounding box of `local` mapped by `transform`: exact for a rectangle under any affine
/// map (rotated, mirrored or sheared), since the image of a rectangle is the hull of its four corners.
constexpr Rect TransformBounds(const Affine2& transform, Rect local) {
    const Vector2 corners[4] = {transform.TransformPoint({local.x, local.y}),
                                transform.TransformPoint({local.x + local.width, local.y}),
                                transform.TransformPoint({local.x + local.width, local.y + local.height}),
                                transform.TransformPoint({local.x, local.y + local.height})};
    Vector2 lo = corners[0], hi = corners[0];
    for (const Vector2& c : corners) {
        lo = {c.x < lo.x ? c.x : lo.x, c.y < lo.y ? c.y : lo.y};
        hi = {c.x > hi.x ? c.x : hi.x, c.y > hi.y ? c.y : hi.y};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

} // namespace eng
