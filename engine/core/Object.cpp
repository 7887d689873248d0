#include "engine/core/Object.hpp"

#include "engine/core/Log.hpp"

#include <vector>

namespace eng {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

struct Registry {
    // slot 0 stays empty so that a zero id is never live
    std::vector<Slot> slots{Slot{}};
    std::vector<std::uint32_t> freeList;
    std::size_t live = 0;
};

Registry& Reg() {
    static Registry registry;
    return registry;
}

} // namespace

ObjectId ObjectRegistry::Register(Object* object) {
    Registry& r = Reg();
    std::uint32_t index;
    if (!r.freeList.empty()) {
        index = r.freeList.back();
        r.freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(r.slots.size());
        r.slots.push_back(Slot{});
    }
    r.slots[index].object = object;
    ++r.live;
    return {index, r.slots[index].generation};
}

void ObjectRegistry::Unregister(ObjectId id) {
    Registry& r = Reg();
    ENGINE_ASSERT(id.index < r.slots.size() && r.slots[id.index].generation == id.generation,
                  "object unregistered twice");
    Slot& slot = r.slots[id.index];
    slot.object = nullptr;
    // a new generation makes every outstanding Ref to this slot read as empty
    ++slot.generation;
    if (slot.generation == 0)
        slot.generation = 1;
    r.freeList.push_back(id.index);
    --r.live;
}

Object* ObjectRegistry::Resolve(ObjectId id) {
    Registry& r = Reg();
    if (id.index == 0 || id.index >= r.slots.size())
        return nullptr;
    const Slot& slot = r.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

std::size_t ObjectRegistry::LiveCount() {
    return Reg().live;
}

} // namespace eng
