#pragma once
// Scene objects, their transforms and their components.
//
// Ownership: a World owns its root GameObjects; a GameObject owns its children and its components
// (std::unique_ptr). Everything else refers through Ref<T>. A GameObject that belongs to no World (a prefab
// or a template being built) gets no lifecycle calls until it is instantiated into a World.
//
// Subclassing Component: put LOO_COMPONENT(MyType, BaseType) first in the class, declare serialised fields
// and named operations in `static void Reflect(eng::TypeBuilder<MyType>&)`, override the lifecycle
// operations you need, and register the type with eng::RegisterType<MyType>() if templates may name it.
// Lifecycle, per component: Awake and OnEnable when its object first becomes active in a World (inside
// Instantiate for active objects), Start before its first Update (the next frame for components created
// during a frame), Update and LateUpdate every frame while active and enabled, OnDisable when it or its
// object is switched off, OnDestroy once when destroyed (only for components that were awoken).

#include "engine/core/Math.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Reflect.hpp"
#include "engine/core/Routine.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class World;
class GameObject;
class Transform;
class Collider2D;
struct Collision2D;

using LayerMask = std::uint32_t;

class Component : public Object {
public:
    using Base = Component;
    static const TypeInfo& StaticType();
    virtual const TypeInfo& GetType() const { return StaticType(); }
    static void Reflect(TypeBuilder<Component>&) {}

    GameObject& GetGameObject() const { return *m_gameObject; }
    Transform& GetTransform() const;
    template <class T> T* GetComponent() const;

    bool IsEnabled() const { return m_enabled; }
    /// Enables or disables the component; OnEnable / OnDisable follow when its object is active.
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    /// Starts a routine owned by this component; it runs at once up to its first wait.
    /// Refused (logged, returns none) when the object is not active in a World.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    /// Physics contacts of a collider on this object; `other` is the collider of the other object.
    /// The contact data is transient: do not keep the pointer past the call (keep a Ref instead).
    virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
    virtual void OnTriggerStay2D(Collider2D* /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D* /*other*/) {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void OnCollisionStay2D(const Collision2D& /*collision*/) {}
    virtual void OnCollisionExit2D(const Collision2D& /*collision*/) {}
    /// A renderer of this object entered or left a camera's view.
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class World;
    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_enableDelivered = false;
    bool m_started = false;
    bool m_destroyDelivered = false;
};

/// `c` as a T, or nullptr: what dynamic_cast says, found on the component's type chain, which costs a few
/// pointer reads where dynamic_cast compares type names (the per-frame searches of the tree make many).
template <class T> T* ComponentAs(Component* c) {
    if constexpr (requires { typename T::LooComponentSelf; }) {
        if constexpr (std::is_same_v<typename T::LooComponentSelf, T>) {
            T* found = nullptr;
            for (const TypeInfo* t = &c->GetType(); t && !found; t = t->Base())
                if (t == &T::StaticType())
                    found = static_cast<T*>(c);
#ifndef NDEBUG
            // a type chain that differs from the class hierarchy (a wrong base in LOO_COMPONENT) shows here
            ENGINE_ASSERT(found == dynamic_cast<T*>(c),
                          "the component's declared base is not its class's base");
#endif
            return found;
        }
    }
    return dynamic_cast<T*>(c);
}

/// A 3x4 affine matrix (rotation-scale in the first three columns, translation in the fourth).
struct Affine3 {
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Vector3 Apply(Vector3 p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    Vector3 ApplyVector(Vector3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Affine3 operator*(const Affine3& o) const;
    /// Inverse; a singular matrix (a zero scale) gives the identity.
    Affine3 Inverse() const;
    static Affine3 TRS(Vector3 t, Quaternion r, Vector3 s);
};

/// Placement of a GameObject: local position, rotation as Euler angles in degrees, local scale.
class Transform final : public Component {
    LOO_COMPONENT(Transform, Component)
public:
    Vector3 GetLocalPosition() const { return m_localPosition; }
    void SetLocalPosition(Vector3 p) {
        m_localPosition = p;
        Moved();
    }
    Vector3 GetLocalEulerAngles() const { return m_localEulerAngles; }
    void SetLocalEulerAngles(Vector3 e) {
        m_localEulerAngles = e;
        Moved();
    }
    Vector3 GetLocalScale() const { return m_localScale; }
    void SetLocalScale(Vector3 s) {
        m_localScale = s;
        Moved();
    }
    Quaternion GetLocalRotation() const { return Quaternion::Euler(m_localEulerAngles); }
    void SetLocalRotation(Quaternion q) {
        m_localEulerAngles = q.ToEuler();
        Moved();
    }

    /// World placement.
    Vector3 GetPosition() const;
    void SetPosition(Vector3 p);
    Quaternion GetRotation() const;
    void SetRotation(Quaternion q);
    Vector3 GetEulerAngles() const { return GetRotation().ToEuler(); }
    /// World scale as the product of the local scales up the hierarchy (exact without rotated parents).
    Vector3 GetLossyScale() const;
    Affine3 GetLocalToWorld() const;
    Affine3 GetWorldToLocal() const { return GetLocalToWorld().Inverse(); }
    Vector3 TransformPoint(Vector3 local) const { return GetLocalToWorld().Apply(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return GetWorldToLocal().Apply(world); }
    Vector3 TransformDirection(Vector3 local) const { return GetRotation().Rotate(local); }

    Transform* GetParent() const;
    /// Moves this object under `parent` (nullptr: to the World's roots) as its last child. With
    /// worldPositionStays the world placement is kept, otherwise the local placement is.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int GetChildCount() const;
    Transform* GetChild(int index) const;
    /// Finds a descendant by a path of names separated by '/', e.g. "body/arm".
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }

    static void Reflect(TypeBuilder<Transform>& t) {
        t.Field("position", &Transform::m_localPosition)
            .Field("rotation", &Transform::m_localEulerAngles)
            .Field("scale", &Transform::m_localScale)
            .AfterFieldWrite(&Transform::Moved);
    }

    /// Says that this placement changed behind the setters (a local field, a parent): the world matrices
    /// of this object and of everything below it are computed anew when next asked for.
    void Moved();

private:
    Vector3 m_localPosition{};
    Vector3 m_localEulerAngles{};
    Vector3 m_localScale{1, 1, 1};
    // The world matrix is kept until this placement or one above it changes. A stale matrix marks every
    // matrix below it stale too (Moved marks the subtree, stopping at matrices already stale), so a clean
    // one means that its whole chain up is clean: a read costs one test, and a moving character does not
    // make the still walls recompute theirs.
    mutable bool m_worldStale = true;
    mutable Affine3 m_localToWorld;
};

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& GetTag() const { return m_tag; }
    void SetTag(std::string tag) {
        m_tag = std::move(tag);
        TreeChanged();
    }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    /// Physics and ray-cast layer, 0 to 31.
    int GetLayer() const { return m_layer; }
    void SetLayer(int layer);

    Transform& GetTransform() const { return *m_transform; }
    World* GetWorld() const { return m_world; }

    bool IsActiveSelf() const { return m_activeSelf; }
    bool IsActiveInHierarchy() const;
    /// Switches the object on or off; components get OnEnable / OnDisable as its hierarchy state changes.
    void SetActive(bool active);

    /// Adds a component; in an active object of a World, Awake and OnEnable run before this returns.
    template <class T, class... A> T* AddComponent(A&&... args) {
        auto c = std::unique_ptr<T>(new T(std::forward<A>(args)...));
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    Component* AddComponent(const TypeInfo& type);
    template <class T> T* GetComponent() const;
    template <class T> void GetComponents(std::vector<T*>& out) const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& GetComponents() const { return m_components; }

    GameObject* GetParent() const { return m_parent; }
    const std::vector<std::unique_ptr<GameObject>>& GetChildren() const { return m_children; }
    /// Adds a detached object as the last child (no placement change). The child must have no parent.
    GameObject* AddChild(std::unique_ptr<GameObject> child);

    /// Destroy has been called and the object goes at the end of the frame.
    bool IsPendingDestroy() const { return m_pendingDestroy; }

    /// Calls the operation `name` on every component that offers it, with the payload.
    /// Does nothing where none offers it. Returns how many components were called.
    int SendMessage(std::string_view name, const std::any& payload = {});

    /// A number that changes whenever an object or a component joins or leaves a tree, an object moves in
    /// one (parent, sibling order), is switched on or off or gets another tag, or a component is switched
    /// on or off or starts. Lists built by walking the tree (what updates, what draws, the main camera)
    /// stay right while it is unchanged, so a frame that changes none of that walks nothing. One number
    /// for every tree of the process: a change anywhere renews every such list.
    static std::uint64_t TreeVersion() { return s_treeVersion; }
    static void TreeChanged() { ++s_treeVersion; }

private:
    friend class World;
    friend class Transform;
    void AttachComponent(std::unique_ptr<Component> c);
    std::unique_ptr<GameObject> DetachChild(GameObject* child);

    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_pendingDestroy = false;
    bool m_persistent = false;
    GameObject* m_parent = nullptr;
    World* m_world = nullptr;
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
    std::vector<std::unique_ptr<GameObject>> m_children;
    static inline std::uint64_t s_treeVersion = 1;
};

// ---- creation and destruction ------------------------------------------------------------------------

/// Deep copy of `original` (and its subtree) into the current World, under `parent` keeping the
/// original's local placement (or at the roots with it as world placement). References of the copy's
/// fields that point inside the original are remapped into the copy. Awake / OnEnable run before return.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
/// The same at a world position (and rotation).
GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
template <class T> T* Instantiate(const T& component, Transform* parent = nullptr) {
    GameObject* go = Instantiate(component.GetGameObject(), parent);
    return go->GetComponent<T>();
}
/// A detached deep copy (no World, no lifecycle calls): how templates and prototypes are built.
std::unique_ptr<GameObject> CloneDetached(const GameObject& original);

/// Destroys the object (with its children) or the component at the end of the frame. Repeated calls
/// are harmless; Refs read as empty afterwards.
void Destroy(GameObject* object);
void Destroy(Component* component);
/// Keeps a root object (and its subtree) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

// ---- template definitions -------------------------------------------------------------------------

template <class T> T* GameObject::GetComponent() const {
    for (auto& c : m_components)
        if (auto* t = ComponentAs<T>(c.get()))
            return t;
    return nullptr;
}

template <class T> void GameObject::GetComponents(std::vector<T*>& out) const {
    for (auto& c : m_components)
        if (auto* t = ComponentAs<T>(c.get()))
            out.push_back(t);
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !IsActiveInHierarchy())
        return nullptr;
    if (T* t = GetComponent<T>())
        return t;
    for (auto& child : m_children)
        if (T* t = child->GetComponentInChildren<T>(includeInactive))
            return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !IsActiveInHierarchy())
        return;
    GetComponents(out);
    for (auto& child : m_children)
        child->GetComponentsInChildren(out, includeInactive);
}

template <class T> T* GameObject::GetComponentInParent() const {
    for (const GameObject* go = this; go; go = go->m_parent)
        if (T* t = go->GetComponent<T>())
            return t;
    return nullptr;
}

template <class T> T* Component::GetComponent() const {
    return m_gameObject->GetComponent<T>();
}

template <class T, class B> TypeInfo TypeInfo::Make(const char* name) {
    TypeInfo info;
    info.m_name = name;
    if constexpr (!std::is_same_v<T, B>) {
        const TypeInfo& base = B::StaticType();
        info.m_base = &base;
        info.m_fields = base.m_fields;
        info.m_messages = base.m_messages;
    }
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.m_factory = [] { return std::unique_ptr<Component>(new T()); };
    info.m_updates = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    info.m_lateUpdates = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
    info.m_watchesVisibility = !std::is_same_v<decltype(&T::OnBecameVisible), void (Component::*)()> ||
                               !std::is_same_v<decltype(&T::OnBecameInvisible), void (Component::*)()>;
    if constexpr (HasOwnReflect<T>) {
        TypeBuilder<T> builder(info);
        T::Reflect(builder);
    }
    return info;
}

template <class T> template <class U> Object* FieldTraits<Ref<T>>::PickComponent(GameObject& go) {
    if constexpr (std::is_same_v<U, GameObject> || std::is_same_v<U, Object>)
        return &go;
    else
        return go.GetComponent<U>();
}

template <class T> const char* FieldTraits<Ref<T>>::TypeNameOf() {
    if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>)
        return "GameObject";
    else
        return T::StaticType().Name().c_str();
}

} // namespace eng
