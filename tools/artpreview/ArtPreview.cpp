// Looks at the game's artwork the way a player will: loads the character skeleton, the two effects and the
// sprites from the content folder, checks that every name the game asks for is there, and renders PNG sheets
// to judge them by eye.
//
//   looline-artpreview [--content DIR] [--out DIR] [--skins 1,2,...] [--moments idle:0.5,...] [--ppu N]
//
// For a closer look: --skins picks the character sheet's rows, --moments its columns (an animation and a time
// in seconds; "dead" plays once, the others loop), and --ppu the pixels a unit of both character and effect
// sheets (default 110).
//
// Writes into DIR (default: the current folder):
//   art-characters.png  every skin (rows) in every animation at a few moments (columns)
//   art-effects.png     the fight cloud and the smoke puff through their animations
//   art-sprites.png     every sprite on a neutral card, the walls stretched the way levels use them
//   art-level.png       a phone-sized (1080 x 1920, 96 pixels a unit) mock level with everything together
//
// Exit status 0 when every file loads and every expected name is present, 1 otherwise; each problem is
// printed on stderr naming its file.

#include "engine/render/Geometry.hpp"
#include "engine/render/SdlRenderer.hpp"
#include "engine/render/ShapeJson.hpp"
#include "engine/skeleton/AnimationState.hpp"
#include "engine/skeleton/Skeleton.hpp"
#include "engine/skeleton/SkeletonData.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace eng;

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

struct Problems {
    std::vector<std::string> m_lines;
    void Add(std::string line) { m_lines.push_back(std::move(line)); }
    bool Any() const { return !m_lines.empty(); }
};

/// One moment of one animation, as a column of a sheet.
struct Moment {
    std::string m_animation;
    bool m_loop = true;
    float m_time = 0;
};

std::shared_ptr<const SkeletonData> LoadSkeleton(const std::string& path, Problems& problems) {
    SkeletonDataResult result = SkeletonData::Load(path);
    for (const std::string& e : result.m_errors)
        problems.Add(e);
    return result.m_data;
}

std::map<std::string, VectorSprite> LoadSprites(const std::string& folder, Problems& problems) {
    std::map<std::string, VectorSprite> sprites;
    for (const char* name : kSpriteNames) {
        const std::string path = folder + "/" + name + ".json";
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            problems.Add(path + ": cannot open the file");
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
        if (json.is_discarded()) {
            problems.Add(path + ": not valid JSON");
            continue;
        }
        ShapeJsonResult<VectorSprite> sprite = VectorSpriteFromJson(json);
        if (!sprite.Ok()) {
            for (const ShapeJsonError& e : sprite.m_errors)
                problems.Add(path + ": " + e.ToString());
            continue;
        }
        if (sprite.m_value.m_name != name)
            problems.Add(path + ": /name: expected \"" + std::string(name) + "\"");
        sprites.emplace(name, std::move(sprite.m_value));
    }
    return sprites;
}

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

/// Skeleton space to viewport pixels: the skeleton's origin at `origin`, `pixelsPerUnit` pixels a unit.
Affine2 Place(Vector2 origin, float pixelsPerUnit, float flipX = 1) {
    return Affine2::FromTranslation(origin) * Affine2::Scale({pixelsPerUnit * flipX, pixelsPerUnit});
}

void DrawSkeleton(Tessellator& tessellator, const Skeleton& skeleton, const Affine2& place) {
    for (const DrawnAttachment& drawn : skeleton.VisibleAttachments()) {
        DrawStyle style;
        style.m_tint = drawn.m_color;
        for (const Shape& shape : drawn.Shapes())
            tessellator.DrawShape(shape, place * drawn.m_world, style);
    }
}

/// Poses a fresh skeleton in `skin` at one moment of an animation, as the game's playback would.
Skeleton Pose(const std::shared_ptr<const SkeletonData>& data, const char* skin, const Moment& moment) {
    Skeleton skeleton(data);
    if (skin != nullptr)
        skeleton.SetSkin(data->FindSkin(skin));
    skeleton.SetSlotsToSetupPose();
    AnimationState state(data);
    if (state.SetAnimation(moment.m_animation, moment.m_loop)) {
        // small steps, so that completions and loops go the way they go in a running game
        float left = moment.m_time;
        while (left > 0) {
            const float step = std::fmin(left, 1.0f / 60.0f);
            state.Update(step);
            left -= step;
        }
        state.Apply(skeleton);
    }
    skeleton.UpdateWorldTransform();
    return skeleton;
}

Shape Card(Vector2 center, Vector2 size, Color fill) {
    Shape s;
    s.m_kind = ShapeKind::RoundRect;
    s.m_center = center;
    s.m_size = size;
    s.m_cornerRadius = 12;
    s.m_fill = fill;
    return s;
}

Shape Stroke(std::vector<Vector2> points, float width, Color color) {
    Shape s;
    s.m_kind = ShapeKind::Polyline;
    s.m_points = std::move(points);
    s.m_strokeWidth = width;
    s.m_fill = color;
    return s;
}

/// Draws the mesh onto a fresh surface of that size and writes it out.
bool Save(const Mesh& mesh, PixelSize size, Color background, const std::string& path, Problems& problems) {
    std::string error;
    std::unique_ptr<SoftwareRenderer> renderer = SoftwareRenderer::Create(size, error);
    if (!renderer) {
        problems.Add(path + ": cannot make a software renderer: " + error);
        return false;
    }
    renderer->BeginFrame(background);
    renderer->DrawMesh(mesh);
    renderer->EndFrame();
    if (!renderer->SavePng(path, error)) {
        problems.Add(path + ": " + error);
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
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
    // Each sprite with its bounds and a small cross at its origin, so that the size and the origin the game
    // places can be judged.
    auto put = [&](const char* name, Vector2 at, Vector2 scale, float ppu) {
        auto it = sprites.find(name);
        if (it == sprites.end())
            return;
        const Affine2 place = Affine2::FromTranslation(at) * Affine2::Scale(scale * ppu);
        tessellator.DrawSprite(it->second, place);
        const Rect b = it->second.m_bounds;
        const Color mark = Color::FromRgb(0xff00ff);
        tessellator.DrawShape(Stroke({{b.x, b.y},
                                      {b.x + b.width, b.y},
                                      {b.x + b.width, b.y + b.height},
                                      {b.x, b.y + b.height},
                                      {b.x, b.y}},
                                     1.5f / (ppu * std::sqrt(std::fabs(scale.x * scale.y))),
                                     mark.WithAlpha(0.4f)),
                              place);
        tessellator.DrawShape(Stroke({{at.x - 8, at.y}, {at.x + 8, at.y}}, 2, mark), Affine2::Identity());
        tessellator.DrawShape(Stroke({{at.x, at.y - 8}, {at.x, at.y + 8}}, 2, mark), Affine2::Identity());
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
    for (const auto& [name, sprite] : sprites)
        std::printf("sprite %-15s bounds x %.3f..%.3f  y %.3f..%.3f\n", name.c_str(), sprite.m_bounds.x,
                    sprite.m_bounds.x + sprite.m_bounds.width, sprite.m_bounds.y,
                    sprite.m_bounds.y + sprite.m_bounds.height);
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

} // namespace

int main(int argc, char** argv) {
    std::string content = "content";
    std::string out = ".";
    std::vector<std::string> skins(std::begin(kSkinNames), std::end(kSkinNames));
    std::vector<Moment> moments = DefaultMoments();
    float ppu = 110;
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
            // name:seconds pairs; "dead" plays once, everything else loops
            moments.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) {
                const std::size_t colon = item.find(':');
                const std::string name = item.substr(0, colon);
                const float time =
                    colon == std::string::npos ? 0 : static_cast<float>(std::atof(item.c_str() + colon + 1));
                moments.push_back({name, name != "dead", time});
            }
        } else if (arg == "--ppu" && i + 1 < argc && std::atof(argv[i + 1]) > 0) {
            ppu = static_cast<float>(std::atof(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: looline-artpreview [--content DIR] [--out DIR] [--skins 1,2,...] "
                                 "[--moments idle:0.5,...] [--ppu N]\n");
            return 2;
        }
    }

    Problems problems;
    auto character = LoadSkeleton(content + "/skeletons/character.json", problems);
    auto fight = LoadSkeleton(content + "/skeletons/fight.json", problems);
    auto smoke = LoadSkeleton(content + "/skeletons/smoke.json", problems);
    const auto sprites = LoadSprites(content + "/sprites", problems);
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

    for (const std::string& line : problems.m_lines)
        std::fprintf(stderr, "%s\n", line.c_str());
    return problems.Any() ? 1 : 0;
}
