// The physics system: the Box2D world, bodies kept in step with Transforms, contact pairs and their
// delivery, and the queries.

#include "engine/physics/Internal.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace eng {

using physics_detail::Access;
using physics_detail::BodyMode;
using physics_detail::BodyRecord;
using physics_detail::ColliderSlot;
using physics_detail::Pose;

namespace {

// The matrix is a row of masks per layer, kept symmetric.
struct LayerMatrix {
    // Bit b of rows[a] says whether layers a and b collide. SetLayerCollision writes the bit in
    // both rows, so a reader such as ShouldCollide needs to look at one row only.
    std::array<std::uint32_t, 32> rows;
    // Each system keeps the version it last saw and compares it in Sync; a difference makes it
    // refilter its fixtures.
    std::uint32_t version = 0;
    LayerMatrix() { rows.fill(0xffffffffu); }
};
// Built on first use and shared by the PhysicsSystems of all Worlds, so it does not depend on the
// order in which other globals are initialised.
LayerMatrix& Matrix() {
    static LayerMatrix matrix;
    return matrix;
}

// Transform-driven bodies must not be pushed by the simulated ones they touch: a mass this large makes
// them walls to a Dynamic body, and their placement is reset from the Transform every step anyway.
constexpr float kDrivenMass = 1.0e6f;
// Box2D welds points closer than half a slop and asserts on pieces without area; anything this small is
// left out rather than handed over.
constexpr float kMinPointGap = b2_linearSlop;
// Compared with a sum of cross products, which is twice the area, hence the factor 2: the smallest
// piece let through has the area of a square one slop wide.
constexpr float kMinTwiceArea = 2.0f * b2_linearSlop * b2_linearSlop;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

b2Vec2 ToB2(Vector2 v) {
    return {v.x, v.y};
}
Vector2 FromB2(const b2Vec2& v) {
    return {v.x, v.y};
}

// BuildFixtures stores the slot's address in every fixture it makes. The address must stay valid
// while the fixture lives, which is why slots are held by unique_ptr and Remove destroys the
// fixtures before the slot.
ColliderSlot* SlotOf(b2Fixture* fixture) {
    return reinterpret_cast<ColliderSlot*>(fixture->GetUserData().pointer);
}

// Compares what SetTransform is given; the scale is left out because it lives in the fixtures.
// Comparing bits makes a pose holding NaN equal to itself, so it does not count as a new move on
// every sync.
bool SameBits(const Pose& a, const Pose& b) {
    return std::memcmp(&a.position, &b.position, sizeof(Vector2)) == 0 &&
           std::memcmp(&a.angle, &b.angle, sizeof(float)) == 0;
}

bool ScaleChanged(Vector2 a, Vector2 b) {
    // a rotating object's scale wobbles in the last bits; only a real change rebuilds the fixtures
    auto differs = [](float x, float y) { return std::fabs(x - y) > 1e-5f * std::max(1.0f, std::fabs(y)); };
    // The tolerance is relative above 1 and absolute below: 0.001 at a scale of 100, 0.00001 at a
    // scale of 0.5. The second argument is the scale the fixtures were built with, so slow growth
    // adds up against it and does lead to a rebuild in the end.
    return differs(a.x, b.x) || differs(a.y, b.y);
}

// Strict: an object is not its own ancestor. Walks up from `object`, so the cost grows with its
// depth and not with the number of children.
bool IsAncestor(const GameObject* maybeAncestor, const GameObject* object) {
    for (const GameObject* p = object->GetParent(); p; p = p->GetParent())
        if (p == maybeAncestor)
            return true;
    return false;
}

/// Changes when any ancestor of the object changes (whichever object was re-parented).
std::uintptr_t AncestryOf(const GameObject& object) {
    // An object without a parent yields 1. The multiplication makes the order of the ancestors
    // count, so swapping a parent with its grandparent changes the digest as well.
    std::uintptr_t digest = 1;
    for (const GameObject* p = object.GetParent(); p; p = p->GetParent())
        digest = digest * 1000003u ^ reinterpret_cast<std::uintptr_t>(p);
    return digest;
}

/// Weld near points of a convex piece and refuse one without area, so that Box2D never sees either.
int PrepareBox2DPolygon(const ColliderShapes::Polygon& poly, b2Vec2 (&out)[b2_maxPolygonVertices]) {
    // n counts the points kept so far. It cannot pass poly.count, which is at most 8, so `out`
    // does not overflow. For (0,0), (1,0), (1,0.001) the third point lies 0.001 from the second,
    // less than a slop of 0.005, and is dropped; two points remain and the result is 0, which
    // tells the caller to skip the piece.
    int n = 0;
    for (int i = 0; i < poly.count; ++i) {
        const Vector2 v = poly.points[static_cast<std::size_t>(i)];
        bool near = false;
        for (int j = 0; j < n && !near; ++j)
            near = (v - FromB2(out[j])).SqrLength() < kMinPointGap * kMinPointGap;
        // The first point of a close group stands for the group, and the order of the kept points
        // is unchanged, so the outline keeps its winding.
        if (!near)
            out[n++] = ToB2(v);
    }
    if (n < 3)
        return 0;
    float area2 = 0;
    for (int i = 0; i < n; ++i)
        area2 += b2Cross(out[i], out[(i + 1) % n]);
    // The sum is negative for a clockwise piece, so its size is what counts. It also catches three
    // or more distinct points on one line, whose sum is about 0.
    return std::fabs(area2) < kMinTwiceArea ? 0 : n;
}

enum class EventKind { Enter, Stay, Exit };

} // namespace

// ---- the implementation -----------------------------------------------------------------------------

struct PhysicsSystem::Impl final : public b2ContactListener, public b2ContactFilter {
    // One entry per pair of colliders, however many fixtures they have. It is made by the first
    // BeginContact and removed in Deliver alone, so an Exit still owed is not lost when the
    // fixtures go away between steps. The Refs read as nullptr once a collider is destroyed.
    struct Pair {
        Ref<Collider2D> a, b; // a was enabled first
        // A collider made of several pieces can touch with more than one of them. A rebuild of the
        // fixtures takes this to 0 and the next contact update raises it again before Deliver
        // looks, so the pair goes on with Stay.
        int touching = 0;     // touching fixture contacts
        // Whether Enter was sent; Deliver uses it to choose between Enter and Stay.
        bool delivered = false;
        // The kind of callback last sent, so that the Exit matches its Enter even if the trigger
        // flag has changed since.
        bool trigger = false;
    };
    // A snapshot taken before any handler runs. Velocities and contact points are copied out of
    // Box2D here, because a handler may destroy the bodies and contacts they came from.
    struct Event {
        EventKind kind;
        bool trigger;
        Ref<Collider2D> a, b;
        Vector2 velocityA, velocityB;
        int count = 0;
        std::array<Vector2, 2> points{};
        std::array<float, 2> separations{};
        Vector2 normalAToB;
    };

    PhysicsSystem& owner;
    b2World world{b2Vec2(0, 0)};
    // Owned one by one through pointers so that their addresses stay put: slots, Rigidbody2D
    // components, recordOf and the Box2D bodies' user data all point at them. A record lives as
    // long as its object has a registered collider or Rigidbody2D.
    std::vector<std::unique_ptr<BodyRecord>> records;
    // Index into `records` by object; RecordFor and DropRecordIfUnused change the two together.
    std::unordered_map<const GameObject*, BodyRecord*> recordOf;
    // One slot per registered collider. Fixtures hold the address of their slot, so a slot must
    // not be freed before its fixtures.
    std::vector<std::unique_ptr<ColliderSlot>> slots;
    // Only grows. A collider that is disabled and enabled again gets a higher number and so moves
    // behind the others in pairs and query results.
    std::uint64_t nextOrder = 0;
    std::uint32_t matrixVersion = 0;
    std::vector<Pair> pairs;
    std::vector<Event> events;
    // Filled by NeedsBuild and copied into the slot by BuildFixtures, so the two must run back to
    // back for the same slot.
    std::vector<float> scratchKey;
    ColliderShapes scratchShapes;
    // The result of the last CollectAt; the next query overwrites it.
    std::vector<ColliderSlot*> scratchSlots;
    // a fixture was made or refiltered, or a body made, since the last Box2D step (see Step)
    bool structureChanged = true;

    explicit Impl(PhysicsSystem& o) : owner(o) {
        world.SetContactListener(this);
        world.SetContactFilter(this);
        // Box2D's own sleeping knows nothing of moves made from outside; the sync decides instead which
        // Transform-driven bodies sleep through a step, and Dynamic ones never do
        world.SetAllowSleeping(false);
        // There are no fixtures yet, so earlier changes of the matrix call for no refilter.
        matrixVersion = Matrix().version;
    }

    // Clears the pointers that components hold into this system, so that RemoveCollider and
    // RemoveRigidbody find nothing to do for a component that outlives it.
    ~Impl() override {
        // the World frees its objects before its systems; anything left belongs to no frame any more
        for (auto& slot : slots)
            Access::Slot(*slot->collider) = nullptr;
        for (auto& rec : records) {
            if (rec->rigidbody) {
                Access::Record(*rec->rigidbody) = nullptr;
                Access::System(*rec->rigidbody) = nullptr;
            }
        }
    }

    // ---- registration ----

    BodyRecord& RecordFor(GameObject& object) {
        // Finds or makes the object's record. A new one is empty, and the caller must put a
        // collider or rigid body into it: nothing else would lead to its removal. The Box2D body
        // is made later, by Sync.
        auto it = recordOf.find(&object);
        if (it != recordOf.end())
            return *it->second;
        auto rec = std::make_unique<BodyRecord>();
        rec->object = &object;
        BodyRecord& ref = *rec;
        recordOf[&object] = rec.get();
        records.push_back(std::move(rec));
        return ref;
    }

    // After this call the record may be gone, so callers must not touch it again.
    void DropRecordIfUnused(BodyRecord& rec) {
        if (!rec.colliders.empty() || rec.rigidbody)
            return;
        if (rec.body)
            world.DestroyBody(rec.body);
        // The map entry goes first because its key is read from the record that the next line
        // frees.
        recordOf.erase(rec.object);
        std::erase_if(records, [&](const std::unique_ptr<BodyRecord>& r) { return r.get() == &rec; });
    }

    void Add(Collider2D& collider) {
        // Box2D does not allow bodies and fixtures to be made or destroyed while it steps.
        // Handlers may enable and disable colliders freely because Deliver calls them after the
        // step.
        ENGINE_ASSERT(!world.IsLocked(), "a collider was enabled inside a Box2D step");
        auto slot = std::make_unique<ColliderSlot>();
        slot->collider = &collider;
        slot->system = &owner;
        slot->order = ++nextOrder;
        BodyRecord& rec = RecordFor(collider.GetGameObject());
        slot->record = &rec;
        rec.colliders.push_back(slot.get());
        Access::Slot(collider) = slot.get();
        slots.push_back(std::move(slot));
        // the fixtures are made by the next sync, once the fields the caller sets after adding are in
    }

    void Remove(ColliderSlot& slot) {
        ENGINE_ASSERT(!world.IsLocked(), "a collider was disabled inside a Box2D step");
        // Must come before the slot is unlinked: destroying a touching fixture makes Box2D call
        // EndContact, which still reads the slot, its order and its collider. The pair stays in
        // `pairs` with a touching count of 0, and the next Deliver sends the Exit.
        DestroyFixtures(slot);
        BodyRecord& rec = *slot.record;
        std::erase(rec.colliders, &slot);
        Access::Slot(*slot.collider) = nullptr;
        // Frees `slot`; the reference is dead from here on, which is why the record was fetched
        // beforehand.
        std::erase_if(slots, [&](const std::unique_ptr<ColliderSlot>& s) { return s.get() == &slot; });
        DropRecordIfUnused(rec);
    }

    void AddBody(Rigidbody2D& rb) {
        BodyRecord& rec = RecordFor(rb.GetGameObject());
        // The first Rigidbody2D registered on an object wins. The refused one keeps a null record,
        // so its velocity calls touch its own field and no body.
        if (rec.rigidbody && rec.rigidbody != &rb) {
            Log::Warning("\"", rb.GetGameObject().GetName(), "\" has a second Rigidbody2D: it is ignored");
            DropRecordIfUnused(rec);
            return;
        }
        rec.rigidbody = &rb;
        // Makes the next Sync run ApplyMode in full, which sets the body's type and gives a
        // Dynamic body the velocity stored in the component.
        rec.modeApplied = false;
        Access::Record(rb) = &rec;
        Access::System(rb) = &owner;
    }

    void RemoveBody(Rigidbody2D& rb) {
        BodyRecord* rec = Access::Record(rb);
        // Cleared before the early return, so that a second call finds nothing to undo.
        Access::Record(rb) = nullptr;
        Access::System(rb) = nullptr;
        if (!rec || rec->rigidbody != &rb)
            return;
        // Puts the body's velocity by in the component; if it is enabled again as Dynamic,
        // ApplyMode hands it to the body and the motion goes on.
        if (rec->body)
            Access::PendingVelocity(rb) = FromB2(rec->body->GetLinearVelocity());
        // With colliders left, the record lives on and ModeOf now gives Implicit: the object
        // follows its Transform from the next sync. Without any, the record and its body go.
        rec->rigidbody = nullptr;
        rec->modeApplied = false;
        DropRecordIfUnused(*rec);
    }

    // ---- fixtures ----

    void DestroyFixtures(ColliderSlot& slot) {
        // Null until the first sync, but then the slot has no fixtures either and the loop does
        // not use it.
        b2Body* body = slot.record->body;
        for (b2Fixture* f : slot.fixtures)
            body->DestroyFixture(f);
        slot.fixtures.clear();
    }

    // Needs a body, a mode already applied by ApplyMode and the key that NeedsBuild left in
    // scratchKey. It does not set the mass; Sync calls UpdateMass once the object's slots are all
    // done.
    void BuildFixtures(ColliderSlot& slot, const BodyRecord& rec, Vector2 scale) {
        DestroyFixtures(slot);
        // Recorded before the fields are checked: a collider with bad fields then counts as built,
        // and its error is logged once per change instead of on every sync.
        slot.key = scratchKey;
        slot.scale = scale;
        // Taken once per build, so that the fixtures' sensor flag and the kind of callback
        // TriggerNow chooses change together.
        slot.trigger = slot.collider->m_isTrigger;
        slot.built = true;
        slot.skinless = rec.mode == BodyMode::Implicit;
        const std::string error = slot.collider->ShapeError();
        if (!error.empty()) {
            Log::Error("the ", slot.collider->GetType().Name(), " of \"", rec.object->GetName(),
                       "\" takes no part in physics: ", error);
            return;
        }
        scratchShapes.Clear();
        slot.collider->BuildShapes(scale, scratchShapes);
        // Transform-driven bodies touch exactly where their shapes do: no skin around polygons and edges
        const bool skinless = slot.skinless;
        b2FixtureDef def;
        // Box2D works out the mass of a Dynamic body from density and area: a box of 2 by 3 units
        // weighs 6. For an Implicit body UpdateMass replaces the result.
        def.density = 1;
        // A sensor reports that it touches but makes no contact points and no push, which is what
        // the trigger callbacks need.
        def.isSensor = slot.trigger;
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(&slot);
        for (const auto& c : scratchShapes.circles) {
            // Written this way round so that a radius that is not a number is skipped too.
            if (!(c.radius > 0))
                continue;
            b2CircleShape shape;
            shape.m_p = ToB2(c.center);
            shape.m_radius = c.radius;
            def.shape = &shape;
            // Box2D copies the shape into the fixture, so the shape may live on the stack.
            slot.fixtures.push_back(rec.body->CreateFixture(&def));
        }
        for (const auto& poly : scratchShapes.polygons) {
            b2Vec2 points[b2_maxPolygonVertices];
            const int n = PrepareBox2DPolygon(poly, points);
            if (n == 0)
                continue;
            b2PolygonShape shape;
            shape.Set(points, n);
            if (skinless)
                shape.m_radius = 0;
            def.shape = &shape;
            slot.fixtures.push_back(rec.body->CreateFixture(&def));
        }
        for (const auto& s : scratchShapes.segments) {
            // Drops just the segment that is too short; the others of the chain are still built.
            if ((s.b - s.a).SqrLength() < kMinPointGap * kMinPointGap)
                continue;
            b2EdgeShape shape;
            shape.SetTwoSided(ToB2(s.a), ToB2(s.b));
            if (skinless)
                shape.m_radius = 0;
            def.shape = &shape;
            slot.fixtures.push_back(rec.body->CreateFixture(&def));
        }
    }

    // ---- keeping bodies in step with their objects ----

    static BodyMode ModeOf(const BodyRecord& rec) {
        if (!rec.rigidbody)
            return BodyMode::Implicit;
        switch (rec.rigidbody->m_bodyType) {
        case RigidbodyType2D::Dynamic:
            return BodyMode::Dynamic;
        case RigidbodyType2D::Kinematic:
            return BodyMode::Kinematic;
        case RigidbodyType2D::Static:
            return BodyMode::Static;
        }
        // Reached only when m_bodyType holds a value outside the enum; the object is then treated
        // as if it had no Rigidbody2D.
        return BodyMode::Implicit;
    }

    void CreateBody(BodyRecord& rec, const Pose& pose) {
        b2BodyDef def;
        // A starting value only. modeApplied is false below, so the ApplyMode that follows in Sync
        // sets the real type.
        def.type = b2_dynamicBody;
        def.position = ToB2(pose.position);
        def.angle = pose.angle;
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(&rec);
        rec.body = world.CreateBody(&def);
        structureChanged = true;
        // The body is made at this pose, so Sync sees no move and does not place it a second time.
        rec.placed = pose;
        rec.isPlaced = true;
        rec.modeApplied = false;
    }

    /// Applies the kind of body and the rigid body's settings; returns whether the mass must be set again.
    bool ApplyMode(BodyRecord& rec) {
        const BodyMode mode = ModeOf(rec);
        const Rigidbody2D* rb = rec.rigidbody;
        const bool simulated = rb ? rb->m_simulated : true;
        // An Implicit body takes its angle from the Transform, so contacts must not turn it.
        const bool freeze = mode == BodyMode::Implicit || (rb && rb->m_freezeRotation);
        const float gravity = mode == BodyMode::Dynamic ? rb->m_gravityScale : 0.0f;
        bool massChanged = false;
        if (!rec.modeApplied || rec.mode != mode) {
            rec.mode = mode;
            const b2BodyType type = mode == BodyMode::Kinematic ? b2_kinematicBody
                                    : mode == BodyMode::Static  ? b2_staticBody
                                                                : b2_dynamicBody;
            // Changing the type makes Box2D drop the body's contacts, so it is done only for a
            // real change. The pairs outlast this, since contacts found again in the same step
            // restore their count.
            if (rec.body->GetType() != type)
                rec.body->SetType(type);
            // Motion from the former kind must not carry over; a Dynamic body starts from the
            // velocity stored in its component instead.
            rec.body->SetLinearVelocity(b2Vec2(0, 0));
            rec.body->SetAngularVelocity(0);
            if (mode == BodyMode::Dynamic)
                rec.body->SetLinearVelocity(ToB2(Access::PendingVelocity(*rec.rigidbody)));
            // the settings below are applied afresh after a change of kind
            rec.modeApplied = true;
            // Each remembered value is set to differ from the wanted one so that the comparisons
            // below fail and Box2D is told. A wanted gravity scale of 1, for instance, is
            // remembered as 2.
            rec.freezeRotation = !freeze;
            rec.simulated = !simulated;
            rec.gravityScale = gravity + 1;
            // The position remembered under the former kind would give a false velocity for the
            // first step.
            rec.hasStepPosition = false;
            massChanged = true;
        }
        if (rec.freezeRotation != freeze) {
            rec.freezeRotation = freeze;
            rec.body->SetFixedRotation(freeze);
            // SetFixedRotation makes Box2D recompute the mass from the fixtures, which would wipe
            // out the large mass of an Implicit body.
            massChanged = true;
        }
        if (rec.simulated != simulated) {
            rec.simulated = simulated;
            // Disabling takes the body's fixtures out of Box2D's broad phase and ends its
            // contacts, so its pairs get their Exit from the next Deliver.
            rec.body->SetEnabled(simulated);
        }
        if (rec.gravityScale != gravity) {
            rec.gravityScale = gravity;
            rec.body->SetGravityScale(gravity);
        }
        return massChanged;
    }

    // Must run after any change of fixtures, type or fixed rotation, because Box2D recomputes the
    // mass on its own at those points and would leave an Implicit body as light as its area.
    void UpdateMass(BodyRecord& rec) {
        if (rec.mode == BodyMode::Implicit) {
            b2MassData mass;
            mass.mass = kDrivenMass;
            mass.center = b2Vec2(0, 0);
            mass.I = 0;
            rec.body->SetMassData(&mass);
        } else {
            rec.body->ResetMassData();
        }
    }

    bool NeedsBuild(ColliderSlot& slot, Vector2 scale) {
        // Filled before the first return, because BuildFixtures copies the key also for a slot
        // that was not built yet.
        scratchKey.clear();
        slot.collider->AppendShapeKey(scratchKey);
        if (!slot.built)
            return true;
        // bitwise, so that a field that is not a number does not rebuild (and log) on every step
        if (scratchKey.size() != slot.key.size() ||
            std::memcmp(scratchKey.data(), slot.key.data(), scratchKey.size() * sizeof(float)) != 0)
            return true;
        // Kept out of the key because it needs a tolerance, while the fields are compared exactly.
        return ScaleChanged(scale, slot.scale);
    }

    // Brings bodies and fixtures in line with the objects. The order matters: the body must exist
    // before its mode is applied, the mode decides the skin of the fixtures, and the fixtures
    // decide the mass. Queries pass forStep as false: they move and rebuild, but leave sleeping,
    // step velocities and the `changed` flag to the next real step.
    void Sync(bool forStep, float dt) {
        ENGINE_ASSERT(!world.IsLocked(), "physics was synced inside a Box2D step");
        const bool refilterAll = matrixVersion != Matrix().version;
        matrixVersion = Matrix().version;
        for (auto& recPtr : records) {
            BodyRecord& rec = *recPtr;
            const Affine3 matrix = rec.object->GetTransform().GetLocalToWorld();
            // The pose is worked out again only when the matrix differs in some bit, which spares
            // the work for objects that stand still.
            if (!rec.hasPose || std::memcmp(&matrix, &rec.poseMatrix, sizeof matrix) != 0) {
                rec.poseMatrix = matrix;
                rec.poseOfMatrix = physics_detail::ComputePose(matrix);
                rec.hasPose = true;
            }
            const Pose pose = rec.poseOfMatrix;
            if (!rec.body)
                CreateBody(rec, pose);
            bool massChanged = ApplyMode(rec);
            // Accumulates, and is cleared only by a step: a change first noticed by a query must
            // still wake the body in the step that follows.
            rec.changed = rec.changed || massChanged;
            bool refilter = refilterAll;
            const std::uintptr_t ancestry = AncestryOf(*rec.object);
            // Both are inputs of ShouldCollide, so a change in either can let pairs in or rule
            // them out. The new layer is stored before Box2D asks the filter again.
            if (rec.layer != rec.object->GetLayer() || rec.ancestry != ancestry) {
                rec.layer = rec.object->GetLayer();
                rec.ancestry = ancestry;
                refilter = true;
            }
            for (ColliderSlot* slot : rec.colliders) {
                // Implicit bodies use shapes without skin, so a change to or from that kind needs
                // new fixtures even if the fields are the same.
                if (NeedsBuild(*slot, pose.scale) || slot->skinless != (rec.mode == BodyMode::Implicit)) {
                    BuildFixtures(*slot, rec, pose.scale);
                    massChanged = true;
                    structureChanged = true;
                } else if (refilter) {
                    // Flags the fixture's contacts to be filtered again and has the broad phase
                    // look for new partners. The shapes stay as they are.
                    for (b2Fixture* f : slot->fixtures)
                        f->Refilter();
                    structureChanged = true;
                }
            }
            if (massChanged)
                UpdateMass(rec);
            rec.changed = rec.changed || massChanged || refilter;

            // For a Dynamic body `placed` is what WriteBack read from the Transform, so a
            // difference means that code moved the object, and the body jumps there. Its velocity
            // is kept.
            if (!rec.isPlaced || !SameBits(pose, rec.placed)) {
                rec.body->SetTransform(ToB2(pose.position), pose.angle);
                rec.changed = true;
            }
            rec.placed = pose;
            rec.isPlaced = true;
            if (rec.mode == BodyMode::Dynamic) {
                if (forStep) {
                    // it may have slept while it was driven by its Transform
                    rec.body->SetAwake(true);
                    rec.changed = false;
                    // Taken before the step, since the solver changes it on impact; Collision2D
                    // reports the speed at which the objects met.
                    rec.velocity = FromB2(rec.body->GetLinearVelocity());
                    // WriteBack applies the turn made since this angle and not the angle itself.
                    rec.angleBeforeStep = rec.body->GetAngle();
                }
            } else {
                if (rec.mode != BodyMode::Static) {
                    // The position comes from the Transform alone; a velocity left on the body
                    // would move it on top of that during the step.
                    rec.body->SetLinearVelocity(b2Vec2(0, 0));
                    rec.body->SetAngularVelocity(0);
                }
                if (forStep) {
                    // every awake body is an island of its own in the step: still ones sleep
                    if (rec.mode != BodyMode::Static)
                        rec.body->SetAwake(rec.changed);
                    rec.changed = false;
                    // The body's own velocity is 0, so the speed reported in collisions is derived
                    // from the move since the last step: from x = 1 to x = 1.5 in 0.1 seconds
                    // gives 5 units per second. The first step after the body is made or changes
                    // its kind reports 0.
                    rec.velocity =
                        rec.hasStepPosition && dt > 0 ? (pose.position - rec.stepPosition) / dt : Vector2{};
                    rec.stepPosition = pose.position;
                    rec.hasStepPosition = true;
                }
            }
        }
    }

    void WriteBack() {
        for (auto& recPtr : records) {
            BodyRecord& rec = *recPtr;
            if (rec.mode != BodyMode::Dynamic || !rec.simulated)
                continue;
            Transform& t = rec.object->GetTransform();
            const b2Vec2 p = rec.body->GetPosition();
            // Only the turn of this step is added to the Transform's rotation, so a tilt about x
            // or y is kept. From 0.5 to 0.6 radians, for instance, it adds about 5.7 degrees about
            // z.
            const float turn = rec.body->GetAngle() - rec.angleBeforeStep;
            // A body that did not move leaves its Transform untouched, so the matrix comparison in
            // Sync still finds it unchanged.
            if (p.x == rec.placed.position.x && p.y == rec.placed.position.y && turn == 0)
                continue;
            const Vector3 current = t.GetPosition();
            // Box2D knows no z, so the object's depth is carried over.
            t.SetPosition({p.x, p.y, current.z});
            if (turn != 0)
                t.SetRotation(Quaternion::AngleAxis(turn * kRad2Deg, {0, 0, 1}) * t.GetRotation());
            // what the Transform now says, so that the next sync sees no move made by code
            rec.placed = physics_detail::ComputePose(t);
        }
    }

    // ---- Box2D callbacks: bookkeeping only, no game code runs in here ----

    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        const ColliderSlot* a = SlotOf(fa);
        const ColliderSlot* b = SlotOf(fb);
        const BodyRecord* ra = a->record;
        const BodyRecord* rb = b->record;
        if ((Matrix().rows[static_cast<std::size_t>(ra->layer)] & (1u << rb->layer)) == 0)
            return false;
        // Box2D hands over the two fixtures in an order of its own, so the ancestry is tested both
        // ways.
        return !IsAncestor(ra->object, rb->object) && !IsAncestor(rb->object, ra->object);
    }

    // Compares ids and not addresses, because a pair may still name a destroyed collider until the
    // next Deliver removes it. The result points into `pairs` and holds until that vector changes.
    Pair* FindPair(const Collider2D* a, const Collider2D* b) {
        const ObjectId ia = a->GetId(), ib = b->GetId();
        // either way round: a collider disabled and enabled again between steps is enabled later
        for (Pair& p : pairs)
            if ((p.a.GetId() == ia && p.b.GetId() == ib) || (p.a.GetId() == ib && p.b.GetId() == ia))
                return &p;
        return nullptr;
    }

    // Called once per pair of fixtures that starts touching. The count goes to an entry that may
    // already exist: from another piece of the same colliders, or from before a rebuild.
    void BeginContact(b2Contact* contact) override {
        ColliderSlot* a = SlotOf(contact->GetFixtureA());
        ColliderSlot* b = SlotOf(contact->GetFixtureB());
        // Box2D's A and B follow no order of ours; sorting by enable order makes `a` the side that
        // Deliver calls first.
        if (a->order > b->order)
            std::swap(a, b);
        if (Pair* p = FindPair(a->collider, b->collider)) {
            ++p->touching;
            return;
        }
        Pair p;
        p.a = a->collider;
        p.b = b->collider;
        p.touching = 1;
        pairs.push_back(p);
    }

    // Comes from Box2D's contact update, but also straight from destroying fixtures or disabling a
    // body between steps, so it must do no more than count.
    void EndContact(b2Contact* contact) override {
        ColliderSlot* a = SlotOf(contact->GetFixtureA());
        ColliderSlot* b = SlotOf(contact->GetFixtureB());
        if (a->order > b->order)
            std::swap(a, b);
        // The entry stays at 0 for Deliver to judge. If two pieces of a collider touch a wall and
        // one lets go, the count falls from 2 to 1 and the pair goes on with Stay.
        if (Pair* p = FindPair(a->collider, b->collider); p && p->touching > 0)
            --p->touching;
    }

    void PreSolve(b2Contact* contact, const b2Manifold*) override {
        // only a simulated body responds to a contact; two bodies placed from outside merely touch
        const BodyRecord* ra = SlotOf(contact->GetFixtureA())->record;
        const BodyRecord* rb = SlotOf(contact->GetFixtureB())->record;
        // Holds for the current update only, since Box2D enables the contact again on the next
        // one. The contact still counts as touching, so its callbacks come as usual.
        if (ra->mode != BodyMode::Dynamic && rb->mode != BodyMode::Dynamic)
            contact->SetEnabled(false);
    }

    // ---- stepping and delivery ----

    void Step(float dt) {
        // Comes first: it makes the bodies, decides which of them sleep and takes the velocities
        // from before the step.
        Sync(true, dt);
        // Box2D looks for new pairs before a step only after fixtures were made or bodies moved; pairs
        // let in by a refilter (layers, parents) would otherwise start one step late. Its contact manager
        // is the only way in.
        b2ContactManager& contacts = const_cast<b2ContactManager&>(world.GetContactManager());
        contacts.FindNewContacts();
        if (StepCanChangeAnything()) {
            if (std::any_of(records.begin(), records.end(),
                            [](const auto& rec) { return rec->mode == BodyMode::Dynamic; })) {
                world.Step(dt, kVelocityIterations, kPositionIterations);
            } else {
                // Bodies placed by their Transforms stand still inside Box2D (no velocity, no gravity,
                // no contact that pushes: see PreSolve), so all a step would do for them is update the
                // contacts, which is Collide; the rest is integrating zeros and timing every stage of it
                contacts.Collide();
            }
            structureChanged = false;
        }
        // Transforms are written before any handler runs, so handlers see where the step left the
        // objects. Both calls are made even when Box2D was skipped: pairs at rest still need their
        // Stay, and pairs ended by a disabled collider their Exit.
        WriteBack();
        Deliver();
    }

    /// False when a Box2D step would leave everything as it is: it updates only the contacts of awake
    /// bodies that are not static (and contacts flagged by a refilter), and it moves only awake bodies.
    /// Still bodies sleep (see Sync), so a board where nothing moves, before the run and after it, skips
    /// Box2D's whole step, most of which is timing its own stages.
    bool StepCanChangeAnything() const {
        if (structureChanged)
            return true;
        // Sync has just woken the Dynamic bodies, so one of them is enough to make every step run.
        for (const auto& rec : records)
            if (rec->body && rec->body->IsAwake() && rec->body->GetType() != b2_staticBody)
                return true;
        return false;
    }

    static bool TriggerNow(const Pair& p, Collider2D* a, Collider2D* b) {
        const ColliderSlot* sa = Access::Slot(*a);
        const ColliderSlot* sb = Access::Slot(*b);
        // A collider that was disabled has no slot to ask, so its last delivered kind serves for
        // the Exit.
        if (!sa || !sb)
            return p.trigger;
        return sa->trigger || sb->trigger;
    }

    // Walks the contacts of a's body and picks those between exactly these two colliders. Points
    // from several fixture contacts are gathered until there are two.
    void FillContacts(Event& ev, const ColliderSlot& sa, const ColliderSlot& sb) {
        for (b2ContactEdge* edge = sa.record->body->GetContactList(); edge && ev.count < 2;
             edge = edge->next) {
            b2Contact* c = edge->contact;
            if (!c->IsTouching())
                continue;
            const ColliderSlot* fa = SlotOf(c->GetFixtureA());
            const ColliderSlot* fb = SlotOf(c->GetFixtureB());
            // Box2D's normal points from its fixture A to its fixture B. When A belongs to our b,
            // the normal is reversed so that it runs from a to b.
            bool flipped;
            if (fa == &sa && fb == &sb)
                flipped = false;
            else if (fa == &sb && fb == &sa)
                flipped = true;
            else
                continue;
            b2WorldManifold wm;
            c->GetWorldManifold(&wm);
            const int n = c->GetManifold()->pointCount;
            // One normal serves all points of the event; with several fixture contacts the last
            // one read sets it.
            ev.normalAToB = flipped ? -FromB2(wm.normal) : FromB2(wm.normal);
            for (int i = 0; i < n && ev.count < 2; ++i) {
                ev.points[static_cast<std::size_t>(ev.count)] = FromB2(wm.points[i]);
                ev.separations[static_cast<std::size_t>(ev.count)] = wm.separations[i];
                ++ev.count;
            }
        }
    }

    void Push(EventKind kind, bool trigger, Collider2D* a, Collider2D* b) {
        Event ev{};
        ev.kind = kind;
        ev.trigger = trigger;
        ev.a = a;
        ev.b = b;
        // Null when the collider was disabled since the last step; its velocity then stays 0 and
        // no contact points are looked up.
        const ColliderSlot* sa = Access::Slot(*a);
        const ColliderSlot* sb = Access::Slot(*b);
        if (sa)
            ev.velocityA = sa->record->velocity;
        if (sb)
            ev.velocityB = sb->record->velocity;
        if (!trigger && kind != EventKind::Exit && sa && sb)
            FillContacts(ev, *sa, *sb);
        events.push_back(ev);
    }

    // Works in two passes. The first turns the pairs into events and updates them without running
    // game code; the second calls the handlers. A handler that disables a collider changes `pairs`
    // through EndContact, so the two must not be mixed.
    void Deliver() {
        events.clear();
        // Erasing moves the next pair to index i, so i advances only when the pair stays.
        for (std::size_t i = 0; i < pairs.size();) {
            Pair& p = pairs[i];
            Collider2D* a = p.a.Get();
            Collider2D* b = p.b.Get();
            if (!a || !b) {
                // a destroyed collider leaves silently: nobody is told about an object that is gone
                pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            const bool trigger = TriggerNow(p, a, b);
            if (p.touching > 0) {
                if (!p.delivered) {
                    Push(EventKind::Enter, trigger, a, b);
                } else if (trigger != p.trigger) {
                    // The old kind is closed before the new one opens: a collider that becomes a
                    // trigger while touching causes OnCollisionExit2D and then OnTriggerEnter2D in
                    // the same step.
                    Push(EventKind::Exit, p.trigger, a, b);
                    Push(EventKind::Enter, trigger, a, b);
                } else {
                    Push(EventKind::Stay, trigger, a, b);
                }
                p.delivered = true;
                p.trigger = trigger;
                ++i;
                continue;
            }
            if (p.delivered) {
                Push(EventKind::Exit, p.trigger, a, b);
            } else {
                // touched and let go within one step: still worth both calls
                Push(EventKind::Enter, trigger, a, b);
                Push(EventKind::Exit, trigger, a, b);
            }
            pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // handlers may create, disable or destroy anything: every call re-checks what it touches
        for (std::size_t i = 0; i < events.size(); ++i) {
            // A copy, because a handler could lead to a change of `events` and a reference into it
            // would not survive that.
            const Event ev = events[i];
            DeliverSide(ev, true);
            DeliverSide(ev, false);
        }
        events.clear();
    }

    // Calls one side's components. `own` is the collider on the receiving object, `other` the one
    // it is told about; both are looked up anew, since the call for the first side may have
    // destroyed either.
    void DeliverSide(const Event& ev, bool sideA) {
        Ref<Collider2D> ownRef = sideA ? ev.a : ev.b;
        Ref<Collider2D> otherRef = sideA ? ev.b : ev.a;
        Collider2D* own = ownRef.Get();
        Collider2D* other = otherRef.Get();
        // a collider that left the simulation (disabled, its object switched off) hears nothing more
        if (!own || !other || !Access::Slot(*own) || !own->GetGameObject().IsActiveInHierarchy())
            return;
        Ref<GameObject> objectRef(&own->GetGameObject());
        Collision2D collision;
        // Trigger callbacks receive just the other collider, so the collision is left empty for
        // them.
        if (!ev.trigger) {
            collision.collider = other;
            collision.gameObject = &other->GetGameObject();
            collision.rigidbody = other->GetAttachedRigidbody();
            collision.ownCollider = own;
            const Vector2 vOwn = sideA ? ev.velocityA : ev.velocityB;
            const Vector2 vOther = sideA ? ev.velocityB : ev.velocityA;
            // Seen from the receiver: with the other object moving at 3 along x and this one at 1,
            // it is 2.
            collision.relativeVelocity = vOther - vOwn;
            collision.contactCount = ev.count;
            // The receiver expects the normal to point towards itself. For side a that is from b
            // to a, the reverse of the stored one.
            const Vector2 normal = sideA ? -ev.normalAToB : ev.normalAToB;
            for (int i = 0; i < ev.count; ++i)
                collision.contacts[static_cast<std::size_t>(i)] = {
                    ev.points[static_cast<std::size_t>(i)], normal,
                    ev.separations[static_cast<std::size_t>(i)]};
        }
        // Fixed before the first call, so components that a handler adds do not hear of this
        // event.
        const std::size_t count = own->GetGameObject().GetComponents().size();
        for (std::size_t i = 0; i < count; ++i) {
            GameObject* object = objectRef.Get();
            other = otherRef.Get();
            // The previous handler may have destroyed or deactivated the object, destroyed the
            // other collider or removed components; delivery to this side then stops.
            if (!object || !other || !object->IsActiveInHierarchy() || i >= object->GetComponents().size())
                return;
            Component* c = object->GetComponents()[i].get();
            if (ev.trigger) {
                switch (ev.kind) {
                case EventKind::Enter:
                    c->OnTriggerEnter2D(other);
                    break;
                case EventKind::Stay:
                    c->OnTriggerStay2D(other);
                    break;
                case EventKind::Exit:
                    c->OnTriggerExit2D(other);
                    break;
                }
            } else {
                switch (ev.kind) {
                case EventKind::Enter:
                    c->OnCollisionEnter2D(collision);
                    break;
                case EventKind::Stay:
                    c->OnCollisionStay2D(collision);
                    break;
                case EventKind::Exit:
                    c->OnCollisionExit2D(collision);
                    break;
                }
            }
        }
    }

    // ---- queries ----

    /// Every collider of `mask` whose fixtures contain the point, in enable order, into scratchSlots.
    void CollectAt(Vector2 point, LayerMask mask) {
        struct Query final : b2QueryCallback {
            b2Vec2 point;
            LayerMask mask;
            std::vector<ColliderSlot*>* found;
            bool ReportFixture(b2Fixture* fixture) override {
                ColliderSlot* slot = SlotOf(fixture);
                // The box query goes by Box2D's enlarged bounding boxes, so the exact test is
                // still needed. Returning true means go on searching.
                if ((mask & (1u << slot->record->layer)) == 0 || !fixture->TestPoint(point))
                    return true;
                // Pieces of one collider share edges, so a point on such an edge lies in two
                // fixtures of the same slot.
                if (std::find(found->begin(), found->end(), slot) == found->end())
                    found->push_back(slot);
                return true;
            }
        } query;
        query.point = ToB2(point);
        query.mask = mask;
        query.found = &scratchSlots;
        scratchSlots.clear();
        b2AABB box;
        box.lowerBound = query.point - b2Vec2(b2_epsilon, b2_epsilon);
        box.upperBound = query.point + b2Vec2(b2_epsilon, b2_epsilon);
        world.QueryAABB(&query, box);
        std::sort(scratchSlots.begin(), scratchSlots.end(),
                  [](const ColliderSlot* x, const ColliderSlot* y) { return x->order < y->order; });
    }

    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, LayerMask mask) {
        ENGINE_ASSERT(distance >= 0, "a ray's distance must be at least 0");
        Sync(false, 0);
        RaycastHit2D hit;
        const Vector2 unit = direction.Normalized();
        // Box2D's ray test does not report a shape the ray starts in, so the origin is tested on
        // its own. The earliest enabled collider wins, with distance and fraction left at 0.
        CollectAt(origin, mask);
        if (!scratchSlots.empty()) {
            hit.collider = scratchSlots.front()->collider;
            hit.point = origin;
            hit.normal = -unit;
            return hit;
        }
        // Without a direction or a length there is nothing to cast; the origin test above was the
        // whole query.
        if (unit.SqrLength() == 0 || distance == 0)
            return hit;
        // Also turns the default infinite distance into a finite end point; infinity times a 0
        // component of the direction would not be a number.
        const float length = std::min(distance, Physics2D::kMaxRayLength);
        struct Cast final : b2RayCastCallback {
            LayerMask mask;
            ColliderSlot* best = nullptr;
            // Above the 0 to 1 that Box2D reports, so the first fixture is taken by the first
            // comparison and `best` is set before the tie test reads it.
            float fraction = 2;
            b2Vec2 point, normal;
            float ReportFixture(b2Fixture* fixture, const b2Vec2& p, const b2Vec2& n, float f) override {
                ColliderSlot* slot = SlotOf(fixture);
                if ((mask & (1u << slot->record->layer)) == 0)
                    return -1; // not this one, go on as if it were not there
                // Box2D reports fixtures in no useful order. At equal distance the collider
                // enabled first wins, as in the point queries.
                if (f < fraction || (f == fraction && slot->order < best->order)) {
                    best = slot;
                    fraction = f;
                    point = p;
                    normal = n;
                }
                return f; // nothing farther than this can be first
            }
        } cast;
        cast.mask = mask;
        world.RayCast(&cast, ToB2(origin), ToB2(origin + unit * length));
        if (!cast.best)
            return hit;
        hit.collider = cast.best->collider;
        hit.point = FromB2(cast.point);
        hit.normal = FromB2(cast.normal);
        hit.fraction = cast.fraction;
        // The fraction refers to the length after the cut: for an infinite ray a fraction of
        // 0.00001 means 10 units.
        hit.distance = cast.fraction * length;
        return hit;
    }
};

// ---- registration entry points ----------------------------------------------------------------------

namespace physics_detail {

void AddCollider(PhysicsSystem& system, Collider2D& collider) {
    // A collider that already has a slot is left alone, so calling this twice does not register it
    // twice.
    if (Access::Slot(collider))
        return;
    Access::Impl(system).Add(collider);
}

void RemoveCollider(Collider2D& collider) {
    // The slot knows its system, so the collider's World is not needed here. Remove clears the
    // pointer, which makes a second call do nothing.
    ColliderSlot* slot = Access::Slot(collider);
    if (!slot)
        return;
    Access::Impl(*slot->system).Remove(*slot);
}

void AddRigidbody(PhysicsSystem& system, Rigidbody2D& body) {
    if (Access::Record(body))
        return;
    Access::Impl(system).AddBody(body);
}

void RemoveRigidbody(Rigidbody2D& body) {
    // Null when the body was not registered, was refused as a second one or has been removed
    // before.
    if (PhysicsSystem* system = Access::System(body))
        Access::Impl(*system).RemoveBody(body);
}

} // namespace physics_detail

// ---- PhysicsSystem ----------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem() : m_impl(std::make_unique<Impl>(*this)) {}

PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Physics)
        return;
    const float dt = Time::DeltaTime();
    // frozen game time: no simulation and no contacts, as if no physics time passed
    if (dt > 0)
        Simulate(dt);
}

// The casts recognise a component only while it has not yet been destroyed down to its Component
// base, so the call must come before that. Components of other types pass through, and so do
// colliders and bodies already removed.
void PhysicsSystem::OnComponentDestroyed(Component& component) {
    if (auto* collider = dynamic_cast<Collider2D*>(&component))
        physics_detail::RemoveCollider(*collider);
    else if (auto* body = dynamic_cast<Rigidbody2D*>(&component))
        physics_detail::RemoveRigidbody(*body);
}

void PhysicsSystem::SetGravity(Vector2 gravity) {
    // Reaches Dynamic bodies only, through their gravity scale; ApplyMode gives the other kinds a
    // scale of 0.
    m_impl->world.SetGravity(ToB2(gravity));
}

Vector2 PhysicsSystem::GetGravity() const {
    return FromB2(m_impl->world.GetGravity());
}

void PhysicsSystem::Simulate(float dt) {
    // Velocities of Transform-driven bodies are divided by dt, and a step that is not finite would
    // spoil every position.
    ENGINE_ASSERT(dt > 0 && std::isfinite(dt), "a physics step must be longer than 0");
    m_impl->Step(dt);
}

void PhysicsSystem::SyncTransforms() {
    m_impl->Sync(false, 0);
}

RaycastHit2D PhysicsSystem::Raycast(Vector2 origin, Vector2 direction, float distance, LayerMask mask) {
    return m_impl->Raycast(origin, direction, distance, mask);
}

Collider2D* PhysicsSystem::OverlapPoint(Vector2 point, LayerMask mask) {
    m_impl->Sync(false, 0);
    m_impl->CollectAt(point, mask);
    return m_impl->scratchSlots.empty() ? nullptr : m_impl->scratchSlots.front()->collider;
}

int PhysicsSystem::OverlapPointAll(Vector2 point, std::vector<Collider2D*>& out, LayerMask mask) {
    m_impl->Sync(false, 0);
    m_impl->CollectAt(point, mask);
    // Earlier contents of `out` are kept; the returned count covers this call's finds only.
    for (ColliderSlot* slot : m_impl->scratchSlots)
        out.push_back(slot->collider);
    return static_cast<int>(m_impl->scratchSlots.size());
}

int PhysicsSystem::BodyCount() const {
    // Bodies are made by Sync, so an object whose collider was just enabled is not counted until
    // the next step, query or SyncTransforms.
    return m_impl->world.GetBodyCount();
}

int PhysicsSystem::FixtureCount() const {
    int n = 0;
    for (const auto& slot : m_impl->slots)
        n += static_cast<int>(slot->fixtures.size());
    return n;
}

// ---- Rigidbody2D ------------------------------------------------------------------------------------

Vector2 Rigidbody2D::GetVelocity() const {
    // Before the first sync, and for kinds other than Dynamic, the answer is the value last stored
    // in the component.
    if (m_record && m_record->body && m_record->mode == BodyMode::Dynamic)
        return FromB2(m_record->body->GetLinearVelocity());
    return m_velocity;
}

void Rigidbody2D::SetVelocity(Vector2 velocity) {
    // Stored in any case: ApplyMode reads it when the body is made or becomes Dynamic.
    m_velocity = velocity;
    if (m_record && m_record->body && m_record->mode == BodyMode::Dynamic)
        m_record->body->SetLinearVelocity(ToB2(velocity));
}

// ---- Physics2D --------------------------------------------------------------------------------------

void Physics2D::SetLayerCollision(int a, int b, bool collide) {
    ENGINE_ASSERT(a >= 0 && a <= 31 && b >= 0 && b <= 31, "layers run from 0 to 31");
    auto& m = Matrix();
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    if (collide) {
        // Both rows are changed to keep the matrix symmetric: for layers 3 and 5, bit 5 of row 3
        // and bit 3 of row 5. With a equal to b the same bit is written twice, which does no harm.
        m.rows[ua] |= 1u << b;
        m.rows[ub] |= 1u << a;
    } else {
        m.rows[ua] &= ~(1u << b);
        m.rows[ub] &= ~(1u << a);
    }
    // Takes effect at each system's next Sync. It is raised even if the bit was already as wanted,
    // at the cost of one needless refilter.
    ++m.version;
}

bool Physics2D::GetLayerCollision(int a, int b) {
    ENGINE_ASSERT(a >= 0 && a <= 31 && b >= 0 && b <= 31, "layers run from 0 to 31");
    return (Matrix().rows[static_cast<std::size_t>(a)] & (1u << b)) != 0;
}

void Physics2D::ResetLayerCollisions() {
    Matrix().rows.fill(0xffffffffu);
    // Without this, systems would go on with the contacts they filtered by the old matrix.
    ++Matrix().version;
}

std::uint32_t Physics2D::LayerCollisionVersion() {
    return Matrix().version;
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, LayerMask mask) {
    // Goes to the World that is current at the time of the call; GetSystem makes its PhysicsSystem
    // if there is none yet.
    return World::Current().GetSystem<PhysicsSystem>().Raycast(origin, direction, distance, mask);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, LayerMask mask) {
    return World::Current().GetSystem<PhysicsSystem>().OverlapPoint(point, mask);
}

int Physics2D::OverlapPointAll(Vector2 point, std::vector<Collider2D*>& out, LayerMask mask) {
    return World::Current().GetSystem<PhysicsSystem>().OverlapPointAll(point, out, mask);
}

void Physics2D::SetGravity(Vector2 gravity) {
    // Sets the gravity of the current World only, unlike the layer matrix, which all Worlds share.
    World::Current().GetSystem<PhysicsSystem>().SetGravity(gravity);
}

Vector2 Physics2D::GetGravity() {
    return World::Current().GetSystem<PhysicsSystem>().GetGravity();
}

} // namespace eng
