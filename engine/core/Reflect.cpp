#include "engine/core/Reflect.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Hex.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace eng {

void FieldLoadContext::Fail(const std::string& message) {
    m_errors.push_back(Where() + ": " + message);
}

std::string FieldLoadContext::Where() const {
    std::string path;
    for (auto& seg : m_path) {
        path += '/';
        path += seg;
    }
    if (path.empty())
        path = "/";
    return m_file.empty() ? path : m_file + ": " + path;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (auto& f : m_fields)
        if (f.m_name == name)
            return &f;
    return nullptr;
}

const MessageFn* TypeInfo::FindMessage(std::string_view name) const {
    auto it = m_messages.find(std::string(name));
    return it == m_messages.end() ? nullptr : &it->second;
}

std::unique_ptr<Component> TypeInfo::Create() const {
    return m_factory ? m_factory() : nullptr;
}

void TypeInfo::CloneFields(const Component& src, Component& dst, const CloneContext& ctx) const {
    auto& s = const_cast<Component&>(src);
    for (auto& f : m_fields)
        f.m_clone(f.m_adjust(&s), f.m_adjust(&dst), ctx);
}

namespace {
std::map<std::string, const TypeInfo*, std::less<>>& Types() {
    static std::map<std::string, const TypeInfo*, std::less<>> types;
    return types;
}
} // namespace

void TypeRegistry::Register(const TypeInfo& type) {
    Types()[type.Name()] = &type;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [name, t] : Types())
        out.push_back(t);
    return out;
}

namespace detail {

bool LoadNumber(const Json& j, float& out, FieldLoadContext& ctx) {
    if (!j.is_number()) {
        ctx.Fail("expected a number");
        return false;
    }
    double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
        ctx.Fail("number out of range");
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

bool LoadInt(const Json& j, int& out, FieldLoadContext& ctx) {
    if (!j.is_number_integer()) {
        ctx.Fail("expected a whole number");
        return false;
    }
    if (j.is_number_unsigned() ? j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                               : (j.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                  j.get<std::int64_t>() > std::numeric_limits<int>::max())) {
        ctx.Fail("whole number out of the 32-bit range");
        return false;
    }
    out = static_cast<int>(j.get<std::int64_t>());
    return true;
}

bool LoadFloats(const Json& j, float* out, int count, FieldLoadContext& ctx, const char* what) {
    if (!j.is_array() || static_cast<int>(j.size()) != count) {
        ctx.Fail(std::string("expected ") + what);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        ctx.Push(std::to_string(i));
        bool ok = LoadNumber(j[static_cast<std::size_t>(i)], out[i], ctx);
        ctx.Pop();
        if (!ok)
            return false;
    }
    return true;
}

void ReportMessageArgMismatch(const char* wanted, const std::any& payload) {
    Log::Error("message payload of type ", payload.has_value() ? payload.type().name() : "(none)",
               " does not fit the operation's argument ", wanted);
}

} // namespace detail

bool FieldTraits<std::uint32_t>::Load(const Json& j, std::uint32_t& out, FieldLoadContext& ctx) {
    // layer masks: a number, or a list of layer indices
    if (j.is_array()) {
        std::uint32_t mask = 0;
        for (std::size_t i = 0; i < j.size(); ++i) {
            ctx.Push(std::to_string(i));
            int layer = 0;
            bool ok = detail::LoadInt(j[i], layer, ctx);
            if (ok && (layer < 0 || layer > 31)) {
                ctx.Fail("layer must be 0 to 31");
                ok = false;
            }
            ctx.Pop();
            if (!ok)
                return false;
            mask |= 1u << layer;
        }
        out = mask;
        return true;
    }
    if (!j.is_number_unsigned() || j.get<std::uint64_t>() > 0xffffffffull) {
        ctx.Fail("expected a layer mask (a number from 0 to 4294967295 or a list of layers)");
        return false;
    }
    out = static_cast<std::uint32_t>(j.get<std::uint64_t>());
    return true;
}

bool FieldTraits<Vector3>::Load(const Json& j, Vector3& out, FieldLoadContext& ctx) {
    // two numbers are a point on the plane of depth 0, which is what levels mostly write
    if (j.is_array() && j.size() == 2) {
        Vector2 v;
        if (!detail::LoadFloats(j, &v.x, 2, ctx, "[x, y] or [x, y, z]"))
            return false;
        out = Vector3(v.x, v.y, 0);
        return true;
    }
    return detail::LoadFloats(j, &out.x, 3, ctx, "[x, y] or [x, y, z]");
}

bool FieldTraits<Color>::Load(const Json& j, Color& out, FieldLoadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float ch[4] = {1, 1, 1, 1};
            bool ok = true;
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigitValue(s[i + 1]), lo = HexDigitValue(s[i + 2]);
                ok = ok && hi >= 0 && lo >= 0;
                if (ok)
                    ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                out = {ch[0], ch[1], ch[2], ch[3]};
                return true;
            }
        }
        ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
        return false;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float ch[4] = {1, 1, 1, 1};
        if (!detail::LoadFloats(j, ch, static_cast<int>(j.size()), ctx, "[r, g, b] or [r, g, b, a]"))
            return false;
        for (float c : ch) {
            if (c < 0 || c > 1) {
                ctx.Fail("colour channels run from 0 to 1");
                return false;
            }
        }
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    ctx.Fail("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
    return false;
}

void FieldTraits<Color>::Save(const Color& v, Json& j, FieldSaveContext&) {
    auto byte = [](float c) { return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
    char buf[10];
    if (v.a >= 1.0f)
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(v.r), byte(v.g), byte(v.b));
    else
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(v.r), byte(v.g), byte(v.b), byte(v.a));
    j = buf;
}

} // namespace eng
