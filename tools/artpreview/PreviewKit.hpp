#pragma once
// What every sheet of the art preview shares: loading artwork through the engine's own parsers (so that a
// file the game would refuse is refused here, naming the file and the place), posing skeletons the way the
// game plays them, and drawing onto a software surface saved as PNG. Sheet pixels have y pointing up from
// the bottom edge, like the world.

#include "engine/core/Affine2.hpp"
#include "engine/render/Geometry.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Shape.hpp"
#include "engine/skeleton/Skeleton.hpp"
#include "engine/skeleton/SkeletonData.hpp"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace artpreview {

/// Everything found wrong, one line each, naming the file.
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

using SpriteSet = std::map<std::string, eng::VectorSprite>;

/// The skeleton, or null with its errors added to `problems`.
std::shared_ptr<const eng::SkeletonData> LoadSkeleton(const std::string& path, Problems& problems);
/// Reads `folder`/<name>.json for every name; a sprite whose "name" differs from its file is a problem.
SpriteSet LoadSprites(const std::string& folder, std::span<const char* const> names, Problems& problems);

/// Skeleton space to sheet pixels: the skeleton's origin at `origin`, `pixelsPerUnit` pixels a unit.
eng::Affine2 Place(eng::Vector2 origin, float pixelsPerUnit, float flipX = 1);
void DrawSkeleton(eng::Tessellator& tessellator, const eng::Skeleton& skeleton, const eng::Affine2& place);
/// A fresh skeleton in `skin` (null: the default skin alone) at one moment of an animation, stepped at 60 Hz
/// as the game's playback would, so that completions and loops go the way they go in a running game.
eng::Skeleton Pose(const std::shared_ptr<const eng::SkeletonData>& data, const char* skin,
                   const Moment& moment);
/// Bounds, in the skeleton's space, of what it shows (each shape's box mapped through its bone: a little
/// loose for rotated shapes, exact for the rest); nullopt when nothing shows.
std::optional<eng::Rect> ShownBounds(const eng::Skeleton& skeleton);

eng::Shape Card(eng::Vector2 center, eng::Vector2 size, eng::Color fill);
eng::Shape Stroke(std::vector<eng::Vector2> points, float width, eng::Color color);
/// The sprite at `place`, with its bounds and a small cross at its origin drawn over it in magenta, so that
/// the size and the origin the game places can be judged.
void DrawMarkedSprite(eng::Tessellator& tessellator, const eng::VectorSprite& sprite,
                      const eng::Affine2& place);

/// A 1000 x 1000 picture of one sprite or one posed skeleton (give one, the other null), scaled to fill it
/// with its origin marked, for a look at details a sheet draws too small.
void Closeup(const eng::VectorSprite* sprite, const eng::Skeleton* skeleton, const std::string& path,
             Problems& problems);

/// Draws the mesh onto a fresh surface of that size and writes it out.
bool Save(const eng::Mesh& mesh, eng::PixelSize size, eng::Color background, const std::string& path,
          Problems& problems);

} // namespace artpreview
