/*
 * Checks how a Skeleton built on shared SkeletonData arrives at bone world transforms, slot
 * attachments and the list of things to draw. Small inline JSON documents serve where exact
 * numbers matter, and the character file from the source tree serves for dressing. A test that
 * edits bone or flip fields calls UpdateWorldTransform before it reads world values again.
 * Attachments are compared by address, so equally named ones from two skins count as different.
 */
#include "engine/skeleton/Skeleton.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eng::Skeleton;
using eng::SkeletonData;

const std::string kCharacterPath = std::string(LOO_SOURCE_DIR) + "/content/skeletons/test_character.json";

// A failed parse is recorded with its first error but does not end the test, because the fatal
// ASSERT macros cannot be used in a function that returns a value. Callers therefore assert the
// returned pointer before they build a skeleton on it.
std::shared_ptr<const SkeletonData> Parse(const char* text) {
    auto result = SkeletonData::Parse(text, "test.json");
    EXPECT_TRUE(result.Ok()) << (result.Errors().empty() ? "" : result.Errors()[0]);
    return result.Value();
}

std::shared_ptr<const SkeletonData> Character() {
    auto result = SkeletonData::Load(kCharacterPath);
    EXPECT_TRUE(result.Ok()) << (result.Errors().empty() ? "" : result.Errors()[0]);
    return result.Value();
}

void ExpectPoint(eng::Vector2 actual, eng::Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

TEST(Skeleton, ChainsWorldTransformsFromParentToChild) {
    auto data = Parse(R"({ "bones": [
        { "name": "upper", "x": 1, "y": 2, "rotation": 90 },
        { "name": "lower", "parent": "upper", "x": 2, "scaleX": 2 } ] })");
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    const eng::Bone& upper = skeleton.Bones()[0];
    const eng::Bone& lower = skeleton.Bones()[1];

    ExpectPoint(upper.m_world.Translation(), {1, 2});
    // The child sits 2 along the parent's x axis, which points up after the parent's quarter turn.
    ExpectPoint(lower.m_world.Translation(), {1, 4});
    EXPECT_NEAR(lower.m_world.Rotation(), 90, 1e-4f);
    // The child's own scale stretches its x axis: one unit along it is two in the parent.
    ExpectPoint(lower.m_world.TransformPoint({1, 0}), {1, 6});

    // Moving the parent carries the child once the world transform is recomputed.
    skeleton.Bones()[0].m_rotation = 0;
    skeleton.UpdateWorldTransform();
    // With the parent unrotated, the child's origin is at 1 + 2 = 3 on x and 2 on y. One unit
    // along its doubled x axis adds 2, giving (5, 2).
    ExpectPoint(lower.m_world.TransformPoint({1, 0}), {5, 2});

    // A horizontal flip mirrors the whole chain about the skeleton's origin.
    skeleton.m_scaleX = -1;
    skeleton.UpdateWorldTransform();
    ExpectPoint(lower.m_world.TransformPoint({1, 0}), {-5, 2});
    // A mirrored transform has a negative determinant, which a rotation or a positive scale could
    // not produce.
    EXPECT_LT(lower.m_world.Determinant(), 0);
}

TEST(Skeleton, DrawsVisibleAttachmentsInDrawOrderWithOffsetAndTint) {
    auto data = Parse(R"({
        "bones": [ { "name": "root", "x": 3 } ],
        "slots": [
            { "name": "back", "bone": "root", "color": [1, 0.5, 0.5, 0.8], "attachment": "disc" },
            { "name": "hidden", "bone": "root" },
            { "name": "clear", "bone": "root", "color": [1, 1, 1, 0], "attachment": "disc" },
            { "name": "front", "bone": "root", "attachment": "disc" } ],
        "skins": [ { "name": "default", "attachments": [
            { "slot": "back", "name": "disc", "offset": { "y": 1 }, "shapes": [ { "kind": "circle", "radius": 1 } ] },
            { "slot": "clear", "name": "disc", "shapes": [ { "kind": "circle", "radius": 1 } ] },
            { "slot": "front", "name": "disc", "shapes": [ { "kind": "circle", "radius": 2 } ] } ] } ] })");
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    // Every channel differs from full white in some way that shows up below, so a tint that was
    // dropped or applied to only part of the color would be caught.
    skeleton.m_color = {0.5f, 1, 0.5f, 0.5f};

    std::vector<eng::DrawnAttachment> drawn;
    for (const eng::DrawnAttachment& d : skeleton.VisibleAttachments())
        drawn.push_back(d);

    // Four slots give two drawn entries: "hidden" has no attachment and "clear" has an alpha of 0.
    // The indices 0 and 3 show that skipped slots still count in the numbering.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].m_slotIndex, 0);
    EXPECT_EQ(drawn[1].m_slotIndex, 3);
    // Slot and skeleton colors multiply channel by channel: 1 * 0.5, 0.5 * 1, 0.5 * 0.5 and 0.8 *
    // 0.5. The front slot names no color, so it comes out as the skeleton's own.
    EXPECT_EQ(drawn[0].m_color, (eng::Color{0.5f, 0.5f, 0.25f, 0.4f}));
    EXPECT_EQ(drawn[1].m_color, skeleton.m_color);
    // Bone at x 3, attachment offset 1 up.
    ExpectPoint(drawn[0].m_world.TransformPoint({0, 0}), {3, 1});
    ExpectPoint(drawn[1].m_world.TransformPoint({0, 0}), {3, 0});
    EXPECT_FLOAT_EQ(drawn[1].Shapes()[0].m_radius, 2);

    // Emptying a slot takes effect on the next walk over the visible attachments, with no
    // transform update in between.
    skeleton.ClearAttachment(0);
    int count = 0;
    for (const eng::DrawnAttachment& d : skeleton.VisibleAttachments()) {
        EXPECT_EQ(d.m_slotIndex, 3);
        ++count;
    }
    EXPECT_EQ(count, 1);
}

/// Attachments of the data's skins, to compare what a slot shows against.
struct SkinLookup {
    explicit SkinLookup(const std::shared_ptr<const SkeletonData>& data) : m_data(data) {}

    // The skin is dereferenced without a check, so the name must exist in the data. The result
    // points into the data, which m_data keeps alive as long as the lookup.
    const eng::Attachment* From(const char* skin, const char* slot, const char* name) const {
        return m_data->FindSkin(skin)->GetAttachment(m_data->FindSlotIndex(slot), name);
    }
    std::shared_ptr<const SkeletonData> m_data;
};

TEST(Skeleton, TakesSetupAttachmentsFromTheFirstSkinItWears) {
    auto data = Character();
    ASSERT_TRUE(data);
    SkinLookup d(data);
    Skeleton skeleton(data);
    // Without a skin only the default skin's face shows.
    EXPECT_EQ(skeleton.FindSlot("body")->GetAttachment(), nullptr);
    EXPECT_EQ(skeleton.FindSlot("eyes")->GetAttachment(), d.From("default", "eyes", "eyes"));

    skeleton.SetSkin(data->FindSkin("red"));
    EXPECT_EQ(skeleton.FindSlot("body")->GetAttachment(), d.From("red", "body", "body"));
    // Slot and attachment names are separate keys: slot "legR" shows an attachment called "leg".
    EXPECT_EQ(skeleton.FindSlot("legR")->GetAttachment(), d.From("red", "legR", "leg"));
    EXPECT_EQ(skeleton.FindSlot("hat")->GetAttachment(), nullptr);
}

TEST(Skeleton, DressingTwiceLeavesOnlyTheSecondSkinsAttachments) {
    auto data = Character();
    ASSERT_TRUE(data);
    SkinLookup d(data);
    const eng::Skin* blue = data->FindSkin("blue");

    // The second dressing as a skin of the data and as a composite the skeleton keeps.
    for (bool secondIsComposite : {false, true}) {
        SCOPED_TRACE(secondIsComposite ? "composite" : "data skin");
        Skeleton skeleton(data);
        eng::Skin first("first");
        first.AddSkin(*data->FindSkin("red"));
        first.AddSkin(*data->FindSkin("hat"));
        skeleton.SetOwnedSkin(first);
        skeleton.SetSlotsToSetupPose();
        EXPECT_EQ(skeleton.FindSlot("hat")->GetAttachment(), d.From("hat", "hat", "hat"));
        EXPECT_EQ(skeleton.FindSlot("body")->GetAttachment(), d.From("red", "body", "body"));

        if (secondIsComposite) {
            eng::Skin second("second");
            second.AddSkin(*blue);
            skeleton.SetOwnedSkin(second);
        } else {
            skeleton.SetSkin(blue);
        }
        // Right after the change the hat is gone: no skin worn now has one.
        EXPECT_EQ(skeleton.FindSlot("hat")->GetAttachment(), nullptr);
        skeleton.SetSlotsToSetupPose();
        skeleton.UpdateWorldTransform();

        int shown = 0;
        for (const eng::DrawnAttachment& drawn : skeleton.VisibleAttachments()) {
            const std::string& name = drawn.m_attachment->m_name;
            // A leftover from red would carry a name that blue also has, so the name alone proves
            // nothing. Looking it up in blue for the same slot and comparing addresses tells them
            // apart.
            bool fromBlue = blue->GetAttachment(drawn.m_slotIndex, name) == drawn.m_attachment;
            bool fromDefault =
                data->DefaultSkin()->GetAttachment(drawn.m_slotIndex, name) == drawn.m_attachment;
            EXPECT_TRUE(fromBlue || fromDefault) << drawn.m_slot->Data().m_name << " shows " << name;
            EXPECT_NE(drawn.m_slot->Data().m_name, "hat");
            ++shown;
        }
        // Six body parts from blue, eyes and mouth from the default skin.
        EXPECT_EQ(shown, 8);
    }
}

TEST(Skeleton, KeepsDefaultSkinAttachmentsAcrossASkinChange) {
    auto data = Character();
    ASSERT_TRUE(data);
    SkinLookup d(data);
    Skeleton skeleton(data);
    skeleton.SetSkin(data->FindSkin("red"));
    // The override comes from the default skin while red is worn. That makes it independent of the
    // skin being replaced, which is why it has to survive the change.
    ASSERT_TRUE(skeleton.SetAttachment(data->FindSlotIndex("eyes"), "eyes_closed"));

    skeleton.SetSkin(data->FindSkin("blue"));
    EXPECT_EQ(skeleton.FindSlot("eyes")->GetAttachment(), d.From("default", "eyes", "eyes_closed"));
    EXPECT_EQ(skeleton.FindSlot("head")->GetAttachment(), d.From("blue", "head", "head"));

    // Only this reset drops the override and brings back the attachment the slot names in its
    // setup.
    skeleton.SetSlotsToSetupPose();
    EXPECT_EQ(skeleton.FindSlot("eyes")->GetAttachment(), d.From("default", "eyes", "eyes"));
}

TEST(Skeleton, LooksUpTheWornSkinBeforeTheDefaultSkin) {
    auto data = Parse(R"({
        "bones": [ { "name": "root" } ],
        "slots": [ { "name": "s", "bone": "root", "attachment": "a" } ],
        "skins": [
            { "name": "default", "attachments": [ { "slot": "s", "name": "a", "shapes": [] },
                                                  { "slot": "s", "name": "b", "shapes": [] } ] },
            { "name": "fancy", "attachments": [ { "slot": "s", "name": "a", "shapes": [] } ] } ] })");
    ASSERT_TRUE(data);
    const eng::Attachment* fancyA = data->FindSkin("fancy")->GetAttachment(0, "a");
    const eng::Attachment* defaultB = data->DefaultSkin()->GetAttachment(0, "b");
    Skeleton skeleton(data);
    skeleton.SetSkin(data->FindSkin("fancy"));
    // Both skins define "a" for this slot, so this shows which one wins. "b" exists only in the
    // default skin and is found by falling back to it.
    EXPECT_EQ(skeleton.Slots()[0].GetAttachment(), fancyA);
    EXPECT_EQ(skeleton.FindAttachment(0, "b"), defaultB);
    // A name that neither skin knows makes the call return false and also leaves the slot empty,
    // instead of keeping "a" on show.
    EXPECT_FALSE(skeleton.SetAttachment(0, "c"));
    EXPECT_EQ(skeleton.Slots()[0].GetAttachment(), nullptr);

    // Skins compose by overwriting the same slot and name.
    eng::Skin composite("composite");
    composite.AddSkin(*data->DefaultSkin());
    composite.AddSkin(*data->FindSkin("fancy"));
    // The default skin brings "a" and "b", and fancy replaces "a" instead of adding a third entry.
    // The order of the AddSkin calls therefore decides whose "a" remains.
    ASSERT_EQ(composite.Entries().size(), 2u);
    EXPECT_EQ(composite.GetAttachment(0, "a"), fancyA);
    EXPECT_EQ(composite.GetAttachment(0, "b"), defaultB);
    // The key includes the slot index, so a known name under another slot finds nothing, even
    // though the data has no slot 1.
    EXPECT_EQ(composite.GetAttachment(1, "a"), nullptr);
}

} // namespace
