#pragma once
// The hand-over queue: work off the frame thread posts its completion here; the World runs the posted
// callbacks at the start of the next frame, on the frame thread, in posting order.

#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class MainThreadQueue {
public:
    /// Thread-safe. The callback runs on the frame thread at the start of a later frame.
    static void Post(std::function<void()> fn);
    /// Runs what was posted before the call; callbacks posted meanwhile wait for the next drain.
    static void Drain();
    static void Clear();
    static std::size_t Pending();
};

} // namespace eng
