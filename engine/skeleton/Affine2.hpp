#pragma once
// A 2D affine transform, a plain value type like Vector2: the linear part [a b; c d] and the translation
// (tx, ty). A point p maps to (a*p.x + b*p.y + tx, c*p.x + d*p.y + ty); `A * B` applies B first, then A.

#include "engine/core/Math.hpp"

#include <cmath>

namespace eng {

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

    static constexpr Affine2 Identity() { return {}; }
    /// The pose of a bone in its parent: a point is scaled, then rotated (degrees, counter-clockwise), then
    /// moved.
    static Affine2 FromTrs(Vector2 translation, float rotationDegrees, Vector2 scale) {
        float r = rotationDegrees * kDeg2Rad;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs * scale.x, -sn * scale.y, sn * scale.x, cs * scale.y, translation.x, translation.y};
    }
    static constexpr Affine2 Scale(Vector2 scale) { return {scale.x, 0, 0, scale.y, 0, 0}; }
};

} // namespace eng
