/*
 * Checks that skeleton JSON is read into the right data and that broken JSON is refused with a
 * usable message. Load takes a path and Parse takes text plus a name to use in messages; both
 * return a Result holding either shared, constant data or a list of errors. The good cases use the
 * character from the content folder and a small inline document. The bad ones are rows of a table,
 * built partly by Doc and Timeline, which wrap a fragment in a valid skeleton so that only the
 * fragment is at fault. One loop parses each row and checks the start and wording of its first
 * error.
 */
#include "engine/skeleton/SkeletonData.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using eng::SkeletonData;

// The animation tests play this same file, so a change to the character has to satisfy both sets
// of tests.
const std::string kCharacterPath = std::string(LOO_SOURCE_DIR) + "/content/skeletons/test_character.json";

// Joins the errors, one per line, for a failure message, so that a broken file shows all its
// problems in one run. A Result without errors gives an empty string.
std::string AllErrors(const eng::Result<std::shared_ptr<const eng::SkeletonData>>& r) {
    std::string out;
    for (const std::string& e : r.Errors())
        out += e + "\n";
    return out;
}

TEST(SkeletonData, LoadsTheTestCharacterWithItsHierarchySkinsAndAnimations) {
    auto result = SkeletonData::Load(kCharacterPath);
    ASSERT_TRUE(result.Ok()) << AllErrors(result);
    const SkeletonData& data = *result.Value();

    EXPECT_EQ(data.SourceName(), kCharacterPath);
    // A parent comes before its children in the list, so one pass in list order meets each parent
    // first. The root passes as well, since its parent is -1 and its own index is 0.
    for (const eng::BoneData& bone : data.Bones())
        EXPECT_LT(bone.m_parent, bone.m_index) << bone.m_name;
    // The lookup returns a signed index, hence the cast before it is used as a subscript.
    const eng::BoneData& head = data.Bones()[static_cast<std::size_t>(data.FindBoneIndex("head"))];
    EXPECT_EQ(data.Bones()[static_cast<std::size_t>(head.m_parent)].m_name, "body");
    EXPECT_FLOAT_EQ(head.m_y, 0.45f);

    // Draw order is list order: the legs go behind the body, the hat on top of everything.
    EXPECT_LT(data.FindSlotIndex("legL"), data.FindSlotIndex("body"));
    // Slots are drawn from first to last, so the last one ends up on top. A slot added after the
    // hat would cover it and fail here.
    EXPECT_EQ(data.Slots().back().m_name, "hat");
    EXPECT_EQ(data.Slots()[static_cast<std::size_t>(data.FindSlotIndex("eyes"))].m_attachmentName, "eyes");

    ASSERT_NE(data.DefaultSkin(), nullptr);
    // The default skin is an ordinary entry in the skin list, found by the name "default" and
    // returned as the same object.
    EXPECT_EQ(data.DefaultSkin(), data.FindSkin("default"));
    for (const char* name : {"red", "blue"}) {
        const eng::Skin* skin = data.FindSkin(name);
        ASSERT_NE(skin, nullptr) << name;
        // Both skins must dress the same slots under the same attachment names. That is what lets
        // one be swapped for the other while an animation runs: the slot index and name stay the
        // same and only the attachment found changes.
        for (const char* slot : {"body", "head", "armL", "armR", "legL", "legR"}) {
            // The pointer refers to a string held by the data, which outlives this loop.
            const char* attachment =
                data.Slots()[static_cast<std::size_t>(data.FindSlotIndex(slot))].m_attachmentName.c_str();
            EXPECT_NE(skin->GetAttachment(data.FindSlotIndex(slot), attachment), nullptr)
                << name << " " << slot;
        }
    }
    const eng::Skin* hat = data.FindSkin("hat");
    ASSERT_NE(hat, nullptr);
    // One entry only: the hat skin is meant to be added to another outfit, so it must not bring
    // attachments for any other slot.
    ASSERT_EQ(hat->Entries().size(), 1u);
    EXPECT_EQ(hat->Entries()[0].m_slot, data.FindSlotIndex("hat"));
    // A name that is not there gives null rather than an error or the default skin; the animation
    // lookup below does the same.
    EXPECT_EQ(data.FindSkin("green"), nullptr);

    struct Expected {
        const char* m_name;
        float m_duration;
    };
    // The lengths in seconds as the file has them now. Retiming one of these animations means
    // changing its number here.
    for (Expected e :
         {Expected{"idle", 2.0f}, Expected{"run", 0.5f}, Expected{"win", 0.8f}, Expected{"dead", 1.0f}}) {
        const eng::Animation* animation = data.FindAnimation(e.m_name);
        ASSERT_NE(animation, nullptr) << e.m_name;
        EXPECT_FLOAT_EQ(animation->m_duration, e.m_duration) << e.m_name;
    }
    EXPECT_EQ(data.FindAnimation("fly"), nullptr);
}

TEST(SkeletonData, ReportsAMissingFileByItsPath) {
    auto result = SkeletonData::Load("/nonexistent/skeletons/ghost.json");
    EXPECT_FALSE(result.Ok());
    // Exactly one error: a file that cannot be opened must not also be reported as bad JSON or as
    // lacking bones.
    ASSERT_EQ(result.Errors().size(), 1u);
    EXPECT_NE(result.Errors()[0].find("/nonexistent/skeletons/ghost.json"), std::string::npos);
}

// The inline document leaves out what should be filled in: the scales, the alpha of a three-number
// colour, and the attachment offset's y. It also covers both ways to write a colour, as a list of
// numbers and as hex text.
TEST(SkeletonData, ReadsDefaultsAndOffsets) {
    auto result = SkeletonData::Parse(R"({
        "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "rotation": 30 } ],
        "slots": [ { "name": "hand", "bone": "arm", "color": [1, 0.5, 0], "attachment": null } ],
        "skins": [ { "name": "default", "attachments": [
            { "slot": "hand", "name": "glove", "offset": { "x": 2, "rotation": 90 },
              "shapes": [ { "kind": "circle", "radius": 0.25, "fill": "#ff000080" } ] } ] } ]
    })",
                                      "inline.json");
    ASSERT_TRUE(result.Ok()) << AllErrors(result);
    const SkeletonData& data = *result.Value();
    const eng::BoneData& root = data.Bones()[0];
    // -1 marks a bone without a parent, so code that follows m_parent has to test for it before
    // using it as an index.
    EXPECT_EQ(root.m_parent, -1);
    // A missing scale must read as 1; with 0 the bone and all that hangs from it would shrink to a
    // point.
    EXPECT_FLOAT_EQ(root.m_scaleX, 1);
    EXPECT_FLOAT_EQ(root.m_scaleY, 1);
    EXPECT_EQ(data.Bones()[1].m_parent, 0);
    EXPECT_EQ(data.Slots()[0].m_color, (eng::Color{1, 0.5f, 0, 1}));
    // A null attachment is stored as an empty name, so the slot starts out with nothing in it.
    EXPECT_TRUE(data.Slots()[0].m_attachmentName.empty());

    const eng::Attachment* glove = data.DefaultSkin()->GetAttachment(0, "glove");
    ASSERT_NE(glove, nullptr);
    // The point is turned first and moved second: 90 degrees takes (1, 0) to (0, 1), and the x
    // offset of 2 makes that (2, 1). In the other order it would be moved to (3, 0) and end at (0,
    // 3).
    eng::Vector2 p = glove->m_offset.TransformPoint({1, 0});
    EXPECT_NEAR(p.x, 2, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    ASSERT_EQ(glove->m_shapes.size(), 1u);
    EXPECT_EQ(glove->m_shapes[0].m_kind, eng::ShapeKind::Circle);
    EXPECT_FLOAT_EQ(glove->m_shapes[0].m_radius, 0.25f);
    // The fourth pair of hex digits is the alpha: 80 is 128 of 255, about 0.502.
    EXPECT_NEAR(glove->m_shapes[0].m_fill.a, 128 / 255.0f, 1e-6);
}

// Two bones and a slot with one attachment; the cases below add what they break.
std::string Doc(const std::string& rest) {
    // The fragment lands right after the "skins" list, inside the outer object. It therefore has
    // to begin with a comma and hold whole members, such as another key with its value; an empty
    // fragment leaves a valid document.
    return R"({ "bones": [ { "name": "root" }, { "name": "arm", "parent": "root" } ],
                "slots": [ { "name": "hand", "bone": "arm", "attachment": "glove" } ],
                "skins": [ { "name": "default", "attachments": [
                    { "slot": "hand", "name": "glove", "shapes": [] } ] } ])" +
           rest + "}";
}

// Puts the fragment into the only animation, so its errors start at /animations/0/timelines/0. A
// fragment may hold two timelines with a comma between them, and the second is then found under
// /timelines/1.
std::string Timeline(const std::string& timeline) {
    return Doc(R"(, "animations": [ { "name": "wave", "timelines": [ )" + timeline + " ] } ]");
}

// One broken document and the error it must give. Strings built by Doc and Timeline are
// temporaries, so the text is held by value, while the other members point at literals.
struct BadDoc {
    const char* m_case;
    std::string m_text;
    /// The JSON pointer the first error must name; empty for errors about the text as a whole.
    const char* m_path;
    // Text the first error must contain. A fragment is enough, so the rest of the sentence can be
    // reworded without touching the table.
    const char* m_message;
};

TEST(SkeletonData, RefusesMalformedDocumentsNamingFileAndPath) {
    // Each row breaks one thing, and only the first error is compared, so follow-on errors do no
    // harm. Some rows come in pairs that look alike but fail at different stages: 1e999 is too big
    // even for a double and fails as JSON, with no path, while 1e300 is valid JSON that does not
    // fit a float and is reported at its own key. "skins given twice" works because Doc already
    // supplies a "skins" list. For a missing key the path stops at the object that lacks it, as in
    // keys/0 for the missing "y".
    const BadDoc cases[] = {
        {"syntax error", R"({ "bones": [ )", "", "not valid JSON"},
        {"number beyond any type", R"({ "bones": [ { "name": "root", "x": 1e999 } ] })", "",
         "not valid JSON"},
        {"root not an object", "[]", "/", "expected an object"},
        {"no bones", "{}", "/", "missing \"bones\""},
        {"no bone at all", R"({ "bones": [] })", "/bones", "at least one bone"},
        {"unknown parent", R"({ "bones": [ { "name": "root" }, { "name": "arm", "parent": "torso" } ] })",
         "/bones/1/parent", "unknown parent bone \"torso\""},
        {"parent after child", R"({ "bones": [ { "name": "arm", "parent": "root" }, { "name": "root" } ] })",
         "/bones/0/parent", "listed before"},
        {"duplicate bone", R"({ "bones": [ { "name": "root" }, { "name": "root" } ] })", "/bones/1/name",
         "used twice"},
        {"number as text", R"({ "bones": [ { "name": "root", "x": "1" } ] })", "/bones/0/x",
         "expected a number"},
        {"number beyond a float", R"({ "bones": [ { "name": "root", "x": 1e300 } ] })", "/bones/0/x",
         "out of range"},
        {"name not text", R"({ "bones": [ { "name": 3 } ] })", "/bones/0/name", "non-empty name"},
        {"misspelt key", R"({ "bones": [ { "name": "root", "rotaton": 5 } ] })", "/bones/0/rotaton",
         "unknown key"},
        {"repeated key", R"({ "bones": [ { "name": "root", "x": 1, "x": 2 } ] })", "/bones/0/x", "repeated"},
        {"negative length", R"({ "bones": [ { "name": "root", "length": -1 } ] })", "/bones/0/length",
         "negative"},
        {"slot on unknown bone",
         R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "leg" } ] })",
         "/slots/0/bone", "unknown bone \"leg\""},
        {"duplicate slot",
         R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "root" }, { "name": "s", "bone": "root" } ] })",
         "/slots/1/name", "used twice"},
        {"bad colour text",
         R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "root", "color": "#12345" } ] })",
         "/slots/0/color", "colour"},
        {"colour channel above 1",
         R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "root", "color": [1, 2, 0] } ] })",
         "/slots/0/color/1", "from 0 to 1"},
        {"setup attachment in no skin",
         R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "root", "attachment": "nose" } ] })",
         "/slots/0/attachment", "no skin has attachment \"nose\""},
        {"skins given twice", Doc(R"(, "skins": [])"), "/skins", "repeated"},
        {"duplicate skin",
         R"({ "bones": [ { "name": "root" } ], "skins": [ { "name": "red", "attachments": [] }, { "name": "red", "attachments": [] } ] })",
         "/skins/1/name", "used twice"},
        {"unknown slot in a skin",
         R"({ "bones": [ { "name": "root" } ], "skins": [ { "name": "red", "attachments": [ { "slot": "foot", "name": "boot", "shapes": [] } ] } ] })",
         "/skins/0/attachments/0/slot", "unknown slot \"foot\""},
        {"attachment twice in a skin",
         R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "root" } ],
              "skins": [ { "name": "red", "attachments": [ { "slot": "s", "name": "a", "shapes": [] },
                                                          { "slot": "s", "name": "a", "shapes": [] } ] } ] })",
         "/skins/0/attachments/1/name", "twice"},
        {"unknown shape kind",
         R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "root" } ],
              "skins": [ { "name": "red", "attachments": [ { "slot": "s", "name": "a", "shapes": [ { "kind": "star" } ] } ] } ] })",
         "/skins/0/attachments/0/shapes/0/kind", "unknown kind \"star\""},
        {"circle without radius",
         R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "root" } ],
              "skins": [ { "name": "red", "attachments": [ { "slot": "s", "name": "a", "shapes": [ { "kind": "circle", "radius": -1 } ] } ] } ] })",
         "/skins/0/attachments/0/shapes/0/radius", "above 0"},
        {"polygon point not a pair",
         R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "root" } ],
              "skins": [ { "name": "red", "attachments": [ { "slot": "s", "name": "a", "shapes": [
                  { "kind": "polygon", "points": [[0, 0], [1, 0], [1]] } ] } ] } ] })",
         "/skins/0/attachments/0/shapes/0/points/2", "expected [x, y]"},
        {"timeline on unknown slot",
         Timeline(R"({ "slot": "foot", "type": "color", "keys": [ { "time": 0, "color": "#ffffff" } ] })"),
         "/animations/0/timelines/0/slot", "unknown slot \"foot\""},
        {"timeline on unknown bone",
         Timeline(R"({ "bone": "leg", "type": "rotate", "keys": [ { "time": 0, "angle": 0 } ] })"),
         "/animations/0/timelines/0/bone", "unknown bone \"leg\""},
        {"key times going back",
         Timeline(
             R"({ "bone": "arm", "type": "rotate", "keys": [ { "time": 0.5, "angle": 0 }, { "time": 0.2, "angle": 9 } ] })"),
         "/animations/0/timelines/0/keys/1/time", "ascend"},
        {"two keys at one time",
         Timeline(
             R"({ "bone": "arm", "type": "rotate", "keys": [ { "time": 0.5, "angle": 0 }, { "time": 0.5, "angle": 9 } ] })"),
         "/animations/0/timelines/0/keys/1/time", "ascend"},
        {"negative key time",
         Timeline(R"({ "bone": "arm", "type": "rotate", "keys": [ { "time": -1, "angle": 0 } ] })"),
         "/animations/0/timelines/0/keys/0/time", "negative"},
        {"key without value",
         Timeline(R"({ "bone": "arm", "type": "translate", "keys": [ { "time": 0, "x": 1 } ] })"),
         "/animations/0/timelines/0/keys/0", "missing \"y\""},
        {"unknown curve",
         Timeline(
             R"({ "bone": "arm", "type": "rotate", "keys": [ { "time": 0, "angle": 0, "curve": "bouncy" } ] })"),
         "/animations/0/timelines/0/keys/0/curve", "\"stepped\""},
        {"slot type on a bone",
         Timeline(R"({ "bone": "arm", "type": "color", "keys": [ { "time": 0, "color": "#ffffff" } ] })"),
         "/animations/0/timelines/0/bone", "not a bone"},
        {"unknown timeline type",
         Timeline(R"({ "bone": "arm", "type": "shear", "keys": [ { "time": 0 } ] })"),
         "/animations/0/timelines/0/type", "unknown timeline type \"shear\""},
        {"same timeline twice",
         Timeline(R"({ "bone": "arm", "type": "rotate", "keys": [ { "time": 0, "angle": 0 } ] },
                     { "bone": "arm", "type": "rotate", "keys": [ { "time": 1, "angle": 0 } ] })"),
         "/animations/0/timelines/1/type", "a second rotate timeline for bone \"arm\""},
        {"timeline without keys", Timeline(R"({ "bone": "arm", "type": "rotate", "keys": [] })"),
         "/animations/0/timelines/0/keys", "at least one key"},
        {"attachment key names nothing a skin has",
         Timeline(R"({ "slot": "hand", "type": "attachment", "keys": [ { "time": 0, "name": "mitten" } ] })"),
         "/animations/0/timelines/0/keys/0/name", "no skin has attachment \"mitten\""},
        {"curve on an attachment key",
         Timeline(
             R"({ "slot": "hand", "type": "attachment", "keys": [ { "time": 0, "name": null, "curve": "linear" } ] })"),
         "/animations/0/timelines/0/keys/0/curve", "unknown key"},
        {"duplicate animation",
         Doc(R"(, "animations": [ { "name": "wave", "timelines": [] }, { "name": "wave", "timelines": [] } ])"),
         "/animations/1/name", "used twice"},
    };
    for (const BadDoc& c : cases) {
        // Adds the row's name to any failure below; without it the message would not say which
        // document was being parsed.
        SCOPED_TRACE(c.m_case);
        auto result = SkeletonData::Parse(c.m_text, "bad.json");
        EXPECT_FALSE(result.Ok());
        // Guards the access to the first error. Being an ASSERT, it also ends the test at this
        // row, and the rows after it are not tried.
        ASSERT_FALSE(result.Errors().empty());
        const std::string& first = result.Errors()[0];
        std::string where = std::string("bad.json: ") + c.m_path;
        // rfind with position 0 can match only at the very start, which makes this a test for a
        // prefix: the source name, then the path.
        EXPECT_EQ(first.rfind(where, 0), 0u) << first;
        // With a path, a colon must follow it directly. Otherwise /bones/1 would also accept an
        // error at /bones/10 or at /bones/1/name. Rows with an empty path skip this, as their
        // message follows the source name straight away.
        if (*c.m_path) {
            EXPECT_EQ(first.rfind(where + ": ", 0), 0u) << first;
        }
        EXPECT_NE(first.find(c.m_message), std::string::npos) << first;
    }
}

} // namespace
