#pragma once
// Object identity and weak references.
//
// Every GameObject and Component is an Object with a slot in one process-wide registry. A Ref<T> holds the
// object's generational handle (engine/core/Handle.hpp); once the object is destroyed its slot's generation
// ends and every Ref to it reads as empty. This is the only way to refer to an object one does not own.

#include "engine/core/Handle.hpp"

#include <cstdint>
#include <type_traits>

namespace eng {

class Object;

/// The handle of an object's registry slot; the default value is never a live object.
using ObjectId = Handle<Object>;

class ObjectRegistry {
public:
    /// The live object of the id, or nullptr when it was destroyed (or the id is empty).
    static Object* Resolve(ObjectId id);
    /// Number of live objects; tests use it to find leaks.
    static std::size_t LiveCount();

private:
    friend class Object;
    static ObjectId Register(Object* object);
    static void Unregister(ObjectId id);
};

/// Base of everything that a Ref can point to. Not copyable: identity matters.
class Object {
public:
    Object() : m_id(ObjectRegistry::Register(this)) {}
    virtual ~Object() { ObjectRegistry::Unregister(m_id); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId GetId() const { return m_id; }

private:
    ObjectId m_id;
};

/// Weak, generation-checked handle. `if (ref)` is "is it still there". Frame-thread only.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_id(object ? static_cast<const Object*>(object)->GetId() : ObjectId{}) {}
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : m_id(other.GetId()) {}

    T* Get() const {
        Object* o = ObjectRegistry::Resolve(m_id);
        // the id was taken from a T (or a subclass) and slots are never reused without a new generation
        return static_cast<T*>(o);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId GetId() const { return m_id; }
    void Reset() { m_id = {}; }

    /// True when both name the same object (or both were empty when set); a destroyed target still
    /// compares equal to another Ref of the same object.
    bool operator==(const Ref& o) const { return m_id == o.m_id; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    /// A Ref<U> to the same object when it is a U, else an empty Ref.
    template <class U> Ref<U> As() const { return Ref<U>(dynamic_cast<U*>(Get())); }

private:
    ObjectId m_id{};
};

} // namespace eng
