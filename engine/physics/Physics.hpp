#pragma once
// 2D physics on Box2D: colliders, rigid bodies, contacts between objects, ray casts and point tests.
//
// Bodies. Every object with an enabled collider gets one Box2D body; its colliders become the body's
// fixtures. Without a Rigidbody2D the body follows the object's Transform: it is placed from the
// Transform before every step and never written back, so objects moved by tweens or by code make
// contacts with still ones. (Box2D pairs two bodies only when one of them is dynamic, so these bodies are
// zero-gravity dynamic bodies of fixed rotation and a very large mass: a Dynamic Rigidbody2D bounces off
// them as off a wall, though without Box2D's continuous collision: give a thin wall that fast bodies hit
// a Static Rigidbody2D.) A Dynamic Rigidbody2D is simulated and writes its position and rotation back to
// the Transform after the step; Kinematic and Static ones follow the Transform. A Rigidbody2D affects the
// colliders of its own object only; a child object with colliders has its own body.
//
// Shapes. A collider's fields are in the object's local space; the object's world scale (including
// mirroring by a negative scale or a half turn about x or y) is baked into the fixtures and its rotation
// about z becomes the body's angle. Skew from rotated parents with a non-uniform scale is dropped.
// Fixtures are rebuilt when the fields, the scale or the kind of body change (a change of layer or of
// parents only refilters them); a rebuild does not interrupt a touching pair, which goes on with Stay. A
// collider scaled down to almost nothing (below half a hundredth of a unit) takes no part until it grows
// again. Fields that describe no shape (ShapeError()) are reported in the log and the collider takes no part.
//
// Layers. An object's layer (0 to 31) is its category; a global 32 x 32 matrix
// (Physics2D::SetLayerCollision) says which layers make contacts. Colliders of one object never touch
// each other, and neither do colliders of an object and of its ancestors.
//
// Contacts, delivered after each step (never inside Box2D), per pair of colliders:
//   - Enter on the first step they touch, Stay on every later step while they touch (not on the first),
//     Exit on the first step they no longer touch;
//   - the trigger variants when either collider is a trigger (`other` is the other object's collider),
//     the collision variants otherwise (a Collision2D);
//   - to every component of both objects (enabled or not, as long as the object is active), the
//     object with the earlier-enabled collider first.
// A pair that ends because one collider was disabled or its object deactivated sends Exit to the other
// object only. A pair that ends because a collider or its object was destroyed sends no Exit to anyone:
// keep a Ref to notice that the other side went away. A pair whose layers stop colliding, or whose
// trigger flag changes, sends Exit to both (and Enter again of the new kind if it still touches).
// No step runs, and no contact is delivered, while game time is frozen (time scale 0).
//
// Queries start inside colliders: a collider that contains the ray's origin is hit at distance 0.
// Everything here runs on the frame thread.

#include "engine/core/GameObject.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/World.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Rigidbody2D;
class PhysicsSystem;

namespace physics_detail {
struct ColliderSlot;
struct BodyRecord;
struct Access;
} // namespace physics_detail

/// A collider's geometry in the space of its body: offset applied, world scale baked in, not rotated.
struct ColliderShapes {
    struct Circle {
        Vector2 center;
        float radius = 0;
    };
    /// Convex, at most 8 points (Box2D's limit), either winding.
    struct Polygon {
        std::array<Vector2, 8> points{};
        int count = 0;
    };
    struct Segment {
        Vector2 a, b;
    };
    std::vector<Circle> circles;
    std::vector<Polygon> polygons;
    std::vector<Segment> segments;
    void Clear() {
        circles.clear();
        polygons.clear();
        segments.clear();
    }
};

/// Base of the collider components. A subclass declares its own shape fields, describes its geometry
/// in BuildShapes, lists the fields that shape it in AppendShapeKey (so that a change rebuilds the
/// fixtures) and explains bad fields in ShapeError.
class Collider2D : public Component {
    LOO_COMPONENT(Collider2D, Component)
public:
    /// A trigger senses overlaps (trigger callbacks) and pushes nothing.
    bool m_isTrigger = false;
    /// Centre of the shape in the object's local space.
    Vector2 m_offset{};

    /// Whether the world point lies inside (or on the edge of) the shape, from the object's current
    /// Transform: works for objects outside any World (prefabs) too. Edges contain no point.
    bool OverlapPoint(Vector2 worldPoint) const;
    /// The world rectangle around the shape, from the current Transform.
    Rect GetBounds() const;
    /// The Rigidbody2D of this object, or nullptr.
    Rigidbody2D* GetAttachedRigidbody() const;

    /// Why the fields describe no shape ("" when they do one).
    virtual std::string ShapeError() const;
    /// The geometry for an object of world scale `scale`; nothing when ShapeError() is not empty.
    virtual void BuildShapes(Vector2 scale, ColliderShapes& out) const = 0;
    /// Appends every field that shapes the collider (including the base's); a change rebuilds fixtures.
    virtual void AppendShapeKey(std::vector<float>& key) const;

    void OnEnable() override;
    void OnDisable() override;
    ~Collider2D() override;

    static void Reflect(TypeBuilder<Collider2D>& t) {
        t.Field("m_isTrigger", &Collider2D::m_isTrigger).Field("m_offset", &Collider2D::m_offset);
    }

private:
    friend struct physics_detail::Access;
    physics_detail::ColliderSlot* m_slot = nullptr;
};

/// An axis-aligned box of `m_size` (before the object's rotation and scale) around the offset.
class BoxCollider2D final : public Collider2D {
    LOO_COMPONENT(BoxCollider2D, Collider2D)
public:
    Vector2 m_size{1, 1};

    std::string ShapeError() const override;
    void BuildShapes(Vector2 scale, ColliderShapes& out) const override;
    void AppendShapeKey(std::vector<float>& key) const override;

    static void Reflect(TypeBuilder<BoxCollider2D>& t) { t.Field("m_size", &BoxCollider2D::m_size); }
};

/// A circle; a non-uniform scale takes its larger component.
class CircleCollider2D final : public Collider2D {
    LOO_COMPONENT(CircleCollider2D, Collider2D)
public:
    float m_radius = 0.5f;

    std::string ShapeError() const override;
    void BuildShapes(Vector2 scale, ColliderShapes& out) const override;
    void AppendShapeKey(std::vector<float>& key) const override;

    static void Reflect(TypeBuilder<CircleCollider2D>& t) {
        t.Field("m_radius", &CircleCollider2D::m_radius);
    }
};

/// A simple polygon outline (either winding, concave allowed, no crossing edges); it is split into
/// convex pieces of at most 8 points for Box2D.
class PolygonCollider2D final : public Collider2D {
    LOO_COMPONENT(PolygonCollider2D, Collider2D)
public:
    std::vector<Vector2> m_points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

    std::string ShapeError() const override;
    void BuildShapes(Vector2 scale, ColliderShapes& out) const override;
    void AppendShapeKey(std::vector<float>& key) const override;

    static void Reflect(TypeBuilder<PolygonCollider2D>& t) {
        t.Field("m_points", &PolygonCollider2D::m_points);
    }

private:
    struct Pieces {
        std::vector<Vector2> source; // the outline these pieces were made from
        std::vector<Vector2> points; // the pieces' points, one piece after the other
        std::vector<int> counts;     // points per piece
        std::string error;
        bool valid = false;
    };
    /// The convex pieces of the current outline (recomputed when m_points changed).
    const Pieces& GetPieces() const;
    mutable Pieces m_pieces;
};

/// An open chain of segments through `m_points` (two-sided: contacts come from either side). It has no
/// inside: OverlapPoint is always false, and two edge colliders never touch each other.
class EdgeCollider2D final : public Collider2D {
    LOO_COMPONENT(EdgeCollider2D, Collider2D)
public:
    std::vector<Vector2> m_points{{-0.5f, 0}, {0.5f, 0}};

    std::string ShapeError() const override;
    void BuildShapes(Vector2 scale, ColliderShapes& out) const override;
    void AppendShapeKey(std::vector<float>& key) const override;

    static void Reflect(TypeBuilder<EdgeCollider2D>& t) { t.Field("m_points", &EdgeCollider2D::m_points); }
};

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

/// Makes the object's body simulated (Dynamic) or a Transform-driven Box2D kinematic / static body.
/// Without one, an object's colliders still take part (see the top of this file).
class Rigidbody2D final : public Component {
    LOO_COMPONENT(Rigidbody2D, Component)
public:
    RigidbodyType2D m_bodyType = RigidbodyType2D::Dynamic;
    /// Multiplies the World's gravity (Dynamic bodies).
    float m_gravityScale = 1;
    /// Off: the body and its colliders take no part at all.
    bool m_simulated = true;
    /// Keeps a Dynamic body from turning.
    bool m_freezeRotation = false;

    /// Linear velocity in units per second. Only Dynamic bodies move by it; a velocity set before the
    /// body exists is applied when it is made.
    Vector2 GetVelocity() const;
    void SetVelocity(Vector2 velocity);

    void OnEnable() override;
    void OnDisable() override;
    ~Rigidbody2D() override;

    static void Reflect(TypeBuilder<Rigidbody2D>& t) {
        t.Field("m_bodyType", &Rigidbody2D::m_bodyType)
            .Field("m_gravityScale", &Rigidbody2D::m_gravityScale)
            .Field("m_simulated", &Rigidbody2D::m_simulated)
            .Field("m_freezeRotation", &Rigidbody2D::m_freezeRotation);
    }

private:
    friend struct physics_detail::Access;
    physics_detail::BodyRecord* m_record = nullptr;
    PhysicsSystem* m_system = nullptr;
    Vector2 m_velocity{};
};

/// One point where two colliders touch, as seen by the receiving object.
struct ContactPoint2D {
    Vector2 point;
    /// Unit normal pointing from the other collider towards this one.
    Vector2 normal;
    /// Negative when the shapes overlap.
    float separation = 0;
};

/// What a collision callback receives. Transient: valid during the call only.
struct Collision2D {
    /// The other object's collider, its object and its Rigidbody2D (nullptr when it has none).
    Collider2D* collider = nullptr;
    GameObject* gameObject = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    /// This object's collider in the pair.
    Collider2D* ownCollider = nullptr;
    /// Velocity of the other object relative to this one, at the start of the step (units / second).
    Vector2 relativeVelocity;
    /// Up to two points; none for Exit.
    int contactCount = 0;
    std::array<ContactPoint2D, 2> contacts{};
};

/// The first collider along a ray. `collider` is nullptr when nothing was hit.
struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;
    /// Surface normal at the point; for an origin inside a collider, the reversed direction.
    Vector2 normal;
    float distance = 0;
    /// distance / the ray's length.
    float fraction = 0;
    explicit operator bool() const { return collider != nullptr; }
};

/// The physics of one World: Box2D world, bodies, contacts and queries. Runs in FramePhase::Physics;
/// created by the first collider or rigid body that is enabled in the World (or by World::GetSystem).
class PhysicsSystem final : public WorldSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    void OnPhase(FramePhase phase) override;
    void OnComponentDestroyed(Component& component) override;

    /// World gravity in units per second squared; (0, 0) unless set.
    void SetGravity(Vector2 gravity);
    Vector2 GetGravity() const;

    /// Syncs bodies from their Transforms, steps by dt seconds, writes Dynamic bodies back and delivers
    /// the contacts. The Physics phase calls it with the frame's delta time (not at all at time scale 0).
    void Simulate(float dt);
    /// Brings bodies and fixtures up to date with Transforms and fields now (queries do it themselves).
    void SyncTransforms();

    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, LayerMask mask);
    Collider2D* OverlapPoint(Vector2 point, LayerMask mask);
    /// Appends every collider containing the point, earliest enabled first; returns how many.
    int OverlapPointAll(Vector2 point, std::vector<Collider2D*>& out, LayerMask mask);

    /// Box2D bodies and fixtures alive now (for tests and diagnostics).
    int BodyCount() const;
    int FixtureCount() const;

private:
    friend struct physics_detail::Access;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// The physics queries and settings, on the current World's PhysicsSystem.
class Physics2D {
public:
    static constexpr LayerMask kAllLayers = 0xffffffffu;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    /// Rays longer than this are cut here.
    static constexpr float kMaxRayLength = 1.0e6f;

    /// Whether objects of layers a and b make contacts (default: every pair does). Global, all Worlds.
    static void SetLayerCollision(int a, int b, bool collide);
    static bool GetLayerCollision(int a, int b);
    /// Every pair of layers collides again.
    static void ResetLayerCollisions();
    /// Bumped by every change of the matrix (systems refilter when it moves).
    static std::uint32_t LayerCollisionVersion();

    /// The first collider along the ray (triggers included) on a layer of `mask`. `direction` need not
    /// be unit length; a zero direction or a zero distance tests the origin only. Bodies are synced from
    /// their Transforms first.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = kInfinity,
                                LayerMask mask = kAllLayers);
    /// A collider containing the point (the earliest enabled one), or nullptr.
    static Collider2D* OverlapPoint(Vector2 point, LayerMask mask = kAllLayers);
    static int OverlapPointAll(Vector2 point, std::vector<Collider2D*>& out, LayerMask mask = kAllLayers);

    static void SetGravity(Vector2 gravity);
    static Vector2 GetGravity();
};

/// Registers the collider and rigid body types for templates.
void RegisterPhysicsTypes();

} // namespace eng

LOO_ENUM_NAMES(eng::RigidbodyType2D, {"Dynamic", eng::RigidbodyType2D::Dynamic},
               {"Kinematic", eng::RigidbodyType2D::Kinematic}, {"Static", eng::RigidbodyType2D::Static});
