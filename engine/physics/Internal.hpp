#pragma once
// Internals shared by the physics module's sources. Not for other modules.

#include "engine/physics/Physics.hpp"

#include <cstdint>
#include <vector>

class b2Body;
class b2Fixture;

namespace eng::physics_detail {

/// Where a Transform puts a body: position, angle about z, and the scale left for the shapes.
struct Pose {
    Vector2 position;
    float angle = 0;
    float cos = 1, sin = 0;
    Vector2 scale{1, 1};

    /// From body space to world space and back.
    Vector2 ToWorld(Vector2 q) const {
        return position + Vector2{cos * q.x - sin * q.y, sin * q.x + cos * q.y};
    }
    Vector2 ToBody(Vector2 w) const {
        Vector2 d = w - position;
        return {cos * d.x + sin * d.y, -sin * d.x + cos * d.y};
    }
};

/// The pose of an object from its world matrix: the x axis gives the angle, the y axis in the rotated
/// frame gives a signed y scale, so that mirroring (a negative scale or a half turn about x or y) stays a
/// mirror and does not turn into a rotation.
Pose ComputePose(const Transform& transform);
Pose ComputePose(const Affine3& localToWorld);

enum class BodyMode { Implicit, Dynamic, Kinematic, Static };

/// What the system keeps per enabled collider.
struct ColliderSlot {
    Collider2D* collider = nullptr;
    PhysicsSystem* system = nullptr;
    BodyRecord* record = nullptr;
    /// Enable order: decides which side of a pair hears first and which of overlapping colliders wins.
    std::uint64_t order = 0;
    std::vector<b2Fixture*> fixtures;
    /// The shape fields and the scale at the last build.
    std::vector<float> key;
    Vector2 scale{};
    bool trigger = false;
    /// Built without Box2D's skin around polygons and edges (Transform-driven bodies).
    bool skinless = false;
    bool built = false;
};

/// What the system keeps per object that has a body.
struct BodyRecord {
    GameObject* object = nullptr;
    b2Body* body = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    std::vector<ColliderSlot*> colliders;
    BodyMode mode = BodyMode::Implicit;
    bool modeApplied = false;
    bool simulated = true;
    bool freezeRotation = false;
    float gravityScale = 0;
    int layer = -1;
    /// A digest of the object's chain of ancestors: a change refilters its fixtures.
    std::uintptr_t ancestry = 0;
    /// The pose the body was last placed at from the Transform (or the Transform was written to).
    Pose placed;
    bool isPlaced = false;
    /// The last world matrix a sync read and the pose worked out from it: a still body's pose is not
    /// worked out again (its trigonometry is most of a sync).
    Affine3 poseMatrix;
    Pose poseOfMatrix;
    bool hasPose = false;
    /// Transform-driven bodies: their position at the previous step, for their velocity.
    Vector2 stepPosition;
    bool hasStepPosition = false;
    /// Moved, rebuilt or refiltered since the last step: a Transform-driven body sleeps through steps
    /// in which nothing about it changed (a contact is still updated while the other side is awake).
    bool changed = true;
    /// Velocity at the start of the latest step.
    Vector2 velocity;
    /// Dynamic bodies: the body's angle at the start of the step, to write back only the turn made.
    float angleBeforeStep = 0;
};

/// The private state of the components, for the system.
struct Access {
    static ColliderSlot*& Slot(Collider2D& c) { return c.m_slot; }
    static BodyRecord*& Record(Rigidbody2D& r) { return r.m_record; }
    static PhysicsSystem*& System(Rigidbody2D& r) { return r.m_system; }
    static Vector2& PendingVelocity(Rigidbody2D& r) { return r.m_velocity; }
    static PhysicsSystem::Impl& Impl(PhysicsSystem& s) { return *s.m_impl; }
};

/// Registration, implemented with the system.
void AddCollider(PhysicsSystem& system, Collider2D& collider);
void RemoveCollider(Collider2D& collider);
void AddRigidbody(PhysicsSystem& system, Rigidbody2D& body);
void RemoveRigidbody(Rigidbody2D& body);

} // namespace eng::physics_detail
