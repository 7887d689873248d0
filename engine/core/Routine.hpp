#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//     eng::Routine Blink() {
//         co_await eng::Seconds{0.5f};   // game time: frozen while the time scale is 0
//         co_await eng::RealSeconds{1};  // real time
//         co_await eng::NextFrame{};
//         co_await eng::Until{[this] { return m_ready; }};
//         co_await OtherRoutine();       // runs a nested routine to its end
//     }
//     StartRoutine(Blink());
//
// A routine runs at once up to its first wait (inside StartRoutine), then continues in the routine phase of
// later frames. It ends without being resumed when its owner is destroyed, when the owner's object becomes
// inactive, or on StopRoutine / StopAllRoutines. Frame thread only.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace eng {

enum class WaitKind { None, NextFrame, GameTime, RealTime, Until, Child };

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        WaitKind m_wait = WaitKind::None;
        double m_resumeAt = 0;             ///< clock value for GameTime / RealTime waits
        std::int64_t m_suspendedFrame = 0; ///< frame of the NextFrame wait
        std::function<bool()> m_until;
        Handle m_child; ///< nested routine being awaited, owned here

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        ~promise_type() {
            if (m_child)
                m_child.destroy();
        }
    };

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_handle)
                m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    ~Routine() {
        if (m_handle)
            m_handle.destroy();
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    Handle Release() { return std::exchange(m_handle, {}); }
    explicit operator bool() const { return static_cast<bool>(m_handle); }

    /// `co_await Nested()` inside a routine: runs the nested routine until it ends.
    struct ChildAwaiter {
        Handle m_child;
        bool await_ready();
        void await_suspend(Handle parent) {
            parent.promise().m_wait = WaitKind::Child;
            parent.promise().m_child = std::exchange(m_child, {});
        }
        void await_resume() {}
        ~ChildAwaiter() {
            if (m_child)
                m_child.destroy();
        }
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

private:
    Handle m_handle;
};

/// Continue in the next frame's routine phase.
struct NextFrame {
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

/// Continue once this many seconds of game time (scaled by the time scale) have passed.
struct Seconds {
    float m_seconds;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

/// Continue once this many seconds of real time have passed, whatever the time scale.
struct RealSeconds {
    float m_seconds;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

/// Continue in the first routine phase in which the condition holds (checked from the next frame on).
struct Until {
    std::function<bool()> m_condition;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

/// Identifies a started routine for StopRoutine; 0 is none.
struct RoutineId {
    std::uint64_t m_value = 0;
    explicit operator bool() const { return m_value != 0; }
    bool operator==(const RoutineId&) const = default;
};

} // namespace eng
