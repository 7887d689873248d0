// Reads the skeleton format documented in SkeletonData.hpp. Every fault is reported with the source name
// and the JSON pointer of the offending value; loading goes on after a fault so that one pass shows as many
// as it can, but any fault refuses the whole document.

#include "engine/skeleton/SkeletonData.hpp"

#include "engine/core/JsonReader.hpp"
#include "engine/render/ShapeJson.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <unordered_map>

namespace eng {

namespace {

using Json = nlohmann::json;

// The kind also serves as the second half of the duplicate check in ReadTimelines, where it is
// cast to int.
enum class TimelineKind { Rotate, Translate, Scale, Color, Attachment };

// One accepted "type" word, the kind it selects and whether its target is looked up among the
// bones or the slots.
struct TimelineType {
    const char* m_name;
    TimelineKind m_kind;
    bool m_onBone;
};

// ReadTimelines searches this table by name. A new row also needs a case in the switch there and a
// mention in the message for unknown types.
constexpr TimelineType kTimelineTypes[] = {
    {"rotate", TimelineKind::Rotate, true},
    {"translate", TimelineKind::Translate, true},
    {"scale", TimelineKind::Scale, true},
    {"color", TimelineKind::Color, false},
    {"attachment", TimelineKind::Attachment, false},
};

} // namespace

// Builds one SkeletonData from one document. The sections are read in the order of their
// references, names being turned into indices through the two maps as they go, and faults gather
// in the JsonReader base until Finish decides between the data and the failure. Nothing clears the
// maps between runs, so each document takes a loader of its own, as SkeletonData::Parse does.
class SkeletonLoader : JsonReader {
public:
    // The source name is copied into a string of the base, so the caller's view need not outlive
    // the constructor.
    explicit SkeletonLoader(std::string_view source) : JsonReader(std::string(source)) {}

    // When the text is not JSON there is no document to walk and m_data is still null, so Finish
    // depends on the base's Parse having recorded the fault.
    Result<std::shared_ptr<const SkeletonData>> Run(std::string_view text) {
        std::optional<Json> doc = Parse(text);
        if (!doc)
            return Finish();
        m_data.reset(new SkeletonData());
        m_data->m_sourceName = Source();
        ReadRoot(*doc);
        return Finish();
    }

private:
    // The one place where the outcome is decided. Partly filled data stays behind in m_data on
    // failure; on success ownership moves to the result, and the data is const from then on.
    Result<std::shared_ptr<const SkeletonData>> Finish() {
        if (HasErrors())
            return TakeFailure();
        return std::shared_ptr<const SkeletonData>(std::move(m_data));
    }

    // ---- small readers: each reports at the value's own path and says whether the value was usable ----

    bool ColorValue(const Json& j, Color& out) { return Colour(j, out); }
    // Leaves `out` as it was when the key is absent, so the default set by the data type stands.
    bool OptionalColor(const Json& obj, const char* key, Color& out) {
        return Optional(obj, key, [&](const Json& j) { return ColorValue(j, out); });
    }
    // Zero passes. The fault is placed at `key` below the current path, so this is called while
    // the path still points at the object that holds the value.
    bool NotNegative(const char* key, float v) {
        if (v >= 0)
            return true;
        FailAt(key, "must not be negative");
        return false;
    }

    // ---- the document ----

    void ReadRoot(const Json& doc) {
        // The order below is fixed by the references: slots name bones, attachments name slots,
        // and both the setup check and the attachment keys search the skins. Reading a section
        // earlier would report valid names as unknown.
        if (!IsObject(doc))
            return;
        CheckKeys(doc, {"bones", "slots", "skins", "animations"});
        if (Require(doc, "bones")) {
            // An At extends the current JSON pointer until its scope ends, which is why each
            // section has a block of its own. A fault in "x" of the second bone is thus placed at
            // /bones/1/x.
            At at(*this, "bones");
            ReadBones(doc.at("bones"));
        }
        if (doc.contains("slots")) {
            At at(*this, "slots");
            ReadSlots(doc.at("slots"));
        }
        if (doc.contains("skins")) {
            At at(*this, "skins");
            ReadSkins(doc.at("skins"));
        }
        // Runs even when there is no "skins" list: a slot that names a setup attachment is then a
        // fault too, since a search through no skins finds nothing.
        CheckSetupAttachments();
        if (doc.contains("animations")) {
            At at(*this, "animations");
            ReadAnimations(doc.at("animations"));
        }
    }

    void ReadBones(const Json& list) {
        if (!IsArray(list))
            return;
        // Slots and skins may be left out or empty, but every slot hangs on a bone, so an empty
        // bone list is refused.
        if (list.empty()) {
            Fail("a skeleton needs at least one bone");
            return;
        }
        // Every name first, so that a parent listed too late can be told from an unknown one.
        std::unordered_map<std::string, std::size_t> everyName;
        // Entries that are malformed or lack a usable name are passed over in silence here; the
        // main loop visits them again and reports them.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].is_object() && list[i].contains("name") && list[i]["name"].is_string())
                everyName.emplace(list[i]["name"].get<std::string>(), i);

        for (std::size_t i = 0; i < list.size(); ++i) {
            At at(*this, i);
            const Json& j = list[i];
            if (!IsObject(j))
                continue;
            CheckKeys(j, {"name", "parent", "x", "y", "rotation", "scaleX", "scaleY", "length"});
            BoneData bone;
            // Taken from the list built so far and not from i, so that m_index stays the bone's
            // position in m_bones even after an entry was skipped. With entry 1 skipped, entry 2
            // gets index 1.
            bone.m_index = static_cast<int>(m_data->m_bones.size());
            // The first bone of a name keeps it: the repeat is dropped whole, and later references
            // go on resolving to the first.
            if (RequiredName(j, "name", bone.m_name) && m_boneIndex.count(bone.m_name)) {
                FailAt("name", "bone name " + JsonQuote(bone.m_name) + " is used twice");
                continue;
            }
            if (j.contains("parent")) {
                At atParent(*this, "parent");
                std::string parent;
                if (Name(j["parent"], parent)) {
                    // m_boneIndex holds just the bones before this one, so a parent's index is
                    // always below its child's and a forward walk over m_bones meets parents
                    // first. "root" then "arm" with parent "root" gives arm the parent 0; the
                    // other way round, "root" is found in everyName alone and the order is
                    // reported.
                    auto known = m_boneIndex.find(parent);
                    if (known != m_boneIndex.end())
                        bone.m_parent = known->second;
                    else if (parent == bone.m_name)
                        Fail("a bone cannot be its own parent");
                    else if (everyName.count(parent))
                        Fail("parent bone " + JsonQuote(parent) + " must be listed before this bone");
                    else
                        Fail("unknown parent bone " + JsonQuote(parent));
                }
            }
            // Absent numbers keep the defaults of BoneData.
            OptionalNumber(j, "x", bone.m_x);
            OptionalNumber(j, "y", bone.m_y);
            OptionalNumber(j, "rotation", bone.m_rotation);
            OptionalNumber(j, "scaleX", bone.m_scaleX);
            OptionalNumber(j, "scaleY", bone.m_scaleY);
            if (OptionalNumber(j, "length", bone.m_length))
                NotNegative("length", bone.m_length);
            // Entered after the parent lookup, so that a bone can't find itself there, and before
            // the move below, which takes the name away. A bone without a usable name stays out of
            // the map but still goes into the list, so its other fields have been checked.
            if (!bone.m_name.empty())
                m_boneIndex.emplace(bone.m_name, bone.m_index);
            m_data->m_bones.push_back(std::move(bone));
        }
    }

    void ReadSlots(const Json& list) {
        if (!IsArray(list))
            return;
        for (std::size_t i = 0; i < list.size(); ++i) {
            At at(*this, i);
            const Json& j = list[i];
            if (!IsObject(j))
                continue;
            CheckKeys(j, {"name", "bone", "color", "attachment"});
            SlotData slot;
            // As with bones, the index counts the slots kept, so it can be used directly on
            // m_slots.
            slot.m_index = static_cast<int>(m_data->m_slots.size());
            if (RequiredName(j, "name", slot.m_name) && m_slotIndex.count(slot.m_name)) {
                FailAt("name", "slot name " + JsonQuote(slot.m_name) + " is used twice");
                continue;
            }
            std::string boneName;
            // An unknown bone doesn't drop the slot. It is still entered under its name, so that
            // attachments and timelines that refer to it don't raise follow-up faults.
            if (RequiredName(j, "bone", boneName)) {
                auto bone = m_boneIndex.find(boneName);
                if (bone == m_boneIndex.end())
                    FailAt("bone", "unknown bone " + JsonQuote(boneName));
                else
                    slot.m_bone = bone->second;
            }
            OptionalColor(j, "color", slot.m_color);
            // An explicit null means the same as no key: m_attachmentName stays empty and the slot
            // has no setup attachment. A given name can't be checked yet, because the skins are
            // read later; CheckSetupAttachments does that.
            if (j.contains("attachment") && !j["attachment"].is_null()) {
                At atAttachment(*this, "attachment");
                Name(j["attachment"], slot.m_attachmentName);
            }
            if (!slot.m_name.empty())
                m_slotIndex.emplace(slot.m_name, slot.m_index);
            m_data->m_slots.push_back(std::move(slot));
        }
    }

    /// Looks up a slot named by `key` of `obj`; reports and returns -1 when there is none.
    int SlotOf(const Json& obj, const char* key) {
        std::string name;
        if (!RequiredName(obj, key, name))
            return -1;
        // Indices start at 0, so -1 can't be mistaken for a slot. Callers must test for it before
        // indexing m_slots.
        auto it = m_slotIndex.find(name);
        if (it == m_slotIndex.end()) {
            FailAt(key, "unknown slot " + JsonQuote(name));
            return -1;
        }
        return it->second;
    }

    void ReadSkins(const Json& list) {
        if (!IsArray(list))
            return;
        std::set<std::string> names;
        for (std::size_t i = 0; i < list.size(); ++i) {
            At at(*this, i);
            const Json& j = list[i];
            if (!IsObject(j))
                continue;
            CheckKeys(j, {"name", "attachments"});
            std::string name;
            // insert both tests and records the name; its second member is false when the name was
            // there already.
            if (RequiredName(j, "name", name) && !names.insert(name).second) {
                FailAt("name", "skin name " + JsonQuote(name) + " is used twice");
                continue;
            }
            Skin skin(name);
            if (Require(j, "attachments")) {
                At atList(*this, "attachments");
                ReadAttachments(j["attachments"], skin);
            }
            m_data->m_skins.push_back(std::move(skin));
        }
        // Done after the loop because push_back may move the skins to new memory, which would
        // leave an earlier pointer dangling. For the same reason m_skins must not grow after this.
        // Handing m_data on moves just the shared pointer, so the address stays good. Without a
        // skin called "default" the pointer keeps its initial value.
        for (const Skin& skin : m_data->m_skins)
            if (skin.Name() == "default")
                m_data->m_defaultSkin = &skin;
    }

    void ReadAttachments(const Json& list, Skin& skin) {
        if (!IsArray(list))
            return;
        for (std::size_t i = 0; i < list.size(); ++i) {
            At at(*this, i);
            const Json& j = list[i];
            if (!IsObject(j))
                continue;
            CheckKeys(j, {"slot", "name", "offset", "shapes"});
            // An unknown slot or a missing name doesn't end the entry: offset and shapes are still
            // read for their faults, and the attachment is left out at the end.
            int slot = SlotOf(j, "slot");
            auto attachment = std::make_shared<Attachment>();
            bool named = RequiredName(j, "name", attachment->m_name);
            // An attachment is identified by slot and name together, so one skin may use the same
            // name for two slots, but not twice for one. Without this test the second would be
            // handed to SetAttachment under a key already taken.
            if (slot >= 0 && named && skin.GetAttachment(slot, attachment->m_name)) {
                FailAt("name", "skin " + JsonQuote(skin.Name()) + " has attachment " +
                                   JsonQuote(attachment->m_name) + " for slot " +
                                   JsonQuote(m_data->m_slots[static_cast<std::size_t>(slot)].m_name) +
                                   " twice");
                continue;
            }
            if (j.contains("offset")) {
                At atOffset(*this, "offset");
                ReadOffset(j["offset"], attachment->m_offset);
            }
            if (Require(j, "shapes")) {
                At atShapes(*this, "shapes");
                ReadShapes(j["shapes"], attachment->m_shapes);
            }
            // Both halves of the key must be known here, as slot may still be -1.
            if (slot >= 0 && named)
                skin.SetAttachment(slot, std::move(attachment));
        }
    }

    void ReadOffset(const Json& j, Affine2& out) {
        if (!IsObject(j))
            return;
        CheckKeys(j, {"x", "y", "rotation", "scaleX", "scaleY"});
        // Scale starts at 1 so that an offset that gives just a position keeps the shapes at their
        // size; with "scaleX": 2 alone the scale is (2, 1). The parts are gathered first because
        // the matrix can be composed only once all of them are known.
        Vector2 position, scale{1, 1};
        float rotation = 0;
        OptionalNumber(j, "x", position.x);
        OptionalNumber(j, "y", position.y);
        OptionalNumber(j, "rotation", rotation);
        OptionalNumber(j, "scaleX", scale.x);
        OptionalNumber(j, "scaleY", scale.y);
        out = Affine2::FromTrs(position, rotation, scale);
    }

    // The eng:: is needed: inside the class the plain name finds this member and hides the free
    // function. Passing *this puts the faults of the shapes into the same list, under the path
    // current here.
    void ReadShapes(const Json& list, std::vector<Shape>& out) { eng::ReadShapes(*this, list, out); }

    /// A slot's setup attachment must exist in some skin, or the slot could never show it.
    void CheckSetupAttachments() {
        // An empty name means that the slot starts without an attachment, so there is nothing to
        // look for.
        for (const SlotData& slot : m_data->m_slots) {
            if (slot.m_attachmentName.empty() || AnySkinHas(slot.m_index, slot.m_attachmentName))
                continue;
            At atSlots(*this, "slots");
            At atSlot(*this, static_cast<std::size_t>(slot.m_index));
            FailAt("attachment", "no skin has attachment " + JsonQuote(slot.m_attachmentName) + " for slot " +
                                     JsonQuote(slot.m_name));
        }
    }

    bool AnySkinHas(int slot, std::string_view name) const {
        // One skin with the attachment is enough. A skin that lacks it is no fault, so skins may
        // dress different sets of slots.
        return std::any_of(m_data->m_skins.begin(), m_data->m_skins.end(),
                           [&](const Skin& s) { return s.GetAttachment(slot, name) != nullptr; });
    }

    void ReadAnimations(const Json& list) {
        if (!IsArray(list))
            return;
        std::set<std::string> names;
        for (std::size_t i = 0; i < list.size(); ++i) {
            At at(*this, i);
            const Json& j = list[i];
            if (!IsObject(j))
                continue;
            CheckKeys(j, {"name", "timelines"});
            Animation animation;
            // A repeated name skips the entry before its timelines are read, so faults inside a
            // second "walk" show up only after it has been renamed.
            if (RequiredName(j, "name", animation.m_name) && !names.insert(animation.m_name).second) {
                FailAt("name", "animation name " + JsonQuote(animation.m_name) + " is used twice");
                continue;
            }
            if (Require(j, "timelines")) {
                At atTimelines(*this, "timelines");
                ReadTimelines(j["timelines"], animation);
            }
            m_data->m_animations.push_back(std::move(animation));
        }
    }

    void ReadTimelines(const Json& list, Animation& animation) {
        if (!IsArray(list))
            return;
        // Made anew for each animation, so two animations may key the same bone in the same way.
        std::set<std::pair<int, int>> seen; // (bone or slot index, kind), bones and slots apart by sign
        for (std::size_t i = 0; i < list.size(); ++i) {
            At at(*this, i);
            const Json& j = list[i];
            if (!IsObject(j))
                continue;
            CheckKeys(j, {"bone", "slot", "type", "keys"});
            std::string typeName;
            if (!RequiredName(j, "type", typeName))
                continue;
            const TimelineType* type = nullptr;
            // The loop variable has to be a reference: `type` keeps its address after the loop,
            // and it must point into the static table and not at a copy that is gone.
            for (const TimelineType& t : kTimelineTypes)
                if (typeName == t.m_name)
                    type = &t;
            if (!type) {
                FailAt("type", "unknown timeline type " + JsonQuote(typeName) +
                                   " (expected rotate, translate, scale, color or attachment)");
                continue;
            }
            const char* targetKey = type->m_onBone ? "bone" : "slot";
            const char* otherKey = type->m_onBone ? "slot" : "bone";
            // Reported apart from a missing target, because the key itself is a legal one and
            // CheckKeys lets it through: "slot" in a rotate timeline passes there and is refused
            // here.
            if (j.contains(otherKey)) {
                FailAt(otherKey, "a " + typeName + " timeline keys a " + targetKey + ", not a " + otherKey);
                continue;
            }
            int target = -1;
            std::string targetName;
            if (type->m_onBone) {
                if (RequiredName(j, "bone", targetName)) {
                    auto it = m_boneIndex.find(targetName);
                    if (it == m_boneIndex.end())
                        FailAt("bone", "unknown bone " + JsonQuote(targetName));
                    else
                        target = it->second;
                }
            } else {
                // SlotOf reports its own faults, so a negative target needs no further message
                // below. The name is fetched just for the duplicate message.
                target = SlotOf(j, "slot");
                if (target >= 0)
                    targetName = m_data->m_slots[static_cast<std::size_t>(target)].m_name;
            }
            if (target < 0)
                continue;
            // Bones keep 0, 1, 2 and slots become -1, -2, -3. The extra -1 is for slot 0, whose
            // plain negation would be 0, the number of bone 0.
            int signedTarget = type->m_onBone ? target : -1 - target;
            // The kind is part of the key, so a bone may have a rotate and a translate timeline
            // but not two rotate ones.
            if (!seen.insert({signedTarget, static_cast<int>(type->m_kind)}).second) {
                FailAt("type",
                       "a second " + typeName + " timeline for " + targetKey + " " + JsonQuote(targetName));
                continue;
            }
            if (!Require(j, "keys"))
                continue;
            At atKeys(*this, "keys");
            const Json& keys = j["keys"];
            if (!IsArray(keys))
                continue;
            // Must come before Extend, which calls back() on this array; that is undefined for an
            // empty one.
            if (keys.empty()) {
                Fail("a timeline needs at least one key");
                continue;
            }
            // Each kind has a list of its own in the animation, as the key values differ in type.
            // A timeline is added even if some or all of its keys were refused; the recorded
            // faults keep such data from leaving Finish.
            switch (type->m_kind) {
            case TimelineKind::Rotate:
                animation.m_rotate.push_back(
                    {target, ReadKeys<float>(keys, {"angle"}, [&](const Json& k, float& v) {
                         return RequiredNumber(k, "angle", v);
                     })});
                break;
            case TimelineKind::Translate:
                animation.m_translate.push_back(
                    {target, ReadKeys<Vector2>(keys, {"x", "y"}, [&](const Json& k, Vector2& v) {
                         // both are read, so that both faults are reported
                         const bool x = RequiredNumber(k, "x", v.x);
                         const bool y = RequiredNumber(k, "y", v.y);
                         return x && y;
                     })});
                break;
            case TimelineKind::Scale:
                animation.m_scale.push_back(
                    {target, ReadKeys<Vector2>(keys, {"x", "y"}, [&](const Json& k, Vector2& v) {
                         // both are read, so that both faults are reported
                         const bool x = RequiredNumber(k, "x", v.x);
                         const bool y = RequiredNumber(k, "y", v.y);
                         return x && y;
                     })});
                break;
            case TimelineKind::Color:
                animation.m_color.push_back(
                    {target, ReadKeys<Color>(keys, {"color"}, [&](const Json& k, Color& v) {
                         // ColorValue reports at the current path, so the path has to be extended
                         // by "color" first, and only once the key is known to exist.
                         if (!Require(k, "color"))
                             return false;
                         At atColor(*this, "color");
                         return ColorValue(k["color"], v);
                     })});
                break;
            case TimelineKind::Attachment:
                animation.m_attachment.push_back({target, ReadAttachmentKeys(keys, target)});
                break;
            }
            // Reached just by timelines that were added; the ones skipped above don't lengthen the
            // animation.
            Extend(animation, keys);
        }
    }

    /// The duration reaches the last key of every timeline.
    void Extend(Animation& animation, const Json& keys) {
        // Looks at the raw JSON and not at the keys that were read. Times must ascend, so the last
        // one is the largest; a last key without a numeric time has been reported already and is
        // passed over. A rotate timeline ending at 1.5 and a color one ending at 2 make the
        // duration 2.
        const Json& last = keys.back();
        if (last.is_object() && last.contains("time") && last["time"].is_number())
            animation.m_duration = std::max(animation.m_duration, last["time"].get<float>());
    }

    /// Reads "time" of a key and checks it is not negative and comes after `previous`.
    bool KeyTime(const Json& k, float& time, const float* previous) {
        // On false `time` may already hold the refused value, so the caller must not store the
        // key.
        if (!RequiredNumber(k, "time", time))
            return false;
        if (time < 0) {
            FailAt("time", "must not be negative");
            return false;
        }
        // Equal times are refused as well, so no two keys of a timeline share one: after 0 and
        // 0.5, another 0.5 is a fault. `previous` is null until a key has been accepted, and a
        // first key may start later than 0.
        if (previous && time <= *previous) {
            std::ostringstream msg;
            msg << "key times must ascend: " << time << " comes after " << *previous;
            FailAt("time", msg.str());
            return false;
        }
        return true;
    }

    bool Curve(const Json& k, CurveType& out) {
        auto it = k.find("curve");
        // No curve is fine and leaves the default of the keyframe in place.
        if (it == k.end())
            return true;
        At at(*this, "curve");
        // Anything that is not a string becomes an empty name, which matches none of the words and
        // so ends in the same message as an unknown word.
        std::string name = it->is_string() ? it->get<std::string>() : std::string();
        if (name == "linear")
            out = CurveType::Linear;
        else if (name == "stepped")
            out = CurveType::Stepped;
        else if (name == "smooth")
            out = CurveType::Smooth;
        else {
            Fail("expected \"linear\", \"stepped\" or \"smooth\"");
            return false;
        }
        return true;
    }

    // Shared by the timelines with interpolated values. `valueKeys` names the keys allowed beside
    // "time" and "curve", and `readValue` fills the value, reports its own faults and returns
    // whether it is usable.
    template <class T, class ReadValue>
    std::vector<Keyframe<T>> ReadKeys(const Json& keys, std::initializer_list<std::string_view> valueKeys,
                                      ReadValue readValue) {
        std::vector<Keyframe<T>> out;
        std::vector<std::string_view> allowed(valueKeys);
        allowed.push_back("time");
        allowed.push_back("curve");
        for (std::size_t i = 0; i < keys.size(); ++i) {
            At at(*this, i);
            const Json& k = keys[i];
            if (!IsObject(k))
                continue;
            CheckKeys(k, allowed);
            Keyframe<T> key;
            // Compares with the last key accepted, not the last one listed, so a refused key isn't
            // held against its successor. The pointer into `out` is used only during the call,
            // before push_back can move the elements.
            bool ok = KeyTime(k, key.m_time, out.empty() ? nullptr : &out.back().m_time);
            // The call stands left of && on purpose: with `ok &&` first, a bad time would skip the
            // reading of value and curve, and their faults would surface one pass at a time.
            ok = readValue(k, key.m_value) && ok;
            ok = Curve(k, key.m_curve) && ok;
            if (ok)
                out.push_back(key);
        }
        return out;
    }

    // Separate from ReadKeys because an attachment is switched and not blended: "curve" is not
    // among the allowed keys, and the name has to be checked against the skins for this slot.
    std::vector<AttachmentKey> ReadAttachmentKeys(const Json& keys, int slot) {
        std::vector<AttachmentKey> out;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            At at(*this, i);
            const Json& k = keys[i];
            if (!IsObject(k))
                continue;
            CheckKeys(k, {"time", "name"});
            AttachmentKey key;
            // A bad time is remembered and not acted on at once, so that a fault in the name is
            // reported in the same pass.
            bool ok = KeyTime(k, key.m_time, out.empty() ? nullptr : &out.back().m_time);
            if (!Require(k, "name"))
                continue;
            // The key "name" must be there but may be null; key.m_name then stays empty, the same
            // form a slot without a setup attachment has.
            if (!k["name"].is_null()) {
                At atName(*this, "name");
                std::string name;
                if (!Name(k["name"], name))
                    continue;
                if (!AnySkinHas(slot, name)) {
                    Fail("no skin has attachment " + JsonQuote(name) + " for slot " +
                         JsonQuote(m_data->m_slots[static_cast<std::size_t>(slot)].m_name));
                    continue;
                }
                key.m_name = std::move(name);
            }
            if (ok)
                out.push_back(std::move(key));
        }
        return out;
    }

    // Null until the text has parsed, and again after Finish has handed the data over.
    std::shared_ptr<SkeletonData> m_data;
    // Name to position in m_bones. It grows while ReadBones runs, which is what enforces parents
    // before children; afterwards it is only searched.
    std::unordered_map<std::string, int> m_boneIndex;
    std::unordered_map<std::string, int> m_slotIndex;
};

Result<std::shared_ptr<const SkeletonData>> SkeletonData::Parse(std::string_view text,
                                                                std::string_view sourceName) {
    // The temporary loader ends with this statement. The result owns the data, and `text` has to
    // stay valid just for the call.
    return SkeletonLoader(sourceName).Run(text);
}

Result<std::shared_ptr<const SkeletonData>> SkeletonData::Load(const std::string& path) {
    // Binary keeps the bytes as they are on platforms that would translate line ends in text mode.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(path + ": cannot open the file");
    std::ostringstream text;
    // An empty file inserts nothing and leaves the text empty; it then reaches Parse as text that
    // is not JSON.
    text << in.rdbuf();
    if (in.bad())
        return Fail(path + ": reading the file failed");
    // The path becomes the source name, so faults inside the document name the file too.
    return Parse(text.str(), path);
}

} // namespace eng
