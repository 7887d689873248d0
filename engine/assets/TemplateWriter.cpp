/*
 * Turns a tree of game objects into a JSON document in which an object is written either in full
 * or as a prototype's name plus its differences. AssetStore::Save starts Entry at the root; Entry
 * tries AsInstance where provenance gives a prototype and falls back to Full, and children reached
 * from either form go through Entry again, so the forms can nest. Field values come from m_save,
 * which receives the writer as its context for references and assets. What a reference turns into
 * depends on m_base and m_quiet, so Output and Compare set both around the call and restore them.
 * Save returns the JSON only if no error was collected.
 */
#include "engine/assets/AssetsInternal.hpp"

#include <charconv>
#include <cstdlib>
#include <optional>

namespace eng {

using namespace assets_detail;

namespace {

/// Floats reach JSON as doubles (0.1f becomes 0.10000000149011612); written back as the shortest decimal
/// that reads as the same float, a saved level keeps the numbers a person typed.
void TidyNumbers(Json& j) {
    if (j.is_number_float()) {
        const double d = j.get<double>();
        const float f = static_cast<float>(d);
        // Only doubles that are exactly a float are rewritten. A double 0.1 is not equal to its
        // nearest float and stays as it is, which also means a second pass over tidied values
        // changes nothing.
        if (std::isfinite(d) && static_cast<double>(f) == d) {
            char buf[32];
            // One byte of the buffer is held back because to_chars writes no terminator and strtod
            // needs one.
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, f);
            if (ec == std::errc()) {
                *end = '\0';
                j = std::strtod(buf, nullptr);
            }
        }
    } else if (j.is_structured()) {
        for (auto& item : j)
            TidyNumbers(item);
    }
}

// Finds the first component whose type name equals typeName, without considering derived types.
// Callers compare the result with a given component to learn whether the type name alone
// identifies it on its object.
const Component* FirstExact(const GameObject& object, const std::string& typeName) {
    for (auto& c : object.GetComponents())
        if (c->GetType().Name() == typeName)
            return c.get();
    return nullptr;
}

// Holds the state of one save. The store and the saved tree are kept by reference and must outlive
// the writer, and the tree must not change while it runs, since positions and sibling names are
// read again and again.
class TemplateWriter final : public FieldSaveContext {
public:
    TemplateWriter(const AssetStore& store, const AssetStore::Impl& impl, const GameObject& root,
                   PrototypeSaving prototypes)
        : m_store(store), m_impl(impl), m_root(root), m_label(JsonQuote(root.GetName())), m_base(&root),
          m_keepPrototypes(prototypes == PrototypeSaving::Keep) {}

    /// The entry of `object`: as a prototype entry where it can be, else written out in full.
    Json Entry(const GameObject& object, const std::string& where);
    Json ObjectToJson(const Object* object) override;
    Json AssetToJson(const void* asset, std::type_index type) override;

    // The sole sign of failure: the JSON methods still return a value after an error, so the
    // caller must check this list before using the result.
    std::vector<std::string> m_errors;

private:
    // Whether an object can be named by a path from m_base: Inside yields a path, Outside means
    // m_base is not among its ancestors, and Ambiguous means a name on the way is shared by
    // siblings.
    enum class Placement { Inside, Outside, Ambiguous };
    Placement PathOf(const GameObject& object, std::string& path) const;
    const std::optional<Json>& Defaults(const TypeInfo& type);
    Json Full(const GameObject& object, const std::string& where);
    Json ComponentEntry(const Component& component, const std::string& where);
    Json Fields(const Component& component, const std::string& where);
    /// A field as the saved file holds it (references from the saved root), errors reported at `where`.
    Json Output(const FieldInfo& field, const Component& component, const std::string& where);
    /// A field for comparing an instance with its prototype: references from `base`, nothing reported.
    Json Compare(const FieldInfo& field, const Component& component, const GameObject& base);
    std::optional<Json> AsInstance(const GameObject& object, const std::string& prototype,
                                   const std::string& where);
    bool Match(const GameObject& x, const GameObject& p, const std::string& path, bool ambiguous, Json& entry,
               Json& overrides, const std::string& where);
    // Records a message as quoted root name, position in the document, then reason. While m_quiet
    // is set it drops the message, so trial comparisons leave no trace.
    void Error(const std::string& what) {
        if (!m_quiet)
            m_errors.push_back(m_label + ": " + (m_where.empty() ? "/" : m_where) + ": " + what);
    }

    const AssetStore& m_store;
    const AssetStore::Impl& m_impl;
    const GameObject& m_root;
    std::string m_label;
    // Position in the document of the field being written, such as
    // /children/0/components/1/fields/speed. Output sets it before each save of a field; empty
    // stands for the root and is reported as "/".
    std::string m_where;
    bool m_quiet = false;
    /// What reference paths start from: the saved root, or while comparing, an instance or prototype.
    const GameObject* m_base;
    bool m_keepPrototypes;
    // The pair AsInstance is currently matching. Match uses them as the bases for comparing
    // references and recognises the instance's root by comparing addresses with m_instance.
    const GameObject* m_instance = nullptr;
    const GameObject* m_prototype = nullptr;
    // Keyed by the address of the type description. An empty optional is cached too, so a type
    // that cannot be created is tried once.
    std::map<const TypeInfo*, std::optional<Json>> m_defaults;
};

// Saves the fields of a freshly created component once per type and keeps the result. The returned
// reference stays valid while other types are added, because std::map does not move its nodes.
const std::optional<Json>& TemplateWriter::Defaults(const TypeInfo& type) {
    auto it = m_defaults.find(&type);
    if (it != m_defaults.end())
        return it->second;
    std::optional<Json> values;
    if (std::unique_ptr<Component> fresh = type.Create()) {
        // a fresh component holds no references or assets worth reporting
        const bool quiet = m_quiet;
        m_quiet = true;
        values = Json::object();
        for (const FieldInfo& f : type.Fields())
            f.m_save(f.m_adjust(fresh.get()), (*values)[f.m_name], *this);
        m_quiet = quiet;
    }
    return m_defaults.emplace(&type, std::move(values)).first->second;
}

// Saves one field in the form the file needs, whatever comparison state is in force. The earlier
// base and quiet flag come back afterwards; m_where does not, since the next Output replaces it.
Json TemplateWriter::Output(const FieldInfo& field, const Component& component, const std::string& where) {
    const GameObject* base = m_base;
    const bool quiet = m_quiet;
    m_base = &m_root;
    m_quiet = false;
    m_where = where;
    Json value;
    field.m_save(field.m_adjust(const_cast<Component*>(&component)), value, *this);
    m_base = base;
    m_quiet = quiet;
    return value;
}

// Each side of a comparison is saved with its own root as base. If an instance's field points to
// its child Arm and the prototype's field to its own Arm, both give the path "Arm" and count as
// equal, although the objects differ.
Json TemplateWriter::Compare(const FieldInfo& field, const Component& component, const GameObject& base) {
    const GameObject* oldBase = m_base;
    const bool quiet = m_quiet;
    m_base = &base;
    m_quiet = true;
    Json value;
    field.m_save(field.m_adjust(const_cast<Component*>(&component)), value, *this);
    m_base = oldBase;
    m_quiet = quiet;
    return value;
}

// Collects the fields that differ from a fresh component's values. Without defaults to compare
// with, each field is written.
Json TemplateWriter::Fields(const Component& component, const std::string& where) {
    const TypeInfo& type = component.GetType();
    const std::optional<Json>& defaults = Defaults(type);
    Json fields = Json::object();
    for (const FieldInfo& f : type.Fields()) {
        // Output runs before the default check. A reference that cannot be written comes back as
        // null and may then equal the default and be left out, but its error is already recorded
        // and still fails the save.
        Json value = Output(f, component, where + "/" + f.m_name);
        // The contains test has to come before the lookup, because indexing a const Json cannot
        // add a missing key.
        if (!defaults || !defaults->contains(f.m_name) || (*defaults)[f.m_name] != value)
            fields[f.m_name] = std::move(value);
    }
    return fields;
}

Json TemplateWriter::ComponentEntry(const Component& c, const std::string& where) {
    Json component = Json::object();
    component["type"] = c.GetType().Name();
    if (!c.IsEnabled())
        component["enabled"] = false;
    Json fields = Fields(c, where + "/fields");
    if (!fields.empty())
        component["fields"] = std::move(fields);
    return component;
}

Json TemplateWriter::Entry(const GameObject& object, const std::string& where) {
    if (m_keepPrototypes) {
        if (const auto* record = m_impl.FindProvenance(object)) {
            // the saved root is written as its own file; below it a copy names the template it copies
            const std::string& prototype =
                &object == &m_root || record->m_instanceOf.empty() ? record->m_from : record->m_instanceOf;
            if (!prototype.empty()) {
                // A failed attempt may already have reported errors for fields it wrote. Cutting
                // the list back to this length drops them, and Full reports again whatever still
                // applies to the full form.
                const std::size_t errors = m_errors.size();
                if (std::optional<Json> entry = AsInstance(object, prototype, where))
                    return std::move(*entry);
                m_errors.resize(errors);
            }
        }
    }
    return Full(object, where);
}

Json TemplateWriter::Full(const GameObject& object, const std::string& where) {
    Json entry = Json::object();
    entry["name"] = object.GetName();
    if (object.GetTag() != "Untagged")
        entry["tag"] = object.GetTag();
    if (object.GetLayer() != 0)
        entry["layer"] = object.GetLayer();
    if (!object.IsActiveSelf())
        entry["active"] = false;
    // The transform is also in the component list, so it gets its own key here and is skipped in
    // the loop below. Component indices therefore count written entries, not positions in
    // GetComponents.
    Json transform = Fields(object.GetTransform(), where + "/transform");
    if (!transform.empty())
        entry["transform"] = std::move(transform);

    Json components = Json::array();
    for (auto& c : object.GetComponents())
        if (c.get() != &object.GetTransform())
            components.push_back(
                ComponentEntry(*c, where + "/components/" + std::to_string(components.size())));
    if (!components.empty())
        entry["components"] = std::move(components);

    Json children = Json::array();
    // The array's size before the push is the index the child will get, which keeps reported
    // positions in step with the document.
    for (auto& child : object.GetChildren())
        children.push_back(Entry(*child, where + "/children/" + std::to_string(children.size())));
    if (!children.empty())
        entry["children"] = std::move(children);
    return entry;
}

// Writes the object as a prototype name with overrides, or returns nothing if some difference
// cannot be expressed that way. The partly filled entry is then discarded whole.
std::optional<Json> TemplateWriter::AsInstance(const GameObject& object, const std::string& prototype,
                                               const std::string& where) {
    const GameObject* source = m_impl.TemplateRoot(prototype);
    // A template cannot be described as an instance of itself, so the object that is the template
    // goes to the full form.
    if (!source || source == &object)
        return std::nullopt;
    // Match can reach Entry for an added child, which may start another AsInstance. The outer pair
    // is saved here and restored on success and failure alike, so the outer match continues with
    // its own roots.
    const GameObject* outerInstance = m_instance;
    const GameObject* outerPrototype = m_prototype;
    m_instance = &object;
    m_prototype = source;
    Json entry = Json::object();
    entry["prototype"] = prototype;
    Json overrides = Json::array();
    const bool ok = Match(object, *source, "", false, entry, overrides, where);
    m_instance = outerInstance;
    m_prototype = outerPrototype;
    if (!ok)
        return std::nullopt;
    if (!overrides.empty())
        entry["overrides"] = std::move(overrides);
    return entry;
}

// Walks instance and prototype side by side, putting what differs into entry or overrides, and
// returns false at the first difference neither can hold. Here path leads from the instance's root
// to x, while where stays at the instance's entry because the overrides are listed there. Once
// ambiguous is true it stays true for everything below, as no path through a shared name is
// unique.
bool TemplateWriter::Match(const GameObject& x, const GameObject& p, const std::string& path, bool ambiguous,
                           Json& entry, Json& overrides, const std::string& where) {
    const bool isRoot = &x == m_instance;
    if (isRoot && x.GetName() != p.GetName())
        entry["name"] = x.GetName();
    if (!isRoot && x.GetName() != p.GetName())
        return false; // overrides cannot rename

    // the object's own values: on the entry for the instance's root, in an override below it
    Json values = Json::object();
    if (x.GetTag() != p.GetTag())
        values["tag"] = x.GetTag();
    if (x.GetLayer() != p.GetLayer())
        values["layer"] = x.GetLayer();
    if (x.IsActiveSelf() != p.IsActiveSelf())
        values["active"] = x.IsActiveSelf();
    // The list's present size is the index the next override will take, so errors point at the
    // entry about to be added.
    const std::string valuesWhere = isRoot ? where : where + "/overrides/" + std::to_string(overrides.size());
    for (const FieldInfo& f : Transform::StaticType().Fields()) {
        Json mine = Output(f, x.GetTransform(), valuesWhere + "/transform/" + f.m_name);
        if (mine != Compare(f, p.GetTransform(), *m_prototype))
            values["transform"][f.m_name] = std::move(mine);
    }
    if (!values.empty()) {
        if (isRoot) {
            entry.update(values);
        } else {
            if (ambiguous)
                return false;
            Json o = Json::object();
            o["path"] = path;
            o.update(values);
            overrides.push_back(std::move(o));
        }
    }

    std::vector<const Component*> xs, ps;
    for (auto& c : x.GetComponents())
        if (c.get() != &x.GetTransform())
            xs.push_back(c.get());
    for (auto& c : p.GetComponents())
        if (c.get() != &p.GetTransform())
            ps.push_back(c.get());
    // The prototype's components must form the start of the instance's list, in the same order. A
    // removed or reordered one has no override form, so the match fails.
    if (xs.size() < ps.size())
        return false;
    for (std::size_t i = 0; i < ps.size(); ++i) {
        const TypeInfo& type = xs[i]->GetType();
        // Types are compared by address. A changed enabled state also ends the match, since the
        // override built below carries only path, component and fields.
        if (&type != &ps[i]->GetType() || xs[i]->IsEnabled() != ps[i]->IsEnabled())
            return false;
        const std::string at = where + "/overrides/" + std::to_string(overrides.size()) + "/fields/";
        Json fields = Json::object();
        for (const FieldInfo& f : type.Fields())
            if (Compare(f, *xs[i], *m_instance) != Compare(f, *ps[i], *m_prototype))
                fields[f.m_name] = Output(f, *xs[i], at + f.m_name);
        if (fields.empty())
            continue;
        // an override changes the first component of its type
        if (ambiguous || FirstExact(x, type.Name()) != xs[i])
            return false;
        overrides.push_back(Json{{"path", path}, {"component", type.Name()}, {"fields", std::move(fields)}});
    }
    // Components past the prototype's count were added to the instance. On its root they go into
    // the entry's own components; deeper down each becomes an override marked add.
    for (std::size_t i = ps.size(); i < xs.size(); ++i) {
        if (isRoot) {
            const std::string at =
                where + "/components/" + std::to_string(entry.value("components", Json::array()).size());
            entry["components"].push_back(ComponentEntry(*xs[i], at));
            continue;
        }
        // An added component's override has no place for the enabled state, so a disabled one
        // cannot be written this way.
        if (ambiguous || !xs[i]->IsEnabled())
            return false;
        Json added = ComponentEntry(*xs[i], where + "/overrides/" + std::to_string(overrides.size()));
        Json o = Json::object();
        o["path"] = path;
        o["component"] = added["type"];
        o["add"] = true;
        if (added.contains("fields"))
            o["fields"] = std::move(added["fields"]);
        overrides.push_back(std::move(o));
    }

    auto& xc = x.GetChildren();
    auto& pc = p.GetChildren();
    if (xc.size() < pc.size() || (!isRoot && xc.size() != pc.size()))
        return false; // overrides cannot add children below the instance's root
    for (std::size_t i = 0; i < pc.size(); ++i) {
        const std::string& name = pc[i]->GetName();
        if (xc[i]->GetName() != name)
            return false;
        // The count includes the child itself, so 1 means its name is unique among the siblings.
        int same = 0;
        for (auto& sibling : pc)
            same += sibling->GetName() == name ? 1 : 0;
        // Paths leave out the root's name: a child Arm gets "Arm", and Hand below it gets
        // "Arm/Hand".
        if (!Match(*xc[i], *pc[i], path.empty() ? name : path + "/" + name, ambiguous || same > 1, entry,
                   overrides, where))
            return false;
    }
    // Only the instance's root gets here with children left over. They are not part of the
    // prototype, so each goes through Entry and may be an instance of another one.
    for (std::size_t i = pc.size(); i < xc.size(); ++i) {
        const std::string at =
            where + "/children/" + std::to_string(entry.value("children", Json::array()).size());
        entry["children"].push_back(Entry(*xc[i], at));
    }
    return true;
}

// Climbs from the object to m_base, then builds the path from the top down. The base itself gives
// an empty path. The path is meaningful only when the result is Inside.
TemplateWriter::Placement TemplateWriter::PathOf(const GameObject& object, std::string& path) const {
    std::vector<const GameObject*> chain;
    for (const GameObject* o = &object; o != m_base; o = o->GetParent()) {
        if (!o)
            return Placement::Outside;
        chain.push_back(o);
    }
    path.clear();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        int same = 0;
        // Objects in the chain lie below m_base, so each has a parent here.
        for (auto& sibling : (*it)->GetParent()->GetChildren())
            same += sibling->GetName() == (*it)->GetName() ? 1 : 0;
        if (same > 1)
            return Placement::Ambiguous;
        path += (path.empty() ? "" : "/") + (*it)->GetName();
    }
    return Placement::Inside;
}

// Writes a reference as the path or template name of the owning object, plus a type name if it
// points to a component. A null reference becomes JSON null without an error.
Json TemplateWriter::ObjectToJson(const Object* object) {
    if (!object)
        return Json();
    // while comparing, a reference that cannot be written from the base differs from everything
    const Json unwritable = Json{{"$unwritable", true}};
    const auto* component = dynamic_cast<const Component*>(object);
    const GameObject* owner =
        component ? &component->GetGameObject() : dynamic_cast<const GameObject*>(object);
    if (!owner) {
        Error("the reference is to neither a GameObject nor a component");
        return m_quiet ? unwritable : Json();
    }
    Json ref = Json::object();
    std::string path;
    switch (PathOf(*owner, path)) {
    case Placement::Inside:
        ref["ref"] = path;
        break;
    case Placement::Ambiguous:
        Error("the reference to " + JsonQuote(owner->GetName()) +
              " cannot be written: objects on its path share their names with siblings");
        return m_quiet ? unwritable : Json();
    case Placement::Outside:
        // An object outside the base's tree can still be written if the store has a template name
        // for it; the reference then uses the prefab key instead of a path.
        if (const std::string* name = m_store.TemplateName(*owner)) {
            ref["prefab"] = *name;
            break;
        }
        Error("the reference to " + JsonQuote(owner->GetName()) +
              " leads outside the saved tree and is no template of the store");
        return m_quiet ? unwritable : Json();
    }
    if (component) {
        const std::string& type = component->GetType().Name();
        // The reference names a component by type alone, which stands for the first of that type
        // on the owner, so a later one is reported as an error.
        if (FirstExact(*owner, type) != component) {
            Error("the reference is to a second " + type + " of " + JsonQuote(owner->GetName()) +
                  ", which a path cannot name");
            return m_quiet ? unwritable : Json();
        }
        ref["component"] = type;
    }
    return ref;
}

// Assets are written by the name the store has for this pointer and type. Outside a comparison, an
// asset without a name gives null and an error, and that error makes Save fail.
Json TemplateWriter::AssetToJson(const void* asset, std::type_index type) {
    if (!asset)
        return Json();
    if (const std::string* name = m_store.AssetName(asset, type))
        return Json{{"asset", *name}};
    Error("the asset was not loaded through this store, so it has no name to write");
    return m_quiet ? Json{{"$unwritable", true}} : Json();
}

} // namespace

// Returns the document, or the full list of collected errors, so that one attempt shows more than
// the first problem.
Result<Json> AssetStore::Save(const GameObject& root, PrototypeSaving prototypes) const {
    TemplateWriter writer(*this, *m_impl, root, prototypes);
    Json json = writer.Entry(root, "");
    // a document with holes where references were would load as something else: it is not handed out
    if (!writer.m_errors.empty())
        return Fail(std::move(writer.m_errors));
    // Tidying comes last, once the writer has finished comparing, so the comparisons see numbers
    // just as the fields saved them.
    TidyNumbers(json);
    return json;
}

} // namespace eng
