/*
 * Runs one skeleton for a game object: builds it from the component's fields, advances it each
 * frame, measures it and draws it. SkeletonPlayback does the work and SkeletonAnimation forwards
 * its lifecycle calls to it. Posing is lazy: Advance, SetAnimation and UpdateWorldTransform mark
 * work as owed in m_applyPending or m_worldPending, and SettlePose does it when something reads
 * the pose, such as Draw or LocalBounds. Accessors that hand out a mutable skeleton or state
 * settle first, so that owed work cannot land on top of the caller's edits.
 */
#include "engine/skeleton/SkeletonAnimation.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/render/RenderSystem.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

// ---- playback ------------------------------------------------------------------------------------------

void SkeletonPlayback::Build(const SkeletonFields& fields, GameObject& owner) {
    // Runs before the null check, so that building with null data removes the former skeleton.
    Reset();
    const std::shared_ptr<const SkeletonData>& data = fields.m_skeletonData;
    if (!data)
        return;
    m_skeleton.emplace(data);
    m_state.emplace(data);
    if (!fields.m_initialSkin.empty()) {
        if (const Skin* skin = data->FindSkin(fields.m_initialSkin)) {
            // The skin belongs to the data, which the skeleton keeps alive, so it need not be
            // owned here.
            m_skeleton->SetSkin(skin);
        } else {
            Log::Error("skeleton of \"", owner.GetName(), "\": ", data->SourceName(), " has no skin \"",
                       fields.m_initialSkin, "\"; it wears the default skin");
        }
    }
    // Needs the skin chosen above, since the measurement dresses its own skeleton in the same one.
    MeasureSetupPose();
    if (!fields.m_startingAnimation.empty()) {
        Result<TrackEntry*> started =
            m_state->SetAnimation(fields.m_startingAnimation, fields.m_startingLoop);
        if (!started)
            Log::Error("skeleton of \"", owner.GetName(), "\": ", started.ErrorText(),
                       "; it starts in setup pose");
    }
    // Gives a valid pose before the first Update: the starting animation at time 0, or the setup
    // pose when none plays.
    m_state->Apply(*m_skeleton);
    m_skeleton->UpdateWorldTransform();
    PoseChanged();
    // the state is the component's, so the handler never outlives the fields or the object it reads
    m_state->m_onComplete.Add([&fields, &owner](const TrackEntry&) {
        // Read when the notice is raised, so the field may be switched during play. For a looping
        // animation the end of the first cycle is enough.
        if (fields.m_destroyOnComplete)
            Destroy(&owner);
    });
}

void SkeletonPlayback::Reset() {
    // m_advancing is set while Advance runs AnimationState::Update; a handler that got past this
    // would destroy the state whose Drain is still looping.
    ENGINE_ASSERT(!m_advancing, "a skeleton cannot be rebuilt from one of its own notifications");
    // the state first: its entries point into the data the skeleton also holds
    m_state.reset();
    m_skeleton.reset();
    m_setupBounds.reset();
    m_applyPending = m_worldPending = false;
    PoseChanged();
}

// Does the owed work at most once, however many changes came before. After Advance and
// UpdateWorldTransform, the first read costs one Apply and one transform pass, and a second read
// costs neither.
void SkeletonPlayback::SettlePose() const {
    if (!m_skeleton)
        return;
    // the playback is never a const object: const here means "the pose looks the same from outside"
    auto& self = const_cast<SkeletonPlayback&>(*this);
    if (m_applyPending) {
        m_applyPending = false;
        self.m_state->Apply(*self.m_skeleton);
        // Apply writes local values only, so the world transforms are now owed as well.
        m_worldPending = true;
    }
    if (m_worldPending) {
        m_worldPending = false;
        self.m_skeleton->UpdateWorldTransform();
    }
}

Skeleton& SkeletonPlayback::GetSkeleton() {
    ENGINE_ASSERT(m_skeleton, "the skeleton component has no skeleton data");
    // An Apply still owed would otherwise run after the caller's bone edits and overwrite the
    // keyed ones.
    SettlePose();
    PoseChanged();
    return *m_skeleton;
}

const Skeleton& SkeletonPlayback::GetSkeleton() const {
    ENGINE_ASSERT(m_skeleton, "the skeleton component has no skeleton data");
    SettlePose();
    return *m_skeleton;
}

AnimationState& SkeletonPlayback::GetAnimationState() {
    ENGINE_ASSERT(m_state, "the skeleton component has no skeleton data");
    // the state may be changed through it: the pose of the state as it was comes first
    SettlePose();
    PoseChanged();
    return *m_state;
}

bool SkeletonPlayback::SetAnimation(std::string_view name, bool loop, std::string_view owner) {
    if (!IsBuilt()) {
        Log::Error("skeleton of \"", owner, "\": cannot play \"", name, "\" without skeleton data");
        return false;
    }
    // Poses the old entry at its latest time while it is still on the track; afterwards that step
    // could no longer be applied.
    SettlePose();
    Result<TrackEntry*> result = m_state->SetAnimation(name, loop);
    if (!result) {
        Log::Error("skeleton of \"", owner, "\": ", result.ErrorText());
        return false;
    }
    // whatever reads the pose from now on sees the new animation's first frame, even before the next Update
    m_applyPending = true;
    PoseChanged();
    return true;
}

void SkeletonPlayback::Advance(float seconds) {
    if (!IsBuilt())
        return;
    m_advancing = true;
    m_state->Update(seconds);
    m_advancing = false;
    // Set after Update, because a handler that read the pose may have cleared the flag before the
    // later handlers ran.
    m_applyPending = true;
    PoseChanged();
}

void SkeletonPlayback::AdvanceFrame(float timeScale, bool unscaledTime, std::string_view owner) {
    // NaN fails every comparison, so the negated form catches it where a plain "< 0" would let it
    // through; isfinite adds infinity.
    if (!(timeScale >= 0) || !std::isfinite(timeScale)) {
        if (!m_reportedTimeScale)
            Log::Error("skeleton of \"", owner, "\": time scale ", timeScale,
                       " is negative or not a number; the pose holds until it is set right");
        m_reportedTimeScale = true;
        return;
    }
    // Logs once per run of bad values rather than on each frame; a good value re-arms the message.
    m_reportedTimeScale = false;
    // The state's and the entry's own time scales multiply on top of this one. A delta of 0.02 at
    // scale 0.5 advances the state by 0.01.
    Advance((unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()) * timeScale);
}

void SkeletonPlayback::UpdateWorldTransform() {
    if (!IsBuilt())
        return;
    // Only marks the transforms as owed, so bones edited after the last read are included when the
    // next reader settles the pose.
    m_worldPending = true;
    PoseChanged();
}

void SkeletonPlayback::WarnIfNotBuilt(std::string_view kind, std::string_view owner) const {
    if (!IsBuilt())
        Log::Warning(kind, " of \"", owner, "\" has no skeleton data; it draws nothing");
}

namespace {
/// Bounds of a shape drawn through `m`, outline and stroke included. Exact for rotated curves and round
/// rectangles, where mapping the shape's own box would grow the box (and shrink a UI skeleton fitted by it).
std::optional<Rect> MappedShapeBounds(const Shape& shape, const Affine2& m) {
    // the tessellator draws widths scaled by the square root of the area scale, evenly in every direction
    const float widthScale = std::sqrt(std::fabs(m.Determinant()));
    // Half of the outline lies outside the shape. A width of 4 under a uniform scale of 2 has
    // determinant 4 and widthScale 2, so the box grows by 4 on each side.
    float grow = shape.m_outlineWidth > 0 ? shape.m_outlineWidth * 0.5f * widthScale : 0.0f;
    // half extents of the unit disc mapped by m
    const float discX = std::sqrt(m.a * m.a + m.b * m.b), discY = std::sqrt(m.c * m.c + m.d * m.d);
    Vector2 lo, hi;
    switch (shape.m_kind) {
    case ShapeKind::Polygon:
    case ShapeKind::Polyline: {
        // No box at all, rather than an empty one at the origin that would stretch the union.
        if (shape.m_points.empty())
            return std::nullopt;
        // Seeded from a real point, since starting at zero would pull the origin into the box.
        lo = hi = m.TransformPoint(shape.m_points.front());
        for (Vector2 p : shape.m_points) {
            const Vector2 q = m.TransformPoint(p);
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
        // A polyline grows by its stroke in place of the outline; a negative width counts as 0.
        if (shape.m_kind == ShapeKind::Polyline)
            grow = std::max(shape.m_strokeWidth, 0.0f) * 0.5f * widthScale;
        break;
    }
    case ShapeKind::Circle: {
        const float r = std::fabs(shape.m_radius);
        const Vector2 c = m.TransformPoint(shape.m_center), half{r * discX, r * discY};
        lo = c - half;
        hi = c + half;
        break;
    }
    case ShapeKind::Ellipse: {
        const float rx = shape.m_radii.x, ry = shape.m_radii.y;
        const Vector2 c = m.TransformPoint(shape.m_center);
        // Squaring makes the signs of the radii irrelevant. Radii 3 and 4 turned by 90 degrees
        // give half extents 4 and 3.
        const Vector2 half{std::sqrt(m.a * rx * m.a * rx + m.b * ry * m.b * ry),
                           std::sqrt(m.c * rx * m.c * rx + m.d * ry * m.d * ry)};
        lo = c - half;
        hi = c + half;
        break;
    }
    case ShapeKind::RoundRect: {
        // the inner rectangle swept by a disc of the corner radius (at most half the shorter side)
        const float hw = std::fabs(shape.m_size.x) * 0.5f, hh = std::fabs(shape.m_size.y) * 0.5f;
        // For size 10 by 4 and corner radius 3, the half sides are 5 and 2, so r is cut to 2 and
        // the inner rectangle has half sides 3 and 0.
        const float r = shape.m_cornerRadius < 0 ? 0.0f : std::min(shape.m_cornerRadius, std::min(hw, hh));
        const float ix = hw - r, iy = hh - r;
        const Vector2 c = m.TransformPoint(shape.m_center);
        // The reach of the mapped inner rectangle plus that of the mapped disc; the absolute
        // values pick the farthest corner for any rotation or mirroring.
        const Vector2 half{std::fabs(m.a) * ix + std::fabs(m.b) * iy + r * discX,
                           std::fabs(m.c) * ix + std::fabs(m.d) * iy + r * discY};
        lo = c - half;
        hi = c + half;
        break;
    }
    }
    // Added after mapping, which is why grow already carries widthScale.
    lo -= Vector2{grow, grow};
    hi += Vector2{grow, grow};
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

/// Union of the bounds of every shape the skeleton shows, in its own space.
std::optional<Rect> AttachmentBounds(const Skeleton& skeleton) {
    // Tells "nothing shown" apart from a box of zero size, and lets the first box replace the zero
    // seed.
    bool any = false;
    Vector2 lo{}, hi{};
    // Reads m_world, so the caller must have brought the transforms up to date.
    for (const DrawnAttachment& drawn : skeleton.VisibleAttachments()) {
        for (const Shape& shape : drawn.Shapes()) {
            const std::optional<Rect> r = MappedShapeBounds(shape, drawn.m_world);
            if (!r)
                continue;
            if (!any) {
                lo = {r->x, r->y};
                hi = {r->x + r->width, r->y + r->height};
                any = true;
            } else {
                lo = {std::min(lo.x, r->x), std::min(lo.y, r->y)};
                hi = {std::max(hi.x, r->x + r->width), std::max(hi.y, r->y + r->height)};
            }
        }
    }
    return any ? std::optional<Rect>(Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}) : std::nullopt;
}
} // namespace

std::optional<Rect> SkeletonPlayback::LocalBounds() const {
    if (!IsBuilt())
        return std::nullopt;
    // The frame check limits a cached box to the frame it was measured in, even if the skeleton is
    // edited through a reference kept from earlier. An empty result is cached too, because
    // validity has its own flag.
    if (m_boundsValid && m_boundsFrame == Time::FrameCount())
        return m_bounds;
    SettlePose();
    m_bounds = AttachmentBounds(*m_skeleton);
    m_boundsValid = true;
    m_boundsFrame = Time::FrameCount();
    return m_bounds;
}

void SkeletonPlayback::MeasureSetupPose() {
    if (!IsBuilt()) {
        m_setupBounds.reset();
        return;
    }
    // a second skeleton in setup pose, so that the one on show keeps its pose; the skin outlives it
    Skeleton setup(m_skeleton->SharedData());
    // Only the skin is carried over; the flip and tint of the skeleton on show do not affect these
    // bounds.
    setup.SetSkin(m_skeleton->GetSkin());
    setup.UpdateWorldTransform();
    m_setupBounds = AttachmentBounds(setup);
}

void SkeletonPlayback::Draw(Tessellator& tessellator, const Affine2& skeletonToOutput,
                            const DrawStyle& style) const {
    if (!IsBuilt())
        return;
    SettlePose();
    // The tessellator belongs to the caller, so its transform and style are put back after the
    // loop changes them.
    const Affine2 savedTransform = tessellator.Transform();
    const DrawStyle savedStyle = tessellator.Style();
    DrawStyle attachmentStyle = style;
    for (const DrawnAttachment& drawn : m_skeleton->VisibleAttachments()) {
        // Reads right to left: attachment space to skeleton space, then to the output.
        tessellator.SetTransform(skeletonToOutput * drawn.m_world);
        // Computed from the passed style each time, so one attachment's colour does not carry into
        // the next.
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
    // Build reads the field just replaced and starts afresh: the initial skin and starting
    // animation apply again, and handlers added to the old state go with it. Null data leaves no
    // skeleton.
    m_playback.Build(*this, GetGameObject());
}

void SkeletonAnimation::Awake() {
    RendererComponent::Awake();
    m_playback.Build(*this, GetGameObject());
}

void SkeletonAnimation::Start() {
    // Checked here rather than in Awake, so data supplied through SetSkeletonData before this call
    // causes no warning.
    m_playback.WarnIfNotBuilt("SkeletonAnimation", GetGameObject().GetName());
}

void SkeletonAnimation::Update() {
    m_playback.AdvanceFrame(m_timeScale, m_unscaledTime, GetGameObject().GetName());
}

void SkeletonAnimation::LateUpdate() {
    // Picks up bones that other code moved since Update; the computation itself waits for a reader
    // such as Draw.
    m_playback.UpdateWorldTransform();
}

void SkeletonAnimation::Draw(RenderContext& context) {
    m_playback.Draw(context.Shapes(), context.WorldToScreen() * LocalToWorld2D(), MakeDrawStyle(m_color));
}

std::optional<Rect> SkeletonAnimation::ComputeWorldBounds() const {
    std::optional<Rect> local = m_playback.LocalBounds();
    // Covers both a component without data and a skeleton that shows nothing.
    if (!local)
        return std::nullopt;
    return TransformBounds(LocalToWorld2D(), *local);
}

} // namespace eng
