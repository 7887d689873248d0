#pragma once
// Asks the app store for its rating dialog, once: the first Rate() stores "rate-us" 1, and from then on,
// in this run and every later one, Rate() does nothing. The loading overlay covers the screen while the
// store's flow runs. Lives on a scene object that survives scene loads; the first instance keeps
// `instance`. Frame thread only.

#include "engine/core/GameObject.hpp"

namespace loo {

class InAppReviewManager : public eng::Component {
    LOO_COMPONENT(InAppReviewManager, eng::Component)
public:
    static inline eng::Ref<InAppReviewManager> instance;

    /// The review flow has been started, in this run or an earlier one.
    bool rated() const { return m_rated; }
    /// Starts the store's review flow unless it has been started before.
    void Rate();

    void Awake() override;
    void OnDestroy() override;

    static void Reflect(eng::TypeBuilder<InAppReviewManager>&) {}

private:
    eng::Routine IAndroidReview();
    bool m_rated = false;
};

} // namespace loo
