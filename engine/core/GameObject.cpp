/*
 * Implements the scene tree: component switching, affine matrix maths, placement, parenting, and
 * the copying and destroying of objects. A tree edit changes the owning lists or flags, bumps the
 * process-wide tree version so that cached walks are renewed, and turns to the World when the
 * active state flips. Placement changes only mark cached world matrices stale down the subtree; a
 * later read rebuilds them through the parent chain. Copies are built without a World in two
 * passes, structure then fields, and are handed to the World last.
 */
#include "engine/core/GameObject.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"

#include <algorithm>

namespace eng {

// The function-local static is built on the first call and keeps one address for the whole run,
// which ComponentAs relies on when it compares type pointers. Passing Component as its own base
// leaves the base pointer unset, so this is the end of every type chain.
const TypeInfo& Component::StaticType() {
    static const TypeInfo info = TypeInfo::Make<Component, Component>("Component");
    return info;
}

Transform& Component::GetTransform() const {
    return m_gameObject->GetTransform();
}

bool Component::IsActiveAndEnabled() const {
    return m_enabled && m_gameObject && m_gameObject->IsActiveInHierarchy();
}

// The flag is stored in every case, but the World is called only when the object is active in it.
// On an inactive object the change stays a recorded flag.
void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    GameObject::TreeChanged();
    World* world = m_gameObject ? m_gameObject->GetWorld() : nullptr;
    // A non-null world implies a non-null m_gameObject, so the second test can dereference it.
    if (!world || !m_gameObject->IsActiveInHierarchy())
        return;
    if (enabled)
        world->AwakeAndEnable(*this);
    else
        world->DisableComponent(*this);
}

RoutineId Component::StartRoutine(Routine routine) {
    World* world = m_gameObject ? m_gameObject->GetWorld() : nullptr;
    // An object queued for destruction still counts as active until the frame ends, so it needs
    // its own test here.
    if (!world || !m_gameObject->IsActiveInHierarchy() || m_gameObject->IsPendingDestroy()) {
        Log::Error("a routine of ", GetType().Name(), " on \"", m_gameObject ? m_gameObject->GetName() : "?",
                   "\" was not started: the object is not active");
        return {};
    }
    return world->StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    if (World* world = m_gameObject ? m_gameObject->GetWorld() : nullptr)
        world->StopRoutine(*this, id);
}

void Component::StopAllRoutines() {
    if (World* world = m_gameObject ? m_gameObject->GetWorld() : nullptr)
        world->StopAllRoutines(*this);
}

// ---- Affine3 -----------------------------------------------------------------------------------------

Affine3 Affine3::operator*(const Affine3& o) const {
    Affine3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Both matrices have an implied last row of 0 0 0 1, so the left translation enters
            // only the fourth column. On one axis, scale 2 with offset 1 times a pure offset of 3
            // gives 2 * 3 + 1 = 7.
            float v = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
            if (j == 3)
                v += m[i][3];
            r.m[i][j] = v;
        }
    }
    return r;
}

// Divides the transposed cofactors of the 3x3 part by its determinant, then derives the
// translation from that result.
Affine3 Affine3::Inverse() const {
    const float a = m[0][0], b = m[0][1], c = m[0][2];
    const float d = m[1][0], e = m[1][1], f = m[1][2];
    const float g = m[2][0], h = m[2][1], i = m[2][2];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    // The test is on the determinant, so tiny scales count as singular as well as zero ones:
    // 0.00001 on each axis gives 1e-15 and returns the identity.
    if (std::fabs(det) < 1e-12f)
        return Affine3{};
    const float inv = 1.0f / det;
    Affine3 r;
    r.m[0][0] = A * inv;
    r.m[0][1] = -(b * i - c * h) * inv;
    r.m[0][2] = (b * f - c * e) * inv;
    r.m[1][0] = B * inv;
    r.m[1][1] = (a * i - c * g) * inv;
    r.m[1][2] = -(a * f - c * d) * inv;
    r.m[2][0] = C * inv;
    r.m[2][1] = -(a * h - b * g) * inv;
    r.m[2][2] = (a * e - b * d) * inv;
    // The inverse translation is the inverted 3x3 part applied to the old translation and negated,
    // so the nine cells above must be filled first. With scale 2 and offset 6 on x, the cell is
    // 0.5 and the new offset -3.
    const Vector3 t{m[0][3], m[1][3], m[2][3]};
    for (int row = 0; row < 3; ++row)
        r.m[row][3] = -(r.m[row][0] * t.x + r.m[row][1] * t.y + r.m[row][2] * t.z);
    return r;
}

Affine3 Affine3::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Affine3 r;
    // Each column is the image of one scaled axis, which makes the order scale, then rotation,
    // then translation.
    const Vector3 cx = q.Rotate({s.x, 0, 0}), cy = q.Rotate({0, s.y, 0}), cz = q.Rotate({0, 0, s.z});
    r.m[0][0] = cx.x, r.m[1][0] = cx.y, r.m[2][0] = cx.z;
    r.m[0][1] = cy.x, r.m[1][1] = cy.y, r.m[2][1] = cy.z;
    r.m[0][2] = cz.x, r.m[1][2] = cz.y, r.m[2][2] = cz.z;
    r.m[0][3] = t.x, r.m[1][3] = t.y, r.m[2][3] = t.z;
    return r;
}

// ---- Transform ---------------------------------------------------------------------------------------

Transform* Transform::GetParent() const {
    GameObject* p = GetGameObject().GetParent();
    return p ? &p->GetTransform() : nullptr;
}

// Computes no matrix, so several setters in a row cost one subtree walk at most and one rebuild at
// the next read.
void Transform::Moved() {
    // a stale matrix has a stale subtree already (see m_worldStale)
    if (m_worldStale)
        return;
    m_worldStale = true;
    for (const auto& child : GetGameObject().m_children)
        child->GetTransform().Moved();
}

Affine3 Transform::GetLocalToWorld() const {
    if (!m_worldStale)
        return m_localToWorld;
    Affine3 local = Affine3::TRS(m_localPosition, GetLocalRotation(), m_localScale);
    const Transform* p = GetParent();
    // Asking the parent first cleans the whole chain above before this matrix is marked clean.
    // Moved depends on that order: it stops at a stale matrix, which is right only if no clean one
    // lies below it.
    m_localToWorld = p ? p->GetLocalToWorld() * local : local;
    m_worldStale = false;
    return m_localToWorld;
}

Vector3 Transform::GetPosition() const {
    const Transform* p = GetParent();
    return p ? p->GetLocalToWorld().Apply(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(Vector3 world) {
    const Transform* p = GetParent();
    SetLocalPosition(p ? p->GetWorldToLocal().Apply(world) : world);
}

// Each ancestor is multiplied on the left, so the root's rotation ends up outermost. The chain is
// walked on every call; nothing is cached.
Quaternion Transform::GetRotation() const {
    Quaternion q = GetLocalRotation();
    for (const Transform* p = GetParent(); p; p = p->GetParent())
        q = p->GetLocalRotation() * q;
    return q;
}

void Transform::SetRotation(Quaternion q) {
    const Transform* p = GetParent();
    // World rotation is parent times local, so the local one is the parent's inverse times the
    // wanted world rotation. It is stored as Euler angles, not as the quaternion given.
    SetLocalRotation(p ? p->GetRotation().Inverse() * q : q);
}

Vector3 Transform::GetLossyScale() const {
    Vector3 s = m_localScale;
    for (const Transform* p = GetParent(); p; p = p->GetParent())
        s = Vector3::Scale(s, p->m_localScale);
    return s;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GameObject& self = GetGameObject();
    ENGINE_ASSERT(!parent || &parent->GetGameObject() != &self, "an object cannot be its own parent");
    // Meeting this transform on the way up from the new parent would mean a cycle, and every loop
    // that climbs parents until null would then run forever.
    for (Transform* p = parent; p; p = p->GetParent())
        ENGINE_ASSERT(p != this, "an object cannot move under its own descendant");

    // The world placement depends on the old parents, so it is read before the object is detached.
    const Vector3 worldPos = GetPosition();
    const Quaternion worldRot = GetRotation();
    const Vector3 worldScale = GetLossyScale();

    World* world = self.GetWorld();
    // Holds the object while it is in neither the old list nor the new one.
    std::unique_ptr<GameObject> owned;
    // The active state also depends on the old ancestors, so it too is taken before the detach.
    const bool wasActive = self.IsActiveInHierarchy();
    if (self.GetParent()) {
        owned = self.GetParent()->DetachChild(&self);
    } else if (world) {
        owned = world->TakeRoot(&self);
    }
    ENGINE_ASSERT(owned, "SetParent on an object that nobody owns");

    if (parent) {
        parent->GetGameObject().AddChild(std::move(owned));
    } else {
        ENGINE_ASSERT(world, "a detached object needs a parent");
        world->AddRoot(std::move(owned));
    }

    if (worldPositionStays) {
        const Transform* p = GetParent();
        SetLocalPosition(p ? p->GetWorldToLocal().Apply(worldPos) : worldPos);
        SetLocalRotation(p ? p->GetRotation().Inverse() * worldRot : worldRot);
        // Local scale is world scale divided by the new parent's. World 4 under a parent of 2
        // gives 2; under a parent scale near zero the division is skipped and 4 is kept.
        Vector3 ps = p ? p->GetLossyScale() : Vector3::One();
        auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    }

    // Activation runs last, so that lifecycle operations see the final parent and placement.
    // Moving between two active parents triggers neither call.
    if (world) {
        const bool nowActive = self.IsActiveInHierarchy();
        if (wasActive && !nowActive)
            world->DeactivateTree(self);
        else if (!wasActive && nowActive)
            world->ActivateTree(self);
    }
}

int Transform::GetChildCount() const {
    return static_cast<int>(GetGameObject().GetChildren().size());
}

Transform* Transform::GetChild(int index) const {
    auto& children = GetGameObject().GetChildren();
    ENGINE_ASSERT(index >= 0 && index < static_cast<int>(children.size()), "child index out of range");
    return &children[static_cast<std::size_t>(index)]->GetTransform();
}

// Descends one name per round: "body/arm" looks for "body", then for "arm" among its children. The
// first sibling with a matching name is taken, with no return to a later one if the rest of the
// path fails. An empty path gives this transform, and "body/" gives the same result as "body".
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& child : current->GetGameObject().GetChildren()) {
            if (child->GetName() == name) {
                next = &child->GetTransform();
                break;
            }
        }
        if (!next)
            return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

namespace {
// Returns the live owning list, not a copy. The parent is tested first because a child also has a
// World, yet only roots are in the World's list. Null means a detached object without parent or
// World.
std::vector<std::unique_ptr<GameObject>>* SiblingList(GameObject& go) {
    if (GameObject* parent = go.GetParent())
        return const_cast<std::vector<std::unique_ptr<GameObject>>*>(&parent->GetChildren());
    if (World* w = go.GetWorld())
        return w->RootListOf(&go);
    return nullptr;
}
} // namespace

// A detached object reports 0, the same as a first sibling.
int Transform::GetSiblingIndex() const {
    auto* list = SiblingList(GetGameObject());
    if (!list)
        return 0;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == &GetGameObject())
            return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto* list = SiblingList(GetGameObject());
    if (!list)
        return;
    int from = GetSiblingIndex();
    // Out-of-range requests go to the nearest end: -5 becomes 0, and 99 in a list of four becomes
    // 3.
    int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    // Ownership is moved out first, so the erase removes an empty pointer instead of destroying
    // the object.
    auto item = std::move((*list)[static_cast<std::size_t>(from)]);
    list->erase(list->begin() + from);
    // The index is the final position, with no correction for the removed slot. Moving A to 2 in A
    // B C D leaves B C D, and the insert gives B C A D.
    list->insert(list->begin() + to, std::move(item));
    GameObject::TreeChanged();
}

void Transform::SetAsLastSibling() {
    auto* list = SiblingList(GetGameObject());
    if (list)
        SetSiblingIndex(static_cast<int>(list->size()) - 1);
}

// ---- GameObject --------------------------------------------------------------------------------------

GameObject::GameObject(std::string name) : m_name(std::move(name)) {
    auto t = std::unique_ptr<Transform>(new Transform());
    t->m_gameObject = this;
    m_transform = t.get();
    // The Transform goes in first, which is what makes it the last to be destroyed.
    m_components.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Lists built from the tree may still hold this object, so the version changes to have them
    // rebuilt.
    TreeChanged();
    // children first, then components in reverse order of addition, Transform last
    m_children.clear();
    // Popping one at a time fixes the order, so GetTransform still works while the other
    // components are being destroyed.
    while (!m_components.empty())
        m_components.pop_back();
}

void GameObject::SetLayer(int layer) {
    ENGINE_ASSERT(layer >= 0 && layer <= 31, "layers run from 0 to 31");
    m_layer = layer;
}

bool GameObject::IsActiveInHierarchy() const {
    for (const GameObject* go = this; go; go = go->m_parent)
        if (!go->m_activeSelf)
            return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active)
        return;
    // Compared with the state after the change, because the own flag may not decide it: under an
    // inactive parent both are false, and only the flag is updated.
    const bool wasActive = IsActiveInHierarchy();
    m_activeSelf = active;
    TreeChanged();
    const bool nowActive = IsActiveInHierarchy();
    if (!m_world || wasActive == nowActive)
        return;
    if (nowActive)
        m_world->ActivateTree(*this);
    else
        m_world->DeactivateTree(*this);
}

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
    // The back pointer is set before Awake can run, since component operations reach their object
    // through it.
    c->m_gameObject = this;
    Component* raw = c.get();
    m_components.push_back(std::move(c));
    TreeChanged();
    // Awake comes last and is given the raw pointer: it may add further components, and a
    // reference into m_components would not survive the vector growing.
    if (m_world && IsActiveInHierarchy() && !m_pendingDestroy)
        m_world->AwakeAndEnable(*raw);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    auto c = type.Create();
    ENGINE_ASSERT(c, "component type cannot be created (abstract)");
    Component* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
}

GameObject* GameObject::AddChild(std::unique_ptr<GameObject> child) {
    ENGINE_ASSERT(child && !child->m_parent, "child already has a parent");
    child->m_parent = this;
    // Must follow the new parent link, because the cached matrices of the subtree were computed
    // for the old chain.
    child->GetTransform().Moved();
    GameObject* raw = child.get();
    m_children.push_back(std::move(child));
    TreeChanged();
    // The subtree walk is skipped when the World stays the same, as when moving within one World
    // or building a detached copy.
    if (m_world != raw->m_world)
        World::SetWorldRecursive(*raw, m_world);
    return raw;
}

// Hands ownership of a direct child to the caller, or returns null if it is not in the list. The
// child's World pointer is left alone, so AddChild in the same World has nothing to update.
std::unique_ptr<GameObject> GameObject::DetachChild(GameObject* child) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == child) {
            // Moved out before the erase, which would otherwise destroy the child.
            auto owned = std::move(*it);
            m_children.erase(it);
            owned->m_parent = nullptr;
            owned->GetTransform().Moved();
            TreeChanged();
            return owned;
        }
    }
    return nullptr;
}

// Neither the enabled flag nor the active state is tested, so switched-off components receive the
// message too.
int GameObject::SendMessage(std::string_view name, const std::any& payload) {
    // collect first: an operation may add components to this object
    std::vector<std::pair<Ref<Component>, const MessageFn*>> targets;
    for (auto& c : m_components)
        if (const MessageFn* fn = c->GetType().FindMessage(name))
            targets.emplace_back(Ref<Component>(c.get()), fn);
    int called = 0;
    for (auto& [ref, fn] : targets) {
        // An earlier operation may have removed this component; its Ref then reads as empty, and
        // it is neither called nor counted.
        if (Component* c = ref.Get()) {
            (*fn)(c, payload);
            ++called;
        }
    }
    return called;
}

// ---- creation ----------------------------------------------------------------------------------------

namespace {

// First pass of a copy: builds the objects and components, and records in ctx which copy stands
// for which original. Pairs collects the components whose fields the caller fills in afterwards.
std::unique_ptr<GameObject> CopyStructure(const GameObject& src, CloneContext& ctx,
                                          std::vector<std::pair<const Component*, Component*>>& pairs) {
    auto copy = std::make_unique<GameObject>(src.GetName());
    copy->SetTag(src.GetTag());
    copy->SetLayer(src.GetLayer());
    if (!src.IsActiveSelf())
        copy->SetActive(false);
    ctx.Map(&src, copy.get());
    ctx.Map(&src.GetTransform(), &copy->GetTransform());
    pairs.emplace_back(&src.GetTransform(), &copy->GetTransform());
    for (auto& c : src.GetComponents()) {
        // The constructor of the copy has already made its Transform, which is mapped and paired
        // above.
        if (c.get() == &src.GetTransform())
            continue;
        // The copy has no World yet, so adding runs no Awake and the SetEnabled below only records
        // the flag.
        Component* nc = copy->AddComponent(c->GetType());
        nc->SetEnabled(c->IsEnabled());
        ctx.Map(c.get(), nc);
        pairs.emplace_back(c.get(), nc);
    }
    for (auto& child : src.GetChildren())
        copy->AddChild(CopyStructure(*child, ctx, pairs));
    return copy;
}

} // namespace

std::unique_ptr<GameObject> CloneDetached(const GameObject& original) {
    CloneContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    auto copy = CopyStructure(original, ctx, pairs);
    // fields are copied once every object of the copy exists, so that references can be remapped
    for (auto& [src, dst] : pairs)
        src->GetType().CloneFields(*src, *dst, ctx);
    return copy;
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    World& world = World::Current();
    auto copy = CloneDetached(original);
    return world.Adopt(std::move(copy), parent);
}

// The local scale stays that of the original; only position and rotation are replaced.
GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    World& world = World::Current();
    auto copy = CloneDetached(original);
    GameObject* raw = copy.get();
    // placed before it joins the World so that Awake already sees its final placement
    if (parent) {
        // The copy has no parent yet, so SetPosition could not convert the world position. With a
        // parent at x = 10 and scale 2, a requested x of 14 becomes a local 2.
        Affine3 inv = parent->GetWorldToLocal();
        copy->GetTransform().SetLocalPosition(inv.Apply(position));
        copy->GetTransform().SetLocalRotation(parent->GetRotation().Inverse() * rotation);
    } else {
        copy->GetTransform().SetLocalPosition(position);
        copy->GetTransform().SetLocalRotation(rotation);
    }
    world.Adopt(std::move(copy), parent);
    return raw;
}

// Only queues the object in its World, so it is still usable for the rest of the frame. Null is
// ignored.
void Destroy(GameObject* object) {
    if (!object)
        return;
    if (World* w = object->GetWorld())
        w->QueueDestroy(object);
    else
        Log::Error("Destroy of \"", object->GetName(), "\", which belongs to no World: ignored");
}

void Destroy(Component* component) {
    if (!component)
        return;
    // Each object keeps a plain pointer to its Transform and hands it out without a test, so the
    // Transform must live as long as the object.
    ENGINE_ASSERT(dynamic_cast<Transform*>(component) == nullptr, "a Transform cannot be destroyed alone");
    if (World* w = component->GetGameObject().GetWorld())
        w->QueueDestroy(component);
}

// Does nothing for null or for an object without a World.
void DontDestroyOnLoad(GameObject* object) {
    if (object && object->GetWorld())
        object->GetWorld()->MarkPersistent(object);
}

} // namespace eng
