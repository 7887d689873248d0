/*
 * Checks who drives an object's placement: the simulation moves dynamic bodies and writes their
 * Transforms, while colliders without a body and kinematic or static bodies follow theirs. Each
 * test builds its objects, runs a number of frames, one step of 1/60 second each, and compares the
 * Transforms with positions worked out by hand. Settings are made before the first frame that
 * should see them.
 */
#include "PhysicsFixture.hpp"

#include <cmath>

using namespace eng;

namespace {

class Bodies : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // FallAfter has the same 10 written into it, so the two must change together.
        System().SetGravity({0, -10});
    }
    Rigidbody2D* Ball(Vector2 at, RigidbodyType2D type = RigidbodyType2D::Dynamic) {
        GameObject* go = Make("ball", at);
        go->AddComponent<CircleCollider2D>()->m_radius = 0.5f;
        auto* rb = go->AddComponent<Rigidbody2D>();
        rb->m_bodyType = type;
        return rb;
    }
    static float Y(const Component* c) { return c->GetTransform().GetPosition().y; }
};

// Box2D integrates velocity first, then position: after n steps a body dropped from rest has fallen
// g dt^2 n (n + 1) / 2.
float FallAfter(int steps, float gravityScale) {
    const float dt = 1.0f / 60.0f;
    // For 30 steps at scale 1 this is 10 / 3600 * 465, about 1.29 units; the continuous formula
    // would give 1.25, outside the tolerance of the tests.
    return 10 * gravityScale * dt * dt * static_cast<float>(steps * (steps + 1)) / 2;
}

} // namespace

TEST_F(Bodies, ADynamicBodyFallsAndComesToRestOnATransformDrivenFloor) {
    GameObject* floor = Make("floor", {0, 0});
    Box(floor, {6, 1});
    Rigidbody2D* ball = Ball({0, 3});
    test::ContactLog* log = Log(&ball->GetGameObject(), "b");
    // The 2 unit fall takes about 0.63 seconds, or 38 frames; the rest is time to settle.
    Frames(120);
    // the floor's top is at 0.5 and the ball's radius 0.5
    EXPECT_NEAR(Y(ball), 1.0f, 0.02f);
    EXPECT_NEAR(ball->GetTransform().GetPosition().x, 0, 1e-4);
    EXPECT_EQ(floor->GetTransform().GetPosition(), Vector3(0, 0, 0));
    ASSERT_FALSE(log->m_collisions.empty());
    const Collision2D& hit = log->m_collisions.front();
    EXPECT_EQ(hit.gameObject, floor);
    // The floor has a collider but no Rigidbody2D, so there is no body to report.
    EXPECT_EQ(hit.rigidbody, nullptr);
    // the floor comes up at the ball at the speed of a 2 unit fall (sqrt(2 g h) = 6.3), give or take
    // the step in which the touch is seen
    EXPECT_GT(hit.relativeVelocity.y, 6.0f);
    EXPECT_LT(hit.relativeVelocity.y, 6.6f);
    ASSERT_GE(hit.contactCount, 1);
    EXPECT_NEAR(hit.contacts[0].normal.y, 1, 1e-4);
    // Cuts off the frame number before the first space, as the exact frame of the touch is not
    // fixed here.
    EXPECT_EQ(test::Contacts().front().substr(test::Contacts().front().find(' ') + 1),
              "b CollisionEnter floor");
}

TEST_F(Bodies, FallAsFarAsTheirGravityScaleSaysUnlessNotSimulated) {
    const struct {
        float gravityScale;
        bool simulated;
        float fall;
    } cases[] = {{1, true, FallAfter(30, 1)}, {2, true, FallAfter(30, 2)}, {0, true, 0}, {1, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.gravityScale) + (c.simulated ? "" : ", not simulated"));
        m_world.Clear();
        Rigidbody2D* ball = Ball({0, 10});
        ball->m_gravityScale = c.gravityScale;
        ball->m_simulated = c.simulated;
        Frames(30);
        EXPECT_NEAR(Y(ball), 10 - c.fall, 1e-3f);
    }
}

TEST_F(Bodies, KinematicAndStaticBodiesFollowTheirTransforms) {
    for (RigidbodyType2D type : {RigidbodyType2D::Kinematic, RigidbodyType2D::Static}) {
        m_world.Clear();
        Rigidbody2D* body = Ball({0, 3}, type);
        Frames(30);
        EXPECT_EQ(Y(body), 3);
        body->GetTransform().SetPosition({4, 4, 0});
        Frames(1);
        EXPECT_EQ(body->GetTransform().GetPosition(), Vector3(4, 4, 0));
        // The point is 0.3 from the new centre, inside the radius of 0.5, and over 4 units from
        // the old one: the shape must have moved too.
        EXPECT_EQ(Physics2D::OverlapPoint({4.3f, 4}), body->GetComponent<CircleCollider2D>());
    }
}

TEST_F(Bodies, ADynamicBodyMovedByCodeGoesOnFromWhereItWasPut) {
    System().SetGravity({0, 0});
    Rigidbody2D* ball = Ball({0, 0});
    // set before the body exists: applied when it is made
    ball->SetVelocity({3, 0});
    Frames(60);
    EXPECT_NEAR(ball->GetTransform().GetPosition().x, 3, 1e-3);
    // Only the position is replaced. The velocity of 3 lives on, so 20 frames, a third of a
    // second, carry the ball from -5 to -4.
    ball->GetTransform().SetPosition({-5, 1, 0});
    Frames(20);
    EXPECT_NEAR(ball->GetTransform().GetPosition().x, -4, 1e-3);
    EXPECT_NEAR(Y(ball), 1, 1e-5);
    EXPECT_NEAR(ball->GetVelocity().x, 3, 1e-4);
}

TEST_F(Bodies, ATiltedBoxSettlesFlatUnlessItsRotationIsFrozen) {
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "free");
        m_world.Clear();
        Box(Make("floor", {0, 0}), {20, 1});
        GameObject* crate = Make("crate", {0, 3});
        crate->GetTransform().SetLocalEulerAngles({0, 0, 30});
        Box(crate);
        crate->AddComponent<Rigidbody2D>()->m_freezeRotation = frozen;
        Frames(240);
        const float angle = crate->GetTransform().GetEulerAngles().z;
        if (frozen) {
            EXPECT_NEAR(angle, 30, 1e-3);
        } else {
            // A box lies flat at any quarter turn. Shifting by half a degree before the remainder
            // keeps angles just below one near zero: 89.8 gives -0.2 and not 89.8.
            const float offFlat = std::fmod(angle + 0.5f, 90.0f) - 0.5f;
            EXPECT_NEAR(offFlat, 0, 1.0f) << angle;
        }
    }
}

TEST_F(Bodies, AddingOrRemovingARigidbodySwitchesBetweenSimulatedAndTransformDriven) {
    GameObject* go = Make("thing", {0, 10});
    Box(go);
    Frames(10);
    EXPECT_EQ(Y(go->GetComponent<BoxCollider2D>()), 10);
    auto* rb = go->AddComponent<Rigidbody2D>();
    Frames(30);
    EXPECT_NEAR(Y(rb), 10 - FallAfter(30, 1), 1e-3f);
    Destroy(rb);
    // Destruction waits for the end of the frame, so the resting height is read only after one
    // more frame has run.
    Frames(1);
    const float stopped = go->GetTransform().GetPosition().y;
    Frames(30);
    EXPECT_EQ(go->GetTransform().GetPosition().y, stopped);
}
