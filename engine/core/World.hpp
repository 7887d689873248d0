#pragma once
// The World: the loaded scene's objects, objects kept across loads, and the frame loop.
//
// Frame order (tests rely on it):
//   1. hand-over queue drained (work posted from other threads)
//   2. input applied (pointer and keys fed since the last frame); systems' Input phase
//   3. physics step with contact callbacks (systems' Physics phase)
//   4. Start of components that have not started (created in an earlier frame or before the first one)
//   5. Update
//   6. routine continuations
//   7. tweens (systems' Tweens phase)
//   8. LateUpdate, then systems' Late phase (e.g. visibility)
//   9. deferred destroys
//  10. render (systems' Render phase)
// One World is current at a time (World::Current()); creating one makes it current.

#include "engine/core/GameObject.hpp"
#include "engine/core/Routine.hpp"

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace eng {

enum class FramePhase { Input, Physics, Tweens, Late, Render };

/// A subsystem that takes part in the frame (physics, tweens, rendering…). Owned by the World.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnPhase(FramePhase /*phase*/) {}
    /// Called before a component's object is freed: drop everything that points at it.
    virtual void OnComponentDestroyed(Component& /*component*/) {}
    /// Lower runs first within a phase.
    virtual int Order() const { return 0; }
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The current World; asserts that there is one.
    static World& Current();
    static World* CurrentOrNull();

    /// Runs one frame whose real duration is `realDeltaSeconds`.
    void Step(float realDeltaSeconds);
    /// Runs n frames of a fixed step (headless runs).
    void StepFrames(int n, float stepSeconds = 1.0f / 60.0f);

    /// A new active root object in the loaded scene (Awake / OnEnable of later components run on add).
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    /// Moves a detached tree into the World under `parent` (or as a root) and activates it.
    GameObject* Adopt(std::unique_ptr<GameObject> object, Transform* parent = nullptr);

    const std::vector<std::unique_ptr<GameObject>>& SceneRoots() const { return m_sceneRoots; }
    const std::vector<std::unique_ptr<GameObject>>& PersistentRoots() const { return m_persistentRoots; }
    /// Visits every object (scene roots, then persistent roots), depth first, parents before children.
    /// Objects added meanwhile under a visited object are visited too.
    template <class Fn> void ForEachObject(Fn&& fn, bool includeInactive = true) const {
        for (std::size_t i = 0; i < m_sceneRoots.size(); ++i)
            VisitTree(*m_sceneRoots[i], fn, includeInactive);
        for (std::size_t i = 0; i < m_persistentRoots.size(); ++i)
            VisitTree(*m_persistentRoots[i], fn, includeInactive);
    }

    /// Every active and enabled component of type T, in hierarchy order.
    template <class T> std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        ForEachObject(
            [&](GameObject& go) {
                for (auto& c : go.GetComponents())
                    if (auto* t = ComponentAs<T>(c.get()); t && c->IsEnabled())
                        out.push_back(t);
            },
            false);
        return out;
    }
    template <class T> T* FindObjectOfType() const {
        auto all = FindObjectsOfType<T>();
        return all.empty() ? nullptr : all.front();
    }
    /// The first active object with the tag, or nullptr.
    GameObject* FindWithTag(std::string_view tag) const;
    /// The first object (active or not) with the name, or nullptr.
    GameObject* FindByName(std::string_view name) const;

    /// Destroys every scene root that is not kept across loads (at once, with OnDisable / OnDestroy).
    void UnloadScene();
    /// Destroys everything, persistent objects included, at once.
    void Clear();

    /// The system of type T, created on first use.
    template <class T> T& GetSystem() {
        auto it = m_systemIndex.find(std::type_index(typeid(T)));
        if (it != m_systemIndex.end())
            return static_cast<T&>(*it->second);
        auto sys = std::make_unique<T>();
        T& ref = *sys;
        AddSystem(std::type_index(typeid(T)), std::move(sys));
        return ref;
    }
    template <class T> T* FindSystem() const {
        auto it = m_systemIndex.find(std::type_index(typeid(T)));
        return it == m_systemIndex.end() ? nullptr : static_cast<T*>(it->second);
    }

    /// Delivers the application's pause / resume and quit notifications to every component.
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();

    // ---- used by the runtime itself ----
    void QueueDestroy(GameObject* object);
    void QueueDestroy(Component* component);
    void MarkPersistent(GameObject* object);
    void ActivateTree(GameObject& object);
    void DeactivateTree(GameObject& object);
    void AwakeAndEnable(Component& c);
    void DisableComponent(Component& c);
    /// Runs the deferred destroys now (the end of every frame does this).
    void FlushDestroys();

    std::unique_ptr<GameObject> TakeRoot(GameObject* object);
    void AddRoot(std::unique_ptr<GameObject> object);
    std::vector<std::unique_ptr<GameObject>>* RootListOf(GameObject* object);
    static void SetWorldRecursive(GameObject& object, World* world);

    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, RoutineId id);
    void StopAllRoutines(const Component& owner);
    std::size_t RoutineCount() const { return m_routines.size(); }
    /// Resumes a nested routine (used by `co_await Nested()`).
    void ResumeNested(Routine::Handle h);

private:
    /// Every awoken component, as Refs: a callback may destroy any of them before its turn.
    std::vector<Ref<Component>> AwokenComponents() const;
    struct RoutineEntry {
        RoutineId id;
        Ref<Component> owner;
        const Component* ownerPtr;
        Routine::Handle handle;
    };
    void AddSystem(std::type_index type, std::unique_ptr<WorldSystem> system);
    void RunPhase(FramePhase phase);
    void RunStarts();
    void RunUpdates(bool late);
    static void CollectUpdates(GameObject& go, bool late, std::vector<Ref<Component>>& list);
    template <class Fn> static void VisitTree(GameObject& go, Fn& fn, bool includeInactive) {
        if (!includeInactive && !go.IsActiveSelf())
            return;
        fn(go);
        for (std::size_t i = 0; i < go.GetChildren().size(); ++i)
            VisitTree(*go.GetChildren()[i], fn, includeInactive);
    }
    void RunRoutines();
    bool TickRoutine(Routine::Handle h);
    void ResumeGuarded(Routine::Handle h);
    void DestroyNow(GameObject* object);
    void DestroyComponentNow(Component* component);
    void DeliverDestroy(GameObject& object);
    std::unique_ptr<GameObject> TakeFromParent(GameObject* object);

    std::vector<std::unique_ptr<GameObject>> m_sceneRoots;
    std::vector<std::unique_ptr<GameObject>> m_persistentRoots;
    std::vector<Ref<GameObject>> m_destroyQueue;
    std::vector<Ref<Component>> m_componentDestroyQueue;
    std::vector<Ref<Component>> m_pendingStart;
    std::vector<Component*> m_scratch;
    std::vector<RoutineEntry> m_routines;
    std::uint64_t m_nextRoutineId = 0;
    std::vector<std::unique_ptr<WorldSystem>> m_systems;
    std::vector<WorldSystem*> m_phaseSnapshot;
    struct UpdateList {
        std::vector<Ref<Component>> m_list;
        std::uint64_t m_version = 0;
    };
    UpdateList m_updates, m_lateUpdates;
    std::unordered_map<std::type_index, WorldSystem*> m_systemIndex;
    bool m_inFrame = false;
    std::vector<Routine::Handle> m_running;   // routines being resumed now (innermost last)
    std::vector<Routine::Handle> m_stopAfter; // stopped while running: destroyed once they suspend
    World* m_previous = nullptr;
};

} // namespace eng
