// Looks at the game's artwork the way a player will: loads the character skeleton, the two effects, the
// monster, the switch, the plate and the sprites from the content folder with the engine's own parsers,
// checks that every name the game asks for is there, and renders PNG sheets to judge them by eye.
//
//   looline-artpreview [--content DIR] [--out DIR] [--skins 1,2,...] [--moments idle:0.5,...] [--ppu N]
//                      [--closeup NAME]
//
// For a closer look: --skins picks the character sheet's rows, --moments its columns (an animation and a time
// in seconds; "dead" plays once, the others loop), and --ppu the pixels a unit of the character, effect,
// monster and switch sheets (default 110). --closeup also writes art-closeup.png: the sprite of that name, or
// the skeleton of that name ("character", "monster", "switch", ...) in the first --skins skin it has and at
// the first --moments moment, filling the picture.
//
// Writes into DIR (default: the current folder):
//   art-characters.png     every skin (rows) in every animation at a few moments (columns)
//   art-effects.png        the fight cloud and the smoke puff through their animations
//   art-sprites.png        every sprite on a neutral card, the walls stretched the way levels use them
//   art-level.png          a phone-sized (1080 x 1920, 96 pixels a unit) mock level with everything together
//   art-cars.png           the cars close up and turned as they drive, and their route marker
//   art-doors.png          the doors close up, in every colour, and sliding open
//   art-monster.png        the monster through "idle" and "run" beside a character
//   art-switch.png         the switch in each skin, then the plate in each, through "off" and "on"
//   art-level-hazards.png  a phone-sized mock level with the cars, a gate, plates and monsters in play
//
// Exit status 0 when every file loads and every expected name is present, 1 otherwise; each problem is
// printed on stderr naming its file.

#include "tools/artpreview/HazardArt.hpp"
#include "tools/artpreview/PreviewKit.hpp"

#include "engine/render/Geometry.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/skeleton/Skeleton.hpp"
#include "engine/skeleton/SkeletonData.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace eng;
using namespace artpreview;

constexpr const char* kSpriteNames[] = {"toilet-boy", "toilet-girl", "toilet-both", "toilet-sparkle",
                                        "wall",       "floor",       "hand"};
constexpr const char* kSkinNames[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
constexpr const char* kBoneNames[] = {"root", "hips", "body", "head", "armL", "armR", "legL", "legR"};
/// A character's object sits at its middle; its skeleton (feet at the origin) hangs this far below, as the
/// character prototypes place it. Effects are spawned at the objects' positions, so they are drawn there too.
constexpr float kFeetBelowCentre = 0.8f;
/// Slots that every skin must dress: the default skin holds only the face, so a skin without one of these
/// would show a character with a body part missing.
constexpr const char* kDressedSlots[] = {"armBack",  "legBack", "legFront", "body",
                                         "armFront", "head",    "hair"};

/// The names the game looks up by string: a typo here shows only at run time, so they are checked here.
void CheckCharacter(const SkeletonData& data, Problems& problems) {
    const std::string& file = data.SourceName();
    for (const char* bone : kBoneNames)
        if (data.FindBoneIndex(bone) < 0)
            problems.Add(file + ": no bone \"" + bone + "\"");
    for (const char* animation : {"idle", "run", "win", "dead"})
        if (data.FindAnimation(animation) == nullptr)
            problems.Add(file + ": no animation \"" + animation + "\"");
    for (const char* skinName : kSkinNames) {
        const Skin* skin = data.FindSkin(skinName);
        if (skin == nullptr) {
            problems.Add(file + ": no skin \"" + skinName + "\"");
            continue;
        }
        for (const char* slotName : kDressedSlots) {
            const int slot = data.FindSlotIndex(slotName);
            if (slot < 0) {
                problems.Add(file + ": no slot \"" + slotName + "\"");
                continue;
            }
            const std::string& setup = data.Slots()[static_cast<std::size_t>(slot)].m_attachmentName;
            if (skin->GetAttachment(slot, setup) == nullptr)
                problems.Add(file + ": skin \"" + skinName + "\" does not dress slot \"" + slotName +
                             "\" (attachment \"" + setup + "\")");
        }
    }
    if (const Animation* dead = data.FindAnimation("dead"); dead != nullptr) {
        const int eyes = data.FindSlotIndex("eyes");
        bool switchesEyes = false;
        for (const AttachmentTimeline& t : dead->m_attachment)
            switchesEyes = switchesEyes || t.m_slot == eyes;
        if (!switchesEyes)
            problems.Add(file + ": animation \"dead\" does not switch the eyes");
    }
}

/// An effect is destroyed at its first completion: its last frame must show nothing, or it would pop away.
void CheckEffect(const std::shared_ptr<const SkeletonData>& data, const char* animationName,
                 Problems& problems) {
    const Animation* animation = data->FindAnimation(animationName);
    if (animation == nullptr) {
        problems.Add(data->SourceName() + ": no animation \"" + animationName + "\"");
        return;
    }
    Skeleton skeleton(data);
    animation->Apply(skeleton, animation->m_duration);
    skeleton.UpdateWorldTransform();
    for (const DrawnAttachment& drawn : skeleton.VisibleAttachments())
        problems.Add(data->SourceName() + ": slot \"" + drawn.m_slot->Data().m_name +
                     "\" still shows at the end of \"" + animationName + "\"");
}

/// The columns of the character sheet when none are asked for.
std::vector<Moment> DefaultMoments() {
    return {
        {"idle", true, 0.5f},  {"idle", true, 1.66f}, {"run", true, 0.0f}, {"run", true, 0.1f},
        {"run", true, 0.2f},   {"win", true, 0.05f},  {"win", true, 0.4f}, {"dead", false, 0.25f},
        {"dead", false, 0.5f}, {"dead", false, 2.0f},
    };
}

void CharacterSheet(const std::shared_ptr<const SkeletonData>& data, const std::vector<std::string>& skins,
                    const std::vector<Moment>& moments, float ppu, const std::string& path,
                    Problems& problems) {
    const float cellW = ppu * 2.1f, cellH = ppu * 2.3f;
    const int columns = static_cast<int>(moments.size()), rows = static_cast<int>(skins.size());
    const PixelSize size{static_cast<int>(cellW) * columns, static_cast<int>(cellH) * rows};
    Mesh mesh;
    Tessellator tessellator(mesh);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const float x = column * cellW, y = size.m_height - (row + 1) * cellH;
            const bool shade = (row + column) % 2 == 0;
            tessellator.DrawShape(Card({x + cellW / 2, y + cellH / 2}, {cellW - 6, cellH - 6},
                                       shade ? Color::FromRgb(0xf6efe2) : Color::FromRgb(0xe9f3ee)),
                                  Affine2::Identity());
            const Skeleton skeleton = Pose(data, skins[static_cast<std::size_t>(row)].c_str(),
                                           moments[static_cast<std::size_t>(column)]);
            DrawSkeleton(tessellator, skeleton, Place({x + cellW / 2, y + ppu * 0.3f}, ppu));
        }
    }
    Save(mesh, size, Color::FromRgb(0xffffff), path, problems);
}

void EffectSheet(const std::shared_ptr<const SkeletonData>& fight,
                 const std::shared_ptr<const SkeletonData>& smoke, float ppu, const std::string& path,
                 Problems& problems) {
    const std::vector<float> fightTimes = {0.05f, 0.15f, 0.3f, 0.45f, 0.6f, 0.68f, 0.9f, 1.1f, 1.2f};
    const std::vector<float> smokeTimes = {0.05f, 0.15f, 0.25f, 0.4f, 0.55f, 0.7f, 0.8f};
    const float cellW = ppu * 2.8f, cellH = ppu * 3;
    const PixelSize size{static_cast<int>(cellW * fightTimes.size()), static_cast<int>(cellH * 2)};
    Mesh mesh;
    Tessellator tessellator(mesh);
    auto row = [&](const std::shared_ptr<const SkeletonData>& data, const char* name,
                   const std::vector<float>& times, int index) {
        for (std::size_t column = 0; column < times.size(); ++column) {
            const float x = column * cellW, y = size.m_height - (index + 1) * cellH;
            tessellator.DrawShape(Card({x + cellW / 2, y + cellH / 2}, {cellW - 6, cellH - 6},
                                       Color::FromRgb(column % 2 == 0 ? 0xf6efe2 : 0xe9f3ee)),
                                  Affine2::Identity());
            // the ground the characters stand on; the effect is placed where their middles are
            const float ground = y + ppu * 0.3f;
            tessellator.DrawShape(
                Stroke({{x + 20, ground}, {x + cellW - 20, ground}}, 2, Color::FromRgb(0xc9bca6)),
                Affine2::Identity());
            const Skeleton skeleton = Pose(data, nullptr, {name, false, times[column]});
            DrawSkeleton(tessellator, skeleton, Place({x + cellW / 2, ground + kFeetBelowCentre * ppu}, ppu));
        }
    };
    row(fight, "fight", fightTimes, 0);
    row(smoke, "smoke", smokeTimes, 1);
    Save(mesh, size, Color::FromRgb(0xffffff), path, problems);
}

void SpriteSheet(const std::map<std::string, VectorSprite>& sprites, const std::string& path,
                 Problems& problems) {
    const PixelSize size{1600, 2500};
    Mesh mesh;
    Tessellator tessellator(mesh);
    tessellator.DrawShape(Card({800, 1250}, {1600, 2500}, Color::FromRgb(0xdfe6ee)), Affine2::Identity());
    auto put = [&](const char* name, Vector2 at, Vector2 scale, float ppu) {
        auto it = sprites.find(name);
        if (it != sprites.end())
            DrawMarkedSprite(tessellator, it->second,
                             Affine2::FromTranslation(at) * Affine2::Scale(scale * ppu));
    };
    // close-ups at twice the phone's size
    put("toilet-boy", {220, 2250}, {1, 1}, 192);
    put("toilet-girl", {600, 2250}, {1, 1}, 192);
    put("toilet-both", {980, 2250}, {1, 1}, 192);
    put("hand", {1330, 2420}, {1, 1}, 192);
    put("toilet-sparkle", {300, 1730}, {1, 1}, 192);
    put("toilet-boy", {300, 1730}, {1, 1}, 192);
    put("toilet-sparkle", {820, 1730}, {1, 1}, 192);
    // the floor, and walls stretched the way levels stretch them, at the phone's size
    put("floor", {1200, 800}, {0.5f, 0.5f}, 96);
    put("wall", {1200, 1700}, {1, 1}, 96);
    put("wall", {1250, 1450}, {3, 0.5f}, 96);
    put("wall", {100, 700}, {0.5f, 6}, 96);
    put("wall", {400, 1150}, {4, 2}, 96);
    put("wall", {400, 900}, {6, 0.35f}, 96);
    put("wall", {300, 500}, {2, 4}, 96);
    put("wall", {600, 500}, {0.35f, 0.35f}, 96);
    put("wall", {700, 500}, {1.5f, 1.5f}, 96);
    Save(mesh, size, Color::FromRgb(0xffffff), path, problems);
}

void LevelMock(const std::shared_ptr<const SkeletonData>& character,
               const std::shared_ptr<const SkeletonData>& fight,
               const std::shared_ptr<const SkeletonData>& smoke,
               const std::map<std::string, VectorSprite>& sprites, const std::string& path,
               Problems& problems) {
    const float ppu = 96;
    const PixelSize size{1080, 1920};
    const Affine2 worldToScreen = Affine2::FromTranslation({540, 960}) * Affine2::Scale({ppu, ppu});
    Mesh mesh;
    Tessellator tessellator(mesh);
    auto sprite = [&](const char* name, Vector2 at, Vector2 scale) {
        auto it = sprites.find(name);
        if (it != sprites.end())
            tessellator.DrawSprite(it->second,
                                   worldToScreen * Affine2::FromTranslation(at) * Affine2::Scale(scale));
    };
    // `at` is the object's position, as the game places characters and effects
    auto skeleton = [&](const std::shared_ptr<const SkeletonData>& data, const char* skin, Moment moment,
                        Vector2 at, float flipX) {
        const Skeleton posed = Pose(data, skin, moment);
        if (skin != nullptr)
            at.y -= kFeetBelowCentre;
        DrawSkeleton(tessellator, posed, worldToScreen * Place(at, 1, flipX));
    };
    sprite("floor", {0, 0}, {1, 1});
    // the paths a player drew: thick, in the characters' colours, as the line renderer will show them
    tessellator.DrawShape(Stroke({{-3.5f, -6}, {-3.5f, -2}, {-1.2f, 0.8f}, {-1.2f, 4}, {-3.6f, 6.3f}}, 0.18f,
                                 Color::FromRgb(0x3d8bff)),
                          worldToScreen);
    tessellator.DrawShape(
        Stroke({{3.5f, -6}, {2, -3}, {2, 2}, {3.6f, 6.3f}}, 0.18f, Color::FromRgb(0xff5fa8)), worldToScreen);
    sprite("wall", {-2.5f, 2.2f}, {2.6f, 0.5f});
    sprite("wall", {0.4f, -1.5f}, {0.5f, 5});
    sprite("wall", {4.5f, 0.5f}, {1.5f, 1.5f});
    sprite("wall", {-4.2f, -3.5f}, {1, 3});
    sprite("toilet-boy", {-3.6f, 7.4f}, {1, 1});
    sprite("toilet-girl", {3.6f, 7.4f}, {1, 1});
    sprite("toilet-both", {0, 7.4f}, {1, 1});
    sprite("toilet-sparkle", {-3.6f, 7.4f}, {1, 1});
    skeleton(character, "1", {"idle", true, 0.5f}, {-3.5f, -5.8f}, 1);
    skeleton(character, "2", {"run", true, 0.1f}, {3.5f, -5.8f}, -1);
    skeleton(character, "3", {"win", true, 0.4f}, {-3.6f, 4.4f}, 1);
    skeleton(character, "4", {"dead", false, 2}, {3.4f, 4.1f}, 1);
    skeleton(character, "7", {"run", true, 0.3f}, {-1.6f, -8.4f}, 1);
    skeleton(character, "8", {"idle", true, 1}, {1.6f, -8.4f}, -1);
    skeleton(fight, nullptr, {"fight", false, 0.5f}, {0.2f, -4.2f}, 1);
    skeleton(smoke, nullptr, {"smoke", false, 0.3f}, {3.4f, 4.1f}, 1);
    sprite("hand", {2.2f, -2.2f}, {1, 1});
    Save(mesh, size, Color::FromRgb(0x000000), path, problems);
}

void CloseupOf(const std::string& name, const std::string& content, const SpriteSet& sprites,
               const SpriteSet& hazardSprites, const std::vector<std::string>& skins,
               const std::vector<Moment>& moments, const std::string& path, Problems& problems) {
    for (const SpriteSet* set : {&sprites, &hazardSprites}) {
        if (auto it = set->find(name); it != set->end()) {
            Closeup(&it->second, nullptr, path, problems);
            return;
        }
    }
    if (name.find_first_of("/\\.") != std::string::npos) {
        problems.Add("--closeup " + name + ": not a sprite, and a skeleton is named without a folder");
        return;
    }
    const std::shared_ptr<const SkeletonData> data =
        LoadSkeleton(content + "/skeletons/" + name + ".json", problems);
    if (!data)
        return;
    const char* skin = nullptr;
    for (const std::string& s : skins)
        if (skin == nullptr && data->FindSkin(s) != nullptr)
            skin = s.c_str();
    const Skeleton posed = Pose(data, skin, moments.empty() ? Moment{} : moments.front());
    Closeup(nullptr, &posed, path, problems);
}

} // namespace

int main(int argc, char** argv) {
    std::string content = "content";
    std::string out = ".";
    std::vector<std::string> skins(std::begin(kSkinNames), std::end(kSkinNames));
    std::vector<Moment> moments = DefaultMoments();
    float ppu = 110;
    std::string closeup;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--content" || arg == "--out") && i + 1 < argc) {
            (arg == "--content" ? content : out) = argv[++i];
        } else if (arg == "--skins" && i + 1 < argc) {
            skins.clear();
            std::stringstream list(argv[++i]);
            for (std::string name; std::getline(list, name, ',');)
                skins.push_back(name);
        } else if (arg == "--moments" && i + 1 < argc) {
            // name:seconds pairs; "dead" and the switch's "on" and "off" play once, everything else loops
            moments.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) {
                const std::size_t colon = item.find(':');
                const std::string name = item.substr(0, colon);
                const float time =
                    colon == std::string::npos ? 0 : static_cast<float>(std::atof(item.c_str() + colon + 1));
                moments.push_back({name, name != "dead" && name != "on" && name != "off", time});
            }
        } else if (arg == "--closeup" && i + 1 < argc) {
            closeup = argv[++i];
        } else if (arg == "--ppu" && i + 1 < argc && std::atof(argv[i + 1]) > 0) {
            ppu = static_cast<float>(std::atof(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: looline-artpreview [--content DIR] [--out DIR] [--skins 1,2,...] "
                                 "[--moments idle:0.5,...] [--ppu N] [--closeup NAME]\n");
            return 2;
        }
    }

    Problems problems;
    auto character = LoadSkeleton(content + "/skeletons/character.json", problems);
    auto fight = LoadSkeleton(content + "/skeletons/fight.json", problems);
    auto smoke = LoadSkeleton(content + "/skeletons/smoke.json", problems);
    const auto sprites = LoadSprites(content + "/sprites", kSpriteNames, problems);
    HazardArt hazards;
    hazards.m_monster = LoadSkeleton(content + "/skeletons/monster.json", problems);
    hazards.m_switch = LoadSkeleton(content + "/skeletons/switch.json", problems);
    hazards.m_plate = LoadSkeleton(content + "/skeletons/plate.json", problems);
    hazards.m_character = character;
    hazards.m_sprites = LoadSprites(content + "/sprites", HazardSpriteNames(), problems);
    hazards.m_levelSprites = sprites;
    CheckHazardArt(hazards, content + "/sprites", problems);
    if (character)
        CheckCharacter(*character, problems);
    if (fight)
        CheckEffect(fight, "fight", problems);
    if (smoke)
        CheckEffect(smoke, "smoke", problems);

    if (character)
        CharacterSheet(character, skins, moments, ppu, out + "/art-characters.png", problems);
    if (fight && smoke)
        EffectSheet(fight, smoke, ppu, out + "/art-effects.png", problems);
    SpriteSheet(sprites, out + "/art-sprites.png", problems);
    if (character && fight && smoke)
        LevelMock(character, fight, smoke, sprites, out + "/art-level.png", problems);
    CarSheet(hazards, out + "/art-cars.png", problems);
    DoorSheet(hazards, out + "/art-doors.png", problems);
    MonsterSheet(hazards, ppu, out + "/art-monster.png", problems);
    SwitchSheet(hazards, ppu, out + "/art-switch.png", problems);
    HazardLevelMock(hazards, out + "/art-level-hazards.png", problems);

    for (const SpriteSet* set : {&sprites, static_cast<const SpriteSet*>(&hazards.m_sprites)})
        for (const auto& [name, sprite] : *set)
            std::printf("sprite %-15s bounds x %.3f..%.3f  y %.3f..%.3f  (%.3f x %.3f)\n", name.c_str(),
                        sprite.m_bounds.x, sprite.m_bounds.x + sprite.m_bounds.width, sprite.m_bounds.y,
                        sprite.m_bounds.y + sprite.m_bounds.height, sprite.m_bounds.width,
                        sprite.m_bounds.height);
    for (const auto& data : {hazards.m_monster, hazards.m_switch, hazards.m_plate}) {
        if (!data)
            continue;
        for (const Animation& a : data->Animations())
            std::printf("%s: animation %-5s %.3f s\n", data->SourceName().c_str(), a.m_name.c_str(),
                        a.m_duration);
        for (const char* skin : {static_cast<const char*>(nullptr), "1", "2"}) {
            if (skin != nullptr && data->FindSkin(skin) == nullptr)
                continue;
            const Skeleton setup = Pose(data, skin, {"", false, 0});
            if (const std::optional<Rect> b = ShownBounds(setup))
                std::printf("%s: skin %-7s setup bounds x %.3f..%.3f  y %.3f..%.3f\n",
                            data->SourceName().c_str(), skin == nullptr ? "default" : skin, b->x,
                            b->x + b->width, b->y, b->y + b->height);
        }
    }

    if (!closeup.empty())
        CloseupOf(closeup, content, sprites, hazards.m_sprites, skins, moments, out + "/art-closeup.png",
                  problems);

    for (const std::string& line : problems.m_lines)
        std::fprintf(stderr, "%s\n", line.c_str());
    return problems.Any() ? 1 : 0;
}
