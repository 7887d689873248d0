#include "PhysicsFixture.hpp"

#include <gmock/gmock.h>

using namespace eng;
using test::Contacts;
using test::EntriesOf;

namespace {

class Contacts2D : public test::PhysicsTest {};

using Entries = std::vector<std::string>;

class Grow : public Component {
    LOO_COMPONENT(Grow, Component)
public:
    void Update() override {
        Vector3 s = GetTransform().GetLocalScale();
        GetTransform().SetLocalScale({s.x + 0.5f, s.y, s.z});
    }
};

std::string At(int frame, const std::string& rest) {
    return std::to_string(frame) + " " + rest;
}

/// A still trigger zone at the origin and a box that a Mover carries through it from the left, 0.25 a
/// frame: the physics of frame f sees the mover at -2.1 + 0.25 (f - 1), so the boxes overlap in the
/// frames 6 to 13.
class PassThrough : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        m_zone = Make("zone", {0, 0});
        m_zoneBox = Box(m_zone, {1, 1}, true);
        m_zoneLog = Log(m_zone, "z");
        m_mover = Make("mover", {-2.1f, 0});
        m_moverBox = Box(m_mover);
        m_mover->AddComponent<test::Mover>()->m_step = {0.25f, 0, 0};
        Log(m_mover, "m1");
        Log(m_mover, "m2");
    }
    static Entries All(int frame, const std::string& call) {
        return {At(frame, "z Trigger" + call + " mover"), At(frame, "m1 Trigger" + call + " zone"),
                At(frame, "m2 Trigger" + call + " zone")};
    }
    GameObject* m_zone = nullptr;
    BoxCollider2D* m_zoneBox = nullptr;
    test::ContactLog* m_zoneLog = nullptr;
    GameObject* m_mover = nullptr;
    BoxCollider2D* m_moverBox = nullptr;
};

} // namespace

TEST_F(PassThrough, EntersOnTheFirstOverlappingFrameStaysWhileOverlappingAndExitsAfter) {
    Frames(15);
    Entries expected = All(6, "Enter");
    for (int f = 7; f <= 13; ++f)
        for (auto& e : All(f, "Stay"))
            expected.push_back(e);
    for (auto& e : All(14, "Exit"))
        expected.push_back(e);
    EXPECT_EQ(Contacts(), expected);
}

TEST_F(PassThrough, MakesNoContactWithADisabledCollider) {
    m_moverBox->SetEnabled(false);
    Frames(15);
    EXPECT_EQ(Contacts(), Entries{});
    EXPECT_EQ(System().FixtureCount(), 1);
}

struct LeaveWay {
    const char* name;
    void (*set)(GameObject*, BoxCollider2D*, bool);
};
class PassThroughLeaving : public PassThrough, public ::testing::WithParamInterface<LeaveWay> {};

TEST_P(PassThroughLeaving, TellsOnlyTheOtherSideWhenAColliderLeavesAndStartsAgainWhenItComesBack) {
    Frames(8);
    Contacts().clear();
    GetParam().set(m_mover, m_moverBox, false);
    Frames(2);
    EXPECT_EQ(EntriesOf(9), Entries{At(9, "z TriggerExit mover")});
    EXPECT_EQ(EntriesOf(10), Entries{});
    GetParam().set(m_mover, m_moverBox, true);
    Frames(1);
    EXPECT_EQ(EntriesOf(11), All(11, "Enter"));
}

INSTANTIATE_TEST_SUITE_P(Ways, PassThroughLeaving,
                         ::testing::Values(LeaveWay{"ColliderDisabled", [](GameObject*, BoxCollider2D* box,
                                                                           bool on) { box->SetEnabled(on); }},
                                           LeaveWay{"ObjectDeactivated", [](GameObject* go, BoxCollider2D*,
                                                                            bool on) { go->SetActive(on); }}),
                         [](const ::testing::TestParamInfo<LeaveWay>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PassThrough, DropsADestroyedObjectWithoutCallingAnyoneAboutIt) {
    // the zone destroys what enters it; destruction waits for the end of the frame, so the mover's own
    // components still hear their Enter, and nobody hears of the mover afterwards
    m_zoneLog->m_then = [](test::ContactLog&, const std::string& call, Collider2D* other) {
        if (call == "TriggerEnter")
            Destroy(&other->GetGameObject());
    };
    Ref<GameObject> mover(m_mover);
    Frames(15);
    EXPECT_EQ(Contacts(), All(6, "Enter"));
    EXPECT_FALSE(mover);
    EXPECT_EQ(System().BodyCount(), 1);
    EXPECT_EQ(System().FixtureCount(), 1);
}

TEST_F(PassThrough, DropsADestroyedColliderWhileItsObjectLivesOn) {
    Frames(8);
    Contacts().clear();
    Destroy(m_zoneBox);
    Frames(7);
    // the box goes at the end of frame 9; from then on nobody is told about it, not even with an Exit
    EXPECT_EQ(Contacts(), All(9, "Stay"));
    EXPECT_NE(m_world.FindByName("zone"), nullptr);
    EXPECT_EQ(System().FixtureCount(), 1);
}

TEST_F(PassThrough, LetsHandlersDestroyTheirOwnObjectMidDelivery) {
    auto* first = m_mover->GetComponent<test::ContactLog>();
    first->m_then = [](test::ContactLog& self, const std::string&, Collider2D*) {
        Destroy(&self.GetGameObject());
    };
    Frames(15);
    EXPECT_EQ(Contacts(), All(6, "Enter"));
}

TEST_F(PassThrough, KeepsLayersApartThatTheMatrixSeparates) {
    m_zone->SetLayer(4);
    m_mover->SetLayer(3);
    Frames(8);
    ASSERT_EQ(EntriesOf(8), All(8, "Stay"));
    // the matrix changes during the contact: both hear Exit, and Enter again when it is allowed again
    Physics2D::SetLayerCollision(3, 4, false);
    Frames(1);
    EXPECT_EQ(EntriesOf(9), All(9, "Exit"));
    Physics2D::SetLayerCollision(4, 3, true);
    Frames(1);
    EXPECT_EQ(EntriesOf(10), All(10, "Enter"));
    // an object moved to a separated layer behaves the same
    Physics2D::SetLayerCollision(5, 4, false);
    m_mover->SetLayer(5);
    Frames(1);
    EXPECT_EQ(EntriesOf(11), All(11, "Exit"));
    EXPECT_EQ(EntriesOf(12), Entries{});
}

TEST_F(PassThrough, SwitchesFromTriggerToCollisionCallsWhenTheFlagChanges) {
    Frames(8);
    Contacts().clear();
    m_zoneBox->m_isTrigger = false;
    Frames(1);
    EXPECT_EQ(EntriesOf(9), (Entries{At(9, "z TriggerExit mover"), At(9, "m1 TriggerExit zone"),
                                     At(9, "m2 TriggerExit zone"), At(9, "z CollisionEnter mover"),
                                     At(9, "m1 CollisionEnter zone"), At(9, "m2 CollisionEnter zone")}));
}

TEST_F(Contacts2D, DeliversCollisionsWithTheOtherObjectItsPointsNormalAndVelocity) {
    GameObject* wall = Make("wall", {0, 0});
    BoxCollider2D* wallBox = Box(wall);
    test::ContactLog* wallLog = Log(wall, "w");
    GameObject* mover = Make("mover", {-2.1f, 0});
    BoxCollider2D* moverBox = Box(mover);
    mover->AddComponent<test::Mover>()->m_step = {0.25f, 0, 0};
    test::ContactLog* moverLog = Log(mover, "m");
    Frames(6);
    ASSERT_EQ(Contacts(), (Entries{At(6, "w CollisionEnter mover"), At(6, "m CollisionEnter wall")}));

    const Collision2D& w = wallLog->m_collisions.at(0);
    EXPECT_EQ(w.collider, moverBox);
    EXPECT_EQ(w.gameObject, mover);
    EXPECT_EQ(w.ownCollider, wallBox);
    EXPECT_EQ(w.rigidbody, nullptr);
    // the mover covers x from -1.35 to -0.35 and the wall from -0.5: the points lie in that overlap
    ASSERT_GE(w.contactCount, 1);
    for (int i = 0; i < w.contactCount; ++i) {
        const ContactPoint2D& p = w.contacts[static_cast<std::size_t>(i)];
        EXPECT_GE(p.point.x, -0.51f);
        EXPECT_LE(p.point.x, -0.34f);
        EXPECT_LE(std::fabs(p.point.y), 0.51f);
        EXPECT_NEAR(p.normal.x, 1, 1e-5);
        EXPECT_NEAR(p.normal.y, 0, 1e-5);
        EXPECT_LT(p.separation, 0);
    }
    // moved 0.25 a frame at 60 frames a second
    EXPECT_NEAR(w.relativeVelocity.x, 15, 1e-2);
    EXPECT_NEAR(w.relativeVelocity.y, 0, 1e-4);

    const Collision2D& m = moverLog->m_collisions.at(0);
    EXPECT_EQ(m.collider, wallBox);
    EXPECT_EQ(m.gameObject, wall);
    ASSERT_GE(m.contactCount, 1);
    EXPECT_NEAR(m.contacts[0].normal.x, -1, 1e-5);
    EXPECT_NEAR(m.relativeVelocity.x, -15, 1e-2);

    // neither is pushed: both follow their Transforms
    EXPECT_EQ(wall->GetTransform().GetPosition(), Vector3(0, 0, 0));

    Frames(8);
    ASSERT_FALSE(moverLog->m_collisions.empty());
    EXPECT_EQ(Contacts().back(), At(14, "m CollisionExit wall"));
    EXPECT_EQ(moverLog->m_collisions.back().contactCount, 0);
}

TEST_F(Contacts2D, KeepsAContactWhileAGrowingScaleRebuildsTheShape) {
    // the zone widens by half a unit a frame; its right edge reaches the target's left edge (1.6) once
    // its scale passes 3.2, i.e. after the Update of frame 5
    GameObject* zone = Make("zone", {0, 0});
    Box(zone, {1, 1}, true);
    zone->AddComponent<Grow>();
    Log(zone, "z");
    Box(Make("target", {2.1f, 0}));
    Frames(12);
    Entries expected{At(6, "z TriggerEnter target")};
    for (int f = 7; f <= 12; ++f)
        expected.push_back(At(f, "z TriggerStay target"));
    EXPECT_EQ(Contacts(), expected);
}

TEST_F(Contacts2D, MakesNoContactsBetweenAnObjectAndItsDescendants) {
    GameObject* parent = Make("parent", {0, 0});
    Box(parent, {2, 2}, true);
    Log(parent, "p");
    GameObject* child = m_world.CreateGameObject("child", &parent->GetTransform());
    Box(child, {1, 1});
    GameObject* grandchild = m_world.CreateGameObject("grandchild", &child->GetTransform());
    Box(grandchild, {1, 1});
    Frames(3);
    EXPECT_EQ(Contacts(), Entries{});
    Box(Make("visitor", {0.5f, 0}));
    Frames(1);
    EXPECT_EQ(Contacts(), Entries{At(4, "p TriggerEnter visitor")});
    // moved out from under the parent, the child is a stranger like any other
    child->GetTransform().SetParent(nullptr);
    Frames(1);
    EXPECT_THAT(EntriesOf(5),
                ::testing::UnorderedElementsAre(At(5, "p TriggerStay visitor"), At(5, "p TriggerEnter child"),
                                                At(5, "p TriggerEnter grandchild")));
}

TEST_F(Contacts2D, DeliversNothingWhileGameTimeIsFrozen) {
    Box(Make("zone", {0, 0}), {1, 1}, true);
    Log(m_world.FindByName("zone"), "z");
    GameObject* visitor = Make("visitor", {5, 0});
    Box(visitor);
    Frames(1);
    Time::SetTimeScale(0);
    visitor->GetTransform().SetPosition({0, 0, 0});
    Frames(3);
    EXPECT_EQ(Contacts(), Entries{});
    Time::SetTimeScale(1);
    Frames(1);
    EXPECT_EQ(Contacts(), Entries{At(5, "z TriggerEnter visitor")});
}

TEST_F(Contacts2D, SeesACollidersCreatedByAHandlerFromTheNextFrame) {
    GameObject* zone = Make("zone", {0, 0});
    Box(zone, {1, 1}, true);
    test::ContactLog* log = Log(zone, "z");
    log->m_then = [this](test::ContactLog&, const std::string& call, Collider2D*) {
        if (call == "TriggerEnter")
            Box(Make("spawned", {0.2f, 0}));
    };
    Box(Make("first", {0, 0}));
    Frames(2);
    EXPECT_EQ(Contacts(), (Entries{At(1, "z TriggerEnter first"), At(2, "z TriggerStay first"),
                                   At(2, "z TriggerEnter spawned")}));
}

TEST_F(Contacts2D, TouchExactlyWhereTheShapesOfTransformDrivenObjectsDo) {
    // Box2D keeps a skin of a hundredth of a unit around polygons; objects placed by their Transforms
    // have none, so a sliver of a gap is no contact and a sliver of overlap is one
    GameObject* zone = Make("zone", {0, 0});
    Box(zone, {1, 1}, true);
    Log(zone, "z");
    GameObject* near = Make("near", {1.004f, 0});
    Box(near);
    auto* ring = Make("ring", {0, 1.004f})->AddComponent<EdgeCollider2D>();
    ring->m_points = {{-1, 0}, {1, 0}};
    Frames(2);
    EXPECT_EQ(Contacts(), Entries{});
    near->GetTransform().SetPosition({0.996f, 0, 0});
    ring->GetTransform().SetPosition({0, 0.496f, 0});
    Frames(1);
    EXPECT_THAT(Contacts(),
                ::testing::UnorderedElementsAre(At(3, "z TriggerEnter near"), At(3, "z TriggerEnter ring")));
}

TEST_F(Contacts2D, StillObjectsHearTheirContactEndWhenALayerChangePartsThem) {
    // nothing moves here, so no body is awake: a step is still owed to the contact that the layer change
    // filtered out, or both would go on hearing Stay
    Physics2D::SetLayerCollision(5, 0, false);
    GameObject* zone = Make("zone", {0, 0});
    Box(zone, {1, 1}, true);
    Log(zone, "z");
    GameObject* post = Make("post", {0.5f, 0});
    Box(post);
    post->AddComponent<Rigidbody2D>()->m_bodyType = RigidbodyType2D::Static;
    Log(post, "p");
    Frames(4);
    ASSERT_EQ(EntriesOf(4), (Entries{At(4, "z TriggerStay post"), At(4, "p TriggerStay zone")}));
    post->SetLayer(5);
    Frames(2);
    EXPECT_EQ(EntriesOf(5), (Entries{At(5, "z TriggerExit post"), At(5, "p TriggerExit zone")}));
    EXPECT_EQ(EntriesOf(6), Entries{});
}
