/*
 * Checks that each collider type turns its fields and its object's transform into the right shape,
 * and that impossible fields are reported instead of built. A table of point cases is run twice
 * per entry, once on a detached object and once in a World, so the geometry code and Box2D have to
 * give the same answer. Concave polygons are tested with generated stars, whose pieces are
 * compared with independent area and crossing-count helpers. The remaining tests cover bounds,
 * error reports, shapes scaled to zero, type registration and copying from a prefab.
 */
#include "PhysicsFixture.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <random>

using namespace eng;

namespace {

class Colliders : public test::PhysicsTest {};

// An L listed counter-clockwise: a 2 by 2 square without its upper right quarter. The notch is
// therefore x and y from 1 to 2, and (1.5, 1.5) is the point that a convex hull would wrongly take
// in.
const std::vector<Vector2> kL = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// Local transform values for one case, applied to the object that carries the collider. The
// defaults leave it unmoved, unturned and at scale 1, so a case names just what it changes.
struct Placement {
    Vector2 position{};
    Vector3 euler{};
    Vector3 scale{1, 1, 1};
    /// When set, the object sits under a parent at the origin with this scale.
    Vector3 parentScale{0, 0, 0};
};

// One row of the table: how to attach the collider, where to put its object, and whether the
// world-space point must count as inside. The name also becomes part of the test's name.
struct PointCase {
    const char* name;
    std::function<Collider2D*(GameObject&)> add;
    Placement placement;
    Vector2 point;
    bool inside;
};

// Wraps a typed setup function so that colliders of different types fit in one table. The setup is
// captured by value because the returned function is kept in the table and called long after this
// one has returned. Each call adds a fresh component and hands back a pointer that the object
// owns.
template <class T> std::function<Collider2D*(GameObject&)> With(std::function<void(T&)> set) {
    return [set](GameObject& go) {
        T* c = go.AddComponent<T>();
        set(*c);
        return c;
    };
}

// The size and offset are copied into the lambda, since the arguments are gone by the time a test
// adds the collider.
auto BoxOf(Vector2 size, Vector2 offset = {}) {
    return With<BoxCollider2D>([=](BoxCollider2D& b) {
        b.m_size = size;
        b.m_offset = offset;
    });
}
auto CircleOf(float radius, Vector2 offset = {}) {
    return With<CircleCollider2D>([=](CircleCollider2D& c) {
        c.m_radius = radius;
        c.m_offset = offset;
    });
}
auto PolygonOf(std::vector<Vector2> points, Vector2 offset = {}) {
    return With<PolygonCollider2D>([=](PolygonCollider2D& p) {
        p.m_points = points;
        p.m_offset = offset;
    });
}

// Takes its argument by value, so the caller's outline keeps its order; used to turn the
// counter-clockwise L into a clockwise one.
std::vector<Vector2> Reversed(std::vector<Vector2> v) {
    std::reverse(v.begin(), v.end());
    return v;
}

// Most shapes come with a point just inside and one just outside, so an error in either direction
// shows. The scale applies before the rotation: in LScaledAndRotated the local point (1.5, 0.5)
// becomes (3, 0.5) and then, after a quarter turn, (-0.5, 3), which is in the right arm. A circle
// takes the larger scale on both axes: radius 0.5 at scale (2, 1) becomes 1, so (0, 0.9) is
// inside, while (0.8, 0.8), about 1.13 away, is not.
const PointCase kPointCases[] = {
    {"BoxInside", BoxOf({2, 1}), {}, {0.9f, 0.4f}, true},
    {"BoxBesideItsWidth", BoxOf({2, 1}), {}, {1.1f, 0}, false},
    {"BoxAboveItsHeight", BoxOf({2, 1}), {}, {0, 0.6f}, false},
    {"BoxOffset", BoxOf({1, 1}, {1, 0}), {}, {1.4f, 0}, true},
    {"BoxOffsetLeavesTheOrigin", BoxOf({1, 1}, {1, 0}), {}, {-0.2f, 0}, false},
    {"BoxMoved", BoxOf({1, 1}), {{5, -3}}, {5.4f, -3.4f}, true},
    {"BoxScaled", BoxOf({1, 1}), {{}, {}, {2, 3, 1}}, {0.9f, 1.4f}, true},
    {"BoxScaledNotSoFar", BoxOf({1, 1}), {{}, {}, {2, 3, 1}}, {1.1f, 0}, false},
    {"BoxRotatedAlongTheDiagonal", BoxOf({2, 0.2f}), {{}, {0, 0, 45}}, {0.6f, 0.6f}, true},
    {"BoxRotatedOffTheDiagonal", BoxOf({2, 0.2f}), {{}, {0, 0, 45}}, {0.6f, -0.6f}, false},
    {"BoxRotatedTurnsItsOffset", BoxOf({1, 1}, {1, 0}), {{}, {0, 0, 90}}, {0, 1}, true},
    {"BoxRotatedOffsetIsNotWhereItWas", BoxOf({1, 1}, {1, 0}), {{}, {0, 0, 90}}, {1, 0}, false},
    {"BoxMirroredByScale", BoxOf({1, 1}, {1, 0}), {{}, {}, {-1, 1, 1}}, {-1, 0.3f}, true},
    {"BoxMirroredByScaleNotOnTheRight", BoxOf({1, 1}, {1, 0}), {{}, {}, {-1, 1, 1}}, {1, 0}, false},
    {"BoxMirroredByAHalfTurnAboutY", BoxOf({1, 1}, {1, 0.5f}), {{}, {0, 180, 0}}, {-1, 0.8f}, true},
    {"BoxMirroredByAHalfTurnAboutYKeepsUp", BoxOf({1, 1}, {1, 0.5f}), {{}, {0, 180, 0}}, {-1, -0.2f}, false},
    {"BoxUnderAScaledParent", BoxOf({1, 1}), {{1, 0}, {}, {1, 1, 1}, {2, 2, 1}}, {2.9f, 0.9f}, true},
    {"BoxUnderAScaledParentNotBeyond", BoxOf({1, 1}), {{1, 0}, {}, {1, 1, 1}, {2, 2, 1}}, {3.1f, 0}, false},
    {"CircleInside", CircleOf(0.5f), {}, {0.35f, 0.35f}, true},
    {"CircleOutsideTheCorner", CircleOf(0.5f), {}, {0.4f, 0.4f}, false},
    {"CircleOffset", CircleOf(0.5f, {0, 2}), {}, {0, 2.4f}, true},
    {"CircleTakesTheLargerScale", CircleOf(0.5f), {{}, {}, {2, 1, 1}}, {0, 0.9f}, true},
    {"CircleScaledStaysRound", CircleOf(0.5f), {{}, {}, {2, 1, 1}}, {0.8f, 0.8f}, false},
    {"LInTheUpperArm", PolygonOf(kL), {}, {0.5f, 1.5f}, true},
    {"LInTheRightArm", PolygonOf(kL), {}, {1.5f, 0.5f}, true},
    {"LInTheCorner", PolygonOf(kL), {}, {0.5f, 0.5f}, true},
    {"LNotInTheNotch", PolygonOf(kL), {}, {1.5f, 1.5f}, false},
    {"LClockwiseNotInTheNotch", PolygonOf(Reversed(kL)), {}, {1.5f, 1.5f}, false},
    {"LClockwiseInTheArm", PolygonOf(Reversed(kL)), {}, {1.5f, 0.5f}, true},
    {"LOffset", PolygonOf(kL, {-1, -1}), {}, {-0.5f, 0.5f}, true},
    {"LOffsetNotch", PolygonOf(kL, {-1, -1}), {}, {0.5f, 0.5f}, false},
    {"LScaledAndRotated", PolygonOf(kL), {{}, {0, 0, 90}, {2, 1, 1}}, {-0.5f, 3}, true},
    {"LScaledAndRotatedNotch", PolygonOf(kL), {{}, {0, 0, 90}, {2, 1, 1}}, {-1.5f, 3}, false},
    {"LMirrored", PolygonOf(kL), {{}, {}, {-1, 1, 1}}, {-1.5f, 0.5f}, true},
    {"LMirroredNotch", PolygonOf(kL), {{}, {}, {-1, 1, 1}}, {-1.5f, 1.5f}, false},
    {"EdgeHasNoInside",
     With<EdgeCollider2D>([](EdgeCollider2D& e) {
         // The tested point lies right on this segment and must still be reported as outside.
         e.m_points = {{-1, 0}, {1, 0}};
     }),
     {},
     {0, 0},
     false},
};

// Creates the object for a case and returns its root, which owns everything below it. The collider
// comes back through the reference and is valid only as long as that root lives. Every call builds
// a new tree, so one case can be used both detached and in a World.
std::unique_ptr<GameObject> Build(const PointCase& c, Collider2D*& collider) {
    const Placement& p = c.placement;
    std::unique_ptr<GameObject> root = std::make_unique<GameObject>("root");
    GameObject* go = root.get();
    // A zero x scale means no parent, so the object itself is the root.
    if (p.parentScale.x != 0) {
        root->GetTransform().SetLocalScale(p.parentScale);
        // From here on go is the child, so the placement is relative to the scaled parent. In
        // BoxUnderAScaledParent, position 1 and half width 0.5 double to 2 and 1, which gives x
        // from 1 to 3: 2.9 is inside and 3.1 is not.
        go = root->AddChild(std::make_unique<GameObject>("child"));
    }
    go->GetTransform().SetLocalPosition(p.position);
    go->GetTransform().SetLocalEulerAngles(p.euler);
    go->GetTransform().SetLocalScale(p.scale);
    collider = c.add(*go);
    return root;
}

class OverlapPointCase : public test::PhysicsTest, public ::testing::WithParamInterface<PointCase> {};

} // namespace

TEST_P(OverlapPointCase, MatchesTheShapeOutsideAWorldAndInBox2D) {
    const PointCase& c = GetParam();
    // a detached object (a prefab): exact geometry from its Transform
    Collider2D* detached = nullptr;
    // The root has to stay in a variable, because the collider pointer dies with it.
    std::unique_ptr<GameObject> prefab = Build(c, detached);
    EXPECT_EQ(detached->OverlapPoint(c.point), c.inside);
    // the same in a World: Box2D's fixtures agree
    Collider2D* live = nullptr;
    // The World takes over the tree, so a second one is built rather than the prefab being moved
    // in. Build fills in live before Adopt runs.
    GameObject* root = m_world.Adopt(Build(c, live));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(live->OverlapPoint(c.point), c.inside);
    // No frame has been stepped since the object was adopted, so the query has to pick it up by
    // itself. It is the only collider in this World, hence null when the point is outside.
    EXPECT_EQ(Physics2D::OverlapPoint(c.point), c.inside ? live : nullptr);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, which is why the table's names are single words.
INSTANTIATE_TEST_SUITE_P(Shapes, OverlapPointCase, ::testing::ValuesIn(kPointCases),
                         [](const ::testing::TestParamInfo<PointCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ColliderBounds, EncloseTheShapeAfterRotationAndScale) {
    GameObject go("box");
    go.GetTransform().SetLocalPosition({1, 1, 0});
    go.GetTransform().SetLocalEulerAngles({0, 0, 90});
    go.GetTransform().SetLocalScale({2, 1, 1});
    auto* box = go.AddComponent<BoxCollider2D>();
    box->m_size = {1, 1};
    // The rectangle's x and y are its lowest corner. The unit box is scaled to 2 by 1 and turned
    // to 1 by 2; around (1, 1) that is x from 0.5 to 1.5 and y from 0 to 2.
    const Rect r = box->GetBounds();
    // 2 wide along the object's x, which now points up
    EXPECT_NEAR(r.x, 0.5f, 1e-5);
    EXPECT_NEAR(r.y, 0, 1e-5);
    EXPECT_NEAR(r.width, 1, 1e-5);
    EXPECT_NEAR(r.height, 2, 1e-5);

    GameObject round("round");
    round.GetTransform().SetLocalPosition({-2, 3, 0});
    auto* c = round.AddComponent<CircleCollider2D>();
    c->m_radius = 0.5f;
    c->m_offset = {1, 0};
    // The offset moves the centre to (-1, 3), and the radius is taken off on both axes. These
    // values are exact in binary, so plain equality works here.
    EXPECT_EQ(c->GetBounds(), (Rect{-1.5f, 2.5f, 1, 1}));
}

namespace {

/// A star around the origin with uneven spikes: concave, with many points.
std::vector<Vector2> Star(std::mt19937& rng, int spikes) {
    // The two ranges do not overlap, so tips always reach further out than the points between
    // them.
    std::uniform_real_distribution<float> outer(1.5f, 3.0f), inner(0.3f, 1.0f);
    std::vector<Vector2> pts;
    for (int i = 0; i < spikes * 2; ++i) {
        // The angle grows steadily through one full turn, so the outline runs counter-clockwise
        // and cannot cross itself. Three spikes give six points, 60 degrees apart.
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(spikes * 2);
        const float r = i % 2 == 0 ? outer(rng) : inner(rng);
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return pts;
}

// Signed area by the shoelace formula: positive for counter-clockwise points, negative for
// clockwise ones. The sign is what lets the caller check the winding.
float Area(const Vector2* p, int n) {
    float sum = 0;
    for (int i = 0; i < n; ++i)
        sum += Vector2::Cross(p[i], p[(i + 1) % n]);
    return sum / 2;
}

// Counts how many edges a ray from q towards positive x crosses; an odd number means inside. It
// shares no code with the collider, which makes it a fair second opinion. j trails i by one and
// starts at the last point, so the closing edge is included.
bool CrossingInside(const std::vector<Vector2>& poly, Vector2 q) {
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vector2 a = poly[i], b = poly[j];
        // A level edge has both ends on the same side of q.y, so the first test fails and the
        // division by zero is never reached. Comparing with > at both ends also counts a shared
        // corner once, not twice.
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

float DistanceToOutline(const std::vector<Vector2>& poly, Vector2 q) {
    float best = 1e9f;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vector2 a = poly[i], b = poly[(i + 1) % poly.size()];
        // The clamp keeps the nearest point on the segment instead of on the endless line through
        // it. Consecutive points must differ, or this divides by zero.
        const float t = std::clamp(Vector2::Dot(q - a, b - a) / (b - a).SqrLength(), 0.0f, 1.0f);
        best = std::min(best, Vector2::Distance(q, a + (b - a) * t));
    }
    return best;
}

} // namespace

TEST(PolygonCollider, SplitsConcaveOutlinesIntoConvexPiecesThatCoverExactlyTheOutline) {
    // A fixed seed repeats the same stars on every run. The generator carries on from one star to
    // the next, so each spike count gets new radii.
    std::mt19937 rng(20240611);
    for (int spikes = 3; spikes <= 14; ++spikes) {
        SCOPED_TRACE("spikes " + std::to_string(spikes));
        GameObject go("star");
        auto* poly = go.AddComponent<PolygonCollider2D>();
        poly->m_points = Star(rng, spikes);
        ASSERT_EQ(poly->ShapeError(), "");
        ColliderShapes shapes;
        poly->BuildShapes({1, 1}, shapes);
        float total = 0;
        for (const auto& piece : shapes.polygons) {
            ASSERT_GE(piece.count, 3);
            // Box2D accepts at most 8 vertices in a polygon by default.
            ASSERT_LE(piece.count, 8);
            const float area = Area(piece.points.data(), piece.count);
            EXPECT_GT(area, 0) << "pieces keep the outline's counter-clockwise winding";
            for (int i = 0; i < piece.count; ++i) {
                const Vector2 a = piece.points[static_cast<std::size_t>(i)];
                const Vector2 b = piece.points[static_cast<std::size_t>((i + 1) % piece.count)];
                const Vector2 c = piece.points[static_cast<std::size_t>((i + 2) % piece.count)];
                // The small negative limit lets nearly straight corners pass despite rounding.
                EXPECT_GE(Vector2::Cross(b - a, c - b), -1e-4f) << "a piece must be convex";
            }
            total += area;
        }
        // Equal area alone could hide an overlap that makes up for a gap, so the grid of points
        // below checks the coverage as well.
        EXPECT_NEAR(total, Area(poly->m_points.data(), static_cast<int>(poly->m_points.size())), 1e-3f);
        // and the point test agrees with a crossing count everywhere but right on the outline
        for (float x = -3; x <= 3; x += 0.125f)
            for (float y = -3; y <= 3; y += 0.125f) {
                // The shifts move the samples off round coordinates such as y = 0, where the first
                // tip lies.
                const Vector2 q{x + 0.01f, y + 0.02f};
                // This close to an edge, rounding can make the two methods disagree without either
                // being wrong.
                if (DistanceToOutline(poly->m_points, q) < 1e-3f)
                    continue;
                ASSERT_EQ(poly->OverlapPoint(q), CrossingInside(poly->m_points, q)) << q.x << ", " << q.y;
            }
    }
}

TEST(PolygonCollider, ExplainsOutlinesItCannotBuild) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each message names the fault by zero-based index. Edge i runs from point i to the next one,
    // so in the crossing case edge 0 is (0, 0) to (3, 2) and edge 2 is (3, 0) to (0, 1).
    const struct {
        std::vector<Vector2> points;
        const char* says;
    } cases[] = {
        {{{0, 0}, {1, 0}}, "at least 3 points"},
        {{{0, 0}, {1, 0}, {nan, 1}}, "point 2 is not a finite number"},
        {{{0, 0}, {1, 0}, {1, 0}, {0, 1}}, "points 1 and 2 coincide"},
        {{{0, 0}, {1, 0}, {2, 0}}, "no area"},
        {{{0, 0}, {3, 2}, {3, 0}, {0, 1}}, "edges 0 and 2 cross"},
        {{{0, 0}, {2, 0}, {2, 2}, {2, 1}}, "folds back"},
    };
    for (const auto& c : cases) {
        GameObject go("bad");
        auto* poly = go.AddComponent<PolygonCollider2D>();
        poly->m_points = c.points;
        EXPECT_THAT(poly->ShapeError(), ::testing::HasSubstr(c.says));
        ColliderShapes shapes;
        poly->BuildShapes({1, 1}, shapes);
        // A rejected outline gives no pieces at all, not the part that could still be built.
        EXPECT_TRUE(shapes.polygons.empty());
        EXPECT_FALSE(poly->OverlapPoint({1, 0.5f}));
    }
}

TEST_F(Colliders, LeavesOutAndReportsAColliderWhoseFieldsDescribeNoShape) {
    std::vector<std::string> lines;
    // The sink keeps a copy of each error line, because the view it receives need not outlast the
    // call.
    const int sink = eng::Log::AddSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error)
            lines.emplace_back(line);
    });
    // The errors are expected, so they are kept off the test's output while the sink still records
    // them.
    eng::Log::SetStderrEnabled(false);
    GameObject* go = Make("broken", {0, 0});
    go->AddComponent<CircleCollider2D>()->m_radius = -1;
    go->AddComponent<BoxCollider2D>()->m_size = {1, -2};
    go->AddComponent<EdgeCollider2D>()->m_points = {{0, 0}};
    Frames(3);
    // Logging is restored before any check that could leave the test early. The sink refers to the
    // local vector, so it must be gone before that vector is.
    eng::Log::SetStderrEnabled(true);
    eng::Log::RemoveSink(sink);
    EXPECT_EQ(System().FixtureCount(), 0);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    // once each, naming the object, not on every step
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr("CircleCollider2D of \"broken\""));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("radius"));
    EXPECT_THAT(lines[1], ::testing::HasSubstr("size"));
    EXPECT_THAT(lines[2], ::testing::HasSubstr("at least 2 points"));
    // mended, it takes part
    go->GetComponent<CircleCollider2D>()->m_radius = 1;
    // The other two colliders stay broken, which shows that each is judged by itself. No step is
    // needed for the new radius to count.
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), go->GetComponent<CircleCollider2D>());
}

TEST_F(Colliders, TakesAShapeScaledToNothingOutUntilItGrowsAgain) {
    GameObject* go = Make("popping", {0, 0});
    BoxCollider2D* box = Box(go);
    go->GetTransform().SetLocalScale({0, 0, 1});
    Frames(1);
    // The component remains on its object; only its fixture is missing while the scale is zero.
    EXPECT_EQ(System().FixtureCount(), 0);
    EXPECT_FALSE(box->OverlapPoint({0, 0}));
    go->GetTransform().SetLocalScale({1, 1, 1});
    EXPECT_EQ(Physics2D::OverlapPoint({0.4f, 0}), box);
}

TEST(PhysicsTypes, AreRegisteredWithTheirFieldsForTemplates) {
    RegisterPhysicsTypes();
    const struct {
        const char* type;
        std::vector<const char*> fields;
    } expected[] = {
        {"BoxCollider2D", {"m_isTrigger", "m_offset", "m_size"}},
        {"CircleCollider2D", {"m_isTrigger", "m_offset", "m_radius"}},
        {"PolygonCollider2D", {"m_isTrigger", "m_offset", "m_points"}},
        {"EdgeCollider2D", {"m_isTrigger", "m_offset", "m_points"}},
        {"Rigidbody2D", {"m_bodyType", "m_gravityScale", "m_simulated", "m_freezeRotation"}},
    };
    for (const auto& e : expected) {
        // Types and fields are looked up by their text names, so renaming a member without its
        // registration makes this fail.
        const TypeInfo* type = TypeRegistry::Find(e.type);
        ASSERT_NE(type, nullptr) << e.type;
        EXPECT_FALSE(type->IsAbstract());
        for (const char* f : e.fields)
            EXPECT_NE(type->FindField(f), nullptr) << e.type << "." << f;
    }
}

TEST_F(Colliders, InstantiatesAPrefabsCollidersWithTheirFields) {
    GameObject prefab("prefab");
    auto* poly = prefab.AddComponent<PolygonCollider2D>();
    poly->m_points = kL;
    poly->m_isTrigger = true;
    auto* body = prefab.AddComponent<Rigidbody2D>();
    body->m_bodyType = RigidbodyType2D::Kinematic;
    body->m_gravityScale = 0.5f;
    // The prefab lives on the stack and belongs to no World. The copy must carry over base class
    // fields such as m_isTrigger as well as the points and the body's settings.
    GameObject* copy = Instantiate(prefab, Vector3{10, 0, 0}, Quaternion{});
    auto* copiedPoly = copy->GetComponent<PolygonCollider2D>();
    ASSERT_NE(copiedPoly, nullptr);
    EXPECT_EQ(copiedPoly->m_points, kL);
    EXPECT_TRUE(copiedPoly->m_isTrigger);
    EXPECT_EQ(copy->GetComponent<Rigidbody2D>()->m_bodyType, RigidbodyType2D::Kinematic);
    EXPECT_EQ(copy->GetComponent<Rigidbody2D>()->m_gravityScale, 0.5f);
    // the copy takes part where it was put; the prefab, outside the World, does not
    EXPECT_EQ(Physics2D::OverlapPoint({10.5f, 1.5f}), copiedPoly);
    // This is the same spot in the upper arm, but at the prefab's own position instead of 10 units
    // to the right.
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 1.5f}), nullptr);
}
