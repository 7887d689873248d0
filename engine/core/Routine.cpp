// The routines' awaiters and the World's scheduling of them: started, ticked once a frame after Update,
// stopped by their owner or with it.

#include "engine/core/Routine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/World.hpp"

#include <algorithm>
#include <exception>

namespace eng {
namespace {
// float accumulation of fixed steps must not push a wait one frame late
constexpr double kWaitEpsilon = 1e-5;
} // namespace

// Reached when a routine's body throws. The exception ends here, so resume() returns normally to
// ResumeGuarded, which can still pop m_running. The coroutine then stops at its final suspend
// point and done() reports true, as after a normal end.
void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the exception being handled, which is the only way to reach its type and
        // message from here.
        throw;
    } catch (const std::exception& e) {
        Log::Error("a routine ended with an exception: ", e.what());
    } catch (...) {
        Log::Error("a routine ended with an unknown exception");
    }
}

// Starts the child inside the parent's co_await. A child that ends without waiting never suspends
// the parent; otherwise false leads to await_suspend, which hands the child to the parent's
// promise.
bool Routine::ChildAwaiter::await_ready() {
    if (!m_child)
        return true;
    World::Current().ResumeNested(m_child);
    if (m_child.done()) {
        m_child.destroy();
        // Cleared so that the awaiter's destructor does not destroy the same frame twice.
        m_child = {};
        return true;
    }
    return false;
}

void NextFrame::await_suspend(Routine::Handle h) const {
    h.promise().m_wait = WaitKind::NextFrame;
    // Keeps a routine that suspends before this frame's routine phase from continuing in it:
    // suspended in frame 10, it is ready from frame 11.
    h.promise().m_suspendedFrame = Time::FrameCount();
}

void Seconds::await_suspend(Routine::Handle h) const {
    h.promise().m_wait = WaitKind::GameTime;
    // The wait counts from the clock at suspension: at 2.0, a wait of 0.5 gives 2.5.
    h.promise().m_resumeAt = Time::GetTime() + m_seconds;
}

void RealSeconds::await_suspend(Routine::Handle h) const {
    h.promise().m_wait = WaitKind::RealTime;
    h.promise().m_resumeAt = Time::UnscaledTime() + m_seconds;
}

void Until::await_suspend(Routine::Handle h) const {
    h.promise().m_wait = WaitKind::Until;
    h.promise().m_until = m_condition;
    h.promise().m_suspendedFrame = Time::FrameCount();
}

void World::ResumeNested(Routine::Handle h) {
    ResumeGuarded(h);
}

// m_running acts as a stack of the handles being executed, which tells the stop methods what they
// must not destroy yet. m_wait is reset before resuming because the body's next co_await sets it
// again.
void World::ResumeGuarded(Routine::Handle h) {
    m_running.push_back(h);
    h.promise().m_wait = WaitKind::None;
    h.resume();
    m_running.pop_back();
}

RoutineId World::StartRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h)
        return {};
    RoutineId id{++m_nextRoutineId};
    // Listed before its first run, so that a stop issued from inside that run finds it.
    m_routines.push_back(RoutineEntry{id, Ref<Component>(&owner), &owner, h});
    ResumeGuarded(h);
    // the entry may have moved (a nested start) or been stopped meanwhile
    auto it = std::find_if(m_routines.begin(), m_routines.end(), [&](auto& e) { return e.id == id; });
    // A stop during the first run has already emptied the entry, so only the frame is left to
    // destroy.
    auto stopped = std::find(m_stopAfter.begin(), m_stopAfter.end(), h);
    if (stopped != m_stopAfter.end()) {
        m_stopAfter.erase(stopped);
        h.destroy();
    } else if (h.done()) {
        h.destroy();
        if (it != m_routines.end())
            it->handle = {};
    }
    // The id is returned even if the routine has already ended; stopping it then does nothing.
    return id;
}

// The entry is emptied at once, but a frame that is still executing goes to m_stopAfter, and
// whoever resumed it destroys it once control is back.
void World::StopRoutine(Component& owner, RoutineId id) {
    for (auto& e : m_routines) {
        if (e.id == id && e.ownerPtr == &owner && e.handle) {
            Routine::Handle h = std::exchange(e.handle, {});
            if (std::find(m_running.begin(), m_running.end(), h) != m_running.end())
                m_stopAfter.push_back(h);
            else
                h.destroy();
        }
    }
}

void World::StopAllRoutines(const Component& owner) {
    for (auto& e : m_routines) {
        if (e.ownerPtr == &owner && e.handle) {
            Routine::Handle h = std::exchange(e.handle, {});
            if (std::find(m_running.begin(), m_running.end(), h) != m_running.end())
                m_stopAfter.push_back(h);
            else
                h.destroy();
        }
    }
}

// Returns true only if the routine was resumed and reached its end; destroying it is left to the
// caller.
bool World::TickRoutine(Routine::Handle h) {
    auto& p = h.promise();
    bool ready = false;
    switch (p.m_wait) {
    case WaitKind::None:
        ready = true;
        break;
    case WaitKind::NextFrame:
        ready = Time::FrameCount() > p.m_suspendedFrame;
        break;
    case WaitKind::GameTime:
        // With a target of 2.5, a clock at 2.499995 already passes, instead of costing another
        // frame.
        ready = Time::GetTime() + kWaitEpsilon >= p.m_resumeAt;
        break;
    case WaitKind::RealTime:
        ready = Time::UnscaledTime() + kWaitEpsilon >= p.m_resumeAt;
        break;
    case WaitKind::Until:
        ready = Time::FrameCount() > p.m_suspendedFrame && p.m_until && p.m_until();
        break;
    case WaitKind::Child: {
        // The parent counts as running while its child is ticked: destroying it would also destroy
        // the child's frame in mid-execution.
        m_running.push_back(h);
        bool childDone = TickRoutine(p.m_child);
        m_running.pop_back();
        if (std::find(m_stopAfter.begin(), m_stopAfter.end(), h) != m_stopAfter.end())
            return false;
        if (childDone) {
            p.m_child.destroy();
            p.m_child = {};
            // The parent continues in the same frame in which its child ends.
            ready = true;
        }
        break;
    }
    }
    if (!ready)
        return false;
    ResumeGuarded(h);
    return h.done();
}

void World::RunRoutines() {
    // Routines started during this pass are appended beyond count and first ticked in the next
    // one. Indexing stays valid when such a start reallocates the vector.
    const std::size_t count = m_routines.size();
    for (std::size_t i = 0; i < count && i < m_routines.size(); ++i) {
        Routine::Handle h = m_routines[i].handle;
        if (!h)
            continue;
        if (!m_routines[i].owner) {
            // the owner is gone: end without resuming
            h.destroy();
            m_routines[i].handle = {};
            continue;
        }
        bool done = TickRoutine(h);
        auto stopped = std::find(m_stopAfter.begin(), m_stopAfter.end(), h);
        if (stopped != m_stopAfter.end()) {
            m_stopAfter.erase(stopped);
            h.destroy();
            continue;
        }
        if (done && i < m_routines.size() && m_routines[i].handle == h) {
            h.destroy();
            m_routines[i].handle = {};
        }
    }
    // Entries are removed only after the loop, so indices do not shift during it.
    std::erase_if(m_routines, [](const RoutineEntry& e) { return !e.handle; });
}

} // namespace eng
