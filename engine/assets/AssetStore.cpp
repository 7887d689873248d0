/*
 * Loads JSON templates, scene files and shared assets on demand and remembers what it loaded. A
 * template request runs from LoadTemplate through Impl::Load, which has a TemplateBuilder turn the
 * parsed file into a detached object tree; the cached outcome is either that tree or its errors.
 * Assets go through the loader registered for their type, so the kind must be registered before
 * the first request. Provenance records tie objects to the templates they were made from and are
 * pruned as objects disappear. A scene is read and parsed in a prepare step, then built into
 * objects by the store in a second step.
 */
#include "engine/assets/AssetsInternal.hpp"

#include "engine/core/World.hpp"

#include <algorithm>
#include <set>

namespace eng {

using namespace assets_detail;

// ---- asset kinds -------------------------------------------------------------------------------------

namespace {
// One registry for the whole process, shared by all stores. Being a function-local static, it is
// created on first use, so registering during static initialisation works too.
std::map<std::type_index, std::unique_ptr<AssetTypes::Kind>>& Kinds() {
    static std::map<std::type_index, std::unique_ptr<AssetTypes::Kind>> kinds;
    return kinds;
}

// Gives "boy" for "prototypes/boy", and the whole name when it has no slash.
std::string LastPart(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Keeps the order of first appearance, so an error that comes back for several files is listed
// once, where it was first met.
void AddUnique(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    for (auto& line : lines)
        if (std::find(to.begin(), to.end(), line) == to.end())
            to.push_back(line);
}
} // namespace

// A new loader affects later loads only: assets a store has already cached are returned without
// asking the kind again.
void AssetTypes::RegisterErased(std::type_index type, std::string kindName, ErasedLoader loader) {
    auto& kinds = Kinds();
    if (auto it = kinds.find(type); it != kinds.end()) {
        // replaced in place: callers may hold the Kind's address
        it->second->m_name = std::move(kindName);
        it->second->m_load = std::move(loader);
        return;
    }
    kinds.emplace(type, std::make_unique<Kind>(Kind{std::move(kindName), type, std::move(loader)}));
}

const AssetTypes::Kind* AssetTypes::Find(std::type_index type) {
    auto it = Kinds().find(type);
    return it == Kinds().end() ? nullptr : it->second.get();
}

// Nothing stops two types from sharing a kind name; the first in type_index order is then
// returned, whichever was registered first.
const AssetTypes::Kind* AssetTypes::FindByName(std::string_view kindName) {
    for (auto& [type, kind] : Kinds())
        if (kind->m_name == kindName)
            return kind.get();
    return nullptr;
}

void RegisterAssetTypes() {
    AssetTypes::Register<TextAsset>(
        "text", [](const AssetRequest& request) -> Result<std::shared_ptr<const TextAsset>> {
            auto bytes = request.m_files.Read(request.m_name);
            if (!bytes)
                return Fail("no file " + request.m_files.Describe(request.m_name));
            return std::make_shared<const TextAsset>(TextAsset{std::move(*bytes)});
        });
}

// ---- the store's insides -----------------------------------------------------------------------------

AssetStore::Impl::Lookup AssetStore::Impl::Load(const std::string& name) {
    // A lookup ends in one of three ways: a cached template (which may hold errors instead of a
    // root), a refusal, or a missing file. Refusals are not cached because they depend on the
    // chain of loads in progress, not on the named file alone.
    Lookup lookup;
    if (auto it = m_templates.find(name); it != m_templates.end()) {
        lookup.m_template = &it->second;
        return lookup;
    }
    // m_loading is the stack of templates being built. With "a" building "b" and "b" asking for
    // "a" again, the stack is [a, b] and the message reads "a" -> "b" -> "a". Entries below the
    // first match only led to the cycle and are left out.
    if (auto it = std::find(m_loading.begin(), m_loading.end(), name); it != m_loading.end()) {
        std::string chain;
        for (; it != m_loading.end(); ++it)
            chain += JsonQuote(*it) + " -> ";
        lookup.m_refusal = "templates name each other in a cycle: " + chain + JsonQuote(name);
        return lookup;
    }
    if (m_loading.size() >= static_cast<std::size_t>(kMaxTemplateChain)) {
        lookup.m_refusal = "templates nested deeper than " + std::to_string(kMaxTemplateChain) + " levels";
        return lookup;
    }
    const std::string path = name + ".json";
    const std::string file = m_files->Describe(path);
    std::optional<std::string> text = m_files->Read(path);
    if (!text) {
        lookup.m_missing = true;
        return lookup;
    }

    Template result;
    TemplateBuilder builder(*this, file, false);
    std::optional<Json> parsed = builder.Parse(*text);
    // The raw text is dropped before building, so a chain of nested loads does not hold the text
    // of each file along it.
    text.reset();
    if (parsed) {
        // The name must be on the stack while the entry is built, or a template that reaches
        // itself would recurse instead of being refused.
        m_loading.push_back(name);
        std::unique_ptr<GameObject> root;
        try {
            root = builder.BuildEntry(*parsed, LastPart(name), 0);
            if (root)
                builder.LoadFields({root.get()});
        } catch (const std::exception& e) {
            builder.Fail(std::string("could not be loaded: ") + e.what());
        }
        // Placed after the catch, so a std::exception from the builder still takes the name off
        // the stack; a name left behind would make later requests look like cycles.
        m_loading.pop_back();
        if (!builder.HasErrors() && root)
            result.m_root = std::move(root);
    }
    result.m_errors = builder.TakeErrors();
    // From here on a template has either a root or at least one error, never both or neither.
    // LoadTemplate relies on this when it returns the errors of a template without a root.
    if (result.m_errors.empty() && !result.m_root)
        result.m_errors.push_back(file + ": could not be loaded");
    if (!result.m_errors.empty())
        result.m_root.reset();
    auto [it, inserted] = m_templates.emplace(name, std::move(result));
    if (it->second.m_root)
        m_templateNames[it->second.m_root.get()] = name;
    lookup.m_template = &it->second;
    return lookup;
}

// Answers from the cache without loading; a template not loaded yet and one that failed both give
// null.
const GameObject* AssetStore::Impl::TemplateRoot(const std::string& name) const {
    auto it = m_templates.find(name);
    return it == m_templates.end() ? nullptr : it->second.m_root.get();
}

// Walks the two trees side by side and pairs children by position, so it expects `to` to have the
// child order of `from`. Where the counts differ, the surplus children are skipped. An object
// without a record is passed over, but its children are still visited.
void AssetStore::Impl::CopyProvenance(const GameObject& from, const GameObject& to) {
    if (const Provenance* record = FindProvenance(from))
        m_provenance[Key(to)] = *record;
    auto& a = from.GetChildren();
    auto& b = to.GetChildren();
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        CopyProvenance(*a[i], *b[i]);
}

const AssetStore::Impl::Provenance* AssetStore::Impl::FindProvenance(const GameObject& object) const {
    auto it = m_provenance.find(Key(object));
    return it == m_provenance.end() ? nullptr : &it->second;
}

// Removes records whose object id no longer resolves. The threshold is then set to twice what
// survived, at least 1024: 3000 survivors put the next sweep at 6000 records, 300 put it at 1024.
// This keeps the full scan rare compared with the number of records added.
void AssetStore::Impl::PruneProvenance() {
    if (m_provenance.size() < m_pruneAt)
        return;
    std::erase_if(m_provenance, [](const auto& entry) {
        return ObjectRegistry::Resolve(ObjectId{entry.first.first, entry.first.second}) == nullptr;
    });
    m_pruneAt = std::max<std::size_t>(1024, 2 * m_provenance.size());
}

Result<std::shared_ptr<const void>> AssetStore::Impl::LoadAsset(std::type_index type,
                                                                const std::string& name) {
    // The type is part of the key, so one name can stand for assets of different kinds. Failures
    // are not kept, unlike those of templates, so the next request runs the loader again.
    const auto key = std::make_pair(type, name);
    if (auto it = m_assets.find(key); it != m_assets.end())
        return it->second;
    const AssetTypes::Kind* kind = AssetTypes::Find(type);
    if (!kind)
        return Fail("no asset kind is registered for this type");
    if (std::string reason = CheckContentPath(name); !reason.empty())
        return Fail(reason);
    std::shared_ptr<const void> asset;
    try {
        Result<std::shared_ptr<const void>> loaded = kind->m_load(AssetRequest{name, *m_files});
        if (!loaded)
            return loaded.AsFailure();
        asset = loaded.TakeValue();
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    if (!asset)
        return Fail("its loader found nothing");
    m_assets.emplace(key, asset);
    // The reverse entry for AssetName. The address stays unique because m_assets holds a reference
    // to the asset.
    m_assetNames[{asset.get(), type}] = name;
    return asset;
}

// ---- the store ---------------------------------------------------------------------------------------

AssetStore::AssetStore(std::shared_ptr<const IFileSource> files)
    : m_impl(std::make_unique<Impl>(std::move(files))) {
    // The check reads the Impl's pointer because the parameter has already been moved from.
    ENGINE_ASSERT(m_impl->m_files, "an AssetStore needs a file source");
}

AssetStore::AssetStore(const std::filesystem::path& contentRoot)
    : AssetStore(std::make_shared<DirectoryFileSource>(contentRoot)) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs to delete it.
AssetStore::~AssetStore() = default;

const IFileSource& AssetStore::Files() const {
    return *m_impl->m_files;
}

std::shared_ptr<const IFileSource> AssetStore::SharedFiles() const {
    return m_impl->m_files;
}

Result<const GameObject*> AssetStore::LoadTemplate(std::string_view name) {
    const std::string key(name);
    if (std::string reason = CheckContentPath(key); !reason.empty())
        return Fail("template " + JsonQuote(key) + ": " + reason);
    const Impl::Lookup lookup = m_impl->Load(key);
    if (!lookup.m_refusal.empty())
        return Fail("template " + JsonQuote(key) + ": " + lookup.m_refusal);
    // The hint covers a request such as "levels/level01.json", which would look for
    // "levels/level01.json.json".
    if (lookup.m_missing)
        return Fail(m_impl->m_files->Describe(key + ".json") + ": no such template" +
                    (key.ends_with(".json") ? " (template names leave out \".json\")" : ""));
    if (!lookup.m_template->m_root)
        return Fail(lookup.m_template->m_errors);
    return static_cast<const GameObject*>(lookup.m_template->m_root.get());
}

Result<GameObject*> AssetStore::Instantiate(std::string_view name, Transform* parent) {
    Result<const GameObject*> loaded = LoadTemplate(name);
    if (!loaded)
        return loaded.AsFailure();
    if (!World::CurrentOrNull())
        return Fail("template " + JsonQuote(std::string(name)) + ": no World to instantiate into");
    GameObject* object = eng::Instantiate(**loaded, parent);
    m_impl->PruneProvenance();
    m_impl->CopyProvenance(**loaded, *object);
    // Set after CopyProvenance, which assigns the root's record as a whole and would overwrite the
    // name.
    m_impl->ProvenanceFor(*object).m_instanceOf = std::string(name);
    return object;
}

Result<int> AssetStore::ValidateAll(std::string_view dir) {
    int files = 0;
    std::vector<std::string> errors;
    const std::string folder(dir);
    // An empty folder means all content, so it skips the path check.
    if (!folder.empty()) {
        if (std::string reason = CheckContentPath(folder); !reason.empty())
            return Fail("folder " + JsonQuote(folder) + ": " + reason);
    }
    for (const std::string& path : m_impl->m_files->List(folder)) {
        // The length test also drops a path that is just ".json", which would leave an empty
        // template name; "a.json" passes and gives "a".
        if (path.size() <= 5 || path.compare(path.size() - 5, 5, ".json") != 0)
            continue;
        ++files;
        const std::string name = path.substr(0, path.size() - 5);
        const std::string file = m_impl->m_files->Describe(path);
        // scene files are told apart by their "roots"; everything else must be a template
        if (auto text = m_impl->m_files->Read(path)) {
            // A file that does not parse falls through to LoadTemplate, which reports its errors.
            Result<Json> parsed = JsonReader::ParseText(*text, file);
            if (parsed && parsed->is_object() && parsed->contains("roots")) {
                // The scene is built only for its errors; its roots go away with the temporary
                // result.
                AddUnique(errors, BuildScene(*parsed, file).Errors());
                continue;
            }
        }
        Result<const GameObject*> loaded = LoadTemplate(name);
        AddUnique(errors, loaded.Errors());
    }
    if (files == 0)
        errors.push_back(m_impl->m_files->Describe(folder) + ": no templates or scenes found");
    if (!errors.empty())
        return Fail(std::move(errors));
    return files;
}

Result<std::shared_ptr<const void>> AssetStore::LoadAssetErased(std::type_index type, std::string_view name) {
    const std::string key(name);
    Result<std::shared_ptr<const void>> asset = m_impl->LoadAsset(type, key);
    if (!asset) {
        const AssetTypes::Kind* kind = AssetTypes::Find(type);
        // Puts the kind and name in front of the reason, as in: sprite "sprites/boy": its loader
        // found nothing. A type without a registered kind is called "asset".
        return Fail((kind ? kind->m_name : std::string("asset")) + " " + JsonQuote(key) + ": " +
                    asset.ErrorText());
    }
    return asset;
}

// Scenes are not cached: each call builds new roots and hands them to the caller. If there is any
// error, the roots built so far are destroyed on return.
Result<SceneRoots> AssetStore::BuildScene(const Json& description, const std::string& file) {
    m_impl->PruneProvenance();
    TemplateBuilder builder(*m_impl, file, true);
    std::vector<std::unique_ptr<GameObject>> roots;
    try {
        roots = builder.BuildScene(description);
    } catch (const std::exception& e) {
        builder.Fail(std::string("could not be loaded: ") + e.what());
    }
    std::vector<std::string> errors = builder.TakeErrors();
    if (!errors.empty())
        return Fail(std::move(errors));
    return roots;
}

// Matches by address, so a child of a template or an instantiated copy gives null.
const std::string* AssetStore::TemplateName(const GameObject& object) const {
    auto it = m_impl->m_templateNames.find(&object);
    return it == m_impl->m_templateNames.end() ? nullptr : &it->second;
}

const std::string* AssetStore::AssetName(const void* asset, std::type_index type) const {
    auto it = m_impl->m_assetNames.find({asset, type});
    return it == m_impl->m_assetNames.end() ? nullptr : &it->second;
}

// ---- scenes ------------------------------------------------------------------------------------------

namespace {
// Carries the parsed scene from prepare to build, with the file's name so that build errors name
// the same file as parse errors.
struct ScenePayload {
    Json m_json;
    std::string m_file;
};
} // namespace

SceneSource MakeSceneSource(AssetStore& store, std::string sceneName) {
    SceneSource source;
    source.m_name = sceneName;
    // the worker holds the file source itself, so it never reaches into the store
    source.m_prepare = [files = store.SharedFiles(),
                        name = sceneName](const std::function<void(float)>& progress) -> Result<std::any> {
        if (std::string reason = CheckContentPath(name); !reason.empty())
            return Fail("scene " + JsonQuote(name) + ": " + reason);
        const std::string path = name + ".json";
        const std::string file = files->Describe(path);
        progress(0.1f);
        std::optional<std::string> text = files->Read(path);
        if (!text)
            return Fail(file + ": no such scene");
        progress(0.5f);
        Result<Json> parsed = JsonReader::ParseText(*text, file);
        if (!parsed)
            return parsed.AsFailure();
        std::any payload = ScenePayload{parsed.TakeValue(), file};
        progress(1.0f);
        return payload;
    };
    source.m_build = [&store](std::any& payload) -> Result<SceneRoots> {
        // The pointer form of any_cast gives null for an empty or different payload instead of
        // throwing, so that case becomes an ordinary failure.
        auto* scene = std::any_cast<ScenePayload>(&payload);
        if (!scene)
            return Fail("scene payload missing");
        return store.BuildScene(scene->m_json, scene->m_file);
    };
    return source;
}

} // namespace eng
