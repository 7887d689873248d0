/*
 * Implements the lookups on TypeInfo, the name table of component types and the JSON loaders for
 * numbers, masks, vectors and colours. A loader returns false after reporting through its context,
 * which tracks the place in the document by paired Push and Pop calls. CloneFields runs the
 * per-field clone functions that the builders in the header created.
 */
#include "engine/core/Reflect.hpp"

#include "engine/core/GameObject.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace eng {

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (auto& f : m_fields)
        if (f.m_name == name)
            return &f;
    return nullptr;
}

// The temporary string is needed because this map's default hash does not accept a string_view
// key.
const MessageFn* TypeInfo::FindMessage(std::string_view name) const {
    auto it = m_messages.find(std::string(name));
    return it == m_messages.end() ? nullptr : &it->second;
}

std::unique_ptr<Component> TypeInfo::Create() const {
    return m_factory ? m_factory() : nullptr;
}

void TypeInfo::CloneFields(const Component& src, Component& dst, const CloneContext& ctx) const {
    // m_adjust takes a non-const Component, hence the cast; m_clone receives the source as const
    // again. The adjustment must happen before the type is lost to void*, since a declaring base
    // class may sit at an offset inside the component.
    auto& s = const_cast<Component&>(src);
    for (auto& f : m_fields)
        f.m_clone(f.m_adjust(&s), f.m_adjust(&dst), ctx);
}

namespace {
// std::less<> lets Find search by string_view without building a string.
std::map<std::string, const TypeInfo*, std::less<>>& Types() {
    static std::map<std::string, const TypeInfo*, std::less<>> types;
    return types;
}
} // namespace

// Stores the address only, so the TypeInfo must outlive the registry's use, as the static in
// StaticType() does. A second type with the same name replaces the first.
void TypeRegistry::Register(const TypeInfo& type) {
    Types()[type.Name()] = &type;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second;
}

// The result is in name order, because the map is sorted.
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
    // Checked as a double, before narrowing: 1e39 is a valid double but exceeds the largest float,
    // about 3.4e38.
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
    // Unsigned values need their own comparison: 18446744073709551615 read as a signed 64-bit
    // number would become -1 and pass the range test. Numbers written like 5.0 were already
    // refused above.
    if (j.is_number_unsigned() ? j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                               : (j.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                  j.get<std::int64_t>() > std::numeric_limits<int>::max())) {
        ctx.Fail("whole number out of the 32-bit range");
        return false;
    }
    out = static_cast<int>(j.get<std::int64_t>());
    return true;
}

// Stops at the first bad element, and earlier ones stay written: [1, "a", 3] leaves out[0] = 1 and
// returns false.
bool LoadFloats(const Json& j, float* out, int count, FieldLoadContext& ctx, const char* what) {
    if (!j.is_array() || static_cast<int>(j.size()) != count) {
        ctx.Fail(std::string("expected ") + what);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        ctx.Push(std::to_string(i));
        bool ok = LoadNumber(j[static_cast<std::size_t>(i)], out[i], ctx);
        // Popped before the early return so that the context's place is restored on failure too.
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
            // Must precede the shift below, which is undefined for counts of 32 or more. Testing
            // ok first avoids a second error for the same element.
            if (ok && (layer < 0 || layer > 31)) {
                ctx.Fail("layer must be 0 to 31");
                ok = false;
            }
            ctx.Pop();
            if (!ok)
                return false;
            mask |= 1u << layer;
        }
        // Assigned only once the whole list is valid. [0, 3] gives 1 | 8 = 9, repeated layers
        // change nothing and an empty list gives 0.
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
        // Fills v.y through the pointer to v.x, so the coordinates must stay adjacent and in this
        // order.
        if (!detail::LoadFloats(j, &v.x, 2, ctx, "[x, y] or [x, y, z]"))
            return false;
        out = Vector3(v.x, v.y, 0);
        return true;
    }
    return detail::LoadFloats(j, &out.x, 3, ctx, "[x, y] or [x, y, z]");
}

bool FieldTraits<Color>::Load(const Json& j, Color& out, FieldLoadContext& ctx) {
    return ctx.Colour(j, out);
}

void FieldTraits<Color>::Save(const Color& v, Json& j, FieldSaveContext&) {
    // exact, so that a template saved and loaded again keeps every colour as it was
    j = ColorToJson(v);
}

} // namespace eng
