#pragma once
// The asset kind "sprite": a vector sprite file `<name>.json` in the format of engine/render/ShapeJson.hpp,
// read like every other document (a key repeated in one object is an error). Fields of type
// std::shared_ptr<const VectorSprite> name one with {"asset": "sprites/door"}.

namespace eng {

/// Registers the asset kinds of this module ("sprite"). Frame thread, at start-up.
void RegisterRenderAssets();

} // namespace eng
