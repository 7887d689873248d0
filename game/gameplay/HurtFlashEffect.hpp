#pragma once
// Flashes the renderer of its own object (a skeletal character) in a solid colour a few times, or fades
// such a fill out, by writing the fill colour and fill phase of the renderer's property block. Nothing in
// the level calls it on its own: templates wire "Flash" and "Fade" to their own events by name.

#include "engine/core/GameObject.hpp"
#include "engine/render/RendererComponent.hpp"

#include <optional>
#include <string>

namespace loo {

class HurtFlashEffect : public eng::Component {
    LOO_COMPONENT(HurtFlashEffect, eng::Component)
public:
    /// Flashes used when flashCount is negative.
    static constexpr int DefaultFlashCount = 3;

    int flashCount = DefaultFlashCount;
    eng::Color flashColor = eng::Color::White();
    /// Seconds of each half of a flash: filled, then clear.
    float interval = 1.0f / 60.0f;
    /// How much of the fill colour covers the picture, 0 to 1.
    std::string fillPhaseProperty = std::string(eng::MaterialPropertyBlock::kFillPhase);
    std::string fillColorProperty = std::string(eng::MaterialPropertyBlock::kFillColor);

    /// Made at the first flash or fade.
    std::optional<eng::MaterialPropertyBlock> mpb;
    /// The renderer of this object, looked up at the first flash or fade.
    eng::Ref<eng::RendererComponent> meshRenderer;

    /// Starts a flash sequence: flashCount times the fill colour for `interval` seconds, then none for as
    /// long. A negative flashCount is set to DefaultFlashCount.
    void Flash();
    /// Fades the fill out from phase 1 over `time` seconds of game time; the last write is a small phase,
    /// not 0. A time of 0 or less writes nothing.
    void Fade(float time);

    static void Reflect(eng::TypeBuilder<HurtFlashEffect>& t) {
        t.Field("flashCount", &HurtFlashEffect::flashCount)
            .Field("flashColor", &HurtFlashEffect::flashColor)
            .Field("interval", &HurtFlashEffect::interval)
            .Field("fillPhaseProperty", &HurtFlashEffect::fillPhaseProperty)
            .Field("fillColorProperty", &HurtFlashEffect::fillColorProperty);
        t.Message("Flash", &HurtFlashEffect::Flash);
        t.Message("Fade", &HurtFlashEffect::Fade);
    }

private:
    /// Makes the block and finds the renderer when not done yet, then reads the renderer's block into it.
    void Prepare();
    void Apply();
    eng::Routine FlashRoutine();
    eng::Routine FadeRoutine(float time);
};

} // namespace loo
