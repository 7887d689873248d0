#pragma once
// Declared fields and named operations of components (and of plain structs used as field values).
//
// A component declares its serialised fields and its message operations once, in a static Reflect():
//
//     class ObjectCar : public eng::Component {
//         LOO_COMPONENT(ObjectCar, eng::Component)
//     public:
//         float m_speed = 5;
//         eng::Ref<eng::Transform> m_car;
//         static void Reflect(eng::TypeBuilder<ObjectCar>& t) {
//             t.Field("m_speed", &ObjectCar::m_speed).Field("m_car", &ObjectCar::m_car);
//             t.Message("OnCarTriggerEnter", &ObjectCar::OnCarTriggerEnter);
//         }
//     };
//
// That one declaration serves loading from templates, cloning on Instantiate (references into the copied
// tree are remapped), validation and saving. Fields of a base class are inherited.

#include "engine/core/JsonReader.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Object.hpp"

#include <nlohmann/json.hpp>

#include <any>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace eng {

using Json = nlohmann::json;
class Component;
class GameObject;
class Transform;

/// Maps objects of a template to their copies while a tree is cloned.
class CloneContext {
public:
    void Map(const Object* from, Object* to) { m_map[from] = to; }
    /// The copy of `from`, or nullptr when `from` lies outside the cloned tree.
    Object* Find(const Object* from) const {
        auto it = m_map.find(from);
        return it == m_map.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<const Object*, Object*> m_map;
};

/// What field loading needs from the template loader: reference resolution, and the document reader
/// whose place and errors the fields report through (errors carry the JSON pointer of the value read).
class FieldLoadContext : public JsonReader {
public:
    /// `file` starts every error.
    explicit FieldLoadContext(std::string file = {}) : JsonReader(std::move(file)) {}
    /// Resolves a reference value (to an object of the template, or a prefab) to an object; `pick`
    /// chooses the wanted component of the referenced GameObject (or the object itself). Reports and
    /// returns nullptr when it cannot be resolved.
    virtual Object* ResolveObject(const Json& value, const std::function<Object*(GameObject&)>& pick,
                                  const char* wantedType) = 0;
    /// Resolves an asset reference value of the given asset type; reports and returns null on failure.
    virtual std::shared_ptr<const void> ResolveAsset(const Json& value, std::type_index type,
                                                     const char* typeName) = 0;

    bool Failed() const { return HasErrors(); }
};

/// What field saving needs from the template writer.
class FieldSaveContext {
public:
    virtual ~FieldSaveContext() = default;
    virtual Json ObjectToJson(const Object* object) = 0;
    virtual Json AssetToJson(const void* asset, std::type_index type) = 0;
};

/// Names of an enumeration's members for templates; specialise with LOO_ENUM_NAMES.
template <class E> struct EnumNames { static constexpr bool kDefined = false; };

#define LOO_ENUM_NAMES(E, ...)                                                                               \
    template <> struct eng::EnumNames<E> {                                                                   \
        static constexpr bool kDefined = true;                                                               \
        static const std::vector<std::pair<const char*, E>>& List() {                                        \
            static const std::vector<std::pair<const char*, E>> list = {__VA_ARGS__};                        \
            return list;                                                                                     \
        }                                                                                                    \
    }

template <class T, class Enable = void> struct FieldTraits;

template <class T> class StructBuilder;
template <class T>
concept ReflectedStruct = requires(StructBuilder<T>& b) {
    T::Reflect(b);
}
&&!std::is_base_of_v<Component, T>;

/// One declared field. `owner` pointers are pointers to the declaring class.
struct FieldInfo {
    std::string m_name;
    std::string m_typeName;
    std::function<bool(void* owner, const Json&, FieldLoadContext&)> m_load;
    std::function<void(const void* owner, Json&, FieldSaveContext&)> m_save;
    std::function<void(const void* src, void* dst, const CloneContext&)> m_clone;
    /// For component fields: from the component to the declaring class.
    void* (*m_adjust)(Component*) = nullptr;
};

using MessageFn = std::function<void(Component*, const std::any&)>;

class TypeInfo {
public:
    const std::string& Name() const { return m_name; }
    const std::vector<FieldInfo>& Fields() const { return m_fields; }
    const FieldInfo* FindField(std::string_view name) const;
    /// The named operation, or nullptr when the type offers none by that name.
    const MessageFn* FindMessage(std::string_view name) const;
    std::unique_ptr<Component> Create() const;
    bool IsAbstract() const { return !m_factory; }
    const TypeInfo* Base() const { return m_base; }
    bool Updates() const { return m_updates; }
    bool LateUpdates() const { return m_lateUpdates; }
    /// Whether the type overrides OnBecameVisible or OnBecameInvisible.
    bool WatchesVisibility() const { return m_watchesVisibility; }

    /// Copies every declared field of src into dst (same dynamic type), remapping references.
    void CloneFields(const Component& src, Component& dst, const CloneContext& ctx) const;

    template <class T, class B> static TypeInfo Make(const char* name);

private:
    template <class T> friend class TypeBuilder;
    std::string m_name;
    const TypeInfo* m_base = nullptr;
    std::vector<FieldInfo> m_fields;
    std::unordered_map<std::string, MessageFn> m_messages;
    std::function<std::unique_ptr<Component>()> m_factory;
    bool m_updates = false;
    bool m_lateUpdates = false;
    bool m_watchesVisibility = false;
};

/// Component types by name, for templates. Register every type that a template may name.
class TypeRegistry {
public:
    static void Register(const TypeInfo& type);
    static const TypeInfo* Find(std::string_view name);
    static std::vector<const TypeInfo*> All();
};

template <class T> void RegisterType() {
    TypeRegistry::Register(T::StaticType());
}

// ---- field traits -----------------------------------------------------------------------------------

namespace detail {
bool LoadNumber(const Json& j, float& out, FieldLoadContext& ctx);
bool LoadInt(const Json& j, int& out, FieldLoadContext& ctx);
bool LoadFloats(const Json& j, float* out, int count, FieldLoadContext& ctx, const char* what);
} // namespace detail

template <> struct FieldTraits<bool> {
    static constexpr const char* kName = "bool";
    static bool Load(const Json& j, bool& out, FieldLoadContext& ctx) {
        if (!j.is_boolean()) {
            ctx.Fail("expected true or false");
            return false;
        }
        out = j.get<bool>();
        return true;
    }
    static void Save(const bool& v, Json& j, FieldSaveContext&) { j = v; }
    static void Clone(const bool& s, bool& d, const CloneContext&) { d = s; }
};

template <> struct FieldTraits<int> {
    static constexpr const char* kName = "int";
    static bool Load(const Json& j, int& out, FieldLoadContext& ctx) { return detail::LoadInt(j, out, ctx); }
    static void Save(const int& v, Json& j, FieldSaveContext&) { j = v; }
    static void Clone(const int& s, int& d, const CloneContext&) { d = s; }
};

template <> struct FieldTraits<std::uint32_t> {
    static constexpr const char* kName = "mask";
    static bool Load(const Json& j, std::uint32_t& out, FieldLoadContext& ctx);
    static void Save(const std::uint32_t& v, Json& j, FieldSaveContext&) { j = v; }
    static void Clone(const std::uint32_t& s, std::uint32_t& d, const CloneContext&) { d = s; }
};

template <> struct FieldTraits<float> {
    static constexpr const char* kName = "float";
    static bool Load(const Json& j, float& out, FieldLoadContext& ctx) {
        return detail::LoadNumber(j, out, ctx);
    }
    static void Save(const float& v, Json& j, FieldSaveContext&) { j = v; }
    static void Clone(const float& s, float& d, const CloneContext&) { d = s; }
};

template <> struct FieldTraits<std::string> {
    static constexpr const char* kName = "string";
    static bool Load(const Json& j, std::string& out, FieldLoadContext& ctx) {
        if (!j.is_string()) {
            ctx.Fail("expected a string");
            return false;
        }
        out = j.get<std::string>();
        return true;
    }
    static void Save(const std::string& v, Json& j, FieldSaveContext&) { j = v; }
    static void Clone(const std::string& s, std::string& d, const CloneContext&) { d = s; }
};

template <> struct FieldTraits<Vector2> {
    static constexpr const char* kName = "vector2";
    static bool Load(const Json& j, Vector2& out, FieldLoadContext& ctx) {
        return detail::LoadFloats(j, &out.x, 2, ctx, "[x, y]");
    }
    static void Save(const Vector2& v, Json& j, FieldSaveContext&) { j = Json::array({v.x, v.y}); }
    static void Clone(const Vector2& s, Vector2& d, const CloneContext&) { d = s; }
};

template <> struct FieldTraits<Vector3> {
    static constexpr const char* kName = "vector3";
    static bool Load(const Json& j, Vector3& out, FieldLoadContext& ctx);
    static void Save(const Vector3& v, Json& j, FieldSaveContext&) { j = Json::array({v.x, v.y, v.z}); }
    static void Clone(const Vector3& s, Vector3& d, const CloneContext&) { d = s; }
};

/// Colours as "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] with channels 0 to 1.
template <> struct FieldTraits<Color> {
    static constexpr const char* kName = "color";
    static bool Load(const Json& j, Color& out, FieldLoadContext& ctx);
    static void Save(const Color& v, Json& j, FieldSaveContext&);
    static void Clone(const Color& s, Color& d, const CloneContext&) { d = s; }
};

template <class E> struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* kName = "enum";
    static bool Load(const Json& j, E& out, FieldLoadContext& ctx) {
        if constexpr (EnumNames<E>::kDefined) {
            if (j.is_string()) {
                for (auto& [name, value] : EnumNames<E>::List()) {
                    if (j.get<std::string>() == name) {
                        out = value;
                        return true;
                    }
                }
                std::string names;
                for (auto& [name, value] : EnumNames<E>::List())
                    names += (names.empty() ? "" : ", ") + std::string(name);
                ctx.Fail("unknown value \"" + j.get<std::string>() + "\" (expected one of " + names + ")");
                return false;
            }
        }
        int v = 0;
        if (!detail::LoadInt(j, v, ctx))
            return false;
        if constexpr (EnumNames<E>::kDefined) {
            bool known = false;
            for (auto& [name, value] : EnumNames<E>::List())
                known = known || static_cast<int>(value) == v;
            if (!known) {
                ctx.Fail("no member has the value " + std::to_string(v));
                return false;
            }
        }
        out = static_cast<E>(v);
        return true;
    }
    static void Save(const E& v, Json& j, FieldSaveContext&) {
        if constexpr (EnumNames<E>::kDefined) {
            for (auto& [name, value] : EnumNames<E>::List()) {
                if (value == v) {
                    j = name;
                    return;
                }
            }
        }
        j = static_cast<int>(v);
    }
    static void Clone(const E& s, E& d, const CloneContext&) { d = s; }
};

/// References to objects: inside the same template they are remapped on Instantiate; others are kept.
template <class T> struct FieldTraits<Ref<T>> {
    static constexpr const char* kName = "reference";
    static bool Load(const Json& j, Ref<T>& out, FieldLoadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        Object* o = ctx.ResolveObject(
            j, [](GameObject& go) -> Object* { return PickComponent<T>(go); }, TypeNameOf());
        if (!o)
            return false;
        out = Ref<T>(static_cast<T*>(o));
        return true;
    }
    static void Save(const Ref<T>& v, Json& j, FieldSaveContext& ctx) { j = ctx.ObjectToJson(v.Get()); }
    static void Clone(const Ref<T>& s, Ref<T>& d, const CloneContext& ctx) {
        T* src = s.Get();
        if (!src) {
            d = s;
            return;
        }
        Object* mapped = ctx.Find(src);
        d = mapped ? Ref<T>(static_cast<T*>(mapped)) : s;
    }
    template <class U> static Object* PickComponent(GameObject& go);
    static const char* TypeNameOf();
};

/// Immutable shared assets (sprites, clips, skeleton data, fonts): shared, never remapped.
template <class T> struct FieldTraits<std::shared_ptr<const T>> {
    static constexpr const char* kName = "asset";
    static bool Load(const Json& j, std::shared_ptr<const T>& out, FieldLoadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        auto p = ctx.ResolveAsset(j, std::type_index(typeid(T)), typeid(T).name());
        if (!p)
            return false;
        out = std::static_pointer_cast<const T>(p);
        return true;
    }
    static void Save(const std::shared_ptr<const T>& v, Json& j, FieldSaveContext& ctx) {
        j = v ? ctx.AssetToJson(v.get(), std::type_index(typeid(T))) : Json();
    }
    static void Clone(const std::shared_ptr<const T>& s, std::shared_ptr<const T>& d, const CloneContext&) {
        d = s;
    }
};

template <class T> struct FieldTraits<std::vector<T>> {
    static constexpr const char* kName = "list";
    static bool Load(const Json& j, std::vector<T>& out, FieldLoadContext& ctx) {
        if (!j.is_array()) {
            ctx.Fail("expected a list");
            return false;
        }
        std::vector<T> result(j.size());
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            ctx.Push(std::to_string(i));
            ok = FieldTraits<T>::Load(j[i], result[i], ctx) && ok;
            ctx.Pop();
        }
        if (ok)
            out = std::move(result);
        return ok;
    }
    static void Save(const std::vector<T>& v, Json& j, FieldSaveContext& ctx) {
        j = Json::array();
        for (const T& e : v) {
            Json item;
            FieldTraits<T>::Save(e, item, ctx);
            j.push_back(std::move(item));
        }
    }
    static void Clone(const std::vector<T>& s, std::vector<T>& d, const CloneContext& ctx) {
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i)
            FieldTraits<T>::Clone(s[i], d[i], ctx);
    }
};

// ---- builders ---------------------------------------------------------------------------------------

namespace detail {
template <class C, class F> FieldInfo MakeField(const char* name, F C::*member) {
    FieldInfo f;
    f.m_name = name;
    f.m_typeName = FieldTraits<F>::kName;
    f.m_load = [member](void* owner, const Json& j, FieldLoadContext& ctx) {
        return FieldTraits<F>::Load(j, static_cast<C*>(owner)->*member, ctx);
    };
    f.m_save = [member](const void* owner, Json& j, FieldSaveContext& ctx) {
        FieldTraits<F>::Save(static_cast<const C*>(owner)->*member, j, ctx);
    };
    f.m_clone = [member](const void* src, void* dst, const CloneContext& ctx) {
        FieldTraits<F>::Clone(static_cast<const C*>(src)->*member, static_cast<C*>(dst)->*member, ctx);
    };
    return f;
}

void ReportMessageArgMismatch(const char* wanted, const std::any& payload);

template <class T, class R, class A>
void MessageArgInvoke(T* self, R (T::*method)(A), const std::any& payload) {
    using Arg = std::remove_cvref_t<A>;
    if (const Arg* a = std::any_cast<Arg>(&payload)) {
        (self->*method)(*a);
    } else {
        ReportMessageArgMismatch(typeid(Arg).name(), payload);
    }
}
template <class T, class M> MessageFn MakeMessage(M method) {
    return [method](Component* c, const std::any& payload) {
        T* self = static_cast<T*>(c);
        using Traits = M;
        if constexpr (std::is_invocable_v<Traits, T*>) {
            (void)payload;
            (self->*method)();
        } else {
            MessageArgInvoke(self, method, payload);
        }
    };
}

} // namespace detail

template <class T> class StructBuilder {
public:
    template <class F> StructBuilder& Field(const char* name, F T::*member) {
        m_fields.push_back(detail::MakeField(name, member));
        return *this;
    }
    std::vector<FieldInfo> m_fields;
};

template <class T> const std::vector<FieldInfo>& StructFields() {
    static const std::vector<FieldInfo> fields = [] {
        StructBuilder<T> b;
        T::Reflect(b);
        return b.m_fields;
    }();
    return fields;
}

/// Plain structs with a static Reflect(StructBuilder<T>&) load from JSON objects, field by field.
template <ReflectedStruct T> struct FieldTraits<T> {
    static constexpr const char* kName = "object";
    static bool Load(const Json& j, T& out, FieldLoadContext& ctx) {
        if (!j.is_object()) {
            ctx.Fail("expected an object");
            return false;
        }
        bool ok = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* field = nullptr;
            for (const FieldInfo& f : StructFields<T>())
                if (f.m_name == it.key())
                    field = &f;
            ctx.Push(it.key());
            if (!field) {
                ctx.Fail("unknown field");
                ok = false;
            } else {
                ok = field->m_load(&out, it.value(), ctx) && ok;
            }
            ctx.Pop();
        }
        return ok;
    }
    static void Save(const T& v, Json& j, FieldSaveContext& ctx) {
        j = Json::object();
        for (const FieldInfo& f : StructFields<T>())
            f.m_save(&v, j[f.m_name], ctx);
    }
    static void Clone(const T& s, T& d, const CloneContext& ctx) {
        for (const FieldInfo& f : StructFields<T>())
            f.m_clone(&s, &d, ctx);
    }
};

template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}
    template <class F, class C> TypeBuilder& Field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        FieldInfo f = detail::MakeField<C, F>(name, member);
        f.m_adjust = [](Component* c) -> void* { return static_cast<C*>(static_cast<T*>(c)); };
        for (auto& existing : m_info.m_fields)
            ENGINE_ASSERT(existing.m_name != name, "field declared twice");
        m_info.m_fields.push_back(std::move(f));
        if constexpr (!std::is_same_v<C, T>)
            m_foreignFields = true;
        return *this;
    }
    /// A field whose value from a template must also pass `check`, a callable taking the loaded value and
    /// returning an empty string when it is acceptable, else why not (the loader adds the place). For
    /// values the code cannot work with (eng::AtLeast), not for taste.
    template <class F, class C, class Check> TypeBuilder& Field(const char* name, F C::*member, Check check) {
        Field(name, member);
        FieldInfo& f = m_info.m_fields.back();
        f.m_load = [load = std::move(f.m_load), member, check](void* owner, const Json& j,
                                                               FieldLoadContext& ctx) {
            if (!load(owner, j, ctx))
                return false;
            const std::string why = check(static_cast<const C*>(owner)->*member);
            if (why.empty())
                return true;
            ctx.Fail(why);
            return false;
        };
        return *this;
    }
    /// Calls `written` on the component after a template or a clone wrote any field declared so far: for a
    /// type that keeps something computed from its fields and must know when they change behind its
    /// setters. Only for a type whose fields so far are all its own (the hook gets the field's owner).
    TypeBuilder& AfterFieldWrite(void (T::*written)()) {
        ENGINE_ASSERT(!m_foreignFields && (!m_info.m_base || m_info.m_base->Fields().empty()),
                      "AfterFieldWrite needs fields declared by the type itself");
        for (FieldInfo& f : m_info.m_fields) {
            f.m_load = [load = std::move(f.m_load), written](void* owner, const Json& j,
                                                             FieldLoadContext& ctx) {
                const bool ok = load(owner, j, ctx);
                (static_cast<T*>(owner)->*written)();
                return ok;
            };
            f.m_clone = [clone = std::move(f.m_clone), written](const void* src, void* dst,
                                                                const CloneContext& ctx) {
                clone(src, dst, ctx);
                (static_cast<T*>(dst)->*written)();
            };
        }
        return *this;
    }
    /// Offers `method` (no argument, or one argument passed in the message payload) under `name`.
    template <class M> TypeBuilder& Message(const char* name, M method) {
        m_info.m_messages[name] = detail::MakeMessage<T>(method);
        return *this;
    }

private:
    TypeInfo& m_info;
    bool m_foreignFields = false;
};

/// A field check for TypeBuilder::Field: the value must be `least` or more.
template <class F> auto AtLeast(F least) {
    return [least](const F& value) -> std::string {
        if (value >= least)
            return {};
        std::ostringstream why;
        why << "is " << value << ", below the least allowed " << least;
        return why.str();
    };
}

template <class T>
concept HasOwnReflect = requires(TypeBuilder<T>& b) {
    T::Reflect(b);
};

} // namespace eng

/// Declares the type information of a component class. Put it first in the class body.
#define LOO_COMPONENT(T, BaseT)                                                                              \
public:                                                                                                      \
    static const ::eng::TypeInfo& StaticType() {                                                             \
        static const ::eng::TypeInfo info = ::eng::TypeInfo::Make<T, BaseT>(#T);                             \
        return info;                                                                                         \
    }                                                                                                        \
    const ::eng::TypeInfo& GetType() const override {                                                        \
        return StaticType();                                                                                 \
    }                                                                                                        \
    /* tells ComponentAs that StaticType() is this class's own, not one inherited from a base */             \
    using LooComponentSelf [[maybe_unused]] = T;                                                             \
                                                                                                             \
private:
