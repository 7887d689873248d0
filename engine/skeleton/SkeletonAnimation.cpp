#include "engine/skeleton/SkeletonAnimation.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/render/RenderSystem.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

// ---- playback ------------------------------------------------------------------------------------------

void SkeletonPlayback::Build(const SkeletonSetup& setup, std::string_view owner) {
    Reset();
    if (!setup.m_data)
        return;
    m_skeleton.emplace(setup.m_data);
    m_state.emplace(setup.m_data);
    if (!setup.m_initialSkin.empty()) {
        if (const Skin* skin = setup.m_data->FindSkin(setup.m_initialSkin)) {
            m_skeleton->SetSkin(skin);
        } else {
            Log::Error("skeleton of \"", owner, "\": ", setup.m_data->SourceName(), " has no skin \"",
                       setup.m_initialSkin, "\"; it wears the default skin");
        }
    }
    if (!setup.m_startingAnimation.empty()) {
        SetAnimationResult started = m_state->SetAnimation(setup.m_startingAnimation, setup.m_startingLoop);
        if (!started)
            Log::Error("skeleton of \"", owner, "\": ", started.m_error, "; it starts in setup pose");
    }
    m_state->Apply(*m_skeleton);
    m_skeleton->UpdateWorldTransform();
    PoseChanged();
}

void SkeletonPlayback::Reset() {
    ENGINE_ASSERT(!m_advancing, "a skeleton cannot be rebuilt from one of its own notifications");
    // the state first: its entries point into the data the skeleton also holds
    m_state.reset();
    m_skeleton.reset();
    PoseChanged();
}

Skeleton& SkeletonPlayback::GetSkeleton() {
    ENGINE_ASSERT(m_skeleton, "the skeleton component has no skeleton data");
    PoseChanged();
    return *m_skeleton;
}

const Skeleton& SkeletonPlayback::GetSkeleton() const {
    ENGINE_ASSERT(m_skeleton, "the skeleton component has no skeleton data");
    return *m_skeleton;
}

AnimationState& SkeletonPlayback::GetAnimationState() {
    ENGINE_ASSERT(m_state, "the skeleton component has no skeleton data");
    PoseChanged();
    return *m_state;
}

bool SkeletonPlayback::SetAnimation(std::string_view name, bool loop, std::string_view owner) {
    if (!IsBuilt()) {
        Log::Error("skeleton of \"", owner, "\": cannot play \"", name, "\" without skeleton data");
        return false;
    }
    SetAnimationResult result = m_state->SetAnimation(name, loop);
    if (!result) {
        Log::Error("skeleton of \"", owner, "\": ", result.m_error);
        return false;
    }
    // shown at once, so that a call made after this frame's Update does not draw the old pose
    m_state->Apply(*m_skeleton);
    m_skeleton->UpdateWorldTransform();
    PoseChanged();
    return true;
}

void SkeletonPlayback::Advance(float seconds) {
    if (!IsBuilt())
        return;
    m_advancing = true;
    m_state->Update(seconds);
    m_advancing = false;
    m_state->Apply(*m_skeleton);
    m_skeleton->UpdateWorldTransform();
    PoseChanged();
}

void SkeletonPlayback::AdvanceFrame(float timeScale, bool unscaledTime, std::string_view owner) {
    if (!(timeScale >= 0) || !std::isfinite(timeScale)) {
        if (!m_reportedTimeScale)
            Log::Error("skeleton of \"", owner, "\": time scale ", timeScale,
                       " is not a number of 0 or more; the pose holds");
        m_reportedTimeScale = true;
        return;
    }
    m_reportedTimeScale = false;
    Advance((unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()) * timeScale);
}

void SkeletonPlayback::UpdateWorldTransform() {
    if (!IsBuilt())
        return;
    m_skeleton->UpdateWorldTransform();
    PoseChanged();
}

std::optional<Rect> SkeletonPlayback::LocalBounds() const {
    if (!IsBuilt())
        return std::nullopt;
    if (m_boundsValid && m_boundsFrame == Time::FrameCount())
        return m_bounds;
    bool any = false;
    Vector2 lo{}, hi{};
    for (const DrawnAttachment& drawn : m_skeleton->VisibleAttachments()) {
        for (const Shape& shape : drawn.Shapes()) {
            const Rect r = TransformBounds(drawn.m_world, ShapeBounds(shape));
            if (!any) {
                lo = {r.x, r.y};
                hi = {r.x + r.width, r.y + r.height};
                any = true;
            } else {
                lo = {std::min(lo.x, r.x), std::min(lo.y, r.y)};
                hi = {std::max(hi.x, r.x + r.width), std::max(hi.y, r.y + r.height)};
            }
        }
    }
    m_bounds = any ? std::optional<Rect>(Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}) : std::nullopt;
    m_boundsValid = true;
    m_boundsFrame = Time::FrameCount();
    return m_bounds;
}

void SkeletonPlayback::Draw(Tessellator& tessellator, const Affine2& skeletonToOutput,
                            const DrawStyle& style) const {
    if (!IsBuilt())
        return;
    const Affine2 savedTransform = tessellator.Transform();
    const DrawStyle savedStyle = tessellator.Style();
    DrawStyle attachmentStyle = style;
    for (const DrawnAttachment& drawn : m_skeleton->VisibleAttachments()) {
        tessellator.SetTransform(skeletonToOutput * drawn.m_world);
        attachmentStyle.m_tint = drawn.m_color * style.m_tint;
        tessellator.SetStyle(attachmentStyle);
        for (const Shape& shape : drawn.Shapes())
            tessellator.DrawShape(shape);
    }
    tessellator.SetTransform(savedTransform);
    tessellator.SetStyle(savedStyle);
}

// ---- world component -------------------------------------------------------------------------------------

Skeleton& SkeletonAnimation::GetSkeleton() {
    return m_playback.GetSkeleton();
}

AnimationState& SkeletonAnimation::GetAnimationState() {
    return m_playback.GetAnimationState();
}

bool SkeletonAnimation::SetAnimation(const std::string& name, bool loop) {
    return m_playback.SetAnimation(name, loop, GetGameObject().GetName());
}

void SkeletonAnimation::SetSkeletonData(std::shared_ptr<const SkeletonData> data) {
    m_skeletonData = std::move(data);
    Build();
}

void SkeletonAnimation::Build() {
    m_playback.Build({m_skeletonData, m_initialSkin, m_startingAnimation, m_startingLoop},
                     GetGameObject().GetName());
}

void SkeletonAnimation::Awake() {
    RendererComponent::Awake();
    Build();
}

void SkeletonAnimation::Start() {
    // not at Awake: code that adds the component sets the data right after, before the first frame
    if (!m_playback.IsBuilt())
        Log::Warning("SkeletonAnimation of \"", GetGameObject().GetName(),
                     "\" has no skeleton data; it draws nothing");
}

void SkeletonAnimation::Update() {
    m_playback.AdvanceFrame(m_timeScale, m_unscaledTime, GetGameObject().GetName());
}

void SkeletonAnimation::LateUpdate() {
    m_playback.UpdateWorldTransform();
}

void SkeletonAnimation::Draw(RenderContext& context) {
    m_playback.Draw(context.Shapes(), context.WorldToScreen() * LocalToWorld2D(), MakeDrawStyle(m_color));
}

std::optional<Rect> SkeletonAnimation::ComputeWorldBounds() const {
    std::optional<Rect> local = m_playback.LocalBounds();
    if (!local)
        return std::nullopt;
    return TransformBounds(LocalToWorld2D(), *local);
}

} // namespace eng
