/*
 * Builds trees of game objects from parsed JSON, collecting errors as it goes instead of stopping
 * at the first. BuildEntry creates objects and components and queues each block of component
 * fields in m_pending; LoadFields works through that queue once all objects exist, so a reference
 * may point to something later in the file. References and assets are resolved in that second pass
 * against m_roots, m_ids and the store, which may load further templates. The queue points into
 * the JSON, so the document must stay alive and unchanged until LoadFields has run. Enter and
 * Leave must pair on every way out, because the current path is saved with each queued block.
 */
#include "engine/assets/AssetsInternal.hpp"

#include <algorithm>
#include <set>

namespace eng {

using namespace assets_detail;

namespace {

std::string List(std::initializer_list<std::string_view> names) {
    std::string out;
    for (auto n : names)
        out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

/// The first component called `name` exactly, else the first one derived from it.
Component* FindComponent(const GameObject& object, std::string_view name) {
    // The exact type gets a pass of its own, so that a derived component added earlier cannot hide
    // the one that was named.
    for (auto& c : object.GetComponents())
        if (c->GetType().Name() == name)
            return c.get();
    for (auto& c : object.GetComponents())
        if (IsA(c->GetType(), name))
            return c.get();
    return nullptr;
}

/// Replaces control characters so that one error stays one line of the log.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

} // namespace

TemplateBuilder::TemplateBuilder(AssetStore::Impl& store, std::string file, bool sceneMode)
    : FieldLoadContext(std::move(file)), m_store(store), m_sceneMode(sceneMode) {}

// Reports each unknown key rather than only the first. The argument must be a JSON object, since
// iterators over other kinds have no key; callers check that beforehand. Entries ignore the result
// and carry on, while references give up on false.
bool TemplateBuilder::CheckKeys(const Json& object, std::initializer_list<std::string_view> allowed) {
    bool ok = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(allowed.begin(), allowed.end(), it.key()) != allowed.end())
            continue;
        Enter(it.key());
        Fail("unknown key (expected one of " + List(allowed) + ")");
        Leave();
        ok = false;
    }
    return ok;
}

// The order of steps decides what wins: the prototype's copy comes first, then the default name,
// then the entry's own name and placement, then overrides, and finally new components and
// children. Overrides therefore find only what the prototype brought, not a child that the same
// entry adds. The result is null only for an entry that is not an object or is nested too deep.
std::unique_ptr<GameObject> TemplateBuilder::BuildEntry(const Json& entry, const std::string& defaultName,
                                                        int depth) {
    if (!entry.is_object()) {
        Fail("expected an object entry");
        return nullptr;
    }
    // A scene root has depth 0, so depths 0 to 48 pass and 49 is refused, which also bounds the
    // recursion. Levels inside a prototype's own tree are not counted here.
    if (depth > kMaxObjectDepth) {
        Fail("objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        return nullptr;
    }
    CheckKeys(entry, {"name", "tag", "layer", "active", "transform", "components", "children", "prototype",
                      "overrides"});

    std::unique_ptr<GameObject> object;
    std::string prototypeName;
    auto prototype = entry.find("prototype");
    if (prototype != entry.end()) {
        Enter("prototype");
        if (const GameObject* source = NeedTemplate(*prototype, "prototype")) {
            // The template is shared by everything that names it, so the entry works on a copy
            // that it may change.
            object = CloneDetached(*source);
            prototypeName = prototype->get<std::string>();
            m_store.CopyProvenance(*source, *object);
            // Has to come after CopyProvenance, which can bring along the template root's own
            // record. This root counts as made from the prototype named here, so the copied record
            // is replaced.
            m_store.ProvenanceFor(*object) = {prototypeName, {}};
        }
        Leave();
    }
    // a prototype that failed leaves an empty stand-in so that the rest of the entry is still checked
    if (!object)
        object = std::make_unique<GameObject>();
    if (!defaultName.empty())
        object->SetName(defaultName);

    ApplyName(*object, entry);
    ApplyPlacement(*object, entry);

    if (auto overrides = entry.find("overrides"); overrides != entry.end()) {
        Enter("overrides");
        if (prototype == entry.end()) {
            Fail("overrides need a \"prototype\"");
        } else if (!overrides->is_array()) {
            Fail("expected a list of overrides");
        } else if (!prototypeName.empty()) {
            for (std::size_t i = 0; i < overrides->size(); ++i) {
                Enter(std::to_string(i));
                ApplyOverride(*object, prototypeName, (*overrides)[i]);
                Leave();
            }
        }
        Leave();
    }

    if (auto components = entry.find("components"); components != entry.end()) {
        Enter("components");
        if (!components->is_array()) {
            Fail("expected a list of components");
        } else {
            for (std::size_t i = 0; i < components->size(); ++i) {
                Enter(std::to_string(i));
                BuildComponent(*object, (*components)[i]);
                Leave();
            }
        }
        Leave();
    }

    if (auto children = entry.find("children"); children != entry.end()) {
        Enter("children");
        if (!children->is_array()) {
            Fail("expected a list of child entries");
        } else {
            for (std::size_t i = 0; i < children->size(); ++i) {
                Enter(std::to_string(i));
                // An entry that yields no object is left out, and its siblings are still built.
                if (auto child = BuildEntry((*children)[i], "", depth + 1))
                    object->AddChild(std::move(child));
                Leave();
            }
        }
        Leave();
    }
    return object;
}

std::vector<std::unique_ptr<GameObject>> TemplateBuilder::BuildScene(const Json& scene) {
    std::vector<std::unique_ptr<GameObject>> roots;
    if (!scene.is_object()) {
        Fail("expected a scene object {\"roots\": [...]}");
        return roots;
    }
    CheckKeys(scene, {"roots"});
    auto list = scene.find("roots");
    if (list == scene.end()) {
        Fail("a scene needs \"roots\"");
        return roots;
    }
    Enter("roots");
    if (!list->is_array()) {
        Fail("expected a list of root entries");
    } else {
        for (std::size_t i = 0; i < list->size(); ++i) {
            Enter(std::to_string(i));
            if (auto root = BuildEntry((*list)[i], "", 0))
                roots.push_back(std::move(root));
            Leave();
        }
    }
    Leave();
    // Every root must be built before the first field is loaded, because a field in the first root
    // may refer to the last one. The raw pointers stay valid when the vector of owners is
    // returned, as the objects themselves do not move.
    std::vector<GameObject*> raw;
    for (auto& r : roots)
        raw.push_back(r.get());
    LoadFields(raw);
    return roots;
}

// A refused name leaves the object with the name it had, whether from the prototype, the default
// or the constructor.
void TemplateBuilder::ApplyName(GameObject& object, const Json& entry) {
    auto name = entry.find("name");
    if (name == entry.end())
        return;
    Enter("name");
    if (!name->is_string()) {
        Fail("expected a string");
    } else {
        const std::string& s = name->get_ref<const std::string&>();
        if (s.empty())
            Fail("a name cannot be empty");
        else if (s.find('/') != std::string::npos)
            Fail("a name cannot contain '/': reference paths are names joined by '/'");
        else
            object.SetName(s);
    }
    Leave();
}

// A key that is absent or has a bad value leaves the object's setting alone, so what came from a
// prototype survives unless it is overridden properly.
void TemplateBuilder::ApplyPlacement(GameObject& object, const Json& entry) {
    if (auto tag = entry.find("tag"); tag != entry.end()) {
        Enter("tag");
        if (tag->is_string())
            object.SetTag(tag->get<std::string>());
        else
            Fail("expected a string");
        Leave();
    }
    if (auto layer = entry.find("layer"); layer != entry.end()) {
        Enter("layer");
        // 0 and 31 pass, -1 and 32 do not. 3.0 is refused as well, because the JSON library stores
        // it as a floating-point number.
        if (!layer->is_number_integer() || layer->get<std::int64_t>() < 0 ||
            layer->get<std::int64_t>() > 31 ||
            (layer->is_number_unsigned() && layer->get<std::uint64_t>() > 31))
            Fail("a layer is a whole number from 0 to 31");
        else
            object.SetLayer(static_cast<int>(layer->get<std::int64_t>()));
        Leave();
    }
    if (auto active = entry.find("active"); active != entry.end()) {
        Enter("active");
        if (active->is_boolean())
            object.SetActive(active->get<bool>());
        else
            Fail("expected true or false");
        Leave();
    }
    if (auto transform = entry.find("transform"); transform != entry.end()) {
        Enter("transform");
        ApplyTransform(object, *transform);
        Leave();
    }
}

// Runs at once in pass one, not through the queue, so a transform is already in place when
// component fields are loaded.
void TemplateBuilder::ApplyTransform(GameObject& object, const Json& transform) {
    if (!transform.is_object()) {
        Fail("expected an object with \"position\", \"rotation\" and/or \"scale\"");
        return;
    }
    const TypeInfo& type = Transform::StaticType();
    for (auto it = transform.begin(); it != transform.end(); ++it) {
        Enter(it.key());
        // Only a list of exactly two elements takes this branch: [2, 3] becomes the scale (2, 3,
        // 1). Other shapes go on to the field lookup below.
        if (it.key() == "scale" && it.value().is_array() && it.value().size() == 2) {
            // a flat scale keeps depth 1: a zero depth scale would make the placement singular
            Vector2 flat;
            if (FieldTraits<Vector2>::Load(it.value(), flat, *this))
                object.GetTransform().SetLocalScale(Vector3(flat.x, flat.y, 1));
        } else if (const FieldInfo* field = type.FindField(it.key())) {
            field->m_load(field->m_adjust(&object.GetTransform()), it.value(), *this);
        } else {
            Fail("unknown transform value (expected position, rotation or scale)");
        }
        Leave();
    }
}

// Reports its own errors, so callers only need to test for null.
const TypeInfo* TemplateBuilder::FindType(const Json& name) {
    if (!name.is_string()) {
        Fail("expected a component type name");
        return nullptr;
    }
    const TypeInfo* type = TypeRegistry::Find(name.get_ref<const std::string&>());
    if (!type)
        Fail("unknown component type " + JsonQuote(name.get_ref<const std::string&>()));
    return type;
}

// Kept apart from FindType because an override may name an abstract base in order to find an
// existing component; only creating one needs these checks.
bool TemplateBuilder::CheckCreatable(const TypeInfo& type) {
    if (&type == &Transform::StaticType()) {
        Fail("every object has its Transform already: set it with \"transform\"");
        return false;
    }
    if (type.IsAbstract()) {
        Fail("the component type " + type.Name() + " cannot be created (abstract)");
        return false;
    }
    return true;
}

void TemplateBuilder::Defer(Component* component, const Json& fields) {
    if (!fields.is_object()) {
        Fail("expected an object of field values");
        return;
    }
    // Keeps the address of the JSON node, not a copy. The path is copied, because the segments
    // entered now will have been left by the time the fields are loaded.
    m_pending.push_back({component, &fields, Path()});
}

void TemplateBuilder::BuildComponent(GameObject& object, const Json& entry) {
    if (!entry.is_object()) {
        Fail("expected an object {\"type\": ..., \"fields\": {...}}");
        return;
    }
    CheckKeys(entry, {"type", "id", "enabled", "fields"});
    // Stays null when the type is missing, unknown or cannot be created. The remaining keys are
    // still checked, so one run reports as many mistakes as possible.
    Component* component = nullptr;
    if (auto type = entry.find("type"); type == entry.end()) {
        Fail("a component needs a \"type\"");
    } else {
        Enter("type");
        if (const TypeInfo* info = FindType(*type); info && CheckCreatable(*info))
            component = object.AddComponent(*info);
        Leave();
    }
    if (auto enabled = entry.find("enabled"); enabled != entry.end()) {
        Enter("enabled");
        if (!enabled->is_boolean())
            Fail("expected true or false");
        else if (component)
            component->SetEnabled(enabled->get<bool>());
        Leave();
    }
    // The id is recorded even when the component is null. A reference to it can then say that the
    // component could not be created, instead of claiming that the id does not exist. With
    // duplicates the first holder keeps the id.
    if (auto id = entry.find("id"); id != entry.end()) {
        Enter("id");
        if (!id->is_string() || id->get_ref<const std::string&>().empty()) {
            Fail("expected a non-empty string");
        } else {
            const std::string& key = id->get_ref<const std::string&>();
            if (auto it = m_ids.find(key); it != m_ids.end())
                Fail("duplicate component id " + JsonQuote(key) + " (first at " + it->second.m_where + ")");
            else
                m_ids.emplace(key, IdEntry{component, Where()});
        }
        Leave();
    }
    // Without a component there is no type to look the fields up in, so only the shape of the
    // block is checked.
    if (auto fields = entry.find("fields"); fields != entry.end()) {
        Enter("fields");
        if (component)
            Defer(component, *fields);
        else if (!fields->is_object())
            Fail("expected an object of field values");
        Leave();
    }
}

// Applies one override to a prototype's copy. The path starts below the copy's root and leaves out
// the root's name: for a root "Tank" with a child "Turret" it is "Turret", and a missing path
// means the root itself. Overrides run in list order, so a later one can find a component that an
// earlier one added.
void TemplateBuilder::ApplyOverride(GameObject& instance, const std::string& prototype, const Json& entry) {
    if (!entry.is_object()) {
        Fail("expected an override object {\"path\": ..., ...}");
        return;
    }
    CheckKeys(entry, {"path", "active", "tag", "layer", "transform", "component", "add", "fields"});
    GameObject* target = &instance;
    std::string path;
    if (auto p = entry.find("path"); p != entry.end()) {
        Enter("path");
        if (!p->is_string()) {
            Fail("expected a path string");
            target = nullptr;
        } else {
            path = p->get<std::string>();
            Result<GameObject*> found = FindPath(instance, path);
            target = found ? *found : nullptr;
            if (!found)
                Fail(found.ErrorText() + " in prototype " + JsonQuote(prototype));
        }
        Leave();
    }
    // With no target there is nothing to change, and the path error has been reported, so the rest
    // of the override is skipped.
    if (!target)
        return;
    ApplyPlacement(*target, entry);

    bool add = false;
    if (auto a = entry.find("add"); a != entry.end()) {
        Enter("add");
        if (!a->is_boolean())
            Fail("expected true or false");
        else if ((add = a->get<bool>()) && !entry.contains("component"))
            Fail("\"add\" needs a \"component\"");
        Leave();
    }
    Component* component = nullptr;
    // Tells a known type that gave no component, which has already been reported, from a type name
    // that was itself wrong.
    bool named = false;
    if (auto c = entry.find("component"); c != entry.end()) {
        Enter("component");
        if (const TypeInfo* type = FindType(*c)) {
            named = true;
            // With "add" a new component is made even if the target has one of that type. Without
            // it an existing one is needed, and a derived component serves when there is no exact
            // match.
            if (add) {
                if (CheckCreatable(*type))
                    component = target->AddComponent(*type);
            } else if (!(component = FindComponent(*target, type->Name()))) {
                Fail("no " + type->Name() + " at " + JsonQuote(path) + " in prototype " +
                     JsonQuote(prototype) + " (\"add\": true adds one)");
            }
        }
        Leave();
    }
    if (auto fields = entry.find("fields"); fields != entry.end()) {
        Enter("fields");
        if (!entry.contains("component"))
            Fail("\"fields\" need a \"component\"");
        else if (component)
            Defer(component, *fields);
        else if (!named && !fields->is_object())
            Fail("expected an object of field values");
        Leave();
    }
}

// Pass two. Blocks run in the order they were queued, so when two of them set the same field of
// one component, the later one wins. Nothing may be added to m_pending during the loop, since
// growing the vector would invalidate the iteration.
void TemplateBuilder::LoadFields(const std::vector<GameObject*>& roots) {
    // Must be set before any field loads, because path references are looked up from m_roots.
    m_roots = roots;
    for (auto& pending : m_pending) {
        // Restores the path the block had in pass one, so that messages point to its place in the
        // file. The same number of segments is popped afterwards.
        for (auto& s : pending.m_path)
            Push(s);
        const TypeInfo& type = pending.m_component->GetType();
        for (auto it = pending.m_fields->begin(); it != pending.m_fields->end(); ++it) {
            Push(it.key());
            if (const FieldInfo* field = type.FindField(it.key()))
                field->m_load(field->m_adjust(pending.m_component), it.value(), *this);
            else
                Fail(type.Name() + " has no field " + JsonQuote(it.key()));
            Pop();
        }
        for (std::size_t i = 0; i < pending.m_path.size(); ++i)
            Pop();
    }
    m_pending.clear();
}

std::vector<std::string> TemplateBuilder::TakeErrors() {
    std::vector<std::string> all;
    std::set<std::string> seen;
    // Duplicates are dropped because each use of a failed template adds its errors to m_nested
    // again: three entries naming one broken prototype give three copies, of which one is kept.
    // This file's own errors are added first, so they are the last to be cut by the limit.
    auto add = [&](const std::string& e) {
        if (all.size() < kMaxErrors && seen.insert(e).second)
            all.push_back(OneLine(e));
    };
    // the reader caps its own; what the templates this one needed add is capped here
    for (auto& e : JsonReader::TakeErrors())
        add(e);
    for (auto& e : m_nested)
        add(e);
    m_nested.clear();
    return all;
}

// ---- references --------------------------------------------------------------------------------------

Result<GameObject*> TemplateBuilder::FindPath(GameObject& from, std::string_view path) const {
    // Failures are returned through eng::Fail, as a plain Fail here would mean the inherited one
    // that records an error. The caller can then add its own wording, such as the prototype's
    // name.
    if (path.empty() || path == ".")
        return &from;
    GameObject* current = &from;
    std::size_t start = 0;
    // Goes down one level per part. For "Arm/Hand" the first round takes "Arm" and moves start to
    // 4, the second takes "Hand", finds no further slash and returns that object.
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        GameObject* next = nullptr;
        int count = 0;
        // All children are counted instead of stopping at the first match. Two siblings with the
        // same name make the path an error, even if only one of them has the rest of the path
        // below it.
        for (auto& child : current->GetChildren()) {
            if (child->GetName() == part) {
                if (!next)
                    next = child.get();
                ++count;
            }
        }
        if (count == 0)
            return eng::Fail("no object at " + JsonQuote(path));
        if (count > 1)
            return eng::Fail("the path " + JsonQuote(path) + " is ambiguous: " + std::to_string(count) +
                             " objects there are called " + JsonQuote(part));
        current = next;
        if (slash == std::string_view::npos)
            return current;
        start = slash + 1;
    }
}

// In a template the path starts at its single root and leaves out the root's name; in a scene the
// first part picks the root. The object "Tank/Turret" of a scene is thus just "Turret" inside a
// template whose root is the tank.
Result<GameObject*> TemplateBuilder::FindInRoots(std::string_view path) const {
    if (!m_sceneMode) {
        if (m_roots.empty())
            return eng::Fail("no object at " + JsonQuote(path));
        return FindPath(*m_roots.front(), path);
    }
    if (path.empty() || path == ".")
        return eng::Fail("a reference in a scene file starts with the name of a root");
    const std::size_t slash = path.find('/');
    // Without a slash the length is npos and substr takes the whole path, so "Tank" alone names
    // the root itself.
    const std::string_view first = path.substr(0, slash);
    GameObject* root = nullptr;
    int count = 0;
    for (GameObject* r : m_roots) {
        if (r->GetName() == first) {
            if (!root)
                root = r;
            ++count;
        }
    }
    if (count == 0)
        return eng::Fail("no root called " + JsonQuote(first));
    if (count > 1)
        return eng::Fail("the path " + JsonQuote(path) + " is ambiguous: " + std::to_string(count) +
                         " roots are called " + JsonQuote(first));
    if (slash == std::string_view::npos)
        return root;
    return FindPath(*root, path.substr(slash + 1));
}

// The tree returned belongs to the store's template. BuildEntry clones it for a prototype, while a
// prefab reference points straight at it.
const GameObject* TemplateBuilder::NeedTemplate(const Json& value, const char* role) {
    if (!value.is_string()) {
        Fail("expected a template name");
        return nullptr;
    }
    const std::string& name = value.get_ref<const std::string&>();
    if (std::string reason = CheckContentPath(name); !reason.empty()) {
        Fail(std::string(role) + " " + JsonQuote(name) + ": " + reason);
        return nullptr;
    }
    // The refusal and the missing file must be ruled out before m_template is used, because it is
    // set only when there is a template to look at.
    const AssetStore::Impl::Lookup lookup = m_store.Load(name);
    if (!lookup.m_refusal.empty()) {
        Fail(std::string(role) + " " + JsonQuote(name) + ": " + lookup.m_refusal);
        return nullptr;
    }
    // The extension is appended here, so a name given as "tank.json" would be looked for as
    // "tank.json.json"; the message adds a hint for that case.
    if (lookup.m_missing) {
        Fail("unknown " + std::string(role) + " " + JsonQuote(name) + " (no file " +
             m_store.m_files->Describe(name + ".json") + ")" +
             (name.ends_with(".json") ? ": template names leave out \".json\"" : ""));
        return nullptr;
    }
    if (!lookup.m_template->m_root) {
        Fail(std::string(role) + " " + JsonQuote(name) + " did not load");
        // The template's own errors are carried over so that this file's report also shows the
        // cause. TakeErrors puts them after the errors of this file.
        m_nested.insert(m_nested.end(), lookup.m_template->m_errors.begin(),
                        lookup.m_template->m_errors.end());
        return nullptr;
    }
    return lookup.m_template->m_root.get();
}

// Finds the target of a reference in one of three ways: by component id ("#" and the id), by path
// from the roots, or as the root of a prefab. An id leads directly to its component; for the other
// two, "component" selects one by type name, or `pick` chooses when that key is absent. Each null
// result is preceded by an error.
Object* TemplateBuilder::ResolveObject(const Json& value, const std::function<Object*(GameObject&)>& pick,
                                       const char* wantedType) {
    const std::string wanted = wantedType;
    const bool wantsObject = wanted == "GameObject";
    if (!value.is_object() || (!value.contains("ref") && !value.contains("prefab"))) {
        Fail("expected a reference {\"ref\": path}, {\"prefab\": name} or null");
        return nullptr;
    }
    // Unlike in entries, an unknown key rejects the whole reference, so a misspelt "component"
    // cannot quietly lead to a different target.
    if (!CheckKeys(value, {"ref", "prefab", "component"}))
        return nullptr;
    if (value.contains("ref") && value.contains("prefab")) {
        Fail("a reference has either \"ref\" or \"prefab\", not both");
        return nullptr;
    }

    GameObject* target = nullptr;
    std::string shown; // how the message names the target
    if (auto ref = value.find("ref"); ref != value.end()) {
        if (!ref->is_string()) {
            Enter("ref");
            Fail("expected a path string");
            Leave();
            return nullptr;
        }
        const std::string& path = ref->get_ref<const std::string&>();
        // Tested before any path lookup, so text starting with '#' is never taken for an object's
        // name.
        if (!path.empty() && path.front() == '#') {
            if (value.contains("component")) {
                Fail("a reference by id names its component already: leave out \"component\"");
                return nullptr;
            }
            // "#door" is looked up as "door". Only ids written in this file are known, since m_ids
            // belongs to this builder; those of a prototype's components are not visible here.
            auto it = m_ids.find(std::string_view(path).substr(1));
            if (it == m_ids.end()) {
                Fail("dangling reference: no component has the id " + JsonQuote(path.substr(1)));
                return nullptr;
            }
            Component* c = it->second.m_component;
            if (!c) {
                Fail("dangling reference: the component " + JsonQuote(path) + " could not be created");
                return nullptr;
            }
            // A field that takes a GameObject may also use a component id and gets the object that
            // the component sits on.
            if (wantsObject)
                return &c->GetGameObject();
            if (!IsA(c->GetType(), wanted)) {
                Fail("dangling reference: " + JsonQuote(path) + " is a " + c->GetType().Name() + ", not a " +
                     wanted);
                return nullptr;
            }
            return c;
        }
        Result<GameObject*> found = FindInRoots(path);
        if (!found) {
            Fail("dangling reference: " + found.ErrorText());
            return nullptr;
        }
        target = *found;
        shown = JsonQuote(path);
    } else {
        Enter("prefab");
        // Indexing a const JSON value requires the key to exist. The checks above guarantee it:
        // one of the two keys is present, and "ref" is not.
        const GameObject* prefab = NeedTemplate(value["prefab"], "prefab");
        Leave();
        if (!prefab)
            return nullptr;
        // prefab roots are shared read-only by intent; a Ref has no const form
        target = const_cast<GameObject*>(prefab);
        shown = "prefab " + JsonQuote(value["prefab"].get<std::string>());
    }

    if (auto component = value.find("component"); component != value.end()) {
        Enter("component");
        Object* result = nullptr;
        if (!component->is_string()) {
            Fail("expected a component type name");
        } else if (wantsObject) {
            Fail("this field takes a GameObject: leave out \"component\"");
        } else {
            const std::string& name = component->get_ref<const std::string&>();
            // The named type and the field's type are checked separately: the component must exist
            // on the target and must also be, or derive from, what the field holds. The name may
            // be that of a base type, in which case the first derived component is taken.
            Component* c = FindComponent(*target, name);
            if (!c)
                Fail("dangling reference: " + shown + " has no " + name);
            else if (!IsA(c->GetType(), wanted))
                Fail("the " + c->GetType().Name() + " of " + shown + " is not a " + wanted);
            else
                result = c;
        }
        Leave();
        return result;
    }
    // Without "component" the choice is left to the field's loader, which passed in `pick`; null
    // means that the target has nothing suitable.
    Object* picked = pick(*target);
    if (!picked)
        Fail("dangling reference: " + shown + " has no " + wanted);
    return picked;
}

std::shared_ptr<const void> TemplateBuilder::ResolveAsset(const Json& value, std::type_index type,
                                                          const char* typeName) {
    if (!value.is_object() || !value.contains("asset")) {
        Fail("expected an asset reference {\"asset\": name} or null");
        return nullptr;
    }
    if (!CheckKeys(value, {"asset"}))
        return nullptr;
    const Json& name = value["asset"];
    Enter("asset");
    std::shared_ptr<const void> result;
    const AssetTypes::Kind* kind = AssetTypes::Find(type);
    // The checks form one chain so that every outcome reaches the Leave below. The order matters
    // too: get_ref needs a string, and the messages further down need a kind.
    if (!name.is_string()) {
        Fail("expected an asset name");
    } else if (!kind) {
        Fail(std::string("no asset kind is registered for this field's type (") + typeName + ")");
    } else if (std::string reason = CheckContentPath(name.get_ref<const std::string&>()); !reason.empty()) {
        Fail(kind->m_name + " " + JsonQuote(name.get_ref<const std::string&>()) + ": " + reason);
    } else {
        Result<std::shared_ptr<const void>> loaded = m_store.LoadAsset(type, name.get<std::string>());
        if (loaded)
            result = loaded.TakeValue();
        else
            Fail("unknown " + kind->m_name + " " + JsonQuote(name.get_ref<const std::string&>()) + ": " +
                 loaded.ErrorText());
    }
    Leave();
    return result;
}

} // namespace eng
