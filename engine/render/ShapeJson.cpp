/*
 * Turns JSON into shapes and vector sprites and back again, checking the artwork on the way in.
 * One ShapeReader walks the document from sprite to shape list to shape to point, and reports what
 * it finds to a shared JsonReader, which gathers the errors. Most checks carry on after a mistake,
 * so one run can report several, and success is judged by whether the error count grew. Results
 * are built in locals and handed over only when they are complete, so a failed read leaves the
 * caller's value as it was. Writing needs no reader and leaves out values that equal the defaults.
 */
#include "engine/render/ShapeJson.hpp"

#include "engine/core/JsonReader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace eng {

namespace {

using Json = nlohmann::json;

// One row per kind, tying the enum value to its JSON name and its keys. Reading and writing both
// use this table, so a new kind needs a row here as well as a case in the switches of ReadShape
// and ShapeToJson.
struct KindInfo {
    ShapeKind m_kind;
    const char* m_name;
    /// Every key the kind takes, "kind" included; anything else is an error.
    std::vector<std::string_view> m_keys;
};

const std::vector<KindInfo>& Kinds() {
    // Built on the first call and never changed afterwards, so ReadShape may keep a pointer to a
    // row. The string views point at literals, which live as long as the program.
    static const std::vector<KindInfo> kinds = {
        {ShapeKind::Polygon, "polygon", {"kind", "points", "fill", "filled", "outline", "outlineWidth"}},
        {ShapeKind::Circle,
         "circle",
         {"kind", "center", "radius", "fill", "filled", "outline", "outlineWidth"}},
        {ShapeKind::Ellipse,
         "ellipse",
         {"kind", "center", "radii", "fill", "filled", "outline", "outlineWidth"}},
        {ShapeKind::RoundRect,
         "roundrect",
         {"kind", "center", "size", "corner", "fill", "filled", "outline", "outlineWidth"}},
        {ShapeKind::Polyline, "polyline", {"kind", "points", "width", "fill"}},
    };
    return kinds;
}

// Prints the shortest text that reads back as the same float. The cast matters: 0.1f widened to
// double would print as 0.10000000149011612, while as a float it prints as 0.1. to_chars writes no
// terminating zero, hence the end pointer.
std::string FloatText(double v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
    return std::string(buf, res.ptr);
}

/// Reads shapes through the document's reader, so that every error carries its file and JSON pointer.
class ShapeReader {
public:
    explicit ShapeReader(JsonReader& reader) : r(reader) {}

    bool Positive(const Json& j, float& out) {
        float v = 0;
        if (!r.Number(j, v))
            return false;
        // Written as a negated comparison so that NaN is refused too, which v <= 0 would let
        // through.
        if (!(v > 0)) {
            r.Fail("must be above 0, not " + FloatText(v));
            return false;
        }
        out = v;
        return true;
    }

    bool Vec2(const Json& j, Vector2& out) {
        if (!j.is_array() || j.size() != 2) {
            r.Fail("expected [x, y], not " + JsonDescribe(j));
            return false;
        }
        float parts[2] = {0, 0};
        bool ok = true;
        for (std::size_t i = 0; i < 2; ++i) {
            JsonReader::At at(r, i);
            // The read stands before the && so that it runs even when the first part has failed;
            // [\"a\", \"b\"] then gives an error for both elements. The same order is used in the
            // loops over points and shapes below.
            ok = r.Number(j[i], parts[i]) && ok;
        }
        if (ok)
            out = {parts[0], parts[1]};
        return ok;
    }

    // Vec2 checks the form first, then each part is tested for its sign, so [0, -1] is reported
    // twice, once per index. The caller's vector changes only when both parts pass.
    bool PositiveVec2(const Json& j, Vector2& out) {
        Vector2 v;
        if (!Vec2(j, v))
            return false;
        bool ok = true;
        const float parts[2] = {v.x, v.y};
        for (std::size_t i = 0; i < 2; ++i) {
            if (!(parts[i] > 0)) {
                JsonReader::At at(r, i);
                r.Fail("must be above 0, not " + FloatText(parts[i]));
                ok = false;
            }
        }
        if (ok)
            out = v;
        return ok;
    }

    // Checks the count before any element, so a list that is too short gives one error and its
    // points are not looked at. A caller that gets true can rely on at least minCount points.
    bool Points(const Json& j, std::size_t minCount, std::vector<Vector2>& out) {
        if (!j.is_array()) {
            r.Fail("expected an array of [x, y] points, not " + JsonDescribe(j));
            return false;
        }
        if (j.size() < minCount) {
            r.Fail("needs at least " + std::to_string(minCount) + (minCount == 1 ? " point" : " points") +
                   ", not " + std::to_string(j.size()));
            return false;
        }
        std::vector<Vector2> points(j.size());
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            JsonReader::At at(r, i);
            ok = Vec2(j[i], points[i]) && ok;
        }
        if (ok)
            out = std::move(points);
        return ok;
    }

    /// A polygon must enclose an area and its edges must not cross, or ear clipping has nothing sound to cut.
    void CheckPolygon(const std::vector<Vector2>& pts) {
        // Needs at least one point, since pts[0] is read at once; the caller runs it only after
        // Points has accepted three or more. It returns nothing: a fault shows up as a raised
        // error count, which ReadShape compares at its end.
        std::size_t n = pts.size();
        double area2 = 0, extent = 0;
        Vector2 lo = pts[0], hi = pts[0];
        for (std::size_t i = 0; i < n; ++i) {
            Vector2 a = pts[i], b = pts[(i + 1) % n];
            // Sums the cross products of neighbouring corners, which gives twice the signed area.
            // Measuring from pts[0] keeps the products small for artwork far from the origin. The
            // square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2, and the opposite winding
            // gives -2.
            area2 += static_cast<double>(a.x - pts[0].x) * (b.y - pts[0].y) -
                     static_cast<double>(a.y - pts[0].y) * (b.x - pts[0].x);
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y)};
            hi = {std::max(hi.x, a.x), std::max(hi.y, a.y)};
        }
        extent = std::max(hi.x - lo.x, hi.y - lo.y);
        // The limit grows with the square of the longer side, so tiny and huge artwork are judged
        // alike, and fabs accepts either winding. Points that all coincide give 0 > 0, which is
        // false, and fail here. So does an even bow tie such as (0,0), (1,1), (1,0), (0,1), whose
        // halves cancel: it is reported as having no area, not as crossing.
        if (!(std::fabs(area2) > 1e-6 * extent * extent)) {
            r.Fail("the points enclose no area");
            return;
        }
        // Which side of the line from a to b the point c lies on: 1 for left, -1 for right, 0 for
        // on the line, with y pointing up.
        auto orient = [](Vector2 a, Vector2 b, Vector2 c) {
            double v =
                static_cast<double>(b.x - a.x) * (c.y - a.y) - static_cast<double>(b.y - a.y) * (c.x - a.x);
            return (v > 0) - (v < 0);
        };
        for (std::size_t i = 0; i < n; ++i) {
            // Starts two edges on, because edge i + 1 shares a corner with edge i. Each pair is
            // met once, so the work grows with the square of the point count; a triangle has no
            // pair left to test.
            for (std::size_t j = i + 2; j < n; ++j) {
                if (i == 0 && j == n - 1)
                    continue; // neighbours through the closing edge
                Vector2 a = pts[i], b = pts[(i + 1) % n], c = pts[j], d = pts[(j + 1) % n];
                // Two edges cross when the ends of each lie on opposite sides of the other, which
                // makes both products -1. A product of 0, where an end lies on the other edge's
                // line, does not count as a crossing. The first crossing found ends the search.
                if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) {
                    r.Fail("edge " + std::to_string(i) + " (points " + std::to_string(i) + " to " +
                           std::to_string((i + 1) % n) + ") crosses edge " + std::to_string(j) + " (points " +
                           std::to_string(j) + " to " + std::to_string((j + 1) % n) + ")");
                    return;
                }
            }
        }
    }

    bool ReadShape(const Json& j, Shape& out) {
        // The reader may already hold errors from earlier shapes, so this shape is judged by the
        // growth of the count and not by whether there are errors at all.
        const std::size_t errorsBefore = r.ErrorCount();
        Shape shape;
        if (!j.is_object()) {
            r.Fail("a shape is an object, not " + JsonDescribe(j));
            return false;
        }
        auto kindIt = j.find("kind");
        if (kindIt == j.end()) {
            r.Fail("missing \"kind\"");
            return false;
        }
        // The kind decides which keys are legal and which are needed, so without a known one the
        // read stops here instead of reporting errors that would only follow from it.
        const KindInfo* info = nullptr;
        {
            JsonReader::At at(r, "kind");
            if (!kindIt->is_string()) {
                r.Fail("expected a string, not " + JsonDescribe(*kindIt));
                return false;
            }
            const std::string& name = kindIt->get_ref<const std::string&>();
            for (const KindInfo& k : Kinds())
                if (name == k.m_name)
                    info = &k;
            if (!info) {
                r.Fail("unknown kind " + JsonQuote(name) +
                       " (polygon, circle, ellipse, roundrect or polyline)");
                return false;
            }
        }
        shape.m_kind = info->m_kind;

        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (std::find(info->m_keys.begin(), info->m_keys.end(), key) != info->m_keys.end())
                continue;
            // The list in the message leaves out \"kind\", which has been read by now. For a
            // polyline it says: points, width, fill.
            std::string allowed;
            for (std::string_view k : info->m_keys)
                if (k != "kind")
                    allowed += (allowed.empty() ? "" : ", ") + std::string(k);
            r.FailAt(key, "unknown key " + JsonQuote(key) + " for a " + info->m_name + " (it takes " +
                              allowed + ")");
        }

        // Reports a missing key against the shape itself, as there is no value to point at.
        // Callers skip the read when it returns false.
        auto required = [&](const char* key) {
            if (j.contains(key))
                return true;
            r.Fail(std::string("a ") + info->m_name + " needs \"" + key + "\"");
            return false;
        };

        r.Optional(j, "fill", [&](const Json& v) { return r.Colour(v, shape.m_fill); });
        // A polyline has no such keys in the table, so they have been reported as unknown above
        // and must not be read here.
        if (shape.m_kind != ShapeKind::Polyline) {
            r.Optional(j, "filled", [&](const Json& v) { return r.Bool(v, shape.m_filled); });
            r.Optional(j, "outline", [&](const Json& v) { return r.Colour(v, shape.m_outline); });
            r.Optional(j, "outlineWidth", [&](const Json& v) {
                float w = 0;
                if (!r.Number(v, w))
                    return false;
                if (w < 0) {
                    r.Fail("must be 0 or more, not " + FloatText(w));
                    return false;
                }
                shape.m_outlineWidth = w;
                return true;
            });
        }
        if (shape.m_kind == ShapeKind::Circle || shape.m_kind == ShapeKind::Ellipse ||
            shape.m_kind == ShapeKind::RoundRect)
            r.Optional(j, "center", [&](const Json& v) { return Vec2(v, shape.m_center); });

        switch (shape.m_kind) {
        case ShapeKind::Polygon:
            if (required("points"))
                r.Optional(j, "points", [&](const Json& v) {
                    if (!Points(v, 3, shape.m_points))
                        return false;
                    // Safe to call only once Points has filled the list. The true returned below
                    // does not mean the polygon is sound; that is left to the error count.
                    CheckPolygon(shape.m_points);
                    return true;
                });
            break;
        case ShapeKind::Polyline:
            // A single point is enough for a stroke, unlike the three a polygon needs. Without
            // \"width\" the shape keeps its default stroke width of 0.1.
            if (required("points"))
                r.Optional(j, "points", [&](const Json& v) { return Points(v, 1, shape.m_points); });
            r.Optional(j, "width", [&](const Json& v) { return Positive(v, shape.m_strokeWidth); });
            break;
        case ShapeKind::Circle:
            if (required("radius"))
                r.Optional(j, "radius", [&](const Json& v) { return Positive(v, shape.m_radius); });
            break;
        case ShapeKind::Ellipse:
            if (required("radii"))
                r.Optional(j, "radii", [&](const Json& v) { return PositiveVec2(v, shape.m_radii); });
            break;
        case ShapeKind::RoundRect: {
            // Stays false when the size is missing or bad. shape.m_size then still holds its
            // default of 1 by 1, and comparing the corner with half of that would add a misleading
            // second error.
            bool sizeOk = false;
            if (required("size"))
                sizeOk = r.Optional(j, "size", [&](const Json& v) { return PositiveVec2(v, shape.m_size); });
            // The largest radius at which two corners still fit along the shorter side: a size of
            // [2, 0.15] allows 0.075. Leaving \"corner\" out is then an error as well, because the
            // default of 0.1 is larger.
            const float most = std::min(shape.m_size.x, shape.m_size.y) * 0.5f;
            if (j.contains("corner")) {
                r.Optional(j, "corner", [&](const Json& v) {
                    float c = 0;
                    if (!r.Number(v, c))
                        return false;
                    if (c < 0) {
                        r.Fail("must be 0 or more, not " + FloatText(c));
                        return false;
                    }
                    if (sizeOk && c > most) {
                        r.Fail("must be at most half the shorter side (" + FloatText(most) + "), not " +
                               FloatText(c));
                        return false;
                    }
                    shape.m_cornerRadius = c;
                    return true;
                });
            } else if (sizeOk && shape.m_cornerRadius > most) {
                r.Fail("the default \"corner\" of " + FloatText(shape.m_cornerRadius) +
                       " is more than half the shorter side; give one");
            }
            break;
        }
        }
        // Catches faults from every step above, including those whose return value was ignored,
        // such as unknown keys and a crossing polygon.
        if (r.ErrorCount() != errorsBefore)
            return false;
        out = std::move(shape);
        return true;
    }

    // needOne separates the two uses: a sprite must hold at least one shape, while a bare list may
    // be empty and then reads as an empty vector.
    bool ReadShapes(const Json& j, bool needOne, std::vector<Shape>& out) {
        if (!j.is_array()) {
            r.Fail("expected an array of shapes, not " + JsonDescribe(j));
            return false;
        }
        if (needOne && j.empty()) {
            r.Fail("needs at least one shape");
            return false;
        }
        std::vector<Shape> shapes(j.size());
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            // Puts the index into the error position while this shape is read. A bad shape does
            // not stop the loop, so later shapes are checked too.
            JsonReader::At at(r, i);
            ok = ReadShape(j[i], shapes[i]) && ok;
        }
        if (ok)
            out = std::move(shapes);
        return ok;
    }

    bool ReadSprite(const Json& j, VectorSprite& out) {
        const std::size_t errorsBefore = r.ErrorCount();
        VectorSprite sprite;
        if (!j.is_object()) {
            r.Fail("a vector sprite is an object, not " + JsonDescribe(j));
            return false;
        }
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "name" && it.key() != "shapes")
                r.FailAt(it.key(), "unknown key " + JsonQuote(it.key()) +
                                       " for a vector sprite (it takes name, shapes)");
        r.Optional(j, "name", [&](const Json& v) { return r.String(v, sprite.m_name); });
        if (!j.contains("shapes"))
            r.Fail("a vector sprite needs \"shapes\"");
        r.Optional(j, "shapes", [&](const Json& v) { return ReadShapes(v, true, sprite.m_shapes); });
        if (r.ErrorCount() != errorsBefore)
            return false;
        // Comes after the error check, since the bounds are only worth computing from a full list.
        // They are not a JSON key: a \"bounds\" entry would be refused as unknown.
        sprite.m_bounds = ComputeBounds(sprite.m_shapes);
        out = std::move(sprite);
        return true;
    }

private:
    JsonReader& r;
};

// Runs one read with a reader of its own, for callers that have parsed JSON but no reader to
// gather errors in. The source is the name the errors carry; it is not opened or parsed here.
template <class T, class F> Result<T> ReadWhole(std::string source, F&& read) {
    JsonReader reader(std::move(source));
    T value{};
    ShapeReader shapes(reader);
    // Asks the reader as well as the return value, so an error that was only recorded still turns
    // the result into a failure.
    if (!read(shapes, value) || reader.HasErrors())
        return reader.TakeFailure();
    return value;
}

Json Vec2Json(Vector2 v) {
    return Json::array({FloatJson(v.x), FloatJson(v.y)});
}

} // namespace

const char* ShapeKindName(ShapeKind kind) {
    for (const KindInfo& k : Kinds())
        if (k.m_kind == kind)
            return k.m_name;
    // Reached only for a value outside the table; callers get a usable string, never null.
    return "polygon";
}

bool ReadShape(JsonReader& reader, const Json& json, Shape& out) {
    // The ShapeReader is a temporary that holds just a reference, so the errors stay in the
    // caller's reader and add to those already there.
    return ShapeReader(reader).ReadShape(json, out);
}

bool ReadShapes(JsonReader& reader, const Json& json, std::vector<Shape>& out) {
    return ShapeReader(reader).ReadShapes(json, false, out);
}

bool ReadVectorSprite(JsonReader& reader, const Json& json, VectorSprite& out) {
    return ShapeReader(reader).ReadSprite(json, out);
}

Result<Shape> ShapeFromJson(const Json& json, std::string source) {
    return ReadWhole<Shape>(std::move(source),
                            [&](ShapeReader& r, Shape& out) { return r.ReadShape(json, out); });
}

Result<std::vector<Shape>> ShapesFromJson(const Json& json, std::string source) {
    return ReadWhole<std::vector<Shape>>(std::move(source), [&](ShapeReader& r, std::vector<Shape>& out) {
        return r.ReadShapes(json, false, out);
    });
}

Result<VectorSprite> VectorSpriteFromJson(const Json& json, std::string source) {
    return ReadWhole<VectorSprite>(
        std::move(source), [&](ShapeReader& r, VectorSprite& out) { return r.ReadSprite(json, out); });
}

Result<VectorSprite> ParseVectorSprite(std::string_view text, std::string source) {
    JsonReader reader(std::move(source));
    std::optional<Json> doc = reader.Parse(text);
    VectorSprite sprite;
    // The test for an empty document comes first, so a failed parse is never dereferenced; both
    // failures leave through the same reader.
    if (!doc || !ShapeReader(reader).ReadSprite(*doc, sprite))
        return reader.TakeFailure();
    return sprite;
}

Result<Color> ColorFromJson(const Json& json, std::string source) {
    JsonReader reader(std::move(source));
    Color colour;
    if (!reader.Colour(json, colour))
        return reader.TakeFailure();
    return colour;
}

// Writes only keys that the table lists for the kind, so fields belonging to other kinds are
// dropped. A value left out below is one that ReadShape fills with the same default.
nlohmann::json ShapeToJson(const Shape& shape) {
    Json j = Json::object();
    j["kind"] = ShapeKindName(shape.m_kind);
    switch (shape.m_kind) {
    case ShapeKind::Polygon:
    case ShapeKind::Polyline: {
        Json points = Json::array();
        for (Vector2 p : shape.m_points)
            points.push_back(Vec2Json(p));
        j["points"] = std::move(points);
        if (shape.m_kind == ShapeKind::Polyline)
            j["width"] = FloatJson(shape.m_strokeWidth);
        break;
    }
    case ShapeKind::Circle:
        j["center"] = Vec2Json(shape.m_center);
        j["radius"] = FloatJson(shape.m_radius);
        break;
    case ShapeKind::Ellipse:
        j["center"] = Vec2Json(shape.m_center);
        j["radii"] = Vec2Json(shape.m_radii);
        break;
    case ShapeKind::RoundRect:
        j["center"] = Vec2Json(shape.m_center);
        j["size"] = Vec2Json(shape.m_size);
        j["corner"] = FloatJson(shape.m_cornerRadius);
        break;
    }
    j["fill"] = ColorToJson(shape.m_fill);
    if (shape.m_kind != ShapeKind::Polyline) {
        if (!shape.m_filled)
            j["filled"] = false;
        // A coloured outline of width 0 is not drawn, but its colour is kept so that it survives
        // saving. Black with width 0 writes neither key; black with width 2 writes both.
        if (shape.m_outlineWidth != 0 || shape.m_outline != Color::Black())
            j["outline"] = ColorToJson(shape.m_outline);
        if (shape.m_outlineWidth != 0)
            j["outlineWidth"] = FloatJson(shape.m_outlineWidth);
    }
    return j;
}

nlohmann::json ShapesToJson(const std::vector<Shape>& shapes) {
    Json j = Json::array();
    for (const Shape& s : shapes)
        j.push_back(ShapeToJson(s));
    return j;
}

nlohmann::json VectorSpriteToJson(const VectorSprite& sprite) {
    Json j = Json::object();
    // An unnamed sprite gets no \"name\" key, which reads back as an empty name. The bounds are
    // not written, because ReadSprite computes them again from the shapes.
    if (!sprite.m_name.empty())
        j["name"] = sprite.m_name;
    j["shapes"] = ShapesToJson(sprite.m_shapes);
    return j;
}

} // namespace eng
