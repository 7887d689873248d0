#pragma once
// One claimed boss skin, shown big. Every press of the pointer, anywhere on the screen (the close button
// too), makes the boss play one reaction picked at random, once, and go back to idle; presses during a
// reaction do nothing. Whoever opens the popup sets PopupBoss::skin first.

#include "engine/core/GameObject.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"

#include <random>
#include <string>
#include <vector>

namespace loo {

class PopupBoss : public eng::Component {
    LOO_COMPONENT(PopupBoss, eng::Component)
public:
    /// The boss skin to show; keeps its last value after the popup closes. "" keeps the template's look.
    static inline std::string skin;

    eng::Ref<eng::SkeletonGraphic> m_skeleton;
    std::vector<std::string> m_anims{"attack", "help", "hit", "thanks"};
    bool m_ready = true;

    /// The reaction playing now, "" when ready.
    const std::string& Reaction() const { return m_reaction; }

    void Start() override;
    void Update() override;
    void CloseOnclick();

    /// Seeds the pick of reactions (tests make it repeatable).
    static void SeedForTests(unsigned seed) { Random().seed(seed); }

    static void Reflect(eng::TypeBuilder<PopupBoss>& t) {
        t.Field("m_skeleton", &PopupBoss::m_skeleton).Message("CloseOnclick", &PopupBoss::CloseOnclick);
    }

private:
    static std::mt19937& Random();
    std::string m_reaction;
};

} // namespace loo
