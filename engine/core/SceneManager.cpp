#include "engine/core/SceneManager.hpp"

#include "engine/core/Log.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

SceneLoadSystem::~SceneLoadSystem() {
    for (auto& op : m_ops)
        if (op->m_worker.joinable())
            op->m_worker.join();
}

Status SceneLoadSystem::Activate(World& world, const std::string& name, Result<SceneRoots> built) {
    if (!built)
        return built.AsFailure();
    world.UnloadScene();
    for (auto& root : *built)
        world.Adopt(std::move(root));
    s_activeScene = name;
    return Success();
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
        Result<std::any>& prepared = *op->m_result;
        if (!prepared) {
            op->m_error = prepared.ErrorText();
        } else {
            if (!op->m_allowSceneActivation)
                continue;
            op->m_error = Activate(World::Current(), op->m_name, op->m_build(*prepared)).ErrorText();
        }
        if (!op->m_error.empty())
            Log::Error("scene \"", op->m_name, "\" could not be loaded: ", op->m_error);
        op->m_result.reset();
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
        std::optional<Result<std::any>> result;
        try {
            // 0.9 itself is kept for "prepared": a prepare step that reports 1 is still running, and a caller
            // that sees 0.9 and allows activation expects it on the next frame
            result.emplace(prepare([raw](float p) {
                raw->m_progress = std::min(0.9f * std::clamp(p, 0.0f, 1.0f), std::nextafter(0.9f, 0.0f));
            }));
        } catch (const std::exception& e) {
            result.emplace(Fail(e.what()));
        }
        // a failed preparation must never read as ready: 0.9 is what a caller waits for to activate. It is
        // set after m_prepared, so whoever sees 0.9 finds the result there; the frame thread joins this
        // thread before it moves progress on to 1, so this store cannot overwrite that.
        const bool ok = result->Ok();
        raw->m_result = std::move(result);
        raw->m_prepared = true;
        if (ok)
            raw->m_progress = 0.9f;
    });
    return op;
}

Status SceneManager::LoadScene(const SceneSource& source) {
    Result<std::any> prepared = source.m_prepare([](float) {});
    if (!prepared)
        return prepared.AsFailure();
    return SceneLoadSystem::Activate(World::Current(), source.m_name, source.m_build(*prepared));
}

const std::string& SceneManager::ActiveSceneName() {
    return SceneLoadSystem::s_activeScene;
}

} // namespace eng
