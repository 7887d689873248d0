#pragma once
// A World per test, objects with colliders in one line, and components that log every contact call.

#include "engine/core/Core.hpp"
#include "engine/physics/Physics.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test {

/// "<frame> <label> <call> <other object>" for every contact call, in call order.
inline std::vector<std::string>& Contacts() {
    static std::vector<std::string> entries;
    return entries;
}

class ContactLog : public eng::Component {
    LOO_COMPONENT(ContactLog, eng::Component)
public:
    std::string m_label = "log";
    /// Runs after every logged call, with the call's name and the other collider.
    std::function<void(ContactLog&, const std::string&, eng::Collider2D*)> m_then;
    std::vector<eng::Collision2D> m_collisions;

    void OnTriggerEnter2D(eng::Collider2D* other) override { Note("TriggerEnter", other); }
    void OnTriggerStay2D(eng::Collider2D* other) override { Note("TriggerStay", other); }
    void OnTriggerExit2D(eng::Collider2D* other) override { Note("TriggerExit", other); }
    void OnCollisionEnter2D(const eng::Collision2D& c) override { Collide("CollisionEnter", c); }
    void OnCollisionStay2D(const eng::Collision2D& c) override { Collide("CollisionStay", c); }
    void OnCollisionExit2D(const eng::Collision2D& c) override { Collide("CollisionExit", c); }

private:
    void Collide(const std::string& call, const eng::Collision2D& c) {
        m_collisions.push_back(c);
        Note(call, c.collider);
    }
    void Note(const std::string& call, eng::Collider2D* other) {
        // reading the other's name is what would trip the sanitizer if it had been freed
        Contacts().push_back(std::to_string(eng::Time::FrameCount()) + " " + m_label + " " + call + " " +
                             other->GetGameObject().GetName());
        if (m_then)
            m_then(*this, call, other);
    }
};

/// Moves its object by a fixed step in every Update, as a tween would.
class Mover : public eng::Component {
    LOO_COMPONENT(Mover, eng::Component)
public:
    eng::Vector3 m_step{};
    void Update() override { GetTransform().SetPosition(GetTransform().GetPosition() + m_step); }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Contacts().clear();
        eng::Physics2D::ResetLayerCollisions();
    }
    void TearDown() override { eng::Physics2D::ResetLayerCollisions(); }

    eng::GameObject* Make(const std::string& name, eng::Vector2 position) {
        eng::GameObject* go = m_world.CreateGameObject(name);
        go->GetTransform().SetPosition(position);
        return go;
    }
    eng::BoxCollider2D* Box(eng::GameObject* go, eng::Vector2 size = {1, 1}, bool trigger = false) {
        auto* box = go->AddComponent<eng::BoxCollider2D>();
        box->m_size = size;
        box->m_isTrigger = trigger;
        return box;
    }
    ContactLog* Log(eng::GameObject* go, const std::string& label) {
        auto* log = go->AddComponent<ContactLog>();
        log->m_label = label;
        return log;
    }
    eng::PhysicsSystem& System() { return m_world.GetSystem<eng::PhysicsSystem>(); }
    void Frames(int n) { m_world.StepFrames(n); }

    eng::World m_world;
};

/// The entries of one frame, for frame-by-frame expectations.
inline std::vector<std::string> EntriesOf(std::int64_t frame) {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(frame) + " ";
    for (auto& e : Contacts())
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}

} // namespace test
