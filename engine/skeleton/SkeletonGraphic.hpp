#pragma once
// A skeletal character on the UI canvas: a Graphic drawn in the canvas's order (after its parents, before
// later siblings and their children), fitted into its RectTransform.
//
// Fitting: the skeleton's reference size is the bounds of its setup pose in the skin it wears when built
// (SkeletonPlayback::SetupBounds). That box is scaled uniformly to fit inside the rect and centred in it, so
// the character keeps its proportions and does not grow or shrink as its animations move (arms thrown up in
// "win" may reach past the rect; a mask above it clips as usual). After dressing the character in code in a
// skin of another size, RefitToSkin measures again. A flip (GetSkeleton().m_scaleX = -1) mirrors the
// character inside the same box.
//
// Colour: the Graphic's colour ("color" in templates) multiplies the slot colours and the skeleton's own tint
// (GetSkeleton().m_color), and so do CanvasGroup fades. The other template fields (SkeletonFields) and the
// behaviour are those of SkeletonAnimation (SkeletonAnimation.hpp); set m_unscaledTime for characters in
// popups that must move while the game is paused. The hit area is the whole rect.

#include "engine/skeleton/SkeletonAnimation.hpp"
#include "engine/ui/Graphic.hpp"

#include <memory>
#include <optional>
#include <string>

namespace eng {

class SkeletonGraphic final : public Graphic, public SkeletonFields {
    LOO_COMPONENT(SkeletonGraphic, Graphic)
public:
    /// Whether there is a skeleton (there is none without skeleton data).
    bool HasSkeleton() const { return m_playback.IsBuilt(); }
    /// Asserts HasSkeleton().
    Skeleton& GetSkeleton();
    /// Asserts HasSkeleton(). Subscribers of its events are dropped with the skeleton (destroy, new data).
    AnimationState& GetAnimationState();
    /// Plays the named animation on track 0 from its start, its first frame shown at once. False (and a log
    /// line naming the object and the data's file) for an unknown name or when there is no skeleton.
    bool SetAnimation(const std::string& name, bool loop);
    /// Replaces the data and builds the skeleton again from the declared fields.
    void SetSkeletonData(std::shared_ptr<const SkeletonData> data);
    /// Measures the reference size again in the skin worn now.
    void RefitToSkin() { m_playback.MeasureSetupPose(); }

    /// Skeleton space to the object's local space (canvas units, origin at the pivot) for a rect of `rect`:
    /// the fit described above. Nothing when there is no skeleton or its setup pose shows nothing.
    std::optional<Affine2> SkeletonToLocal(const Rect& rect) const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void Draw(const UiDrawArgs& args) override;

    static void Reflect(TypeBuilder<SkeletonGraphic>& t) { DeclareFields(t); }

private:
    SkeletonPlayback m_playback;
};

} // namespace eng
