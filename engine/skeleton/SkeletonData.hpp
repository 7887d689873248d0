#pragma once
// Skeleton data: the shared, read-only description of a skeletal character, loaded from JSON. Every
// instance (a world skeleton, a UI skeleton) holds a Skeleton and an AnimationState over one SkeletonData.
//
// The file format (names are case-sensitive; unknown keys and repeated keys are errors):
//
// clang-format off
//   {
//     "bones": [                              // parents are listed before their children
//       { "name": "root" },                   // a bone without "parent" is a root
//       { "name": "arm", "parent": "root",
//         "x": 0, "y": 0.5,                   // setup position in the parent's space
//         "rotation": 0,                      // degrees, counter-clockwise
//         "scaleX": 1, "scaleY": 1,
//         "length": 0.4 }                     // all but "name" optional: 0, 0, 0, 1, 1, 0
//     ],
//     "slots": [                              // list order is draw order, back to front
//       { "name": "arm", "bone": "arm",
//         "color": "#ffffff",                 // optional: "#rrggbb", "#rrggbbaa", [r, g, b(, a)] in 0..1
//         "attachment": "arm" }               // optional setup attachment; null or absent: none
//     ],
//     "skins": [                              // optional; "default" backs every other skin
//       { "name": "default", "attachments": [
//           { "slot": "arm", "name": "arm",
//             "offset": { "x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1 },  // optional
//             "shapes": [ <shape>, ... ] } ] } // in the attachment's space, drawn in order
//     ],
//     "animations": [                         // optional
//       { "name": "wave", "timelines": [
//         { "bone": "arm", "type": "rotate",     "keys": [ { "time": 0, "angle": 0, "curve": "smooth" } ] },
//         { "bone": "arm", "type": "translate",  "keys": [ { "time": 0, "x": 0, "y": 0 } ] },
//         { "bone": "arm", "type": "scale",      "keys": [ { "time": 0, "x": 1, "y": 1 } ] },
//         { "slot": "arm", "type": "color",      "keys": [ { "time": 0, "color": "#ffffff80" } ] },
//         { "slot": "arm", "type": "attachment", "keys": [ { "time": 0, "name": null } ] } ] }
//     ]
//   }
// clang-format on
//
// A <shape> is read by eng::ShapesFromJson (engine/render/ShapeJson.hpp), e.g.
// { "kind": "circle", "center": [0, 1], "radius": 0.5, "fill": "#ff8080", "outline": "#000000",
//   "outlineWidth": 0.03 }; its errors carry their full path into this file.
//
// Timeline values: a rotate angle is added to the bone's setup rotation and is interpolated the short way
// round (350 to 10 passes through 0); a translation is added to the setup position; a scale multiplies the
// setup scale; a colour replaces the slot colour; an attachment key names the slot's attachment (looked up
// through the skeleton's skin, then the default skin) or hides it with null.
// Keys: "time" in seconds, at least 0, strictly ascending within a timeline; at least one key. "curve" says
// how the value moves from this key to the next: "linear" (default), "stepped" (holds until the next key)
// or "smooth" (ease in and out). Attachment keys are always stepped and take no curve. Before its first key
// a timeline holds the first key's value; after its last key, the last. An animation's duration is the time
// of its last key over all its timelines.

#include "engine/core/Affine2.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Result.hpp"
#include "engine/render/Shape.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Skeleton;
class SkeletonData;

struct BoneData {
    std::string m_name;
    int m_index = 0;
    /// Index of the parent bone, always lower than m_index; -1 for a root bone.
    int m_parent = -1;
    float m_x = 0, m_y = 0;
    /// Degrees, counter-clockwise.
    float m_rotation = 0;
    float m_scaleX = 1, m_scaleY = 1;
    float m_length = 0;
};

struct SlotData {
    std::string m_name;
    int m_index = 0;
    int m_bone = 0;
    Color m_color = Color::White();
    /// Setup attachment name; empty when the slot starts without one.
    std::string m_attachmentName;
};

/// What a slot shows: vector shapes in bone space, placed by an offset inside the bone.
struct Attachment {
    /// The name a skin files it under; skins replace attachments by this name.
    std::string m_name;
    Affine2 m_offset;
    std::vector<Shape> m_shapes;
};

/// A set of attachments keyed by (slot index, name). Attachments are shared between skins, so composing
/// skins copies no shapes. Slot indices are those of the SkeletonData the attachments were made for.
class Skin {
public:
    struct Entry {
        int m_slot = 0;
        std::shared_ptr<const Attachment> m_attachment;
    };

    /// An empty skin, e.g. to compose a look from other skins with AddSkin.
    explicit Skin(std::string name) : m_name(std::move(name)) {}

    const std::string& Name() const { return m_name; }
    /// Files the attachment under (slot, its name), replacing one already filed there.
    void SetAttachment(int slotIndex, std::shared_ptr<const Attachment> attachment);
    /// Adds every attachment of `other`, replacing those filed under the same slot and name.
    void AddSkin(const Skin& other);
    /// The attachment filed under (slot, name), or nullptr. Never allocates.
    const Attachment* GetAttachment(int slotIndex, std::string_view name) const;
    /// Sorted by slot, then name.
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::string m_name;
    std::vector<Entry> m_entries;
};

enum class CurveType { Linear, Stepped, Smooth };

template <class T> struct Keyframe {
    float m_time = 0;
    T m_value{};
    /// How the value moves from this key to the next.
    CurveType m_curve = CurveType::Linear;
};

struct AttachmentKey {
    float m_time = 0;
    /// The attachment to show from this key on; nullopt hides the slot's attachment.
    std::optional<std::string> m_name;
};

struct RotateTimeline {
    int m_bone = 0;
    std::vector<Keyframe<float>> m_keys;
};
struct TranslateTimeline {
    int m_bone = 0;
    std::vector<Keyframe<Vector2>> m_keys;
};
struct ScaleTimeline {
    int m_bone = 0;
    std::vector<Keyframe<Vector2>> m_keys;
};
struct ColorTimeline {
    int m_slot = 0;
    std::vector<Keyframe<Color>> m_keys;
};
struct AttachmentTimeline {
    int m_slot = 0;
    std::vector<AttachmentKey> m_keys;
};

/// Keyed timelines over bones and slots. Every timeline has at least one key with ascending times.
class Animation {
public:
    std::string m_name;
    /// Seconds; the time of the last key over all timelines.
    float m_duration = 0;
    std::vector<RotateTimeline> m_rotate;
    std::vector<TranslateTimeline> m_translate;
    std::vector<ScaleTimeline> m_scale;
    std::vector<ColorTimeline> m_color;
    std::vector<AttachmentTimeline> m_attachment;

    /// Poses every keyed bone and slot as at `time` seconds (held at the first and last keys outside the
    /// keys' range). Bones and slots this animation does not key are left as they are. Never allocates.
    void Apply(Skeleton& skeleton, float time) const;
    /// Puts every bone property and slot this animation keys back to its setup pose, so that an animation
    /// that follows does not inherit what this one left behind.
    void ResetKeyedToSetupPose(Skeleton& skeleton) const;
};

class SkeletonData {
public:
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    /// Reads and validates a skeleton file. Any fault in the file is reported ("file: /json/path:
    /// message"), never repaired.
    static Result<std::shared_ptr<const SkeletonData>> Load(const std::string& path);
    /// Validates a skeleton document; `sourceName` names it in error messages (a file or bundle entry).
    static Result<std::shared_ptr<const SkeletonData>> Parse(std::string_view text,
                                                             std::string_view sourceName);

    /// The file or entry the data came from.
    const std::string& SourceName() const { return m_sourceName; }
    /// Parents come before their children.
    const std::vector<BoneData>& Bones() const { return m_bones; }
    /// In draw order, back to front.
    const std::vector<SlotData>& Slots() const { return m_slots; }
    const std::vector<Skin>& Skins() const { return m_skins; }
    const std::vector<Animation>& Animations() const { return m_animations; }

    /// -1 when there is no such bone.
    int FindBoneIndex(std::string_view name) const;
    /// -1 when there is no such slot.
    int FindSlotIndex(std::string_view name) const;
    /// The named skin, or nullptr. The pointer lives as long as this data.
    const Skin* FindSkin(std::string_view name) const;
    /// The skin named "default", or nullptr when the file has none.
    const Skin* DefaultSkin() const { return m_defaultSkin; }
    /// The named animation, or nullptr. The pointer lives as long as this data.
    const Animation* FindAnimation(std::string_view name) const;

private:
    friend class SkeletonLoader;
    SkeletonData() = default;

    std::string m_sourceName;
    std::vector<BoneData> m_bones;
    std::vector<SlotData> m_slots;
    std::vector<Skin> m_skins;
    const Skin* m_defaultSkin = nullptr;
    std::vector<Animation> m_animations;
};

} // namespace eng
