#pragma once
// SafeAreaHelper pulls a user-interface rectangle's left edge clear of the screen's unsafe margin (a
// display cut-out, a rounded corner), once, on its first frame. Only the left margin is used and the
// vertical placement never changes; a later change of the safe area (a rotation) is not followed. Meant
// for rectangles stretched across their parent with a horizontal pivot of 0.5: the left edge moves right
// by the margin, the right edge stays.

#include "engine/core/GameObject.hpp"

namespace loo {

class SafeAreaHelper final : public eng::Component {
    LOO_COMPONENT(SafeAreaHelper, eng::Component)
public:
    void Start() override { UpdateSafeArea(); }
    /// Anchored x becomes half the margin and the size-delta width minus the margin, both in canvas units.
    void UpdateSafeArea();
};

} // namespace loo
