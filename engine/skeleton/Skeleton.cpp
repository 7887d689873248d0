/*
 * Keeps the live pose of one skeleton and turns it into attachments ready to draw. Names resolve
 * through the worn skin first and the default skin second, and m_fromSkin records which one
 * supplied a slot's attachment, so that a change of skin knows which slots to look up again. Slots
 * point straight into skins, so a skin may be freed only after the slots have moved off it. Local
 * bone values reach m_world only through UpdateWorldTransform, which has to run before
 * VisibleAttachments is walked.
 */
#include "engine/skeleton/Skeleton.hpp"

#include <cassert>

namespace eng {

// Restores the local values only; m_world stays as it was until the next UpdateWorldTransform.
void Bone::SetToSetupPose() {
    m_x = m_data->m_x;
    m_y = m_data->m_y;
    m_rotation = m_data->m_rotation;
    m_scaleX = m_data->m_scaleX;
    m_scaleY = m_data->m_scaleY;
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : m_data(std::move(data)) {
    assert(m_data && "a skeleton needs data");
    // Bones and slots are built in the data's order, so an index found in the data also fits
    // m_bones and m_slots.
    m_bones.reserve(m_data->Bones().size());
    for (const BoneData& b : m_data->Bones())
        m_bones.emplace_back(b);
    m_slots.reserve(m_data->Slots().size());
    for (const SlotData& s : m_data->Slots())
        m_slots.emplace_back(s);
    // The slots were built empty; with no skin worn yet, this fills them from the default skin.
    SetSlotsToSetupPose();
    UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
    int i = m_data->FindBoneIndex(name);
    return i < 0 ? nullptr : &m_bones[static_cast<std::size_t>(i)];
}

Slot* Skeleton::FindSlot(std::string_view name) {
    int i = m_data->FindSlotIndex(name);
    return i < 0 ? nullptr : &m_slots[static_cast<std::size_t>(i)];
}

void Skeleton::SetSkin(const Skin* skin) {
    // The skin already worn may be m_ownedSkin itself, which the reset below would free.
    if (skin == m_skin)
        return;
    ChangeSkin(skin);
    // Only now, after no slot points into it any more, may the previously owned skin go.
    m_ownedSkin.reset();
}

void Skeleton::SetOwnedSkin(Skin skin) {
    auto owned = std::make_unique<Skin>(std::move(skin));
    ChangeSkin(owned.get());
    // Frees the previously owned skin, so it has to follow ChangeSkin, which still reads names
    // from it.
    m_ownedSkin = std::move(owned);
}

void Skeleton::ChangeSkin(const Skin* skin) {
    const Skin* old = m_skin;
    // Show looks names up through m_skin, so the new skin must be in place before the loop.
    m_skin = skin;
    for (Slot& slot : m_slots) {
        if (old) {
            // The name lives in the old skin's attachment, which is still alive here.
            if (slot.m_fromSkin && slot.m_attachment)
                Show(slot, slot.m_attachment->m_name);
        } else if (skin && !slot.Data().m_attachmentName.empty()) {
            // A slot for which the new skin has nothing keeps what it shows.
            if (const Attachment* a =
                    skin->GetAttachment(slot.Data().m_index, slot.Data().m_attachmentName)) {
                slot.m_attachment = a;
                slot.m_fromSkin = true;
            }
        }
    }
}

const Attachment* Skeleton::FindAttachment(int slotIndex, std::string_view name) const {
    if (m_skin)
        if (const Attachment* a = m_skin->GetAttachment(slotIndex, name))
            return a;
    if (const Skin* fallback = m_data->DefaultSkin())
        return fallback->GetAttachment(slotIndex, name);
    return nullptr;
}

void Skeleton::Show(Slot& slot, std::string_view name) {
    int index = slot.Data().m_index;
    const Attachment* fromSkin = m_skin ? m_skin->GetAttachment(index, name) : nullptr;
    if (fromSkin) {
        slot.m_attachment = fromSkin;
        slot.m_fromSkin = true;
        return;
    }
    const Skin* fallback = m_data->DefaultSkin();
    slot.m_attachment = fallback ? fallback->GetAttachment(index, name) : nullptr;
    // Also false when nothing was found, so a slot left empty here stays empty when one skin is
    // later exchanged for another.
    slot.m_fromSkin = false;
}

bool Skeleton::SetAttachment(int slotIndex, std::string_view name) {
    assert(slotIndex >= 0 && static_cast<std::size_t>(slotIndex) < m_slots.size() &&
           "slot index out of range");
    Slot& slot = m_slots[static_cast<std::size_t>(slotIndex)];
    Show(slot, name);
    return slot.m_attachment != nullptr;
}

void Skeleton::ClearAttachment(int slotIndex) {
    assert(slotIndex >= 0 && static_cast<std::size_t>(slotIndex) < m_slots.size() &&
           "slot index out of range");
    Slot& slot = m_slots[static_cast<std::size_t>(slotIndex)];
    slot.m_attachment = nullptr;
    slot.m_fromSkin = false;
}

void Skeleton::SetBonesToSetupPose() {
    for (Bone& bone : m_bones)
        bone.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    for (Slot& slot : m_slots) {
        slot.m_color = slot.Data().m_color;
        if (slot.Data().m_attachmentName.empty()) {
            slot.m_attachment = nullptr;
            slot.m_fromSkin = false;
        } else {
            Show(slot, slot.Data().m_attachmentName);
        }
    }
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::UpdateWorldTransform() {
    // Only root bones are multiplied by the flip; children inherit it through their parent, and a
    // second -1 would cancel the mirror. With m_scaleX at -1, a root at x 5 lands at x -5.
    const Affine2 flip = Affine2::Scale({m_scaleX, m_scaleY});
    for (Bone& bone : m_bones) {
        Affine2 local =
            Affine2::FromTrs({bone.m_x, bone.m_y}, bone.m_rotation, {bone.m_scaleX, bone.m_scaleY});
        int parent = bone.Data().m_parent;
        // Parents come first in the list, so a parent's m_world is already this frame's.
        bone.m_world = (parent < 0 ? flip : m_bones[static_cast<std::size_t>(parent)].m_world) * local;
    }
}

VisibleAttachmentRange Skeleton::VisibleAttachments() const {
    return {VisibleAttachmentIterator(*this, 0),
            VisibleAttachmentIterator(*this, static_cast<int>(m_slots.size()))};
}

VisibleAttachmentIterator::VisibleAttachmentIterator(const Skeleton& skeleton, int index)
    : m_skeleton(&skeleton), m_index(index) {
    // Skips ahead to the first visible slot. When none is visible the index runs to the slot
    // count, which equals the end iterator, so the range is empty.
    Settle();
}

VisibleAttachmentIterator& VisibleAttachmentIterator::operator++() {
    ++m_index;
    Settle();
    return *this;
}

void VisibleAttachmentIterator::Settle() {
    const std::vector<Slot>& slots = m_skeleton->Slots();
    const int count = static_cast<int>(slots.size());
    for (; m_index < count; ++m_index) {
        const Slot& slot = slots[static_cast<std::size_t>(m_index)];
        const Attachment* attachment = slot.GetAttachment();
        if (!attachment)
            continue;
        // The test is on the product, so a skeleton tint with alpha 0 hides every slot.
        Color color = slot.m_color * m_skeleton->m_color;
        if (color.a <= 0)
            continue;
        const Bone& bone = m_skeleton->Bones()[static_cast<std::size_t>(slot.Data().m_bone)];
        // The offset is applied first and the bone second. This is a snapshot: later changes to
        // the bone or the colour do not reach it.
        m_current = DrawnAttachment{m_index, &slot, attachment, bone.m_world * attachment->m_offset, color};
        return;
    }
}

} // namespace eng
