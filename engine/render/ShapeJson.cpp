#include "engine/render/ShapeJson.hpp"

#include "engine/core/Hex.hpp"
#include "engine/core/JsonReader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace eng {

namespace {

using Json = nlohmann::json;

struct KindInfo {
    ShapeKind m_kind;
    const char* m_name;
    /// Every key the kind takes, "kind" included; anything else is an error.
    std::vector<std::string_view> m_keys;
};

const std::vector<KindInfo>& Kinds() {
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

std::string Child(std::string_view path, std::string_view key) {
    return std::string(path) + "/" + JsonPointerSegment(key);
}
std::string Child(std::string_view path, std::size_t index) {
    return std::string(path) + "/" + std::to_string(index);
}

const char* TypeName(const Json& j) {
    if (j.is_number())
        return "a number";
    if (j.is_string())
        return "a string";
    if (j.is_boolean())
        return "true or false";
    if (j.is_array())
        return "an array";
    if (j.is_object())
        return "an object";
    return "null";
}

std::string FloatText(double v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
    return std::string(buf, res.ptr);
}

/// Collects errors while reading one document.
class Reader {
public:
    std::vector<ShapeJsonError> m_errors;

    void Fail(std::string path, std::string message) {
        m_errors.push_back({std::move(path), std::move(message)});
    }

    std::optional<float> Number(const Json& j, const std::string& path) {
        if (!j.is_number()) {
            Fail(path, std::string("expected a number, got ") + TypeName(j));
            return std::nullopt;
        }
        double v = j.get<double>();
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
            Fail(path, "number out of range");
            return std::nullopt;
        }
        return static_cast<float>(v);
    }

    std::optional<float> Positive(const Json& j, const std::string& path) {
        std::optional<float> v = Number(j, path);
        if (v && !(*v > 0)) {
            Fail(path, "must be above 0, got " + FloatText(*v));
            return std::nullopt;
        }
        return v;
    }

    std::optional<Vector2> Vec2(const Json& j, const std::string& path) {
        if (!j.is_array() || j.size() != 2) {
            Fail(path,
                 std::string("expected [x, y], got ") +
                     (j.is_array() ? "an array of " + std::to_string(j.size()) : std::string(TypeName(j))));
            return std::nullopt;
        }
        std::optional<float> x = Number(j[0], Child(path, 0));
        std::optional<float> y = Number(j[1], Child(path, 1));
        if (!x || !y)
            return std::nullopt;
        return Vector2{*x, *y};
    }

    std::optional<Vector2> PositiveVec2(const Json& j, const std::string& path) {
        std::optional<Vector2> v = Vec2(j, path);
        if (!v)
            return std::nullopt;
        bool ok = true;
        if (!(v->x > 0)) {
            Fail(Child(path, 0), "must be above 0, got " + FloatText(v->x));
            ok = false;
        }
        if (!(v->y > 0)) {
            Fail(Child(path, 1), "must be above 0, got " + FloatText(v->y));
            ok = false;
        }
        return ok ? v : std::nullopt;
    }

    std::optional<std::vector<Vector2>> Points(const Json& j, const std::string& path, std::size_t minCount) {
        if (!j.is_array()) {
            Fail(path, std::string("expected an array of [x, y] points, got ") + TypeName(j));
            return std::nullopt;
        }
        if (j.size() < minCount) {
            Fail(path, "needs at least " + std::to_string(minCount) + (minCount == 1 ? " point" : " points") +
                           ", got " + std::to_string(j.size()));
            return std::nullopt;
        }
        std::vector<Vector2> points;
        points.reserve(j.size());
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            std::optional<Vector2> p = Vec2(j[i], Child(path, i));
            if (p)
                points.push_back(*p);
            else
                ok = false;
        }
        return ok ? std::optional(std::move(points)) : std::nullopt;
    }

    std::optional<Color> ColorValue(const Json& j, const std::string& path) {
        static const char* kForms = "a colour is \"#rrggbb\", \"#rrggbbaa\", [r, g, b] or [r, g, b, a]";
        if (j.is_string()) {
            const std::string& s = j.get_ref<const std::string&>();
            bool shapeOk = (s.size() == 7 || s.size() == 9) && s[0] == '#';
            std::uint32_t value = 0;
            for (std::size_t i = 1; shapeOk && i < s.size(); ++i) {
                int digit = HexDigitValue(s[i]);
                if (digit < 0)
                    shapeOk = false;
                value = value * 16 + static_cast<std::uint32_t>(std::max(digit, 0));
            }
            if (!shapeOk) {
                Fail(path, std::string(kForms) + ", got \"" + s + "\"");
                return std::nullopt;
            }
            if (s.size() == 7)
                return Color::FromRgb(value);
            return Color::FromRgb(value >> 8, static_cast<float>(value & 0xff) / 255.0f);
        }
        if (j.is_array()) {
            if (j.size() != 3 && j.size() != 4) {
                Fail(path, std::string(kForms) + ", got an array of " + std::to_string(j.size()));
                return std::nullopt;
            }
            float ch[4] = {1, 1, 1, 1};
            bool ok = true;
            for (std::size_t i = 0; i < j.size(); ++i) {
                std::optional<float> v = Number(j[i], Child(path, i));
                if (!v) {
                    ok = false;
                } else if (*v < 0 || *v > 1) {
                    Fail(Child(path, i), "colour channels run from 0 to 1, got " + FloatText(*v));
                    ok = false;
                } else {
                    ch[i] = *v;
                }
            }
            if (!ok)
                return std::nullopt;
            return Color{ch[0], ch[1], ch[2], ch[3]};
        }
        Fail(path, std::string(kForms) + ", got " + TypeName(j));
        return std::nullopt;
    }

    std::optional<bool> Bool(const Json& j, const std::string& path) {
        if (!j.is_boolean()) {
            Fail(path, std::string("expected true or false, got ") + TypeName(j));
            return std::nullopt;
        }
        return j.get<bool>();
    }

    /// A polygon must enclose an area and its edges must not cross, or ear clipping has nothing sound to cut.
    void CheckPolygon(const std::vector<Vector2>& pts, const std::string& path) {
        std::size_t n = pts.size();
        double area2 = 0, extent = 0;
        Vector2 lo = pts[0], hi = pts[0];
        for (std::size_t i = 0; i < n; ++i) {
            Vector2 a = pts[i], b = pts[(i + 1) % n];
            area2 += static_cast<double>(a.x - pts[0].x) * (b.y - pts[0].y) -
                     static_cast<double>(a.y - pts[0].y) * (b.x - pts[0].x);
            lo = {std::min(lo.x, a.x), std::min(lo.y, a.y)};
            hi = {std::max(hi.x, a.x), std::max(hi.y, a.y)};
        }
        extent = std::max(hi.x - lo.x, hi.y - lo.y);
        if (!(std::fabs(area2) > 1e-6 * extent * extent)) {
            Fail(path, "the points enclose no area");
            return;
        }
        auto orient = [](Vector2 a, Vector2 b, Vector2 c) {
            double v =
                static_cast<double>(b.x - a.x) * (c.y - a.y) - static_cast<double>(b.y - a.y) * (c.x - a.x);
            return (v > 0) - (v < 0);
        };
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 2; j < n; ++j) {
                if (i == 0 && j == n - 1)
                    continue; // neighbours through the closing edge
                Vector2 a = pts[i], b = pts[(i + 1) % n], c = pts[j], d = pts[(j + 1) % n];
                if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) {
                    Fail(path, "edge " + std::to_string(i) + " (points " + std::to_string(i) + " to " +
                                   std::to_string((i + 1) % n) + ") crosses edge " + std::to_string(j) +
                                   " (points " + std::to_string(j) + " to " + std::to_string((j + 1) % n) +
                                   ")");
                    return;
                }
            }
        }
    }

    Shape ReadShape(const Json& j, const std::string& path) {
        Shape shape;
        if (!j.is_object()) {
            Fail(path, std::string("a shape is an object, got ") + TypeName(j));
            return shape;
        }
        auto kindIt = j.find("kind");
        if (kindIt == j.end()) {
            Fail(path, "missing \"kind\"");
            return shape;
        }
        std::string kindPath = Child(path, "kind");
        const KindInfo* info = nullptr;
        if (kindIt->is_string()) {
            const std::string& name = kindIt->get_ref<const std::string&>();
            for (const KindInfo& k : Kinds())
                if (name == k.m_name)
                    info = &k;
            if (!info) {
                Fail(kindPath,
                     "unknown kind \"" + name + "\" (polygon, circle, ellipse, roundrect or polyline)");
                return shape;
            }
        } else {
            Fail(kindPath, std::string("expected a string, got ") + TypeName(*kindIt));
            return shape;
        }
        shape.m_kind = info->m_kind;

        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (std::find(info->m_keys.begin(), info->m_keys.end(), key) != info->m_keys.end())
                continue;
            std::string allowed;
            for (std::string_view k : info->m_keys)
                if (k != "kind")
                    allowed += (allowed.empty() ? "" : ", ") + std::string(k);
            Fail(Child(path, key),
                 "unknown key \"" + key + "\" for a " + info->m_name + " (it takes " + allowed + ")");
        }

        auto optional = [&](const char* key) -> const Json* {
            auto f = j.find(key);
            return f == j.end() ? nullptr : &*f;
        };
        auto required = [&](const char* key) -> const Json* {
            const Json* v = optional(key);
            if (!v)
                Fail(path, std::string("a ") + info->m_name + " needs \"" + key + "\"");
            return v;
        };

        if (const Json* v = optional("fill"))
            if (auto c = ColorValue(*v, Child(path, "fill")))
                shape.m_fill = *c;
        if (shape.m_kind != ShapeKind::Polyline) {
            if (const Json* v = optional("filled"))
                if (auto b = Bool(*v, Child(path, "filled")))
                    shape.m_filled = *b;
            if (const Json* v = optional("outline"))
                if (auto c = ColorValue(*v, Child(path, "outline")))
                    shape.m_outline = *c;
            if (const Json* v = optional("outlineWidth")) {
                std::string at = Child(path, "outlineWidth");
                if (auto w = Number(*v, at)) {
                    if (*w < 0)
                        Fail(at, "must be 0 or more, got " + FloatText(*w));
                    else
                        shape.m_outlineWidth = *w;
                }
            }
        }
        if (shape.m_kind == ShapeKind::Circle || shape.m_kind == ShapeKind::Ellipse ||
            shape.m_kind == ShapeKind::RoundRect)
            if (const Json* v = optional("center"))
                if (auto c = Vec2(*v, Child(path, "center")))
                    shape.m_center = *c;

        switch (shape.m_kind) {
        case ShapeKind::Polygon:
            if (const Json* v = required("points")) {
                std::string at = Child(path, "points");
                if (auto pts = Points(*v, at, 3)) {
                    shape.m_points = std::move(*pts);
                    CheckPolygon(shape.m_points, at);
                }
            }
            break;
        case ShapeKind::Polyline:
            if (const Json* v = required("points"))
                if (auto pts = Points(*v, Child(path, "points"), 1))
                    shape.m_points = std::move(*pts);
            if (const Json* v = optional("width"))
                if (auto w = Positive(*v, Child(path, "width")))
                    shape.m_strokeWidth = *w;
            break;
        case ShapeKind::Circle:
            if (const Json* v = required("radius"))
                if (auto r = Positive(*v, Child(path, "radius")))
                    shape.m_radius = *r;
            break;
        case ShapeKind::Ellipse:
            if (const Json* v = required("radii"))
                if (auto r = PositiveVec2(*v, Child(path, "radii")))
                    shape.m_radii = *r;
            break;
        case ShapeKind::RoundRect: {
            bool sizeOk = false;
            if (const Json* v = required("size"))
                if (auto s = PositiveVec2(*v, Child(path, "size"))) {
                    shape.m_size = *s;
                    sizeOk = true;
                }
            if (const Json* v = optional("corner")) {
                std::string at = Child(path, "corner");
                if (auto r = Number(*v, at)) {
                    float most = std::min(shape.m_size.x, shape.m_size.y) * 0.5f;
                    if (*r < 0)
                        Fail(at, "must be 0 or more, got " + FloatText(*r));
                    else if (sizeOk && *r > most)
                        Fail(at, "must be at most half the shorter side (" + FloatText(most) + "), got " +
                                     FloatText(*r));
                    else
                        shape.m_cornerRadius = *r;
                }
            } else if (sizeOk && shape.m_cornerRadius > std::min(shape.m_size.x, shape.m_size.y) * 0.5f) {
                Fail(path, "the default \"corner\" of " + FloatText(shape.m_cornerRadius) +
                               " is more than half the shorter side; give one");
            }
            break;
        }
        }
        return shape;
    }

    std::vector<Shape> ReadShapes(const Json& j, const std::string& path, bool needOne) {
        std::vector<Shape> shapes;
        if (!j.is_array()) {
            Fail(path, std::string("expected an array of shapes, got ") + TypeName(j));
            return shapes;
        }
        if (needOne && j.empty())
            Fail(path, "needs at least one shape");
        shapes.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            shapes.push_back(ReadShape(j[i], Child(path, i)));
        return shapes;
    }

    VectorSprite ReadSprite(const Json& j, const std::string& path) {
        VectorSprite sprite;
        if (!j.is_object()) {
            Fail(path, std::string("a vector sprite is an object, got ") + TypeName(j));
            return sprite;
        }
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "name" && it.key() != "shapes")
                Fail(Child(path, it.key()),
                     "unknown key \"" + it.key() + "\" for a vector sprite (it takes name, shapes)");
        if (auto it = j.find("name"); it != j.end()) {
            if (it->is_string())
                sprite.m_name = it->get<std::string>();
            else
                Fail(Child(path, "name"), std::string("expected a string, got ") + TypeName(*it));
        }
        if (auto it = j.find("shapes"); it != j.end())
            sprite.m_shapes = ReadShapes(*it, Child(path, "shapes"), true);
        else
            Fail(path, "a vector sprite needs \"shapes\"");
        sprite.m_bounds = ComputeBounds(sprite.m_shapes);
        return sprite;
    }
};

template <class T, class F> ShapeJsonResult<T> Read(std::string_view path, F&& read) {
    Reader reader;
    ShapeJsonResult<T> result;
    try {
        result.m_value = read(reader, std::string(path));
    } catch (const nlohmann::json::exception& e) {
        // every access above is checked first; this only turns a missed case into an error, never a throw
        reader.Fail(std::string(path), std::string("unreadable value: ") + e.what());
    }
    result.m_errors = std::move(reader.m_errors);
    return result;
}

Json NumberJson(float v) {
    // the shortest text that reads back to the same float, so 0.1f is written 0.1 and not 0.10000000149
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    return d;
}

Json Vec2Json(Vector2 v) {
    return Json::array({NumberJson(v.x), NumberJson(v.y)});
}

} // namespace

std::string ShapeJsonError::ToString() const {
    return (m_path.empty() ? std::string("/") : m_path) + ": " + m_message;
}

const char* ShapeKindName(ShapeKind kind) {
    for (const KindInfo& k : Kinds())
        if (k.m_kind == kind)
            return k.m_name;
    return "polygon";
}

ShapeJsonResult<Shape> ShapeFromJson(const nlohmann::json& json, std::string_view path) {
    return Read<Shape>(path, [&](Reader& r, const std::string& p) { return r.ReadShape(json, p); });
}

ShapeJsonResult<std::vector<Shape>> ShapesFromJson(const nlohmann::json& json, std::string_view path) {
    return Read<std::vector<Shape>>(
        path, [&](Reader& r, const std::string& p) { return r.ReadShapes(json, p, false); });
}

ShapeJsonResult<VectorSprite> VectorSpriteFromJson(const nlohmann::json& json, std::string_view path) {
    return Read<VectorSprite>(path, [&](Reader& r, const std::string& p) { return r.ReadSprite(json, p); });
}

ShapeJsonResult<Color> ColorFromJson(const nlohmann::json& json, std::string_view path) {
    return Read<Color>(
        path, [&](Reader& r, const std::string& p) { return r.ColorValue(json, p).value_or(Color{}); });
}

nlohmann::json ColorToJson(Color color) {
    const float ch[4] = {color.r, color.g, color.b, color.a};
    bool whole = true;
    std::uint32_t value = 0;
    for (float c : ch) {
        float scaled = c * 255.0f;
        float rounded = std::round(scaled);
        // a channel read from hex comes back as k / 255 exactly, so it must read back to the same float
        whole = whole && c >= 0 && c <= 1 && static_cast<float>(rounded) / 255.0f == c;
        value = value * 256 + static_cast<std::uint32_t>(std::clamp(rounded, 0.0f, 255.0f));
    }
    if (!whole)
        return Json::array(
            {NumberJson(color.r), NumberJson(color.g), NumberJson(color.b), NumberJson(color.a)});
    static const char* kHex = "0123456789abcdef";
    int digits = color.a == 1 ? 6 : 8;
    if (digits == 6)
        value >>= 8;
    std::string text(static_cast<std::size_t>(digits + 1), '#');
    for (int i = digits; i >= 1; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kHex[value & 0xf];
    return text;
}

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
            j["width"] = NumberJson(shape.m_strokeWidth);
        break;
    }
    case ShapeKind::Circle:
        j["center"] = Vec2Json(shape.m_center);
        j["radius"] = NumberJson(shape.m_radius);
        break;
    case ShapeKind::Ellipse:
        j["center"] = Vec2Json(shape.m_center);
        j["radii"] = Vec2Json(shape.m_radii);
        break;
    case ShapeKind::RoundRect:
        j["center"] = Vec2Json(shape.m_center);
        j["size"] = Vec2Json(shape.m_size);
        j["corner"] = NumberJson(shape.m_cornerRadius);
        break;
    }
    j["fill"] = ColorToJson(shape.m_fill);
    if (shape.m_kind != ShapeKind::Polyline) {
        if (!shape.m_filled)
            j["filled"] = false;
        if (shape.m_outlineWidth != 0 || shape.m_outline != Color::Black())
            j["outline"] = ColorToJson(shape.m_outline);
        if (shape.m_outlineWidth != 0)
            j["outlineWidth"] = NumberJson(shape.m_outlineWidth);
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
    if (!sprite.m_name.empty())
        j["name"] = sprite.m_name;
    j["shapes"] = ShapesToJson(sprite.m_shapes);
    return j;
}

} // namespace eng
