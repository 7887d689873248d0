/*
 * Stores skin attachments and turns animation keys into a skeleton's local pose. A Skin keeps its
 * entries sorted, so one binary search serves lookup, replacement and insertion. Animation::Apply
 * finds the keys around a time, eases between them and combines the value with the setup pose,
 * while ResetKeyedToSetupPose undoes the same properties. World transforms are not computed here.
 */
#include "engine/skeleton/SkeletonData.hpp"

#include "engine/skeleton/Skeleton.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Orders by slot, then name. Both insertion and search go through this order; changing it for one
// alone would break the binary search.
bool EntryLess(const Skin::Entry& e, int slot, std::string_view name) {
    return e.m_slot != slot ? e.m_slot < slot : std::string_view(e.m_attachment->m_name) < name;
}

// Returns the first entry not less than the key, which may be the end or a different entry.
// Callers must therefore compare slot and name before using it.
std::vector<Skin::Entry>::const_iterator FindEntry(const std::vector<Skin::Entry>& entries, int slot,
                                                   std::string_view name) {
    return std::lower_bound(entries.begin(), entries.end(), std::pair<int, std::string_view>{slot, name},
                            [](const Skin::Entry& e, const std::pair<int, std::string_view>& key) {
                                return EntryLess(e, key.first, key.second);
                            });
}

/// The signed difference b - a brought into [-180, 180], so rotations take the short way round.
float ShortestDelta(float a, float b) {
    // fmod leaves a value between -360 and 360, so one correction is enough: from 350 to 10 gives
    // -340, then 20.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return d;
}

float Ease(CurveType curve, float t) {
    switch (curve) {
    case CurveType::Stepped:
        // A fraction of 0 keeps the earlier key's value until the next key is reached.
        return 0;
    case CurveType::Smooth:
        return t * t * (3 - 2 * t);
    case CurveType::Linear:
        break;
    }
    return t;
}

/// Finds the pair of keys around `time`; returns the earlier key and the eased fraction towards the next,
/// or the held key with fraction 0 outside the keys' range.
template <class K> std::pair<const K*, const K*> Around(const std::vector<K>& keys, float time) {
    // Keys must not be empty. A null second pointer tells the caller to hold the first key's value
    // without interpolating.
    if (time <= keys.front().m_time)
        return {&keys.front(), nullptr};
    if (time >= keys.back().m_time)
        return {&keys.back(), nullptr};
    // The two checks above leave a time strictly inside the range, so both next and next - 1
    // exist. With keys at 0, 1 and 2, time 1 gives the pair 1 and 2.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const K& key) { return t < key.m_time; });
    return {&*(next - 1), &*next};
}

template <class T, class Mix> T Sample(const std::vector<Keyframe<T>>& keys, float time, Mix mix) {
    auto [from, to] = Around(keys, time);
    if (!to)
        return from->m_value;
    // The earlier key's curve governs the span. Keys at 1 and 3 sampled at 1.5 give 0.25, which
    // Smooth eases to about 0.156. Ascending times keep the divisor above zero.
    float t = Ease(from->m_curve, (time - from->m_time) / (to->m_time - from->m_time));
    return mix(from->m_value, to->m_value, t);
}

} // namespace

void Skin::SetAttachment(int slotIndex, std::shared_ptr<const Attachment> attachment) {
    auto it = FindEntry(m_entries, slotIndex, attachment->m_name);
    if (it != m_entries.end() && it->m_slot == slotIndex && it->m_attachment->m_name == attachment->m_name) {
        // The key is unchanged, so replacing in place keeps the order. The search returns a const
        // iterator, hence the index.
        m_entries[static_cast<std::size_t>(it - m_entries.begin())].m_attachment = std::move(attachment);
        return;
    }
    // Inserting at the lower bound keeps the entries sorted.
    m_entries.insert(it, Entry{slotIndex, std::move(attachment)});
}

void Skin::AddSkin(const Skin& other) {
    if (&other == this)
        return;
    for (const Entry& e : other.m_entries)
        SetAttachment(e.m_slot, e.m_attachment);
}

const Attachment* Skin::GetAttachment(int slotIndex, std::string_view name) const {
    auto it = FindEntry(m_entries, slotIndex, name);
    if (it != m_entries.end() && it->m_slot == slotIndex && it->m_attachment->m_name == name)
        return it->m_attachment.get();
    return nullptr;
}

// Each value is computed from the setup pose, not from the current one, so applying repeatedly
// does not accumulate. Indices are used unchecked: the skeleton must be built over the data this
// animation belongs to.
void Animation::Apply(Skeleton& skeleton, float time) const {
    std::vector<Bone>& bones = skeleton.Bones();
    for (const RotateTimeline& tl : m_rotate) {
        Bone& bone = bones[static_cast<std::size_t>(tl.m_bone)];
        float angle =
            Sample(tl.m_keys, time, [](float a, float b, float t) { return a + ShortestDelta(a, b) * t; });
        // The angle is not wrapped: with setup 30, halfway from 350 to 10 gives 360, and the bone
        // gets 390.
        bone.m_rotation = bone.Data().m_rotation + angle;
    }
    for (const TranslateTimeline& tl : m_translate) {
        Bone& bone = bones[static_cast<std::size_t>(tl.m_bone)];
        Vector2 v = Sample(tl.m_keys, time, Vector2::Lerp);
        bone.m_x = bone.Data().m_x + v.x;
        bone.m_y = bone.Data().m_y + v.y;
    }
    for (const ScaleTimeline& tl : m_scale) {
        Bone& bone = bones[static_cast<std::size_t>(tl.m_bone)];
        Vector2 v = Sample(tl.m_keys, time, Vector2::Lerp);
        bone.m_scaleX = bone.Data().m_scaleX * v.x;
        bone.m_scaleY = bone.Data().m_scaleY * v.y;
    }
    std::vector<Slot>& slots = skeleton.Slots();
    for (const ColorTimeline& tl : m_color)
        slots[static_cast<std::size_t>(tl.m_slot)].m_color = Sample(tl.m_keys, time, Color::Lerp);
    for (const AttachmentTimeline& tl : m_attachment) {
        // Only the earlier key is used, so attachments switch without blending: with keys at 0 and
        // 1, time 0.9 still shows the first.
        const AttachmentKey* key = Around(tl.m_keys, time).first;
        if (key->m_name)
            skeleton.SetAttachment(tl.m_slot, *key->m_name);
        else
            skeleton.ClearAttachment(tl.m_slot);
    }
}

// Mirrors Apply timeline by timeline. A property newly animated there must be reset here too, or
// it would leak into the next animation.
void Animation::ResetKeyedToSetupPose(Skeleton& skeleton) const {
    std::vector<Bone>& bones = skeleton.Bones();
    for (const RotateTimeline& tl : m_rotate) {
        Bone& bone = bones[static_cast<std::size_t>(tl.m_bone)];
        bone.m_rotation = bone.Data().m_rotation;
    }
    for (const TranslateTimeline& tl : m_translate) {
        Bone& bone = bones[static_cast<std::size_t>(tl.m_bone)];
        bone.m_x = bone.Data().m_x;
        bone.m_y = bone.Data().m_y;
    }
    for (const ScaleTimeline& tl : m_scale) {
        Bone& bone = bones[static_cast<std::size_t>(tl.m_bone)];
        bone.m_scaleX = bone.Data().m_scaleX;
        bone.m_scaleY = bone.Data().m_scaleY;
    }
    std::vector<Slot>& slots = skeleton.Slots();
    for (const ColorTimeline& tl : m_color) {
        Slot& slot = slots[static_cast<std::size_t>(tl.m_slot)];
        slot.m_color = slot.Data().m_color;
    }
    for (const AttachmentTimeline& tl : m_attachment) {
        const SlotData& data = slots[static_cast<std::size_t>(tl.m_slot)].Data();
        if (data.m_attachmentName.empty())
            skeleton.ClearAttachment(tl.m_slot);
        else
            skeleton.SetAttachment(tl.m_slot, data.m_attachmentName);
    }
}

// Scans in list order and returns the first match; callers that need a bone often can keep the
// index.
int SkeletonData::FindBoneIndex(std::string_view name) const {
    for (const BoneData& b : m_bones)
        if (b.m_name == name)
            return b.m_index;
    return -1;
}

int SkeletonData::FindSlotIndex(std::string_view name) const {
    for (const SlotData& s : m_slots)
        if (s.m_name == name)
            return s.m_index;
    return -1;
}

const Skin* SkeletonData::FindSkin(std::string_view name) const {
    for (const Skin& s : m_skins)
        if (s.Name() == name)
            return &s;
    return nullptr;
}

const Animation* SkeletonData::FindAnimation(std::string_view name) const {
    for (const Animation& a : m_animations)
        if (a.m_name == name)
            return &a;
    return nullptr;
}

} // namespace eng
