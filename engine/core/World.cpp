/*
 * Steps the game one frame at a time and carries objects and components from activation to
 * destruction. Two root lists own the object trees, while the queues and update lists hold only
 * Refs, which are checked before use because a callback may have destroyed the target. Activation
 * queues a component for Start, RunStarts marks it started, and only then can the cached update
 * lists pick it up. Queued destroys wait for FlushDestroys near the end of the frame, whereas
 * UnloadScene and Clear destroy at once. Callbacks can re-enter this code, so a lifecycle flag is
 * set before its callback runs.
 */
#include "engine/core/World.hpp"

#include "engine/core/Input.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Time.hpp"

#include <algorithm>
#include <exception>

namespace eng {
namespace {
World* s_current = nullptr;
} // namespace

// The clocks and the input state are static, shared by all Worlds, so a new World starts them
// afresh. The former current World is remembered and becomes current again when this one is
// destroyed.
World::World() : m_previous(s_current) {
    s_current = this;
    Time::s_deltaTime = 0;
    Time::s_time = 0;
    Time::s_unscaledDeltaTime = 0;
    Time::s_unscaledTime = 0;
    Time::s_timeScale = 1;
    Time::s_frameCount = 0;
    Input::Reset();
}

World::~World() {
    // Objects go first, while the systems still exist, because destroying a component notifies
    // every system. Routine frames that remain are destroyed next, and the systems last.
    Clear();
    for (auto& e : m_routines)
        if (e.handle)
            e.handle.destroy();
    m_routines.clear();
    m_systems.clear();
    m_systemIndex.clear();
    if (s_current == this)
        s_current = m_previous;
}

World& World::Current() {
    ENGINE_ASSERT(s_current, "no World exists");
    return *s_current;
}

World* World::CurrentOrNull() {
    return s_current;
}

void World::AddSystem(std::type_index type, std::unique_ptr<WorldSystem> system) {
    m_systemIndex[type] = system.get();
    m_systems.push_back(std::move(system));
    // Sorting moves only the owning pointers, so the raw pointers in m_systemIndex stay valid.
    // Systems of equal order keep their order of creation; one with order -100 runs before those
    // with the default 0.
    std::stable_sort(m_systems.begin(), m_systems.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

void World::RunPhase(FramePhase phase) {
    // a system made during a phase (the first tween started from a contact, say) joins at the next phase
    m_phaseSnapshot.clear();
    for (auto& s : m_systems)
        m_phaseSnapshot.push_back(s.get());
    // OnPhase may create a system, which grows and re-sorts m_systems; walking the snapshot keeps
    // that from skipping a system or running one twice.
    for (std::size_t i = 0; i < m_phaseSnapshot.size(); ++i)
        m_phaseSnapshot[i]->OnPhase(phase);
}

void World::Step(float realDeltaSeconds) {
    ENGINE_ASSERT(!m_inFrame, "World::Step inside a frame");
    m_inFrame = true;
    // A negative duration counts as 0: the clocks stand still, but the frame is still counted and
    // runs in full.
    const float real = realDeltaSeconds < 0 ? 0 : realDeltaSeconds;
    Time::s_unscaledDeltaTime = real;
    Time::s_unscaledTime += real;
    // The cap applies before the scale and to game time only. A 0.5 s stall at time scale 2 gives
    // a game step of 1/3 × 2, about 0.67 s, while the unscaled step stays 0.5 s.
    Time::s_deltaTime = std::min(real, Time::kMaximumDeltaTime) * Time::s_timeScale;
    Time::s_time += Time::s_deltaTime;
    ++Time::s_frameCount;

    MainThreadQueue::Drain();
    Input::BeginFrame();
    RunPhase(FramePhase::Input);
    RunPhase(FramePhase::Physics);
    // Runs before the updates so that a component started here also gets its first Update in the
    // same frame.
    RunStarts();
    RunUpdates(false);
    RunRoutines();
    RunPhase(FramePhase::Tweens);
    RunUpdates(true);
    RunPhase(FramePhase::Late);
    FlushDestroys();
    RunPhase(FramePhase::Render);
    m_inFrame = false;
}

void World::StepFrames(int n, float stepSeconds) {
    for (int i = 0; i < n; ++i)
        Step(stepSeconds);
}

// ---- objects -----------------------------------------------------------------------------------------

void World::SetWorldRecursive(GameObject& object, World* world) {
    object.m_world = world;
    for (auto& child : object.m_children)
        SetWorldRecursive(*child, world);
}

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
    return Adopt(std::make_unique<GameObject>(std::move(name)), parent);
}

GameObject* World::Adopt(std::unique_ptr<GameObject> object, Transform* parent) {
    ENGINE_ASSERT(object && !object->m_parent, "Adopt takes a detached root");
    GameObject* raw = object.get();
    // The whole tree learns its World before it is linked and activated, so Awake and OnEnable
    // already find it set.
    SetWorldRecursive(*raw, this);
    if (parent) {
        ENGINE_ASSERT(parent->GetGameObject().GetWorld() == this, "parent belongs to another World");
        parent->GetGameObject().AddChild(std::move(object));
    } else {
        AddRoot(std::move(object));
    }
    // Nothing is awoken under a parent that is about to be destroyed. Looking at the direct parent
    // is enough, since QueueDestroy marks the whole subtree.
    if (raw->IsActiveInHierarchy() && !(raw->m_parent && raw->m_parent->m_pendingDestroy))
        ActivateTree(*raw);
    return raw;
}

void World::AddRoot(std::unique_ptr<GameObject> object) {
    object->m_parent = nullptr;
    object->GetTransform().Moved();
    (object->m_persistent ? m_persistentRoots : m_sceneRoots).push_back(std::move(object));
    GameObject::TreeChanged();
}

std::vector<std::unique_ptr<GameObject>>* World::RootListOf(GameObject* object) {
    return object->m_persistent ? &m_persistentRoots : &m_sceneRoots;
}

std::unique_ptr<GameObject> World::TakeRoot(GameObject* object) {
    for (auto* list : {&m_sceneRoots, &m_persistentRoots}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->get() == object) {
                auto owned = std::move(*it);
                list->erase(it);
                // Taking a root clears its persistent flag, so passing it to AddRoot later makes
                // it a scene root. The caller receives ownership, and no lifecycle callback runs
                // here.
                owned->m_persistent = false;
                GameObject::TreeChanged();
                return owned;
            }
        }
    }
    return nullptr;
}

std::unique_ptr<GameObject> World::TakeFromParent(GameObject* object) {
    if (object->m_parent)
        return object->m_parent->DetachChild(object);
    return TakeRoot(object);
}

void World::MarkPersistent(GameObject* object) {
    if (object->m_parent) {
        Log::Warning("DontDestroyOnLoad works for root objects only; \"", object->GetName(),
                     "\" has a parent");
        return;
    }
    if (object->m_persistent)
        return;
    auto owned = TakeRoot(object);
    // Must follow TakeRoot, which clears the flag.
    owned->m_persistent = true;
    m_persistentRoots.push_back(std::move(owned));
    GameObject::TreeChanged();
}

GameObject* World::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    ForEachObject(
        [&](GameObject& go) {
            // The walk does not stop at a match, so the test on found is what keeps the first one;
            // scene roots are visited before persistent roots.
            if (!found && go.m_tag == tag)
                found = &go;
        },
        false);
    return found;
}

GameObject* World::FindByName(std::string_view name) const {
    GameObject* found = nullptr;
    ForEachObject([&](GameObject& go) {
        if (!found && go.m_name == name)
            found = &go;
    });
    return found;
}

// ---- lifecycle ---------------------------------------------------------------------------------------

void World::AwakeAndEnable(Component& c) {
    if (c.m_destroyDelivered)
        return;
    if (!c.m_awoken) {
        c.m_awoken = true;
        c.Awake();
    }
    // Tested after Awake, which may have disabled the component or deactivated its object. Awake
    // itself is delivered even to a disabled component.
    if (c.m_enabled && !c.m_enableDelivered && c.m_gameObject->IsActiveInHierarchy()) {
        c.m_enableDelivered = true;
        c.OnEnable();
        // A component switched off and on again before its Start is queued twice; RunStarts skips
        // the second entry because m_started is set by then.
        if (!c.m_started)
            m_pendingStart.emplace_back(&c);
    }
}

void World::DisableComponent(Component& c) {
    // OnDisable is delivered only to match an earlier OnEnable, so repeated calls do nothing.
    if (c.m_enableDelivered) {
        c.m_enableDelivered = false;
        c.OnDisable();
    }
}

void World::ActivateTree(GameObject& go) {
    Ref<GameObject> self(&go);
    // by index: Awake may add components to this object
    for (std::size_t i = 0; i < go.m_components.size(); ++i) {
        // The previous component's Awake or OnEnable may have destroyed or deactivated this
        // object; the rest must then stay untouched.
        if (!self || !go.IsActiveInHierarchy())
            return;
        AwakeAndEnable(*go.m_components[i]);
    }
    // The children are copied as Refs because activating one may add, move or destroy its
    // siblings. Each is checked again at its turn: still alive, still a child of this object and
    // still active.
    std::vector<Ref<GameObject>> children;
    children.reserve(go.m_children.size());
    for (auto& child : go.m_children)
        children.emplace_back(child.get());
    for (auto& child : children)
        if (GameObject* c = child.Get();
            c && c->m_parent == &go && c->m_activeSelf && c->IsActiveInHierarchy())
            ActivateTree(*c);
}

void World::DeactivateTree(GameObject& go) {
    for (std::size_t i = 0; i < go.m_components.size(); ++i) {
        Component& c = *go.m_components[i];
        // An inactive child is skipped further down, as its subtree was already inactive through
        // it.
        DisableComponent(c);
        StopAllRoutines(c);
    }
    for (std::size_t i = 0; i < go.m_children.size(); ++i)
        if (go.m_children[i]->m_activeSelf)
            DeactivateTree(*go.m_children[i]);
}

void World::RunStarts() {
    // The queue is moved out first, so components enabled by a Start called here wait for the next
    // frame.
    auto pending = std::move(m_pendingStart);
    m_pendingStart.clear();
    for (auto& ref : pending) {
        Component* c = ref.Get();
        // Dropping a disabled component loses nothing: its next OnEnable queues it again as long
        // as it has not started.
        if (!c || c->m_started || !c->IsActiveAndEnabled() || c->m_gameObject->m_pendingDestroy)
            continue;
        c->m_started = true;
        // Update lists hold started components only, so they must be rebuilt for this one to be
        // included.
        GameObject::TreeChanged();
        c->Start();
    }
}

void World::CollectUpdates(GameObject& go, bool late, std::vector<Ref<Component>>& list) {
    if (!go.m_activeSelf)
        return;
    for (auto& c : go.m_components) {
        const TypeInfo& t = c->GetType();
        if ((late ? t.LateUpdates() : t.Updates()) && c->m_enabled && c->m_started)
            list.emplace_back(c.get());
    }
    for (auto& child : go.m_children)
        CollectUpdates(*child, late, list);
}

void World::RunUpdates(bool late) {
    // rebuilt only when the tree changed since it was last built (see GameObject::TreeVersion); the list
    // keeps its storage, so a steady frame allocates nothing here
    UpdateList& cached = late ? m_lateUpdates : m_updates;
    if (cached.m_version != GameObject::TreeVersion()) {
        cached.m_list.clear();
        for (auto& root : m_sceneRoots)
            CollectUpdates(*root, late, cached.m_list);
        for (auto& root : m_persistentRoots)
            CollectUpdates(*root, late, cached.m_list);
        cached.m_version = GameObject::TreeVersion();
    }
    // an Update that changes the tree has the list rebuilt at the next walk, not during this one
    for (auto& ref : cached.m_list) {
        // An earlier Update in this same walk may have destroyed or disabled the component, so the
        // list alone is not proof that it may run.
        Component* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled())
            continue;
        if (late)
            c->LateUpdate();
        else
            c->Update();
    }
}

void World::QueueDestroy(GameObject* object) {
    // Already marked means that this object or an ancestor is queued, and destroying an ancestor
    // takes the whole subtree along.
    if (object->m_pendingDestroy)
        return;
    std::function<void(GameObject&)> mark = [&](GameObject& go) {
        go.m_pendingDestroy = true;
        for (auto& child : go.m_children)
            mark(*child);
    };
    mark(*object);
    m_destroyQueue.emplace_back(object);
}

void World::QueueDestroy(Component* component) {
    m_componentDestroyQueue.emplace_back(component);
}

void World::FlushDestroys() {
    // OnDisable and OnDestroy may queue further destroys, so this repeats until both queues are
    // empty. Each batch is moved out first because callbacks append to the member queues. A
    // component queued twice is harmless: its Ref is empty the second time.
    while (!m_destroyQueue.empty() || !m_componentDestroyQueue.empty()) {
        auto components = std::move(m_componentDestroyQueue);
        m_componentDestroyQueue.clear();
        for (auto& ref : components)
            if (Component* c = ref.Get())
                DestroyComponentNow(c);
        auto objects = std::move(m_destroyQueue);
        m_destroyQueue.clear();
        for (auto& ref : objects)
            if (GameObject* go = ref.Get())
                DestroyNow(go);
    }
}

void World::DeliverDestroy(GameObject& go) {
    Ref<GameObject> self(&go);
    // Disabling the active tree up front delivers its OnDisable calls before the first OnDestroy.
    if (go.IsActiveInHierarchy())
        DeactivateTree(go);
    std::function<void(GameObject&)> destroy = [&](GameObject& o) {
        for (std::size_t i = 0; i < o.m_components.size(); ++i) {
            Component& c = *o.m_components[i];
            DisableComponent(c);
            StopAllRoutines(c);
            if (c.m_awoken && !c.m_destroyDelivered) {
                c.m_destroyDelivered = true;
                c.OnDestroy();
            }
            // Also set for components that never awoke, so that AwakeAndEnable refuses them from
            // now on.
            c.m_destroyDelivered = true;
            // OnDestroy may have started a routine, so they are stopped once more.
            StopAllRoutines(c);
        }
        for (std::size_t i = 0; i < o.m_children.size(); ++i)
            destroy(*o.m_children[i]);
    };
    destroy(go);
    if (!self)
        return;
    // Systems are told in a second pass, after the last OnDestroy, and before anything in the tree
    // is freed.
    std::function<void(GameObject&)> notify = [&](GameObject& o) {
        for (auto& c : o.m_components)
            for (auto& sys : m_systems)
                sys->OnComponentDestroyed(*c);
        for (auto& child : o.m_children)
            notify(*child);
    };
    notify(go);
}

void World::DestroyNow(GameObject* object) {
    Ref<GameObject> ref(object);
    DeliverDestroy(*object);
    if (!ref)
        return;
    // Unlinks the tree from its parent or root list first, so it is no longer reachable there
    // while it is being freed.
    auto owned = TakeFromParent(object);
    owned.reset();
}

void World::DestroyComponentNow(Component* c) {
    Ref<Component> ref(c);
    DisableComponent(*c);
    StopAllRoutines(*c);
    if (c->m_awoken && !c->m_destroyDelivered) {
        c->m_destroyDelivered = true;
        c->OnDestroy();
    }
    if (!ref)
        return;
    StopAllRoutines(*c);
    for (auto& sys : m_systems)
        sys->OnComponentDestroyed(*c);
    auto& list = c->m_gameObject->m_components;
    // Frees the component; c must not be used after this.
    std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    GameObject::TreeChanged();
}

void World::UnloadScene() {
    // The list is read afresh each round because callbacks may add or remove roots; roots added by
    // an OnDestroy are destroyed too. The last root goes first.
    while (!m_sceneRoots.empty()) {
        GameObject* root = m_sceneRoots.back().get();
        root->m_pendingDestroy = true;
        DestroyNow(root);
    }
}

void World::Clear() {
    UnloadScene();
    while (!m_persistentRoots.empty())
        DestroyNow(m_persistentRoots.back().get());
    // Emptied last, since the callbacks run above may have queued more entries.
    m_destroyQueue.clear();
    m_componentDestroyQueue.clear();
    m_pendingStart.clear();
}

std::vector<Ref<Component>> World::AwokenComponents() const {
    std::vector<Ref<Component>> list;
    // Includes components that are disabled or on inactive objects, provided they have awoken.
    ForEachObject([&](GameObject& go) {
        for (auto& c : go.m_components)
            if (c->m_awoken)
                list.emplace_back(c.get());
    });
    return list;
}

void World::SendApplicationPause(bool paused) {
    for (auto& ref : AwokenComponents())
        if (Component* c = ref.Get())
            c->OnApplicationPause(paused);
}

void World::SendApplicationQuit() {
    for (auto& ref : AwokenComponents())
        if (Component* c = ref.Get())
            c->OnApplicationQuit();
}

} // namespace eng
