// The hand-over queue: other threads post, the frame loop drains at the start of a frame.

#include "engine/core/MainThread.hpp"

#include <mutex>
#include <vector>

namespace eng {

namespace {
struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> items;
};
Queue& TheQueue() {
    static Queue q;
    return q;
}
} // namespace

void MainThreadQueue::Post(std::function<void()> fn) {
    std::lock_guard lock(TheQueue().mutex);
    TheQueue().items.push_back(std::move(fn));
}

void MainThreadQueue::Drain() {
    std::vector<std::function<void()>> items;
    {
        std::lock_guard lock(TheQueue().mutex);
        items.swap(TheQueue().items);
    }
    for (auto& fn : items)
        fn();
}

void MainThreadQueue::Clear() {
    std::lock_guard lock(TheQueue().mutex);
    TheQueue().items.clear();
}

std::size_t MainThreadQueue::Pending() {
    std::lock_guard lock(TheQueue().mutex);
    return TheQueue().items.size();
}

} // namespace eng
