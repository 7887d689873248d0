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
// Errors name the place as a JSON pointer ("/shapes/2/radius"), prefixed by the path the caller gives for
// where the value sits in its file. Reading never throws; it returns every error it found.

#include "engine/core/Math.hpp"
#include "engine/render/Shape.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct ShapeJsonError {
    /// JSON pointer of the offending value; empty for the value passed in itself.
    std::string m_path;
    std::string m_message;
    /// "path: message", with "/" standing for an empty path.
    std::string ToString() const;
};

/// What a read gives back: m_value is only meaningful when Ok().
template <class T> struct [[nodiscard]] ShapeJsonResult {
    T m_value{};
    std::vector<ShapeJsonError> m_errors;

    bool Ok() const { return m_errors.empty(); }
    /// Every error on its own line, for logs and tool output.
    std::string ErrorText() const {
        std::string text;
        for (const ShapeJsonError& e : m_errors) {
            if (!text.empty())
                text += '\n';
            text += e.ToString();
        }
        return text;
    }
};

/// `path` is where `json` sits in its document, so that errors point into the whole file.
[[nodiscard]] ShapeJsonResult<Shape> ShapeFromJson(const nlohmann::json& json, std::string_view path = "");
/// An array of shapes, drawn in order.
[[nodiscard]] ShapeJsonResult<std::vector<Shape>> ShapesFromJson(const nlohmann::json& json,
                                                                 std::string_view path = "");
/// A sprite with its bounds computed from its shapes.
[[nodiscard]] ShapeJsonResult<VectorSprite> VectorSpriteFromJson(const nlohmann::json& json,
                                                                 std::string_view path = "");
/// A colour in any of the forms above.
[[nodiscard]] ShapeJsonResult<Color> ColorFromJson(const nlohmann::json& json, std::string_view path = "");

/// The shape in the format above, with only the keys its kind takes; keys at their default are left out
/// where the format allows. Numbers are written in their shortest form that reads back to the same float.
nlohmann::json ShapeToJson(const Shape& shape);
nlohmann::json ShapesToJson(const std::vector<Shape>& shapes);
nlohmann::json VectorSpriteToJson(const VectorSprite& sprite);
/// "#rrggbb" or "#rrggbbaa" when every channel is a whole number of 255ths, else [r, g, b, a].
nlohmann::json ColorToJson(Color color);

/// The "kind" name of a shape kind ("polygon", "circle", "ellipse", "roundrect", "polyline").
const char* ShapeKindName(ShapeKind kind);

} // namespace eng
