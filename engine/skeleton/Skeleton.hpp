#pragma once
// One posed instance of a SkeletonData: bones with a local pose and a world transform, slots with a
// colour and the attachment they show, the current skin, a tint and a flip. It draws nothing itself: a
// renderer walks VisibleAttachments() after UpdateWorldTransform().
//
// Typical frame: state.Update(dt); state.Apply(skeleton); skeleton.UpdateWorldTransform(); draw.
// Re-dressing while an animation plays: compose a Skin, SetOwnedSkin (or SetSkin), SetSlotsToSetupPose,
// state.Apply(skeleton), UpdateWorldTransform: the new look shows at once, in the current pose.
//
// "World" here is the skeleton's own space: the root bones sit in it, flipped by m_scaleX / m_scaleY. The
// component that owns the skeleton places that space in the scene or on the canvas.

#include "engine/core/Affine2.hpp"
#include "engine/skeleton/SkeletonData.hpp"

#include <cstddef>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace eng {

class Bone {
public:
    /// Local pose in the parent's space (degrees for m_rotation). Animations and callers write these;
    /// UpdateWorldTransform reads them.
    float m_x = 0, m_y = 0, m_rotation = 0, m_scaleX = 1, m_scaleY = 1;
    /// Bone space to skeleton space, flip included; valid after UpdateWorldTransform.
    Affine2 m_world;

    /// Made by Skeleton, in setup pose.
    explicit Bone(const BoneData& data) : m_data(&data) { SetToSetupPose(); }
    const BoneData& Data() const { return *m_data; }
    void SetToSetupPose();

private:
    const BoneData* m_data;
};

class Slot {
public:
    Color m_color = Color::White();

    /// Made by Skeleton, with the setup colour and no attachment.
    explicit Slot(const SlotData& data) : m_color(data.m_color), m_data(&data) {}
    const SlotData& Data() const { return *m_data; }
    /// What the slot shows, or nullptr when it shows nothing. Valid while the skin it came from is alive.
    const Attachment* GetAttachment() const { return m_attachment; }

private:
    friend class Skeleton;
    const SlotData* m_data;
    const Attachment* m_attachment = nullptr;
    /// True when the attachment was found in the current skin rather than in the default skin: only those
    /// follow a change of skin.
    bool m_fromSkin = false;
};

/// One attachment as the renderer draws it.
struct DrawnAttachment {
    int m_slotIndex = 0;
    const Slot* m_slot = nullptr;
    const Attachment* m_attachment = nullptr;
    /// Attachment space to skeleton space: the bone's world transform times the attachment's offset.
    Affine2 m_world;
    /// Slot colour times the skeleton tint; multiplies every shape's colours.
    Color m_color;
    const std::vector<Shape>& Shapes() const { return m_attachment->m_shapes; }
};

class Skeleton;

/// Walks the slots in draw order, stopping at those that show an attachment with a colour alpha above 0.
class VisibleAttachmentIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = DrawnAttachment;
    using difference_type = std::ptrdiff_t;
    using pointer = const DrawnAttachment*;
    using reference = const DrawnAttachment&;

    const DrawnAttachment& operator*() const { return m_current; }
    const DrawnAttachment* operator->() const { return &m_current; }
    VisibleAttachmentIterator& operator++();
    bool operator==(const VisibleAttachmentIterator& o) const { return m_index == o.m_index; }

private:
    friend class Skeleton;
    VisibleAttachmentIterator(const Skeleton& skeleton, int index);
    void Settle();
    const Skeleton* m_skeleton;
    int m_index;
    DrawnAttachment m_current;
};

struct VisibleAttachmentRange {
    VisibleAttachmentIterator m_begin, m_end;
    VisibleAttachmentIterator begin() const { return m_begin; }
    VisibleAttachmentIterator end() const { return m_end; }
};

class Skeleton {
public:
    /// Bones and slots in setup pose, no skin (slots show what the default skin provides), world
    /// transforms computed. The skeleton keeps the data alive.
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);
    Skeleton(Skeleton&&) noexcept = default;
    Skeleton& operator=(Skeleton&&) noexcept = default;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    /// Tint multiplied into every slot colour.
    Color m_color = Color::White();
    /// Flip or scale of the whole skeleton (-1 mirrors); applied above the root bones.
    float m_scaleX = 1, m_scaleY = 1;

    const SkeletonData& Data() const { return *m_data; }
    const std::shared_ptr<const SkeletonData>& SharedData() const { return m_data; }
    std::vector<Bone>& Bones() { return m_bones; }
    const std::vector<Bone>& Bones() const { return m_bones; }
    /// In draw order.
    std::vector<Slot>& Slots() { return m_slots; }
    const std::vector<Slot>& Slots() const { return m_slots; }
    /// nullptr when there is no such bone.
    Bone* FindBone(std::string_view name);
    /// nullptr when there is no such slot.
    Slot* FindSlot(std::string_view name);

    /// Wears `skin` (nullptr: only the default skin). The skin is not copied: it must outlive its use here
    /// (skins of the data do). Slots whose attachment came from the old skin take the attachment of the same
    /// name from the new skin or, failing that, the default skin; when neither has one they show nothing.
    /// Slots showing a default-skin attachment keep it. When there was no skin before, every slot takes
    /// its setup attachment from the new skin where the new skin has one.
    void SetSkin(const Skin* skin);
    /// Like SetSkin, but the skeleton keeps the skin (a composite built for this instance).
    void SetOwnedSkin(Skin skin);
    /// The skin worn, or nullptr.
    const Skin* GetSkin() const { return m_skin; }

    /// The attachment a slot would show under `name`: the current skin's, else the default skin's, else
    /// nullptr. Never allocates.
    const Attachment* FindAttachment(int slotIndex, std::string_view name) const;
    /// Shows the attachment of that name on the slot (looked up as FindAttachment does), or nothing when no
    /// skin has one; returns whether one was found. Never allocates.
    bool SetAttachment(int slotIndex, std::string_view name);
    void ClearAttachment(int slotIndex);

    void SetBonesToSetupPose();
    /// Every slot takes its setup colour and its setup attachment resolved through the current skin.
    void SetSlotsToSetupPose();
    void SetToSetupPose();
    /// Computes every bone's m_world from the local poses, parents first. Never allocates.
    void UpdateWorldTransform();

    /// Slots in draw order that show an attachment (alpha above 0), with the world transform and colour to
    /// draw it with. Reads m_world: call UpdateWorldTransform first. Never allocates.
    VisibleAttachmentRange VisibleAttachments() const;

private:
    void ChangeSkin(const Skin* skin);
    void Show(Slot& slot, std::string_view name);

    std::shared_ptr<const SkeletonData> m_data;
    std::vector<Bone> m_bones;
    std::vector<Slot> m_slots;
    const Skin* m_skin = nullptr;
    /// Set by SetOwnedSkin; heap-held so that m_skin stays valid when the skeleton moves.
    std::unique_ptr<Skin> m_ownedSkin;
};

} // namespace eng
