#pragma once
// Scene loading. A scene is described by a SceneSource: a `prepare` step that runs on a worker thread
// (read, decrypt, parse: no scene objects) and a `build` step that runs on the frame thread and makes the
// scene's root objects. Loading replaces the loaded scene; objects kept with DontDestroyOnLoad survive.
//
// Progress of an asynchronous load runs from 0 to 0.9 while preparing and stops at 0.9 until activation
// is allowed; activation (unload, build, Awake / OnEnable) happens at the start of a frame, after which
// progress is 1 and the operation is done.

#include "engine/core/Event.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Result.hpp"
#include "engine/core/World.hpp"

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace eng {

/// A built scene's root objects, detached until the scene is activated.
using SceneRoots = std::vector<std::unique_ptr<GameObject>>;

struct SceneSource {
    std::string m_name;
    /// Worker thread. Report progress 0..1 through the callback. Must not touch scene objects. Gives the
    /// payload the build step reads, or why the scene cannot be prepared.
    std::function<Result<std::any>(const std::function<void(float)>& progress)> m_prepare;
    /// Frame thread. Builds the detached root objects from the prepared payload.
    std::function<Result<SceneRoots>(std::any& payload)> m_build;
};

class AsyncOperation {
public:
    float Progress() const { return m_progress.load(); }
    bool IsDone() const { return m_done; }
    /// Whether the worker's prepare step has ended (with a payload or an error). Any thread.
    bool IsPrepared() const { return m_prepared.load(); }
    /// Until this is set the load waits at 0.9 after preparing.
    bool m_allowSceneActivation = true;
    const std::string& Error() const { return m_error; }
    const std::string& SceneName() const { return m_name; }
    /// Raised on the frame thread when the operation is done (also on failure).
    Event<AsyncOperation&> m_completed;

private:
    friend class SceneLoadSystem;
    friend class SceneManager;
    std::string m_name;
    std::atomic<float> m_progress{0};
    std::atomic<bool> m_prepared{false};
    bool m_done = false;
    std::string m_error;
    /// Set by the worker before m_prepared.
    std::optional<Result<std::any>> m_result;
    std::function<Result<SceneRoots>(std::any&)> m_build;
    std::thread m_worker;
};

class SceneManager {
public:
    /// Starts loading in the background; the returned operation reports progress and completion.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(SceneSource source);
    /// Loads at once on the frame thread (prepare included).
    static Status LoadScene(const SceneSource& source);
    /// Name of the loaded scene ("" before the first load).
    static const std::string& ActiveSceneName();
};

/// The World system that polls background loads at the start of each frame.
class SceneLoadSystem final : public WorldSystem {
public:
    ~SceneLoadSystem() override;
    void OnPhase(FramePhase phase) override;
    int Order() const override { return -100; }
    void Add(std::shared_ptr<AsyncOperation> op) { m_ops.push_back(std::move(op)); }
    static Status Activate(World& world, const std::string& name, Result<SceneRoots> built);
    static inline std::string s_activeScene;

private:
    std::vector<std::shared_ptr<AsyncOperation>> m_ops;
};

} // namespace eng
