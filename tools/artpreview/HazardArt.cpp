/*
 * Checks the hazard artwork against measurable rules and draws preview sheets for judging it by
 * eye. The checks read loaded sprites and skeletons and append a message per fault to the shared
 * problem list, so one run can report many faults. A sheet works on a single mesh: a tessellator
 * adds cards, sprites and posed skeletons in back-to-front order, and Save then turns the mesh
 * into a picture. Sprites are looked up by name and a missing one is passed over, so a sheet still
 * appears when some art is absent. Screen y grows upwards, which is why upper rows have the larger
 * y.
 */
#include "tools/artpreview/HazardArt.hpp"

#include "engine/render/Renderer.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace artpreview {

using namespace eng;

namespace {

// The order is part of the layout: CarSheet uses the index as close-up column, as row and as place
// on the loop, and its loops run to exactly three.
constexpr const char* kCarNames[] = {"car-red", "car-yellow", "car-blue"};
// DoorSheet walks these by index up to five, so a new colour also needs a wider loop and card row
// there.
constexpr const char* kDoorNames[] = {"door", "door-red", "door-green", "door-pink", "door-blue"};
// Repeats the car and door names and adds the marker and the frame, which the centring check does
// not cover. A name added to one of the lists above must be added here too, or callers of
// HazardSpriteNames will not learn of it.
constexpr const char* kSpriteNames[] = {"car-red",  "car-yellow", "car-blue",  "route-marker", "door",
                                        "door-red", "door-green", "door-pink", "door-blue",    "door-frame"};
/// The switch skins the game dresses plates in: "1" a Girl's, "2" a Boy's.
constexpr const char* kSwitchSkins[] = {"1", "2"};
/// Slots a switch skin must dress itself: the default skin is a complete yellow switch, so a skin that
/// forgot one of these would show a yellow piece on a pink or blue plate.
constexpr const char* kSwitchDressedSlots[] = {"plateSide", "plate", "button", "lip", "glow"};
/// How far from the origin a sprite's middle may sit: cars turn about their origin and doors are placed by
/// theirs, so one drawn off-centre would swing wide or leave a gap.
constexpr float kCentreTolerance = 0.03f;
/// A character's skeleton hangs this far below its object, as the character prototypes place it; the
/// monster's as the monster prototype does.
constexpr float kFeetBelowCentre = 0.8f;
// HazardLevelMock subtracts this from the object's y: a monster object at -4.3 has its skeleton's
// root at -5.15.
constexpr float kMonsterFeetBelowCentre = 0.85f;

// The two card fills alternate by the parity of row plus column, so neighbouring cells stay
// distinguishable.
const Color kCardA = Color::FromRgb(0xf6efe2);
const Color kCardB = Color::FromRgb(0xe9f3ee);
// Used for the ground lines and the height ticks on the monster sheet.
const Color kGuide = Color::FromRgb(0xc9bca6);

// Returns a pointer into the caller's set, or null for an unknown name. The pointer is borrowed,
// so the set must outlive it.
const VectorSprite* Find(const SpriteSet& sprites, const char* name) {
    auto it = sprites.find(name);
    return it == sprites.end() ? nullptr : &it->second;
}

// Adds one problem for each listed sprite that sits off the origin. The folder serves just to
// build the file name in the message; nothing is read from disk here.
void CheckCentred(const SpriteSet& sprites, std::span<const char* const> names, const std::string& folder,
                  Problems& problems) {
    for (const char* name : names) {
        const VectorSprite* sprite = Find(sprites, name);
        // Absence is not a centring fault, and LoadSprites already reports a file it could not
        // load.
        if (sprite == nullptr)
            continue;
        const Vector2 c = sprite->m_bounds.Center();
        // The axes are tested separately and in both directions: a sprite spanning x from -0.5 to
        // 0.6 has its middle at 0.05, beyond 0.03, and is reported even if y is exact.
        if (std::fabs(c.x) > kCentreTolerance || std::fabs(c.y) > kCentreTolerance) {
            char line[160];
            std::snprintf(line, sizeof line, ": its middle is at (%.3f, %.3f), not at the origin", c.x, c.y);
            problems.Add(folder + "/" + name + ".json" + line);
        }
    }
}

/// World y of a bone at the end of an animation played once.
float BoneYAtEnd(const std::shared_ptr<const SkeletonData>& data, const char* skin, const char* animation,
                 const char* bone) {
    // The animation and the bone must exist, because both lookups are dereferenced unchecked.
    // CheckSwitch returns early when either is missing.
    const Animation* a = data->FindAnimation(animation);
    // Pose advances in small float steps, so the extra 0.1 s makes sure the end is passed: an
    // animation of 0.25 s is sampled at 0.35 s.
    Skeleton posed = Pose(data, skin, {animation, false, a->m_duration + 0.1f});
    // The bone's own origin is carried through its world transform, so movement inherited from
    // parent bones counts too.
    return posed.FindBone(bone)->m_world.TransformPoint({0, 0}).y;
}

// Looks for the two animations the sheets play, then measures the feet in the setup pose, with no
// animation applied.
void CheckMonster(const std::shared_ptr<const SkeletonData>& data, Problems& problems) {
    const std::string& file = data->SourceName();
    for (const char* animation : {"idle", "run"})
        if (data->FindAnimation(animation) == nullptr)
            problems.Add(file + ": no animation \"" + animation + "\"");
    // the root stands on the floor: the lowest point of the feet sits at the origin
    Skeleton setup(data);
    // The attachments' world transforms are read below, so they have to be computed first.
    setup.UpdateWorldTransform();
    bool anyFoot = false;
    float lowest = 0;
    for (const DrawnAttachment& drawn : setup.VisibleAttachments()) {
        const std::string& slot = drawn.m_slot->Data().m_name;
        // A prefix test: "foot-left" is measured, "left-foot" is not.
        if (slot.rfind("foot", 0) != 0)
            continue;
        for (const Shape& shape : drawn.Shapes()) {
            const float y = drawn.m_world.TransformPoint(ShapeBounds(shape).Min()).y;
            // The first shape seeds the minimum. Starting from 0 instead would hide feet that
            // float: with shapes at 0.2 and 0.1 the result must be 0.1, not 0.
            lowest = anyFoot ? std::fmin(lowest, y) : y;
            anyFoot = true;
        }
    }
    // With no foot found the minimum is still its initial 0, which would pass as standing on the
    // floor, hence a separate message.
    if (!anyFoot)
        problems.Add(file + ": no \"foot\" slot shows in the setup pose");
    else if (std::fabs(lowest) > kCentreTolerance)
        problems.Add(file + ": the feet reach down to y " + std::to_string(lowest) + ", not to the root");
}

// Runs in two stages: names, durations and skins are checked first and reported together, then the
// settled poses are compared if the names they depend on exist.
void CheckSwitch(const std::shared_ptr<const SkeletonData>& data, Problems& problems) {
    const std::string& file = data->SourceName();
    // Tells whether the pose stage may run. A missing animation or button bone clears it; a wrong
    // duration does not, since such an animation can still be posed.
    bool animations = true;
    for (const char* name : {"off", "on"}) {
        // Both limits are inclusive, so a duration equal to either constant passes, while 0.35 s
        // is reported.
        const Animation* a = data->FindAnimation(name);
        if (a == nullptr) {
            problems.Add(file + ": no animation \"" + name + "\"");
            animations = false;
        } else if (a->m_duration < 0.2f || a->m_duration > 0.3f) {
            problems.Add(file + ": animation \"" + name + "\" lasts " + std::to_string(a->m_duration) +
                         " s; a switch answers a step within 0.2 to 0.3 s");
        }
    }
    if (data->FindBoneIndex("button") < 0) {
        problems.Add(file + ": no bone \"button\"");
        // BoneYAtEnd dereferences this bone, so the pose stage must be skipped without it.
        animations = false;
    }
    for (const char* skinName : kSwitchSkins) {
        const Skin* skin = data->FindSkin(skinName);
        if (skin == nullptr) {
            problems.Add(file + ": no skin \"" + skinName + "\"");
            // There are no entries to examine in a missing skin, but the other skin still gets its
            // turn.
            continue;
        }
        for (const char* slotName : kSwitchDressedSlots) {
            const int slot = data->FindSlotIndex(slotName);
            if (slot < 0) {
                problems.Add(file + ": no slot \"" + slotName + "\"");
                continue;
            }
            // One entry for the slot is enough, whatever the attachment is called.
            bool dressed = false;
            for (const Skin::Entry& e : skin->Entries())
                dressed = dressed || e.m_slot == slot;
            if (!dressed)
                problems.Add(file + ": skin \"" + skinName + "\" does not dress slot \"" + slotName + "\"");
        }
    }
    // Beyond this point "off", "on" and the button bone are dereferenced without further tests.
    if (!animations)
        return;
    // once "on" has settled it must show a pressed button and no frozen burst of light
    for (const char* skin : {static_cast<const char*>(nullptr), kSwitchSkins[0], kSwitchSkins[1]}) {
        // Null selects the default skin in Pose but cannot be joined to a string, so the messages
        // need a printable name.
        const char* shown = skin == nullptr ? "default" : skin;
        // Lower means a smaller y. Equality is a fault too: a button that ends at the same height
        // in both animations gives no sign of being pressed.
        if (BoneYAtEnd(data, skin, "on", "button") >= BoneYAtEnd(data, skin, "off", "button"))
            problems.Add(file + ": skin \"" + shown +
                         "\": the button is not lower after \"on\" than after \"off\"");
        const Animation* on = data->FindAnimation("on");
        // Sampled past the end for the same reason as in BoneYAtEnd, so a flash that fades out by
        // the last key is given time to do so.
        Skeleton settled = Pose(data, skin, {"on", false, on->m_duration + 0.1f});
        // Goes through what is visible rather than through the slots, so a flash slot may exist as
        // long as nothing shows in it.
        for (const DrawnAttachment& drawn : settled.VisibleAttachments())
            if (drawn.m_slot->Data().m_name == "flash")
                problems.Add(file + ": skin \"" + shown +
                             "\": the flash still shows once \"on\" has settled");
    }
}

/// `count` points around an ellipse, each with the direction of travel (counter-clockwise) in degrees.
struct RoutePoint {
    Vector2 m_at;
    // Zero points along +x and 90 along +y, the same degrees that FromTrs takes for turning a
    // sprite.
    float m_heading;
};
// Points are evenly spaced in the ellipse's parameter, not in distance, so they crowd together at
// the ends of a long ellipse. The start point is not repeated at the end, and a count of 0 gives
// an empty route.
std::vector<RoutePoint> EllipseRoute(Vector2 centre, Vector2 radii, int count, float startDegrees = 0) {
    std::vector<RoutePoint> points;
    for (int i = 0; i < count; ++i) {
        // Converted to radians: with 4 points and no start offset, i = 1 gives 90 degrees, the top
        // of the ellipse.
        const float t = (startDegrees + 360.0f * static_cast<float>(i) / static_cast<float>(count)) *
                        std::numbers::pi_v<float> / 180;
        const Vector2 at{centre.x + radii.x * std::cos(t), centre.y + radii.y * std::sin(t)};
        // The angle of the position's derivative, (-rx sin t, ry cos t). At t = 0, the right end,
        // that is (0, ry), heading 90 and upwards; at the top it is (-rx, 0), pointing left.
        const float heading =
            std::atan2(radii.y * std::cos(t), -radii.x * std::sin(t)) * 180 / std::numbers::pi_v<float>;
        points.push_back({at, heading});
    }
    return points;
}

/// The car prototype draws its route as a line of this width and colour, under the markers.
constexpr float kRoadWidth = 1.2f;
const Color kRoad = Color::FromRgb(0xd8cbb4);

// Draws the road first and the markers over it. Points are in world units and toScreen brings them
// to pixels, so at 96 pixels a unit the road is about 115 pixels wide.
void DrawRoute(Tessellator& tessellator, const SpriteSet& sprites, const Affine2& toScreen,
               const std::vector<RoutePoint>& points) {
    std::vector<Vector2> road;
    for (const RoutePoint& p : points)
        road.push_back(p.m_at);
    // EllipseRoute leaves the loop open, so the first point is repeated to close it. The guard is
    // needed because front() on an empty vector is undefined.
    if (!road.empty())
        road.push_back(road.front());
    tessellator.DrawShape(Stroke(road, kRoadWidth, kRoad), toScreen);
    const VectorSprite* marker = Find(sprites, "route-marker");
    // The road is already in the mesh by now, so without a marker sprite the route still shows as
    // a plain band.
    if (marker == nullptr)
        return;
    // The marker is turned and moved in world units before toScreen scales it, so its size follows
    // the road's.
    for (const RoutePoint& p : points)
        tessellator.DrawSprite(*marker, toScreen * Affine2::FromTrs(p.m_at, p.m_heading, {1, 1}));
}

// Takes the centre, not a corner, in screen pixels. It must come before the cell's content, which
// would otherwise be covered.
void DrawCard(Tessellator& tessellator, Vector2 centre, Vector2 size, bool shade) {
    tessellator.DrawShape(Card(centre, size, shade ? kCardA : kCardB), Affine2::Identity());
}

} // namespace

// The span views a constant array with static lifetime, so callers may keep it.
std::span<const char* const> HazardSpriteNames() {
    return kSpriteNames;
}

// Null skeletons are skipped, so partly loaded art can be checked. The plate and the character are
// not examined here.
void CheckHazardArt(const HazardArt& art, const std::string& spriteFolder, Problems& problems) {
    CheckCentred(art.m_sprites, kCarNames, spriteFolder, problems);
    CheckCentred(art.m_sprites, kDoorNames, spriteFolder, problems);
    if (art.m_monster)
        CheckMonster(art.m_monster, problems);
    if (art.m_switch)
        CheckSwitch(art.m_switch, problems);
}

// Three bands from top to bottom: marked close-ups, a grid of turned cars, and the route loop
// beside a single marker.
void CarSheet(const HazardArt& art, const std::string& path, Problems& problems) {
    const PixelSize size{1600, 1700};
    Mesh mesh;
    Tessellator tessellator(mesh);
    // Covers the whole canvas, so the white that Save clears to can show just at the rounded
    // corners.
    tessellator.DrawShape(Card({800, 850}, {1600, 1700}, Color::FromRgb(0xeee3cf)), Affine2::Identity());
    // close-ups at twice the phone's size, facing right as drawn
    for (int i = 0; i < 3; ++i) {
        // Centres fall at x 290, 800 and 1310; cards 480 wide leave 30 pixels between them.
        const Vector2 at{290.0f + 510.0f * static_cast<float>(i), 1450};
        DrawCard(tessellator, at, {480, 380}, i % 2 == 0);
        if (const VectorSprite* car = Find(art.m_sprites, kCarNames[i]))
            DrawMarkedSprite(tessellator, *car, Affine2::FromTranslation(at) * Affine2::Scale({192, 192}));
    }
    // at the phone's size, turned the way the game turns them towards where they drive
    const float angles[] = {0, 45, 90, 135, 180, 250, 300};
    for (int row = 0; row < 3; ++row) {
        const VectorSprite* car = Find(art.m_sprites, kCarNames[row]);
        // The column count must match the seven angles. The last centre is 120 + 6 * 226 = 1476,
        // and half a card more ends at 1583, inside the 1600 canvas.
        for (int column = 0; column < 7; ++column) {
            const Vector2 at{120.0f + 226.0f * static_cast<float>(column),
                             1090.0f - 200.0f * static_cast<float>(row)};
            DrawCard(tessellator, at, {214, 190}, (row + column) % 2 == 1);
            if (car != nullptr)
                tessellator.DrawSprite(*car, Affine2::FromTrs(at, angles[column], {96, 96}));
        }
    }
    // a loop of route markers with the cars on it, at the phone's size, and one marker close up
    const Affine2 toScreen = Affine2::FromTranslation({620, 260}) * Affine2::Scale({96, 96});
    // In pixels the loop is about 538 by 182 in radius; with half the road's width its right edge
    // reaches about x 1215, clear of the marker close-up at 1480.
    const std::vector<RoutePoint> route = EllipseRoute({0, 0}, {5.6f, 1.9f}, 44);
    DrawRoute(tessellator, art.m_sprites, toScreen, route);
    for (int i = 0; i < 3; ++i) {
        // Picks points 4, 19 and 34 of 44, roughly a third of the loop apart. Fewer route points
        // would need smaller indices, as the access is unchecked.
        const RoutePoint& p = route[static_cast<std::size_t>(4 + 15 * i)];
        if (const VectorSprite* car = Find(art.m_sprites, kCarNames[i]))
            tessellator.DrawSprite(*car, toScreen * Affine2::FromTrs(p.m_at, p.m_heading, {1, 1}));
    }
    if (const VectorSprite* marker = Find(art.m_sprites, "route-marker"))
        DrawMarkedSprite(tessellator, *marker,
                         Affine2::FromTranslation({1480, 260}) * Affine2::Scale({192, 192}));
    Save(mesh, size, Color::FromRgb(0xffffff), path, problems);
}

// Three bands from top to bottom: marked close-ups, one card per colour, and five stages of
// opening between walls.
void DoorSheet(const HazardArt& art, const std::string& path, Problems& problems) {
    const PixelSize size{1600, 1500};
    Mesh mesh;
    Tessellator tessellator(mesh);
    tessellator.DrawShape(Card({800, 750}, {1600, 1500}, Color::FromRgb(0xeee3cf)), Affine2::Identity());
    const VectorSprite* frame = Find(art.m_sprites, "door-frame");
    // The wall belongs to the level's sprites, not to the hazards'; without it the opening stages
    // are drawn with no walls.
    const VectorSprite* wall = Find(art.m_levelSprites, "wall");
    // close-ups at 1.6 times the phone's size: the rails alone, the door alone, the door in its rails
    const float closeX[] = {270, 800, 1330};
    for (int i = 0; i < 3; ++i) {
        // 1.6 times 96 is 153.6, rounded to 154 pixels a unit.
        const Affine2 place = Affine2::FromTranslation({closeX[i], 1200}) * Affine2::Scale({154, 154});
        DrawCard(tessellator, {closeX[i], 1200}, {510, 500}, i % 2 == 0);
        // Together with the test below: i = 0 shows the rails, i = 1 the door, i = 2 both, door
        // first so that the rails lie over it.
        if (i != 0)
            if (const VectorSprite* door = Find(art.m_sprites, "door"))
                DrawMarkedSprite(tessellator, *door, place);
        if (i != 1 && frame != nullptr)
            DrawMarkedSprite(tessellator, *frame, place);
    }
    // every colour at the phone's size, in its rails; the rails are drawn over the door, as the door
    // prototype sorts them
    for (int i = 0; i < 5; ++i) {
        const Vector2 at{170.0f + 315.0f * static_cast<float>(i), 760};
        DrawCard(tessellator, at, {300, 300}, i % 2 == 1);
        if (const VectorSprite* door = Find(art.m_sprites, kDoorNames[i]))
            tessellator.DrawSprite(*door, Affine2::FromTranslation(at) * Affine2::Scale({96, 96}));
        if (frame != nullptr)
            tessellator.DrawSprite(*frame, Affine2::FromTranslation(at) * Affine2::Scale({96, 96}));
    }
    // sliding open: the game moves the picture up by the height of its bounds
    const VectorSprite* door = Find(art.m_sprites, "door-pink");
    // Fractions of the door's own height, from closed to fully raised.
    const float opened[] = {0, 0.25f, 0.5f, 0.8f, 1};
    for (int i = 0; i < 5; ++i) {
        const Vector2 at{170.0f + 315.0f * static_cast<float>(i), 200};
        const Affine2 toScreen = Affine2::FromTranslation(at) * Affine2::Scale({96, 96});
        // Walls go in first, 1.5 units to either side, so that the door and its rails lie over
        // them.
        if (wall != nullptr) {
            tessellator.DrawSprite(*wall, toScreen * Affine2::FromTrs({-1.5f, 0}, 0, {0.8f, 0.9f}));
            tessellator.DrawSprite(*wall, toScreen * Affine2::FromTrs({1.5f, 0}, 0, {0.8f, 0.9f}));
        }
        // The shift is applied in world units before the scale: for a door 1 unit high, the 0.25
        // stage lifts it 0.25 units, or 24 pixels.
        if (door != nullptr)
            tessellator.DrawSprite(
                *door, toScreen * Affine2::FromTranslation({0, opened[i] * door->m_bounds.height}));
        if (frame != nullptr)
            tessellator.DrawSprite(*frame, toScreen);
    }
    Save(mesh, size, Color::FromRgb(0xffffff), path, problems);
}

// Draws "idle" in the upper row and "run" in the lower, both with a character in the first cell.
// Without a monster no file is written and no problem is added.
void MonsterSheet(const HazardArt& art, float ppu, const std::string& path, Problems& problems) {
    if (!art.m_monster)
        return;
    const std::vector<Moment> rows[] = {
        {{"idle", true, 0.2f},
         {"idle", true, 0.6f},
         {"idle", true, 1},
         {"idle", true, 1.3f},
         {"idle", true, 1.64f}},
        {{"run", true, 0},
         {"run", true, 0.05f},
         {"run", true, 0.1f},
         {"run", true, 0.15f},
         {"run", true, 0.2f},
         {"run", true, 0.3f},
         {"run", true, 0.375f},
         {"run", true, 0.45f}},
    };
    const float cellW = ppu * 2.1f, cellH = ppu * 2.4f;
    // One column for the character plus eight for the longer "run" row. The five "idle" moments
    // leave three cells of their row empty.
    const int columns = 9;
    const PixelSize size{static_cast<int>(cellW) * columns, static_cast<int>(cellH) * 2};
    Mesh mesh;
    Tessellator tessellator(mesh);
    for (int row = 0; row < 2; ++row) {
        // The bottom edge of the row: at 100 pixels a unit the sheet is 480 high, so row 0 starts
        // near 240 and row 1 near 0.
        const float y = static_cast<float>(size.m_height) - static_cast<float>(row + 1) * cellH;
        // Feet stand 0.3 units above the cell's edge, and the same height serves the line, the
        // character and the monster, so their sizes compare directly.
        const float ground = y + ppu * 0.3f;
        for (int column = 0; column < columns; ++column) {
            const float x = static_cast<float>(column) * cellW;
            DrawCard(tessellator, {x + cellW / 2, y + cellH / 2}, {cellW - 6, cellH - 6},
                     (row + column) % 2 == 0);
            tessellator.DrawShape(Stroke({{x + 14, ground}, {x + cellW - 14, ground}}, 2, kGuide),
                                  Affine2::Identity());
            // how tall a character stands, for scale
            tessellator.DrawShape(
                Stroke({{x + 14, ground + 1.6f * ppu}, {x + 40, ground + 1.6f * ppu}}, 2, kGuide),
                Affine2::Identity());
        }
        // the first column: a character beside the monster for size
        if (art.m_character) {
            // The rows use different skins, so both are seen beside the monster.
            const Skeleton boy =
                Pose(art.m_character, row == 0 ? "1" : "2", {row == 0 ? "idle" : "run", true, 0.2f});
            DrawSkeleton(tessellator, boy, Place({cellW * 0.5f, ground}, ppu));
        }
        const std::vector<Moment>& moments = rows[row];
        for (std::size_t column = 0; column < moments.size(); ++column) {
            const Skeleton posed = Pose(art.m_monster, nullptr, moments[column]);
            // Adding 1.5 skips the character's column and centres the pose: moment 0 lands in the
            // middle of column 1, moment 7 in the middle of column 8.
            DrawSkeleton(tessellator, posed,
                         Place({(static_cast<float>(column) + 1.5f) * cellW, ground}, ppu));
        }
    }
    Save(mesh, size, Color::FromRgb(0xffffff), path, problems);
}

// Without a switch nothing is written, even when a plate is present; without a plate the sheet is
// just two rows shorter.
void SwitchSheet(const HazardArt& art, float ppu, const std::string& path, Problems& problems) {
    if (!art.m_switch)
        return;
    // Time steps are dense where the button moves, and the moments at 1 s show the settled state.
    // Nothing loops, so late times stay at the end.
    const std::vector<Moment> moments = {
        {"off", false, 0},    {"off", false, 0.06f}, {"off", false, 0.12f}, {"off", false, 1},
        {"on", false, 0.02f}, {"on", false, 0.06f},  {"on", false, 0.1f},   {"on", false, 0.16f},
        {"on", false, 0.24f}, {"on", false, 1},
    };
    // the switch in its three skins, then the plate in its two, to tell them apart side by side
    struct Row {
        // Points at the pointer held by the art, so a row owns nothing and is valid only while the
        // art is.
        const std::shared_ptr<const eng::SkeletonData>* data;
        const char* skin;
    };
    std::vector<Row> rows = {{&art.m_switch, nullptr}, {&art.m_switch, "1"}, {&art.m_switch, "2"}};
    if (art.m_plate)
        rows.insert(rows.end(), {{&art.m_plate, "1"}, {&art.m_plate, "2"}});
    const float cell = ppu * 1.7f;
    // Sized from the rows, so the plate's rows must be inserted before this. At 100 pixels a unit
    // a cell is 170, giving 1700 by 850 with the plate and 1700 by 510 without.
    const PixelSize size{static_cast<int>(cell) * static_cast<int>(moments.size()),
                         static_cast<int>(cell) * static_cast<int>(rows.size())};
    Mesh mesh;
    Tessellator tessellator(mesh);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        for (std::size_t column = 0; column < moments.size(); ++column) {
            // Rows count down from the top edge: with five rows of 170, row 0 is centred at y 765
            // and row 4 at 85.
            const Vector2 centre{(static_cast<float>(column) + 0.5f) * cell,
                                 static_cast<float>(size.m_height) - (static_cast<float>(row) + 0.5f) * cell};
            DrawCard(tessellator, centre, {cell - 6, cell - 6}, (static_cast<int>(column) + row) % 2 == 0);
            const Row& r = rows[static_cast<std::size_t>(row)];
            const Skeleton posed = Pose(*r.data, r.skin, moments[column]);
            DrawSkeleton(tessellator, posed, Place({centre.x, centre.y - 0.1f * ppu}, ppu));
        }
    }
    Save(mesh, size, Color::FromRgb(0xffffff), path, problems);
}

// Composes one scene in world units. The order of the calls is the depth order: floor, road, walls
// and door, plates, cars, then characters and monsters.
void HazardLevelMock(const HazardArt& art, const std::string& path, Problems& problems) {
    const float ppu = 96;
    const PixelSize size{1080, 1920};
    // Puts the world's origin at the canvas middle, so 11.25 by 20 units are visible; world (4.2,
    // 4.3) lands at about (943, 1373).
    const Affine2 worldToScreen = Affine2::FromTranslation({540, 960}) * Affine2::Scale({ppu, ppu});
    Mesh mesh;
    Tessellator tessellator(mesh);
    // Searches the hazards first, so a name in both sets resolves to the hazard's sprite. A name
    // in neither draws nothing.
    auto sprite = [&](const char* name, Vector2 at, Vector2 scale, float degrees = 0) {
        const VectorSprite* s = Find(art.m_sprites, name);
        if (s == nullptr)
            s = Find(art.m_levelSprites, name);
        if (s != nullptr)
            tessellator.DrawSprite(*s, worldToScreen * Affine2::FromTrs(at, degrees, scale));
    };
    // `at` is the object's position; a character's skeleton hangs below it as the prototypes place it
    auto skeleton = [&](const std::shared_ptr<const SkeletonData>& data, const char* skin, Moment moment,
                        Vector2 at, Vector2 scale) {
        // Pose needs data, so absent skeletons are left out of the scene here and the callers need
        // no tests.
        if (!data)
            return;
        const Skeleton posed = Pose(data, skin, moment);
        DrawSkeleton(tessellator, posed, worldToScreen * Affine2::FromTrs(at, 0, scale));
    };
    // A negative x scale turns a figure to face the other way without changing its height.
    const Vector2 plain{1, 1}, mirrored{-1, 1};
    sprite("floor", {0, 0}, {1, 1});
    // a car loop across the middle of the level
    const std::vector<RoutePoint> route = EllipseRoute({0, 4.3f}, {4.2f, 1.25f}, 34);
    DrawRoute(tessellator, art.m_sprites, worldToScreen, route);
    // the wall with a gate in it, and walls as levels stretch them
    sprite("wall", {-3.4f, 1.2f}, {4.4f, 0.7f});
    sprite("wall", {3.4f, 1.2f}, {4.4f, 0.7f});
    sprite("door-pink", {0, 1.2f}, {1, 1});
    // Shares the door's position and comes after it, so the rails cover the door's edges.
    sprite("door-frame", {0, 1.2f}, {1, 1});
    sprite("wall", {-4.2f, -3.5f}, {1, 2.4f});
    // the plates that open it, and a plain yellow switch
    skeleton(art.m_plate, "1", {"on", false, 1}, {2.6f, -2.6f}, plain);
    skeleton(art.m_plate, "2", {"off", false, 1}, {-2.4f, -1.2f}, plain);
    skeleton(art.m_switch, "2", {"on", false, 0.1f}, {0.6f, -6.6f}, plain);
    sprite("toilet-boy", {-3.6f, 7.4f}, {1, 1});
    sprite("toilet-girl", {3.6f, 7.4f}, {1, 1});
    const RoutePoint& red = route[5];
    // 17 points after the red car, half of the 34, so the two cars sit opposite each other and
    // head in opposite directions.
    const RoutePoint& yellow = route[22];
    sprite("car-red", red.m_at, {1, 1}, red.m_heading);
    sprite("car-yellow", yellow.m_at, {1, 1}, yellow.m_heading);
    sprite("car-blue", {-2.2f, -8.6f}, {1, 1}, 10);
    // The object's y less the offset gives the skeleton's root: -2.4 - 0.8 = -3.2.
    skeleton(art.m_character, "2", {"idle", true, 0.5f}, {2.6f, -2.4f - kFeetBelowCentre}, mirrored);
    skeleton(art.m_character, "1", {"run", true, 0.1f}, {-3.2f, -5.8f - kFeetBelowCentre}, plain);
    skeleton(art.m_character, "5", {"idle", true, 1.2f}, {3.6f, -6.2f - kFeetBelowCentre}, mirrored);
    skeleton(art.m_monster, nullptr, {"run", true, 0.12f}, {-0.6f, -4.3f - kMonsterFeetBelowCentre}, plain);
    skeleton(art.m_monster, nullptr, {"idle", true, 0.6f}, {3.4f, -0.6f - kMonsterFeetBelowCentre}, mirrored);
    Save(mesh, size, Color::FromRgb(0x000000), path, problems);
}

} // namespace artpreview
