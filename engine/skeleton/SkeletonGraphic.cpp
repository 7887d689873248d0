#include "engine/skeleton/SkeletonGraphic.hpp"

#include "engine/core/Log.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

Skeleton& SkeletonGraphic::GetSkeleton() {
    return m_playback.GetSkeleton();
}

AnimationState& SkeletonGraphic::GetAnimationState() {
    return m_playback.GetAnimationState();
}

bool SkeletonGraphic::SetAnimation(const std::string& name, bool loop) {
    return m_playback.SetAnimation(name, loop, GetGameObject().GetName());
}

void SkeletonGraphic::SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
    m_skeletonData = std::move(data);
    Build();
}

void SkeletonGraphic::Build() {
    m_playback.Build({m_skeletonData, m_initialSkin, m_startingAnimation, m_startingLoop},
                     GetGameObject().GetName());
    if (!m_playback.IsBuilt())
        return;
    // the state is ours, so the handler never outlives this component
    m_playback.GetAnimationState().m_onComplete.Add([this](const TrackEntry&) {
        if (m_destroyOnComplete)
            Destroy(&GetGameObject());
    });
}

void SkeletonGraphic::Awake() {
    Build();
}

void SkeletonGraphic::Start() {
    // not at Awake: code that adds the component sets the data right after, before the first frame
    if (!m_playback.IsBuilt())
        Log::Warning("SkeletonGraphic of \"", GetGameObject().GetName(),
                     "\" has no skeleton data; it draws nothing");
}

void SkeletonGraphic::Update() {
    m_playback.AdvanceFrame(m_timeScale, m_unscaledTime, GetGameObject().GetName());
}

void SkeletonGraphic::LateUpdate() {
    m_playback.UpdateWorldTransform();
}

std::optional<Affine2> SkeletonGraphic::SkeletonToLocal(const Rect& rect) const {
    std::optional<Rect> reference = m_playback.SetupBounds();
    if (!m_playback.IsBuilt() || !reference)
        return std::nullopt;
    // the flip mirrors the character about its own origin; the box it is fitted by mirrors with it
    const Skeleton& skeleton = m_playback.GetSkeleton();
    const Rect box = TransformBounds(Affine2::Scale({skeleton.m_scaleX, skeleton.m_scaleY}), *reference);
    if (!(box.width > 0) || !(box.height > 0))
        return std::nullopt;
    const float scale = std::min(std::fabs(rect.width) / box.width, std::fabs(rect.height) / box.height);
    return Affine2::FromTranslation(rect.Center()) * Affine2::Scale({scale, scale}) *
           Affine2::FromTranslation(-box.Center());
}

void SkeletonGraphic::Draw(const UiDrawArgs& args) {
    DrawStyle style;
    style.m_tint = DrawColor(args);
    if (style.m_tint.a <= 0)
        return;
    const std::optional<Affine2> toLocal = SkeletonToLocal(args.m_layout.m_rect);
    if (!toLocal)
        return;
    m_playback.Draw(args.m_context.Shapes(), args.m_layout.m_localToScreen * *toLocal, style);
}

} // namespace eng
