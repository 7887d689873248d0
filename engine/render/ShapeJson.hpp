#pragma once
// Shapes and vector sprites as JSON, read for content and written back by level tools.
//
// A shape is an object with a "kind" and the keys of that kind; every other key is an error:
//
//   { "kind": "polygon",   "points": [[0, 0], [1, 0], [0, 1]] }      // at least 3 points, simple outline
//   { "kind": "circle",    "center": [0, 1], "radius": 0.5 }          // radius above 0
//   { "kind": "ellipse",   "center": [0, 0], "radii": [1, 0.5] }      // both radii above 0
//   { "kind": "roundrect", "center": [0, 0], "size": [2, 1],          // full width and height, above 0
//                          "corner": 0.2 }                            // 0 up to half the shorter side
//   { "kind": "polyline",  "points": [[0, 0], [1, 1]], "width": 0.1 } // one point draws a dot; width above 0
//
// Keys every kind takes:
//   "fill"          colour; for a polyline the stroke colour. Default white.
// Keys every kind but polyline takes:
//   "filled"        true or false, default true (false draws the outline alone)
//   "outline"       colour of the outline, default black
//   "outlineWidth"  0 or more, default 0 (no outline); the outline is centred on the shape's edge
// Optional with defaults: "center" [0, 0]; "corner" 0.1; "width" 0.1. The rest are required.
//
// Colours are "#rrggbb", "#rrggbbaa" (hex digits, either case) or [r, g, b] / [r, g, b, a] with every
// channel a number from 0 to 1. Points and sizes are [x, y] arrays of numbers, in the artwork's local
// units with y pointing up.
//
// A vector sprite is { "name": "door", "shapes": [ <shape>, ... ] }: "name" optional, at least one shape.
// Its bounds are computed from the shapes, never read.
//
// Everything is read through a JsonReader: errors are "source: /shapes/2/radius: message", a sprite file
// with a key repeated in one object is refused like any other document, and reading never throws; it
// reports every error it found.

#include "engine/core/JsonReader.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Result.hpp"
#include "engine/render/Shape.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// Readers for a value inside a larger document: each reports at `reader`'s current place, says whether
/// the value was usable and leaves `out` alone when it was not.
bool ReadShape(JsonReader& reader, const nlohmann::json& json, Shape& out);
/// An array of shapes, drawn in order.
bool ReadShapes(JsonReader& reader, const nlohmann::json& json, std::vector<Shape>& out);
/// A sprite with its bounds computed from its shapes.
bool ReadVectorSprite(JsonReader& reader, const nlohmann::json& json, VectorSprite& out);

/// The same for a whole value; `source` (a file name, or empty) starts every error.
[[nodiscard]] Result<Shape> ShapeFromJson(const nlohmann::json& json, std::string source = "");
[[nodiscard]] Result<std::vector<Shape>> ShapesFromJson(const nlohmann::json& json, std::string source = "");
[[nodiscard]] Result<VectorSprite> VectorSpriteFromJson(const nlohmann::json& json, std::string source = "");
/// A colour in any of the forms above (JsonReader::Colour).
[[nodiscard]] Result<Color> ColorFromJson(const nlohmann::json& json, std::string source = "");
/// A sprite file's text: parsed strictly, then read.
[[nodiscard]] Result<VectorSprite> ParseVectorSprite(std::string_view text, std::string source);

/// The shape in the format above, with only the keys its kind takes; keys at their default are left out
/// where the format allows. Numbers are written in their shortest form that reads back to the same float.
nlohmann::json ShapeToJson(const Shape& shape);
nlohmann::json ShapesToJson(const std::vector<Shape>& shapes);
nlohmann::json VectorSpriteToJson(const VectorSprite& sprite);
// Colours are written by ColorToJson (engine/core/JsonReader.hpp): exactly, so they read back the same.

/// The "kind" name of a shape kind ("polygon", "circle", "ellipse", "roundrect", "polyline").
const char* ShapeKindName(ShapeKind kind);

} // namespace eng
