/*
 * Checks how placements combine down a parent chain, survive reparenting and follow later changes,
 * and how rotations and screen points convert there and back. The hierarchy tests build small
 * chains in the world of a headless app, change a local or world value at one level and compare
 * what another level reports. Because world placements are kept between reads, the order of reads
 * and writes is part of what is tested: a read before the change fills the kept value that the
 * change must then make stale.
 */
#include "engine/app/HeadlessApp.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeindex>

using namespace eng;

namespace {
void ExpectNear(Vector3 a, Vector3 b) {
    // A failure is reported at these lines and not at the caller's, so tests that loop over cases
    // name the current one with SCOPED_TRACE.
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// a placement field refers to nothing: a loader that resolves no reference is enough
class NoReferences final : public FieldLoadContext {
public:
    NoReferences() : FieldLoadContext("test.json") {}
    Object* ResolveObject(const Json&, const std::function<Object*(GameObject&)>&, const char*) override {
        return nullptr;
    }
    std::shared_ptr<const void> ResolveAsset(const Json&, std::type_index, const char*) override {
        return nullptr;
    }
};

class Transforms : public ::testing::Test {
protected:
    HeadlessApp app;
    // Refers into app, so app has to be declared first: members are initialized in the order of
    // their declaration.
    World& world = app.GetWorld();
};
} // namespace

TEST_F(Transforms, ComposesTranslationRotationAndScaleDownTheHierarchy) {
    GameObject* parent = world.CreateGameObject("p");
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    parent->GetTransform().SetLocalEulerAngles({0, 0, 90});
    parent->GetTransform().SetLocalScale({2, 2, 1});
    GameObject* child = world.CreateGameObject("c", &parent->GetTransform());
    child->GetTransform().SetLocalPosition({1, 0, 0});
    // The parent's scale applies first, then its rotation, then its position: (1, 0) becomes (2,
    // 0), turns to (0, 2) and lands at (10, 2).
    ExpectNear(child->GetTransform().GetPosition(), {10, 2, 0});
    ExpectNear(child->GetTransform().GetLossyScale(), {2, 2, 1});
    // A world position is converted back through the parent: (10, 4) less (10, 0) is (0, 4),
    // turned back by 90 degrees (4, 0), and halved by the scale (2, 0).
    child->GetTransform().SetPosition({10, 4, 0});
    ExpectNear(child->GetTransform().GetLocalPosition(), {2, 0, 0});
    ExpectNear(parent->GetTransform().InverseTransformPoint({10, 4, 0}), {2, 0, 0});
}

TEST_F(Transforms, SetParentKeepsTheWorldPlacementOrTheLocalOneAndAppendsAsLastChild) {
    GameObject* a = world.CreateGameObject("a");
    a->GetTransform().SetLocalPosition({5, 5, 0});
    a->GetTransform().SetLocalScale({2, 2, 1});
    // Takes child index 0, so the objects attached later must show up at 1 and 2.
    GameObject* first = world.CreateGameObject("first", &a->GetTransform());
    (void)first;
    GameObject* b = world.CreateGameObject("b");
    b->GetTransform().SetLocalPosition({7, 5, 0});

    // With true the world placement stays and the local one is recomputed: (7 - 5) / 2 gives x =
    // 1, and a scale of 0.5 cancels the parent's 2.
    b->GetTransform().SetParent(&a->GetTransform(), true);
    ExpectNear(b->GetTransform().GetPosition(), {7, 5, 0});
    ExpectNear(b->GetTransform().GetLocalPosition(), {1, 0, 0});
    ExpectNear(b->GetTransform().GetLocalScale(), {0.5f, 0.5f, 1});
    EXPECT_EQ(a->GetTransform().GetChild(1), &b->GetTransform());

    GameObject* c = world.CreateGameObject("c");
    c->GetTransform().SetLocalPosition({1, 1, 0});
    // With false the local values stay and the object jumps in the world: 5 + 2 * 1 = 7 on both
    // axes.
    c->GetTransform().SetParent(&a->GetTransform(), false);
    ExpectNear(c->GetTransform().GetLocalPosition(), {1, 1, 0});
    ExpectNear(c->GetTransform().GetPosition(), {7, 7, 0});
    EXPECT_EQ(a->GetTransform().GetChild(2), &c->GetTransform());

    // Without a parent, local and world placement are the same, so keeping the world one must
    // write (7, 7) into the local one.
    c->GetTransform().SetParent(nullptr, true);
    ExpectNear(c->GetTransform().GetPosition(), {7, 7, 0});
    EXPECT_EQ(c->GetParent(), nullptr);
}

TEST_F(Transforms, ReparentingUnderAnInactiveParentDisablesTheObject) {
    struct Probe : Component {
        LOO_COMPONENT(Probe, Component)
    public:
        int enables = 0, disables = 0;
        void OnEnable() override { ++enables; }
        void OnDisable() override { ++disables; }
    };
    GameObject* off = world.CreateGameObject("off");
    off->SetActive(false);
    // The object starts out active, so adding the component already counts one enable; that is why
    // the last check expects 2 and not 1.
    auto* p = world.CreateGameObject("p")->AddComponent<Probe>();
    // The probe's own object is never switched off: being under an inactive parent is enough to
    // disable it, and leaving that parent enables it again.
    p->GetTransform().SetParent(&off->GetTransform());
    EXPECT_EQ(p->disables, 1);
    p->GetTransform().SetParent(nullptr);
    EXPECT_EQ(p->enables, 2);
}

// World placements are kept between reads; each way a placement can change up the chain must show in a
// placement read before the change.
TEST_F(Transforms, AWorldPlacementReadBeforeAChangeUpTheChainFollowsTheChange) {
    struct Case {
        const char* what;
        std::function<void(GameObject& root, GameObject& mid, World& world)> change;
        // Expected world position of the leaf. Before the change it is (3, 1, 0), the sum of root
        // (2, 0), middle (0, 1) and leaf (1, 0).
        Vector3 leafAfter;
    };
    const Case cases[] = {
        {"the root moves",
         [](GameObject& root, GameObject&, World&) {
             root.GetTransform().SetLocalPosition({3, 0, 0});
         },
         {4, 1, 0}},
        {"the middle is put at a world position",
         [](GameObject&, GameObject& mid, World&) {
             mid.GetTransform().SetPosition({0, 3, 0});
         },
         {1, 3, 0}},
        {"the middle turns",
         [](GameObject&, GameObject& mid, World&) {
             // The middle stays at (2, 1) while the leaf's offset turns from (1, 0) to (0, 1),
             // which gives (2, 2).
             mid.GetTransform().SetLocalEulerAngles({0, 0, 90});
         },
         {2, 2, 0}},
        {"the middle turns by a rotation",
         [](GameObject&, GameObject& mid, World&) {
             mid.GetTransform().SetLocalRotation(Quaternion::AngleAxis(180, {0, 0, 1}));
         },
         {1, 1, 0}},
        {"the root grows",
         [](GameObject& root, GameObject&, World&) {
             // The root's scale stretches the offsets below it but not its own position: x = 2 + 2
             // * 1 and y = 2 * 1.
             root.GetTransform().SetLocalScale({2, 2, 1});
         },
         {4, 2, 0}},
        {"a template writes the root's position",
         [](GameObject& root, GameObject&, World&) {
             // Writes through the field's loader and not through a setter, so this path too must
             // make the kept placements below the root stale.
             const FieldInfo* position = Transform::StaticType().FindField("position");
             NoReferences ctx;
             ASSERT_TRUE(position->m_load(&root.GetTransform(), Json::array({0, 5, 0}), ctx));
         },
         {1, 6, 0}},
        {"a clone copies placements into the root",
         [](GameObject& root, GameObject&, World& world) {
             GameObject* other = world.CreateGameObject("other");
             other->GetTransform().SetLocalPosition({-2, 0, 0});
             // Copies field by field from the other object into the root, again without a setter
             // call; the leaf must follow to x = -2 + 1.
             Transform::StaticType().CloneFields(other->GetTransform(), root.GetTransform(), CloneContext{});
         },
         {-1, 1, 0}},
        {"the middle moves under another root, keeping its local placement",
         [](GameObject&, GameObject& mid, World& world) {
             GameObject* other = world.CreateGameObject("other");
             other->GetTransform().SetLocalPosition({0, -4, 0});
             // The middle's local values do not change here, only what is above it: (0, -4) + (0,
             // 1) + (1, 0) = (1, -3).
             mid.GetTransform().SetParent(&other->GetTransform(), false);
         },
         {1, -3, 0}},
        {"the middle leaves for the roots, keeping its local placement",
         [](GameObject&, GameObject& mid, World&) { mid.GetTransform().SetParent(nullptr, false); },
         {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh chain, since the changes move, turn or detach its objects.
        world.Clear();
        GameObject* root = world.CreateGameObject("root");
        root->GetTransform().SetLocalPosition({2, 0, 0});
        GameObject* mid = world.CreateGameObject("mid", &root->GetTransform());
        mid->GetTransform().SetLocalPosition({0, 1, 0});
        GameObject* leaf = world.CreateGameObject("leaf", &mid->GetTransform());
        leaf->GetTransform().SetLocalPosition({1, 0, 0});
        // This read is needed for the test to mean anything: it makes the leaf's world placement a
        // kept one, which the change must then invalidate.
        ExpectNear(leaf->GetTransform().GetPosition(), {3, 1, 0});
        c.change(*root, *mid, world);
        ExpectNear(leaf->GetTransform().GetPosition(), c.leafAfter);
        // The local origin must map to the object's own position, so point conversion may not use
        // an older matrix than GetPosition does.
        ExpectNear(leaf->GetTransform().TransformPoint({0, 0, 0}), c.leafAfter);
    }
}

TEST_F(Transforms, AChainReadOnlyPartWayDownStillFollowsTheNextChange) {
    // each matrix is kept until it or one above it changes: a read of the middle refreshes the root and
    // the middle but not the leaf, and the next change at the root must still reach the leaf
    GameObject* root = world.CreateGameObject("root");
    GameObject* mid = world.CreateGameObject("mid", &root->GetTransform());
    GameObject* leaf = world.CreateGameObject("leaf", &mid->GetTransform());
    leaf->GetTransform().SetLocalPosition({1, 0, 0});
    ExpectNear(leaf->GetTransform().GetPosition(), {1, 0, 0});
    root->GetTransform().SetLocalPosition({0, 2, 0});
    // Leaves the chain half refreshed: root and middle are current, the leaf still holds what was
    // read at (1, 0). A change that stopped at the first stale matrix could go wrong from here.
    ExpectNear(mid->GetTransform().GetPosition(), {0, 2, 0});
    root->GetTransform().SetLocalPosition({0, 5, 0});
    ExpectNear(leaf->GetTransform().GetPosition(), {1, 5, 0});
    // a subtree detached and added elsewhere takes its new parent's placement, however it was read before
    GameObject* other = world.CreateGameObject("other");
    other->GetTransform().SetLocalPosition({-3, 0, 0});
    // Reads the new parent first, so that its own matrix is current when the subtree arrives and
    // only the move can tell the leaf to refresh.
    ExpectNear(other->GetTransform().GetPosition(), {-3, 0, 0});
    mid->GetTransform().SetParent(&other->GetTransform(), false);
    // The old root's y of 5 no longer counts: -3 from the new parent plus the leaf's own 1 gives
    // -2.
    ExpectNear(leaf->GetTransform().GetPosition(), {-2, 0, 0});
}

TEST_F(Transforms, FindsDescendantsByPath) {
    GameObject* root = world.CreateGameObject("root");
    GameObject* body = world.CreateGameObject("body", &root->GetTransform());
    GameObject* arm = world.CreateGameObject("arm", &body->GetTransform());
    EXPECT_EQ(root->GetTransform().Find("body/arm"), &arm->GetTransform());
    // A path whose first part exists but whose last does not gives null, not the deepest match.
    EXPECT_EQ(root->GetTransform().Find("body/leg"), nullptr);
    EXPECT_EQ(root->GetTransform().Find(""), &root->GetTransform());
}

TEST(Quaternion, EulerAnglesRoundTripForTheZXYConvention) {
    for (Vector3 e : {Vector3{0, 0, 90}, Vector3{10, 20, 30}, Vector3{0, 180, 0}, Vector3{350, 10, 5}}) {
        Quaternion q = Quaternion::Euler(e);
        // Compares what the rotations do to a vector and not the angles, because different angle
        // triples can describe the same rotation, such as 350 and -10 degrees.
        Quaternion back = Quaternion::Euler(q.ToEuler());
        Vector3 v{1, 2, 3};
        Vector3 a = q.Rotate(v), b = back.Rotate(v);
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
}

TEST(CameraConversion, MapsScreenCornersToTheVisibleWorldRectAndBack) {
    HeadlessApp app(1.0f / 60, 1080, 1920);
    auto* cam = app.GetWorld().CreateGameObject("cam")->AddComponent<Camera>();
    cam->GetTransform().SetPosition({1, 2, -10});
    // The size is half the visible height: 20 units over 1920 pixels make 96 pixels per unit, and
    // half the width is 10 * 1080 / 1920 = 5.625 units.
    cam->SetOrthographicSize(10);
    Vector3 lowerLeft = cam->ScreenToWorldPoint({0, 0, 0});
    EXPECT_NEAR(lowerLeft.x, 1 - 10 * 1080.0f / 1920.0f, 1e-4f);
    EXPECT_NEAR(lowerLeft.y, -8, 1e-4f);
    Vector3 center = cam->ScreenToWorldPoint({540, 960, 0});
    EXPECT_NEAR(center.x, 1, 1e-4f);
    EXPECT_NEAR(center.y, 2, 1e-4f);
    // Lies 2.5 units right of and 6 below the camera, so it maps to pixel (540 + 240, 960 - 576) =
    // (780, 384).
    Vector3 back = cam->WorldToScreenPoint({3.5f, -4, 0});
    Vector3 again = cam->ScreenToWorldPoint(back);
    EXPECT_NEAR(again.x, 3.5f, 1e-4f);
    EXPECT_NEAR(again.y, -4, 1e-4f);
    EXPECT_NEAR(cam->PixelsPerUnit(), 96, 1e-4f);
}
