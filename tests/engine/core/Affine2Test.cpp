#include "engine/core/Affine2.hpp"

#include <gtest/gtest.h>

using namespace eng;

namespace {
struct BoundsCase {
    const char* name;
    Affine2 transform;
    Rect local;
    Rect expected;
};
} // namespace

TEST(TransformBounds, IsTheBoxOfTheFourMappedCornersUnderAnyAffineMap) {
    const float h = std::sqrt(2.0f); // half-diagonal of a 2 x 2 square
    const BoundsCase cases[] = {
        {"identity", Affine2::Identity(), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"moved", Affine2::FromTranslation({10, -5}), {0, 0, 2, 1}, {10, -5, 2, 1}},
        // a quarter turn swaps width and height; the box starts at the mapped far corner, not at x, y
        {"quarter turn", Affine2::FromRotation(90), {0, 0, 4, 1}, {-1, 0, 1, 4}},
        // a mirror still gives a positive width
        {"mirrored", Affine2::Scale({-2, 1}), {1, 0, 1, 1}, {-4, 0, 2, 1}},
        {"eighth turn", Affine2::FromRotation(45), {-1, -1, 2, 2}, {-h, -h, 2 * h, 2 * h}},
        {"sheared", Affine2{1, 1, 0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 2, 1}},
    };
    for (const BoundsCase& c : cases) {
        const Rect r = TransformBounds(c.transform, c.local);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_NEAR(r.width, c.expected.width, 1e-5f) << c.name;
        EXPECT_NEAR(r.height, c.expected.height, 1e-5f) << c.name;
    }
}
