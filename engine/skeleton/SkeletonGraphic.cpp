/*
 * Hands each lifecycle step to m_playback and places the finished skeleton on the canvas. New data
 * or Awake builds the skeleton, Update advances its animation, and LateUpdate then turns the pose
 * into world transforms for Draw. Draw fits the box of the setup pose into the layout rect, so the
 * fit doesn't follow the moving pose.
 */
#include "engine/skeleton/SkeletonGraphic.hpp"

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
    m_playback.Build(*this, GetGameObject());
}

void SkeletonGraphic::Awake() {
    m_playback.Build(*this, GetGameObject());
}

void SkeletonGraphic::Start() {
    m_playback.WarnIfNotBuilt("SkeletonGraphic", GetGameObject().GetName());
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
    // Written as !(> 0) so that a NaN size is refused along with zero, before the division below.
    if (!(box.width > 0) || !(box.height > 0))
        return std::nullopt;
    // The tighter side decides: a 200 x 100 box in a 100 x 100 rect gives min(0.5, 1) = 0.5.
    const float scale = std::min(std::fabs(rect.width) / box.width, std::fabs(rect.height) / box.height);
    // Applied right to left: box centre to the origin, scale, then out to the rect's centre.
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
