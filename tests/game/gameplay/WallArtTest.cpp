// The plain walls drawn as one shape: where two walls join, the outline and the fill run on without the
// notch that two round corners side by side would leave; the corners of the whole shape stay round.

#include "game/gameplay/WallArt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using eng::Vector2;

const eng::Color kFill = eng::Color::FromRgb(0xe8694f);
const eng::Color kOutline = eng::Color::FromRgb(0xa8402f);
constexpr float kOutlineWidth = 0.06f;
constexpr float kCorner = 0.06f;

bool Inside(const eng::Shape& s, Vector2 p) {
    const Vector2 half = s.m_size / 2;
    const float dx = std::abs(p.x - s.m_center.x), dy = std::abs(p.y - s.m_center.y);
    if (dx > half.x || dy > half.y)
        return false;
    const float r = s.m_cornerRadius;
    const float cx = dx - (half.x - r), cy = dy - (half.y - r);
    return cx <= 0 || cy <= 0 || cx * cx + cy * cy <= r * r;
}

/// The colour drawn at `p`: the last shape that covers it, or none (the board shows through).
std::optional<eng::Color> ColourAt(const std::vector<eng::Shape>& shapes, Vector2 p) {
    std::optional<eng::Color> colour;
    for (const eng::Shape& s : shapes) {
        EXPECT_EQ(s.m_kind, eng::ShapeKind::RoundRect);
        if (Inside(s, p))
            colour = s.m_fill;
    }
    return colour;
}

std::vector<eng::Shape> Draw(const std::vector<loo::WallBox>& boxes) {
    return loo::JoinedWallShapes(boxes, kFill, kOutline, kOutlineWidth, kCorner);
}

struct Probe {
    const char* m_where;
    Vector2 m_at;
    std::optional<eng::Color> m_expected;
};

void ExpectColours(const std::vector<eng::Shape>& shapes, const std::vector<Probe>& probes) {
    for (const Probe& probe : probes) {
        const std::optional<eng::Color> got = ColourAt(shapes, probe.m_at);
        EXPECT_EQ(got.has_value(), probe.m_expected.has_value()) << probe.m_where;
        if (got && probe.m_expected) {
            EXPECT_TRUE(*got == *probe.m_expected)
                << probe.m_where << ": " << (*got == kFill ? "fill" : "outline");
        }
    }
}

TEST(WallArt, TwoWallsEndToEndRunOnAsOneWallWithoutANotch) {
    // two walls of 2 x 0.4 butted at x = 2
    const auto shapes = Draw({{{1, 0.2f}, {2, 0.4f}}, {{3, 0.2f}, {2, 0.4f}}});
    ExpectColours(shapes, {
                              {"the fill at the joint, just inside the bottom edge", {2, 0.003f}, kFill},
                              {"the fill at the joint, just inside the top edge", {2, 0.397f}, kFill},
                              {"the outline under the joint", {2, -0.057f}, kOutline},
                              {"the outline over the joint", {2, 0.457f}, kOutline},
                              {"the outer corner stays round", {-0.058f, -0.058f}, std::nullopt},
                              {"the far outer corner stays round", {4.058f, 0.458f}, std::nullopt},
                          });
}

TEST(WallArt, AnLJointIsSquareInsideAndAlongItsOuterEdge) {
    // a vertical wall of 0.4 x 2 standing on the right end of a horizontal one of 2 x 0.4
    const auto shapes = Draw({{{1, 0.2f}, {2, 0.4f}}, {{1.8f, 1.4f}, {0.4f, 2}}});
    ExpectColours(shapes,
                  {
                      {"the outer edge runs straight past the joint (fill)", {1.997f, 0.4f}, kFill},
                      {"the outer edge runs straight past the joint (outline)", {2.057f, 0.4f}, kOutline},
                      {"the inner corner is filled up to the corner", {1.603f, 0.403f}, kFill},
                      {"the inner corner's outline is square", {1.545f, 0.455f}, kOutline},
                      {"the outer bottom corner stays round", {2.058f, -0.058f}, std::nullopt},
                  });
}

TEST(WallArt, AWallStandingOnTheMiddleOfAnotherJoinsItAndOverlappingOuterCornersStayRound) {
    // a T: a post on the middle of a beam; and a second L whose walls overlap and share the outer corner
    const auto shapes = Draw({{{1, 0.2f}, {2, 0.4f}},
                              {{1, 1.2f}, {0.4f, 1.6f}},
                              {{11, 0.2f}, {2, 0.4f}},
                              {{11.8f, 1}, {0.4f, 2}}});
    ExpectColours(shapes, {
                              {"the post's foot is filled to the beam (left)", {0.803f, 0.401f}, kFill},
                              {"the post's foot is filled to the beam (right)", {1.197f, 0.401f}, kFill},
                              {"the post's outline meets the beam's square", {0.745f, 0.43f}, kOutline},
                              {"the shared outer corner stays round", {12.058f, -0.058f}, std::nullopt},
                          });
}

TEST(WallArt, AWallAloneHasFourRoundCorners) {
    const auto shapes = Draw({{{0, 0}, {2, 0.4f}}});
    ASSERT_EQ(shapes.size(), 2u) << "one outline and one fill, nothing squared";
    EXPECT_FALSE(ColourAt(shapes, {1.058f, 0.258f}).has_value());
    EXPECT_FALSE(ColourAt(shapes, {-1.058f, -0.258f}).has_value());
}

} // namespace
