#pragma once
// Skeletons in the scene. SkeletonAnimation draws a skeletal character in the world, sorted with the other
// renderers; SkeletonGraphic (SkeletonGraphic.hpp) draws one on the UI canvas. Both hold a Skeleton and an
// AnimationState over one shared SkeletonData through a SkeletonPlayback, and both derive from
// SkeletonFields for these template fields (the UI one takes its tint from the Graphic's "color" instead of
// "m_color", and has no sorting):
//
// clang-format off
//   {"type": "SkeletonAnimation", "fields": {
//      "m_skeletonData": {"asset": "skeletons/character"},  // the "skeleton" asset kind (SkeletonAssets.hpp)
//      "m_initialSkin": "red",          // a skin of the data; "" wears only the default skin
//      "m_startingAnimation": "idle",   // "" starts in setup pose
//      "m_startingLoop": true,
//      "m_timeScale": 1,                // multiplies time; 0 freezes; never negative
//      "m_unscaledTime": false,         // true: real time, so it moves while the game is paused
//      "m_destroyOnComplete": false,    // true: the object goes at the first completion (effects)
//      "m_color": "#ffffff",            // multiplies the skeleton's own tint (GetSkeleton().m_color)
//      "sortingLayer": "Default", "sortingOrder": 0}}
// clang-format on
//
// Lifecycle: Awake builds the skeleton (skin, starting animation, one Apply), so the first frame drawn is
// already posed. Update advances the state by the frame's delta × m_timeScale, raising the state's
// notifications (m_onComplete…) during Update; the new pose is applied and its world transform computed
// when something first reads it (drawing, bounds, GetSkeleton, GetAnimationState), so a skeleton that
// nothing draws (a headless run) costs only its clock. LateUpdate has the world transform computed once
// more, so a flip (GetSkeleton().m_scaleX = -1) or a bone moved by game code later in the frame shows in
// this frame's drawing. Read the pose through GetSkeleton() each time: a Skeleton& kept from an earlier
// frame shows the pose as it was when it was taken.
//
// A completion is the AnimationState's event. An effect that goes away after playing once sets
// m_destroyOnComplete; game code that reacts otherwise subscribes in its Awake (after the skeleton's), e.g.
//
//   skeleton->GetAnimationState().m_onComplete.Add([self = eng::Ref<GameObject>(&obj)](const TrackEntry&) {
//       if (self) eng::Destroy(self.Get());
//   });
//
// Copying an object (Instantiate) copies the declared fields only: the copy starts from its initial skin and
// starting animation, not from the original's current pose.

#include "engine/render/Geometry.hpp"
#include "engine/render/RendererComponent.hpp"
#include "engine/skeleton/AnimationState.hpp"
#include "engine/skeleton/Skeleton.hpp"
#include "engine/skeleton/SkeletonData.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

/// The template fields of both skeleton components. Each derives from this beside its drawing base and
/// declares them with DeclareFields, so that the two read the same fields the same way.
struct SkeletonFields {
    /// Read at Awake; change it later with SetSkeletonData.
    std::shared_ptr<const SkeletonData> m_skeletonData;
    /// Read at Awake (see the overview).
    std::string m_initialSkin;
    std::string m_startingAnimation;
    bool m_startingLoop = true;
    /// Multiplies time; 0 freezes the pose. Must not be negative.
    float m_timeScale = 1;
    /// Advances by real time instead of game time, so that Time::SetTimeScale(0) does not freeze it.
    bool m_unscaledTime = false;
    /// Destroys the object at the first completion of any animation it plays: effects that play once (a
    /// looping animation counts its first cycle). Read at each completion.
    bool m_destroyOnComplete = false;

    /// Declares the fields above, in this order, for component `T`.
    template <class T> static void DeclareFields(TypeBuilder<T>& t) {
        t.Field("m_skeletonData", &SkeletonFields::m_skeletonData)
            .Field("m_initialSkin", &SkeletonFields::m_initialSkin)
            .Field("m_startingAnimation", &SkeletonFields::m_startingAnimation)
            .Field("m_startingLoop", &SkeletonFields::m_startingLoop)
            .Field("m_timeScale", &SkeletonFields::m_timeScale)
            .Field("m_unscaledTime", &SkeletonFields::m_unscaledTime)
            .Field("m_destroyOnComplete", &SkeletonFields::m_destroyOnComplete);
    }
};

/// A Skeleton and its AnimationState over one SkeletonData, with what both components do with them: build
/// from the template fields, advance once a frame, draw, and measure (cached until the pose changes).
/// `owner` in the operations names the component's object in log messages.
class SkeletonPlayback {
public:
    /// Builds the skeleton and the state over the fields' data, wears their skin, starts their animation and
    /// applies once. An unknown skin or animation is logged with the owner's name and the data's file and
    /// left out (the default skin, the setup pose). Without data nothing is built and IsBuilt() stays false.
    /// At every completion `owner` is destroyed while `fields.m_destroyOnComplete` is set: `fields` and
    /// `owner` are the component's own, and outlive the playback.
    void Build(const SkeletonFields& fields, GameObject& owner);
    /// Drops the skeleton and the state (their subscribers go with them).
    void Reset();
    bool IsBuilt() const { return m_skeleton.has_value(); }

    /// Assert that the playback is built. Taking either for writing counts as a change of the pose.
    Skeleton& GetSkeleton();
    AnimationState& GetAnimationState();
    const Skeleton& GetSkeleton() const;

    /// Starts the named animation on track 0 and shows its first frame at once. An unknown name changes
    /// nothing, is logged with the owner and returns false.
    bool SetAnimation(std::string_view name, bool loop, std::string_view owner);
    /// Advances the state by `seconds` (notifications are raised here; their handlers may set animations
    /// but not rebuild this playback). The new pose is applied and its world transform computed when
    /// something first reads it (drawing, bounds, the skeleton or the state taken), so a skeleton that
    /// nothing draws costs only its clock; a notification handler that reads the pose sees the new time's.
    void Advance(float seconds);
    /// Advance by this frame's delta (game time, or real time when `unscaledTime`) × `timeScale`. A negative
    /// or non-finite time scale is reported once and holds the pose until it is put right.
    void AdvanceFrame(float timeScale, bool unscaledTime, std::string_view owner);
    /// Has the world transform computed again from the bones' local pose (when the pose is next read).
    void UpdateWorldTransform();
    /// Logs that the component `kind` of `owner` draws nothing when nothing is built. For Start, not Awake:
    /// code that adds the component sets the data right after, before the first frame.
    void WarnIfNotBuilt(std::string_view kind, std::string_view owner) const;

    /// Bounds, in the skeleton's space, of the shapes of every visible attachment (outlines included);
    /// nothing when no attachment shows. Cached until the pose changes or the frame moves on.
    std::optional<Rect> LocalBounds() const;
    /// Bounds of the setup pose in the skin worn when it was last measured (at Build, or MeasureSetupPose):
    /// a size that does not change while animations play, measured unflipped (m_scaleX = m_scaleY = 1).
    /// Nothing when that pose shows no attachment.
    std::optional<Rect> SetupBounds() const { return m_setupBounds; }
    /// Measures the setup pose again in the skin worn now (after dressing in code).
    void MeasureSetupPose();

    /// Appends every visible attachment's shapes, in draw order, mapped by `skeletonToOutput` × the
    /// attachment's world transform and tinted by its slot colour × the skeleton's tint × `style`'s tint.
    /// The tessellator's transform and style are restored afterwards.
    void Draw(Tessellator& tessellator, const Affine2& skeletonToOutput, const DrawStyle& style) const;

private:
    void PoseChanged() { m_boundsValid = false; }
    /// Applies the state's pose and computes the world transform where Advance, SetAnimation or
    /// UpdateWorldTransform left that for later.
    void SettlePose() const;

    std::optional<Skeleton> m_skeleton;
    std::optional<AnimationState> m_state;
    std::optional<Rect> m_setupBounds;
    mutable std::optional<Rect> m_bounds;
    mutable bool m_boundsValid = false;
    mutable std::int64_t m_boundsFrame = -1;
    bool m_reportedTimeScale = false;
    /// The state moved on (or changed animation) since its pose was applied to the bones.
    mutable bool m_applyPending = false;
    /// The bones' local pose may differ from what their world transform was computed from.
    mutable bool m_worldPending = false;
    /// Set while the state raises its notifications: a handler must not rebuild the playback then.
    bool m_advancing = false;
};

class SkeletonAnimation final : public RendererComponent, public SkeletonFields {
    LOO_COMPONENT(SkeletonAnimation, RendererComponent)
public:
    /// Multiplies the skeleton's own tint when drawing.
    Color m_color = Color::White();

    /// Whether there is a skeleton (there is none without skeleton data).
    bool HasSkeleton() const { return m_playback.IsBuilt(); }
    /// The posed skeleton: m_scaleX = -1 faces left, m_color tints. Asserts HasSkeleton().
    Skeleton& GetSkeleton();
    /// Asserts HasSkeleton(). Subscribers of its events are dropped with the skeleton (destroy, new data).
    AnimationState& GetAnimationState();
    /// Plays the named animation on track 0 from its start, its first frame shown at once. False (and a log
    /// line naming the object and the data's file) for an unknown name or when there is no skeleton.
    bool SetAnimation(const std::string& name, bool loop);
    /// Replaces the data and builds the skeleton again from the declared fields (objects made in code: add
    /// the component, set the fields, then this).
    void SetSkeletonData(std::shared_ptr<const SkeletonData> data);

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void Draw(RenderContext& context) override;
    std::optional<Rect> ComputeWorldBounds() const override;

    static void Reflect(TypeBuilder<SkeletonAnimation>& t) {
        DeclareFields(t);
        t.Field("m_color", &SkeletonAnimation::m_color);
    }

private:
    SkeletonPlayback m_playback;
};

} // namespace eng
