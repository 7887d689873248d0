/*
 * Runs flashes and fades as routines spread over frames, which edit one shared property block and
 * hand it to the renderer after each change. Both entry points prepare the block first, because
 * the routines use it without checking that it exists.
 */
#include "game/gameplay/HurtFlashEffect.hpp"

#include "engine/core/Time.hpp"

namespace loo {

void HurtFlashEffect::Prepare() {
    if (!mpb)
        mpb.emplace();
    if (!meshRenderer)
        meshRenderer = GetGameObject().GetComponent<eng::RendererComponent>();
    // Starting from the renderer's present block lets values already set there go back with the
    // fill when Apply writes it.
    if (eng::RendererComponent* renderer = meshRenderer.Get())
        renderer->GetPropertyBlock(*mpb);
}

void HurtFlashEffect::Apply() {
    if (eng::RendererComponent* renderer = meshRenderer.Get())
        renderer->SetPropertyBlock(*mpb);
}

void HurtFlashEffect::Flash() {
    Prepare();
    StartRoutine(FlashRoutine());
}

void HurtFlashEffect::Fade(float time) {
    // a fade before any flash still has a block and a renderer to write to
    Prepare();
    StartRoutine(FadeRoutine(time));
}

eng::Routine HurtFlashEffect::FlashRoutine() {
    // The default is stored in the field itself; a count of 0 is kept and skips the loop.
    if (flashCount < 0)
        flashCount = DefaultFlashCount;
    const std::string phase = fillPhaseProperty;
    const std::string color = fillColorProperty;
    for (int i = 0; i < flashCount; ++i) {
        mpb->SetColor(color, flashColor);
        mpb->SetFloat(phase, 1);
        Apply();
        co_await eng::Seconds{interval};
        mpb->SetFloat(phase, 0);
        Apply();
        co_await eng::Seconds{interval};
    }
    co_await eng::NextFrame{};
}

eng::Routine HurtFlashEffect::FadeRoutine(float time) {
    const std::string phase = fillPhaseProperty;
    const double start = eng::Time::GetTime();
    for (;;) {
        const float remaining = time - static_cast<float>(eng::Time::GetTime() - start);
        // Leaving here first also keeps a time of 0 from reaching the division below. With a time
        // of 2 and 0.5 seconds gone, the phase is 0.75.
        if (remaining <= 0)
            break;
        mpb->SetFloat(phase, remaining / time);
        Apply();
        co_await eng::NextFrame{};
    }
}

} // namespace loo
