/*
 * Checks ray casts and point overlaps against small scenes whose answers can be worked out by
 * hand. TwoWalls builds two boxes and steps the world once before each of its tests, while tests
 * on Queries build their own shapes. The tests then call the static Physics2D functions, which
 * find the colliders without being handed the world. Several tests change a transform, layer, size
 * or enabled flag and query again with no step between, so the answers must follow the current
 * fields.
 */
#include "PhysicsFixture.hpp"

using namespace eng;

namespace {

class Queries : public test::PhysicsTest {};

/// Two walls across the x axis: the near one's face at x = 2.5, the far one's at 5.5.
class TwoWalls : public test::PhysicsTest {
protected:
    // The base SetUp runs first so that the contact log and layer collisions are reset before
    // anything is created. Both boxes are 1 wide and 4 high around y = 0, so rays between y = -2
    // and 2 meet them.
    void SetUp() override {
        PhysicsTest::SetUp();
        m_near = Box(Make("near", {3, 0}), {1, 4});
        m_far = Box(Make("far", {6, 0}), {1, 4});
        // With one step behind them the walls are already known to physics, so later edits in a
        // test count as changes after a step.
        Frames(1);
    }
    BoxCollider2D* m_near = nullptr;
    BoxCollider2D* m_far = nullptr;
};

} // namespace

TEST_F(TwoWalls, RaycastHitsTheFirstWallAlongTheRay) {
    // the direction need not be unit length
    const RaycastHit2D hit = Physics2D::Raycast({0, 1}, {2, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, m_near);
    EXPECT_NEAR(hit.point.x, 2.5f, 1e-4);
    EXPECT_NEAR(hit.point.y, 1, 1e-4);
    EXPECT_NEAR(hit.normal.x, -1, 1e-5);
    EXPECT_NEAR(hit.normal.y, 0, 1e-5);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4);
    // The fraction is the distance over the length asked for, 2.5 / 10, and takes nothing from the
    // direction's length of 2.
    EXPECT_NEAR(hit.fraction, 0.25f, 1e-5);
    // and from the other side, the far wall comes first
    EXPECT_EQ(Physics2D::Raycast({9, 0}, {-1, 0}).collider, m_far);
}

TEST_F(TwoWalls, RaycastIgnoresAWallOnALayerOutsideTheMask) {
    m_near->GetGameObject().SetLayer(8);
    const RaycastHit2D hit = Physics2D::Raycast({0, 0}, {1, 0}, 10, Physics2D::kAllLayers & ~(1u << 8));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, m_far);
    EXPECT_NEAR(hit.distance, 5.5f, 1e-4);
    // only layer 8 asked for: the near wall, and nothing when it is not on the ray
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 10, 1u << 8).collider, m_near);
    // The walls end at y = 2, so a ray at y = 3 passes above them.
    EXPECT_FALSE(Physics2D::Raycast({0, 3}, {1, 0}, 10, 1u << 8));
}

TEST_F(TwoWalls, RaycastHitsTriggers) {
    m_near->m_isTrigger = true;
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 10).collider, m_near);
}

TEST_F(TwoWalls, RaycastReportsAColliderContainingTheOriginAtDistanceZero) {
    // The near wall spans x = 2.5 to 3.5, so 3.2 starts inside it.
    const RaycastHit2D hit = Physics2D::Raycast({3.2f, 0}, {1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, m_near);
    EXPECT_EQ(hit.distance, 0);
    EXPECT_EQ(hit.fraction, 0);
    EXPECT_EQ(hit.point, Vector2(3.2f, 0));
    // No face is crossed at the origin, so the normal is the reversed ray direction.
    EXPECT_EQ(hit.normal, Vector2(-1, 0));
    // a containing collider on a masked-out layer does not count: the ray goes on to the far wall
    m_near->GetGameObject().SetLayer(8);
    EXPECT_EQ(Physics2D::Raycast({3.2f, 0}, {1, 0}, 10, ~(1u << 8)).collider, m_far);
}

TEST_F(TwoWalls, RaycastWithoutDirectionOrDistanceTestsTheOriginOnly) {
    // The origin lies in neither wall here; the two calls further down start inside one and do
    // hit.
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}, 10));
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 0));
    EXPECT_EQ(Physics2D::Raycast({3, 0}, {0, 0}, 10).collider, m_near);
    EXPECT_EQ(Physics2D::Raycast({6, 1}, {1, 0}, 0).collider, m_far);
}

TEST_F(TwoWalls, RaycastMissesWhatLiesBehindOrBeyondTheDistance) {
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {-1, 0}, 100));
    // The face is at 2.5, so 2.4 stops short of it and 2.6 reaches it.
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 2.4f));
    EXPECT_TRUE(Physics2D::Raycast({0, 0}, {1, 0}, 2.6f));
    EXPECT_FALSE(Physics2D::Raycast({0, 2.5f}, {1, 0}));
}

TEST_F(TwoWalls, QueriesSeeMovesAndFieldChangesMadeSinceTheLastStep) {
    m_near->GetTransform().SetPosition({1.5f, 0, 0});
    // Centred at 1.5 and 1 wide, the wall now begins at x = 1. Widening it to 2 moves that face to
    // 0.5.
    EXPECT_NEAR(Physics2D::Raycast({0, 0}, {1, 0}).distance, 1.0f, 1e-4);
    m_near->m_size = {2, 4};
    EXPECT_NEAR(Physics2D::Raycast({0, 0}, {1, 0}).distance, 0.5f, 1e-4);
    m_near->GetTransform().SetLocalScale({1, 0.25f, 1});
    // A height of 4 scaled by 0.25 leaves y = -0.5 to 0.5, so a ray at 0.6 clears the near wall.
    EXPECT_EQ(Physics2D::Raycast({0, 0.6f}, {1, 0}).collider, m_far);
    EXPECT_EQ(Physics2D::OverlapPoint({0.6f, 0}), m_near);
}

TEST_F(TwoWalls, RaycastIgnoresDisabledCollidersAndSeesThemAgainWhenEnabled) {
    m_near->SetEnabled(false);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}).collider, m_far);
    m_near->SetEnabled(true);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}).collider, m_near);
}

TEST_F(Queries, RaycastHitsAnEdgeFromEitherSide) {
    auto* edge = Make("edge", {0, 0})->AddComponent<EdgeCollider2D>();
    edge->m_points = {{-2, 1}, {0, 1}, {2, 3}};
    const RaycastHit2D fromBelow = Physics2D::Raycast({-1, 0}, {0, 1});
    EXPECT_EQ(fromBelow.collider, edge);
    EXPECT_NEAR(fromBelow.distance, 1, 1e-4);
    // An edge has no outer side, so the normal points back towards where the ray came from.
    EXPECT_NEAR(fromBelow.normal.y, -1, 1e-5);
    const RaycastHit2D fromAbove = Physics2D::Raycast({1, 5}, {0, -1});
    EXPECT_EQ(fromAbove.collider, edge);
    // At x = 1 the sloping segment from (0, 1) to (2, 3) is at height 2.
    EXPECT_NEAR(fromAbove.point.y, 2, 1e-4);
}

TEST_F(Queries, RaycastPassesThroughTheNotchOfAConcaveShape) {
    // a U open at the top: the ray down the middle meets the inside of the bottom, not the arms
    auto* u = Make("u", {0, 0})->AddComponent<PolygonCollider2D>();
    u->m_points = {{-3, 0}, {3, 0}, {3, 4}, {2, 4}, {2, 1}, {-2, 1}, {-2, 4}, {-3, 4}};
    const RaycastHit2D hit = Physics2D::Raycast({0, 10}, {0, -1});
    EXPECT_EQ(hit.collider, u);
    EXPECT_NEAR(hit.point.y, 1, 1e-4);
    EXPECT_NEAR(Physics2D::Raycast({2.5f, 10}, {0, -1}).point.y, 4, 1e-4);
}

TEST_F(Queries, OverlapPointFindsTheEarliestEnabledColliderUnderTheMask) {
    BoxCollider2D* under = Box(Make("under", {0, 0}), {4, 4});
    BoxCollider2D* over = Box(Make("over", {0, 0}), {2, 2}, true);
    over->GetGameObject().SetLayer(2);
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.5f}), under);
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.5f}, 1u << 2), over);
    // x = 1.5 is outside the 2-wide box but inside the 4-wide one, which the mask leaves out.
    EXPECT_EQ(Physics2D::OverlapPoint({1.5f, 0}, 1u << 2), nullptr);
    std::vector<Collider2D*> all;
    EXPECT_EQ(Physics2D::OverlapPointAll({0.5f, 0.5f}, all), 2);
    // The list follows the order of creation, which is also why the single query above returned
    // the first box.
    EXPECT_EQ(all, (std::vector<Collider2D*>{under, over}));
    EXPECT_EQ(Physics2D::OverlapPoint({3, 0}), nullptr);
}
