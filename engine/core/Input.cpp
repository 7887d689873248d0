// The pointer and keys, fed by the backends between frames and published at the start of the next one.

#include "engine/core/Input.hpp"

#include <algorithm>

namespace eng {

bool Input::KeyDown(const std::string& key) {
    return std::find(s_keys.begin(), s_keys.end(), key) != s_keys.end();
}
void Input::FeedPointerDown(Vector2 screen) {
    s_pending.push_back({Kind::Down, screen});
}
void Input::FeedPointerMove(Vector2 screen) {
    s_pending.push_back({Kind::Move, screen});
}
void Input::FeedPointerUp(Vector2 screen) {
    s_pending.push_back({Kind::Up, screen});
}
void Input::FeedKey(const std::string& key) {
    s_pendingKeys.push_back(key);
}
void Input::FeedText(const std::string& text) {
    s_pendingText += text;
}

void Input::BeginFrame() {
    s_down = s_up = false;
    s_keys = std::move(s_pendingKeys);
    s_pendingKeys.clear();
    s_text = std::move(s_pendingText);
    s_pendingText.clear();
    // at most one press or release per frame: a click faster than a frame still shows as a down in one
    // frame and an up in the next, so that nothing that reads the pointer misses either
    std::size_t used = 0;
    bool transition = false;
    for (; used < s_pending.size(); ++used) {
        const Pending& e = s_pending[used];
        if (e.kind != Kind::Move) {
            if (transition)
                break;
            transition = true;
        }
        s_position = e.pos;
        if (e.kind == Kind::Down) {
            s_down = true;
            s_held = true;
        } else if (e.kind == Kind::Up) {
            s_up = true;
            s_held = false;
        }
    }
    s_pending.erase(s_pending.begin(), s_pending.begin() + static_cast<std::ptrdiff_t>(used));
}

void Input::Reset() {
    s_position = {};
    s_down = s_up = s_held = false;
    s_pending.clear();
    s_keys.clear();
    s_pendingKeys.clear();
    s_text.clear();
    s_pendingText.clear();
}

} // namespace eng
