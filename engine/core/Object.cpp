/*
 * Maps ids to the addresses of live Objects through one slot map, which Object's constructor fills
 * and its destructor empties. It takes no lock.
 */
#include "engine/core/Object.hpp"

namespace eng {
namespace {

SlotMap<Object*, Object>& Registry() {
    static SlotMap<Object*, Object> registry;
    return registry;
}

} // namespace

ObjectId ObjectRegistry::Register(Object* object) {
    return Registry().Insert(object);
}

void ObjectRegistry::Unregister(ObjectId id) {
    Registry().Erase(id);
}

Object* ObjectRegistry::Resolve(ObjectId id) {
    // Find returns a pointer to the stored pointer, hence the second dereference.
    Object* const* object = Registry().Find(id);
    return object ? *object : nullptr;
}

std::size_t ObjectRegistry::LiveCount() {
    return Registry().Size();
}

} // namespace eng
