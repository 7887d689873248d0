#pragma once
// Shared between the .cpp files of engine/assets; not part of the module's public header.

#include "engine/assets/Assets.hpp"
#include "engine/core/JsonReader.hpp"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

namespace assets_detail {

/// Deepest chain of children below one entry.
inline constexpr int kMaxObjectDepth = 48;
/// Longest chain of templates loading one another (prototypes and prefabs).
inline constexpr int kMaxTemplateChain = 32;
/// True when the type or one of its bases is called `name`.
bool IsA(const TypeInfo& type, std::string_view name);

} // namespace assets_detail

struct AssetStore::Impl {
    struct Template {
        std::unique_ptr<GameObject> m_root;
        std::vector<std::string> m_errors;
    };
    /// Outcome of loading a template for another file: either a template (which may have failed) or
    /// missing (no such file), or refused (a cycle, a chain too long).
    struct Lookup {
        const Template* m_template = nullptr;
        bool m_missing = false;
        std::string m_refusal;
    };

    explicit Impl(std::shared_ptr<const IFileSource> files) : m_files(std::move(files)) {}

    /// Where an object came from, for saving prototype instances as prototypes again. `m_from` is the
    /// prototype that an entry named (or that a template's root was made from); `m_instanceOf` the
    /// template that AssetStore::Instantiate copied.
    struct Provenance {
        std::string m_from;
        std::string m_instanceOf;
    };

    Lookup Load(const std::string& name);
    /// The root of a template loaded without errors, or nullptr.
    const GameObject* TemplateRoot(const std::string& name) const;
    /// Copies the records of `from`'s tree onto its copy `to` (same shape, as CloneDetached makes it).
    void CopyProvenance(const GameObject& from, const GameObject& to);
    Provenance& ProvenanceFor(const GameObject& object) { return m_provenance[Key(object)]; }
    const Provenance* FindProvenance(const GameObject& object) const;
    /// Drops the records of destroyed objects once there are many.
    void PruneProvenance();
    Result<std::shared_ptr<const void>> LoadAsset(std::type_index type, const std::string& name);

    std::shared_ptr<const IFileSource> m_files;
    std::map<std::string, Template, std::less<>> m_templates;
    /// Templates being loaded now, outermost first.
    std::vector<std::string> m_loading;
    std::unordered_map<const GameObject*, std::string> m_templateNames;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> m_assets;
    std::map<std::pair<const void*, std::type_index>, std::string> m_assetNames;
    /// Keyed by object id: a destroyed object's record can never be taken for a new object's.
    std::map<std::pair<std::uint32_t, std::uint32_t>, Provenance> m_provenance;
    std::size_t m_pruneAt = 1024;

private:
    static std::pair<std::uint32_t, std::uint32_t> Key(const GameObject& object) {
        return {object.GetId().m_index, object.GetId().m_generation};
    }
};

/// Builds object trees from entries of one file: pass one makes every object and component, pass two
/// loads the component fields, so that references resolve against the finished tree.
class TemplateBuilder final : public FieldLoadContext {
public:
    /// `file` names the file in messages; in scene mode reference paths start with a root's name.
    TemplateBuilder(AssetStore::Impl& store, std::string file, bool sceneMode);

    /// Pass one over an entry. `defaultName` (when not empty) names the object unless the entry does;
    /// otherwise a prototype copy keeps its prototype's name and a new object is called "GameObject".
    std::unique_ptr<GameObject> BuildEntry(const Json& entry, const std::string& defaultName, int depth);
    /// Both passes over a scene file `{"roots": [...]}`.
    std::vector<std::unique_ptr<GameObject>> BuildScene(const Json& scene);
    /// Pass two; `roots` are the finished trees that reference paths start from.
    void LoadFields(const std::vector<GameObject*>& roots);
    /// This file's errors, then those of templates it needed that failed.
    std::vector<std::string> TakeErrors();

    Object* ResolveObject(const Json& value, const std::function<Object*(GameObject&)>& pick,
                          const char* wantedType) override;
    std::shared_ptr<const void> ResolveAsset(const Json& value, std::type_index type,
                                             const char* typeName) override;

    void Enter(std::string segment) { Push(std::move(segment)); }
    void Leave() { Pop(); }

private:
    struct PendingFields {
        Component* m_component;
        const Json* m_fields;
        std::vector<std::string> m_path;
    };
    struct IdEntry {
        Component* m_component; ///< null when the component could not be created
        std::string m_where;
    };

    bool CheckKeys(const Json& object, std::initializer_list<std::string_view> allowed);
    void ApplyName(GameObject& object, const Json& entry);
    /// tag, layer, active and transform: what both entries and overrides may set.
    void ApplyPlacement(GameObject& object, const Json& entry);
    void ApplyTransform(GameObject& object, const Json& transform);
    void BuildComponent(GameObject& object, const Json& entry);
    void ApplyOverride(GameObject& instance, const std::string& prototype, const Json& entry);
    const TypeInfo* FindType(const Json& name);
    bool CheckCreatable(const TypeInfo& type);
    void Defer(Component* component, const Json& fields);
    Result<GameObject*> FindPath(GameObject& from, std::string_view path) const;
    Result<GameObject*> FindInRoots(std::string_view path) const;
    /// A template named by this file (as a prototype or prefab), or nullptr after reporting why not.
    const GameObject* NeedTemplate(const Json& value, const char* role);

    AssetStore::Impl& m_store;
    bool m_sceneMode;
    std::vector<PendingFields> m_pending;
    std::map<std::string, IdEntry, std::less<>> m_ids;
    std::vector<GameObject*> m_roots;
    std::vector<std::string> m_nested;
};

} // namespace eng
