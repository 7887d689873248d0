#include "engine/core/SceneManager.hpp"

#include "engine/core/Log.hpp"

namespace eng {

SceneLoadSystem::~SceneLoadSystem() {
    for (auto& op : m_ops)
        if (op->m_worker.joinable())
            op->m_worker.join();
}

std::string SceneLoadSystem::Activate(World& world, const std::string& name, SceneBuilt built) {
    if (!built.m_error.empty())
        return built.m_error;
    world.UnloadScene();
    for (auto& root : built.m_roots)
        world.Adopt(std::move(root));
    s_activeScene = name;
    return {};
}

void SceneLoadSystem::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Input || m_ops.empty())
        return;
    // snapshot: a completion handler may start another load
    auto ops = m_ops;
    for (auto& op : ops) {
        if (op->m_done || !op->m_prepared.load())
            continue;
        if (op->m_worker.joinable())
            op->m_worker.join();
        if (!op->m_result.m_error.empty()) {
            op->m_error = op->m_result.m_error;
        } else {
            if (!op->m_allowSceneActivation)
                continue;
            op->m_error = Activate(World::Current(), op->m_name, op->m_build(op->m_result.m_payload));
        }
        if (!op->m_error.empty())
            Log::Error("scene \"", op->m_name, "\" could not be loaded: ", op->m_error);
        op->m_result.m_payload.reset();
        op->m_done = true;
        op->m_progress = op->m_error.empty() ? 1.0f : op->m_progress.load();
        std::erase(m_ops, op);
        op->m_completed.Raise(*op);
    }
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(SceneSource source) {
    auto op = std::make_shared<AsyncOperation>();
    op->m_name = source.m_name;
    op->m_build = source.m_build;
    World::Current().GetSystem<SceneLoadSystem>().Add(op);
    AsyncOperation* raw = op.get();
    op->m_worker = std::thread([raw, prepare = std::move(source.m_prepare)] {
        ScenePrepared result;
        try {
            result = prepare([raw](float p) { raw->m_progress = 0.9f * std::clamp(p, 0.0f, 1.0f); });
        } catch (const std::exception& e) {
            result.m_error = e.what();
        }
        // a failed preparation must never read as ready: 0.9 is what a caller waits for to activate
        if (result.m_error.empty())
            raw->m_progress = 0.9f;
        raw->m_result = std::move(result);
        raw->m_prepared = true;
    });
    return op;
}

std::string SceneManager::LoadScene(const SceneSource& source) {
    ScenePrepared prepared = source.m_prepare([](float) {});
    if (!prepared.m_error.empty())
        return prepared.m_error;
    return SceneLoadSystem::Activate(World::Current(), source.m_name, source.m_build(prepared.m_payload));
}

const std::string& SceneManager::ActiveSceneName() {
    return SceneLoadSystem::s_activeScene;
}

} // namespace eng
