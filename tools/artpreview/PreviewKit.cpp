/*
 * Loads artwork, poses skeletons and turns finished meshes into PNG files for the preview sheets.
 * Drawing happens in two steps: the helpers add shapes to a tessellator's mesh, and Save renders
 * that mesh once in software. Skeletons pass through Pose first, because drawing and measuring
 * both read the world transforms it computes last. Failures in loading and saving go to the
 * caller's problem list instead of stopping the run.
 */
#include "tools/artpreview/PreviewKit.hpp"

#include "engine/render/Renderer.hpp"
#include "engine/render/SdlRenderer.hpp"
#include "engine/render/ShapeJson.hpp"
#include "engine/skeleton/AnimationState.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace artpreview {

using namespace eng;

// Returns null when loading fails, with the loader's messages passed on; callers must test before
// use.
std::shared_ptr<const SkeletonData> LoadSkeleton(const std::string& path, Problems& problems) {
    Result<std::shared_ptr<const SkeletonData>> result = SkeletonData::Load(path);
    for (const std::string& e : result.Errors())
        problems.Add(e);
    return result ? result.Value() : nullptr;
}

// A file that cannot be opened or parsed is reported and left out, and loading goes on, so the set
// may hold fewer sprites than were asked for.
SpriteSet LoadSprites(const std::string& folder, std::span<const char* const> names, Problems& problems) {
    SpriteSet sprites;
    for (const char* name : names) {
        const std::string path = folder + "/" + name + ".json";
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            problems.Add(path + ": cannot open the file");
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        Result<VectorSprite> sprite = ParseVectorSprite(text.str(), path);
        if (!sprite) {
            for (const std::string& e : sprite.Errors())
                problems.Add(e);
            continue;
        }
        // A wrong inner name is reported, yet the sprite is kept under the requested name so that
        // lookups still find it.
        if (sprite->m_name != name)
            problems.Add(path + ": /name: expected \"" + std::string(name) + "\"");
        sprites.emplace(name, sprite.TakeValue());
    }
    return sprites;
}

// Maps skeleton units to pixels with the skeleton's origin at the given point; a flipX of -1
// mirrors it.
Affine2 Place(Vector2 origin, float pixelsPerUnit, float flipX) {
    return Affine2::FromTranslation(origin) * Affine2::Scale({pixelsPerUnit * flipX, pixelsPerUnit});
}

// Needs up-to-date world transforms. Shapes are added in the order the skeleton lists them, tinted
// with the slot's current colour.
void DrawSkeleton(Tessellator& tessellator, const Skeleton& skeleton, const Affine2& place) {
    for (const DrawnAttachment& drawn : skeleton.VisibleAttachments()) {
        DrawStyle style;
        style.m_tint = drawn.m_color;
        for (const Shape& shape : drawn.Shapes())
            tessellator.DrawShape(shape, place * drawn.m_world, style);
    }
}

// Builds a fresh skeleton on every call, so moments never influence one another. A null skin
// leaves the skeleton's initial one in place.
Skeleton Pose(const std::shared_ptr<const SkeletonData>& data, const char* skin, const Moment& moment) {
    Skeleton skeleton(data);
    if (skin != nullptr)
        skeleton.SetSkin(data->FindSkin(skin));
    // Comes after the skin is set, so the setup attachments are taken from that skin.
    skeleton.SetSlotsToSetupPose();
    AnimationState state(data);
    if (state.SetAnimation(moment.m_animation, moment.m_loop)) {
        float left = moment.m_time;
        // Advances in frames of at most 1/60 s: 0.06 s becomes three full steps and one of about
        // 0.01. At time 0 the loop is skipped, but the animation's start is still applied below.
        while (left > 0) {
            const float step = std::fmin(left, 1.0f / 60.0f);
            state.Update(step);
            left -= step;
        }
        state.Apply(skeleton);
    }
    // Has to follow the animation, or the drawn transforms would miss the bone changes just
    // applied.
    skeleton.UpdateWorldTransform();
    return skeleton;
}

// Returns no box at all when nothing is visible, which keeps an empty skeleton distinct from a
// tiny one.
std::optional<Rect> ShownBounds(const Skeleton& skeleton) {
    bool any = false;
    Vector2 lo{}, hi{};
    for (const DrawnAttachment& drawn : skeleton.VisibleAttachments()) {
        for (const Shape& shape : drawn.Shapes()) {
            const Rect b = ShapeBounds(shape);
            // All four corners are needed, because a rotated bone can make any of them the extreme
            // one.
            for (Vector2 corner :
                 {b.Min(), b.Max(), Vector2{b.x, b.y + b.height}, Vector2{b.x + b.width, b.y}}) {
                const Vector2 p = drawn.m_world.TransformPoint(corner);
                // The first point seeds both corners; otherwise the box would be stretched to
                // include (0, 0).
                lo = any ? Vector2{std::min(lo.x, p.x), std::min(lo.y, p.y)} : p;
                hi = any ? Vector2{std::max(hi.x, p.x), std::max(hi.y, p.y)} : p;
                any = true;
            }
        }
    }
    if (!any)
        return std::nullopt;
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Shape Card(Vector2 center, Vector2 size, Color fill) {
    return RoundRectShape(center, size, 12, fill);
}

Shape Stroke(std::vector<Vector2> points, float width, Color color) {
    return PolylineShape(std::move(points), width, color);
}

void DrawMarkedSprite(Tessellator& tessellator, const VectorSprite& sprite, const Affine2& place) {
    // widths scale with the square root of the transform's area scale: undo that for a one-pixel frame
    const float pixelsPerUnit = std::sqrt(std::fabs(place.a * place.d - place.b * place.c));
    tessellator.DrawSprite(sprite, place);
    // The frame is drawn through the same transform as the sprite: at 192 pixels a unit its width
    // is 1.5 / 192 units, 1.5 pixels again on screen.
    const Rect b = sprite.m_bounds;
    const Color mark = Color::FromRgb(0xff00ff);
    tessellator.DrawShape(PolylineShape({{b.x, b.y},
                                         {b.x + b.width, b.y},
                                         {b.x + b.width, b.y + b.height},
                                         {b.x, b.y + b.height},
                                         {b.x, b.y}},
                                        1.5f / pixelsPerUnit, mark.WithAlpha(0.4f)),
                          place);
    // Only the origin is transformed; the cross is drawn in pixels, so it stays 16 across at any
    // scale.
    const Vector2 at = place.TransformPoint({0, 0});
    tessellator.DrawShape(PolylineShape({{at.x - 8, at.y}, {at.x + 8, at.y}}, 2, mark), Affine2::Identity());
    tessellator.DrawShape(PolylineShape({{at.x, at.y - 8}, {at.x, at.y + 8}}, 2, mark), Affine2::Identity());
}

void Closeup(const VectorSprite* sprite, const Skeleton* skeleton, const std::string& path,
             Problems& problems) {
    // A sprite's bounds take precedence when both are given, and the skeleton is then drawn at the
    // same scale.
    const std::optional<Rect> bounds = sprite != nullptr     ? std::optional<Rect>(sprite->m_bounds)
                                       : skeleton != nullptr ? ShownBounds(*skeleton)
                                                             : std::nullopt;
    // Rejecting flat bounds also keeps the division below away from zero.
    if (!bounds || bounds->width <= 0 || bounds->height <= 0) {
        problems.Add(path + ": nothing to show");
        return;
    }
    const PixelSize size{1000, 1000};
    // Fits the longer side into 900 of 1000 pixels. Bounds 3 by 1.5 centred at (1, 0) give 300
    // pixels a unit and an origin at (200, 500), which puts their middle at (500, 500).
    const float ppu = 900 / std::max(bounds->width, bounds->height);
    const Vector2 origin = Vector2{500, 500} - bounds->Center() * ppu;
    Mesh mesh;
    Tessellator tessellator(mesh);
    tessellator.DrawShape(Card({500, 500}, {1000, 1000}, Color::FromRgb(0xeee3cf)), Affine2::Identity());
    if (sprite != nullptr)
        DrawMarkedSprite(tessellator, *sprite, Place(origin, ppu));
    if (skeleton != nullptr)
        DrawSkeleton(tessellator, *skeleton, Place(origin, ppu));
    Save(mesh, size, Color::FromRgb(0xffffff), path, problems);
}

// Returns false after adding a problem when the renderer cannot be made or the file cannot be
// written. The frame must be ended before the picture is saved.
bool Save(const Mesh& mesh, PixelSize size, Color background, const std::string& path, Problems& problems) {
    Result<std::unique_ptr<SoftwareRenderer>> made = SoftwareRenderer::Create(size);
    if (!made) {
        problems.Add(path + ": cannot make a software renderer: " + made.ErrorText());
        return false;
    }
    std::unique_ptr<SoftwareRenderer> renderer = made.TakeValue();
    renderer->BeginFrame(background);
    renderer->DrawMesh(mesh);
    renderer->EndFrame();
    if (const Status saved = renderer->SavePng(path); !saved) {
        problems.Add(path + ": " + saved.ErrorText());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

} // namespace artpreview
