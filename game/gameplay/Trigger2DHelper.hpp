#pragma once
// Forwards the physics contacts of a collider to receiver objects by operation name, so that a level
// object hears about contacts of a collider on one of its children (a car's body, a door's collider, a
// monster's follow range). The forwarding tables are part of the level template.

#include "engine/core/GameObject.hpp"
#include "engine/physics/Physics.hpp"

#include <any>
#include <string>
#include <vector>

namespace loo {

struct TriggerHandler {
    /// When set, the payload is wrapped in a CollisionData with this sender.
    eng::Ref<eng::GameObject> sender;
    eng::Ref<eng::GameObject> receiver;
    std::string method;

    static void Reflect(eng::StructBuilder<TriggerHandler>& t) {
        t.Field("sender", &TriggerHandler::sender)
            .Field("receiver", &TriggerHandler::receiver)
            .Field("method", &TriggerHandler::method);
    }
};

struct CollisionData {
    eng::Ref<eng::GameObject> sender;
    /// The other collider (eng::Collider2D*) for trigger contacts, the collision (eng::Collision2D)
    /// otherwise.
    std::any data;
};

class Trigger2DHelper : public eng::Component {
    LOO_COMPONENT(Trigger2DHelper, eng::Component)
public:
    std::vector<TriggerHandler> m_onTriggerEnter2D;
    std::vector<TriggerHandler> m_onTriggerExit2D;
    std::vector<TriggerHandler> m_onTriggerStay2D;
    std::vector<TriggerHandler> m_onCollisionEnter2D;
    std::vector<TriggerHandler> m_onCollisionExit2D;
    std::vector<TriggerHandler> m_onCollisionStay2D;

    void OnTriggerEnter2D(eng::Collider2D* other) override { Forward(m_onTriggerEnter2D, other); }
    void OnTriggerExit2D(eng::Collider2D* other) override { Forward(m_onTriggerExit2D, other); }
    void OnTriggerStay2D(eng::Collider2D* other) override { Forward(m_onTriggerStay2D, other); }
    void OnCollisionEnter2D(const eng::Collision2D& c) override { Forward(m_onCollisionEnter2D, c); }
    void OnCollisionExit2D(const eng::Collision2D& c) override { Forward(m_onCollisionExit2D, c); }
    void OnCollisionStay2D(const eng::Collision2D& c) override { Forward(m_onCollisionStay2D, c); }

    static void Reflect(eng::TypeBuilder<Trigger2DHelper>& t) {
        t.Field("m_onTriggerEnter2D", &Trigger2DHelper::m_onTriggerEnter2D)
            .Field("m_onTriggerExit2D", &Trigger2DHelper::m_onTriggerExit2D)
            .Field("m_onTriggerStay2D", &Trigger2DHelper::m_onTriggerStay2D)
            .Field("m_onCollisionEnter2D", &Trigger2DHelper::m_onCollisionEnter2D)
            .Field("m_onCollisionExit2D", &Trigger2DHelper::m_onCollisionExit2D)
            .Field("m_onCollisionStay2D", &Trigger2DHelper::m_onCollisionStay2D);
    }

private:
    template <class Data> static void Forward(const std::vector<TriggerHandler>& list, const Data& data) {
        for (const TriggerHandler& entry : list) {
            eng::GameObject* receiver = entry.receiver.Get();
            if (!receiver)
                continue;
            if (entry.sender)
                receiver->SendMessage(entry.method, CollisionData{entry.sender, std::any(data)});
            else
                receiver->SendMessage(entry.method, data);
        }
    }
};

} // namespace loo
