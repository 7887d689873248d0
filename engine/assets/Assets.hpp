#pragma once
// Templates (prefabs) from JSON data, asset references, prototypes with overrides, and the asset store.
//
// ---- Template files --------------------------------------------------------------------------------
// A template is the file `<name>.json` of the content; its name is that path without ".json"
// ("prototypes/boy"). The file holds one object entry:
//
//   {
//     "name": "Level01",           // default: the last part of the template name; below the root
//                                  // "GameObject", or the prototype's name for a prototype entry
//     "tag": "Untagged",           // default "Untagged"
//     "layer": 0,                  // 0 to 31, default 0
//     "active": true,              // default true
//     "transform": {"position": [0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1]},
//     "components": [
//       {"type": "BoardManager", "id": "board", "enabled": true,
//        "fields": {"m_point": 1, "m_lineTemp": {"ref": "lines/template"},
//                   "m_effectFight": {"prefab": "effects/fight"}}}
//     ],
//     "children": [ entries... ],
//     "prototype": "prototypes/boy",   // optional, see below
//     "overrides": [ ... ]             // only with "prototype"
//   }
//
// Every key is optional and no other key is allowed. A name is not empty and has no '/'. Transform
// values are [x, y] or [x, y, z] (a position [x, y] has z 0, a scale [x, y] has z 1); rotation is Euler
// angles in degrees. A component's "fields" use the names its Reflect() declares, with values of the
// field's type (engine/core/Reflect.hpp): numbers, true/false, strings, [x, y(, z)], colours
// "#rrggbb(aa)" or [r, g, b(, a)], enum member names, lists, objects for reflected structs, null for
// "none", and:
//
//   {"ref": "lines/template"}       an object of this file: names from the file's root joined by "/"
//                                   ("" or "." is the root). A component field gets that object's first
//                                   component of the field's type.
//   {"ref": "lines/template", "component": "LineTemp"}   that object's component of the named type
//   {"ref": "#board"}               the component with "id": "board" in this file (ids are unique per file;
//                                   a GameObject field gets the component's object)
//   {"prefab": "effects/fight"}     the root of another template as the store keeps it: detached, never
//                                   live; Instantiate copies it. "component" may follow as with "ref".
//   {"asset": "sprites/boy"}        for std::shared_ptr<const T> fields: an asset of T's kind (AssetTypes)
//
// References are resolved after every object of the file exists, so they may point forward. A reference
// into the template is remapped on Instantiate (the copy's field points into the copy); prefab and asset
// references are shared. A reference to nothing, to an object that lacks the wanted component, or through
// an ambiguous path (two siblings of the same name) is an error.
//
// ---- Prototypes ------------------------------------------------------------------------------------
// An entry with "prototype" starts as a copy of that template. Then the entry's own name, tag, layer,
// active and transform values (only those written) apply, then its overrides, then its components and
// children are added after the prototype's. An override addresses a descendant of the copy by a path from
// the copy's root ("" is the root itself):
//
//   {"path": "body", "active": false, "tag": "Player", "layer": 8, "transform": {"position": [0, 1]},
//    "component": "ObjectPlayer", "fields": {"m_timeMove": 4}}
//
// "component" + "fields" change the first component of exactly that type, else the first one derived
// from it (an error when there is none); with "add": true a new component of that type is added first
// and gets the fields. Prototypes nest (a prototype may itself be built from one); a cycle is an error.
// "ref" paths in overrides start at the file's root, like every other "ref" of the file.
//
// ---- Scene files -----------------------------------------------------------------------------------
// `{"roots": [entries...]}`: the root objects of a scene (see MakeSceneSource). There a "ref" path starts
// with the name of a root: {"ref": "Board/lines"}.
//
// ---- Errors ----------------------------------------------------------------------------------------
// Loading never throws and never stops at the first problem: it returns every error of the file (a key
// repeated in an object is one too), each as
//   "<file>: <JSON path>: <what>"
//   e.g. "content/levels/level03.json: /children/2/components/0/fields/m_speed: expected a number"
// Names read from data (templates, prototypes, prefabs, assets) are content paths: relative, '/'-separated,
// without "." or ".." parts, empty parts, backslashes, ':' or control characters. Others are refused.

#include "engine/core/GameObject.hpp"
#include "engine/core/Result.hpp"
#include "engine/core/SceneManager.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace eng {

/// Why a content path taken from data is refused, or "" when it is safe to use.
std::string CheckContentPath(std::string_view path);

// ---- content files -----------------------------------------------------------------------------------

/// The bytes of one file and what keeps them alive: they stay valid, unchanged, while `m_owner` lives.
struct SharedBytes {
    std::shared_ptr<const void> m_owner;
    std::span<const std::uint8_t> m_bytes;
};

/// Read-only content files addressed by content paths. Implementations must allow every operation from any
/// thread at the same time: scene preparation reads on a worker while the frame thread may read too.
class IFileSource {
public:
    virtual ~IFileSource() = default;
    /// The whole file, or nullopt when there is none or the path is not a safe content path.
    virtual std::optional<std::string> Read(std::string_view path) const = 0;
    /// The same file for a reader that keeps the bytes as they are (sound samples, a font): a source that
    /// holds its files in memory for good hands out a view of them instead of a copy, so that an asset and
    /// its file are not both held. The default keeps a copy read by Read. Sources that wrap another must
    /// pass this on, or their readers get copies.
    virtual std::optional<SharedBytes> ReadShared(std::string_view path) const;
    /// Whether a file (not a folder) exists at the path.
    virtual bool Exists(std::string_view path) const = 0;
    /// Every file below the folder `dir` ("" for all), as content paths, sorted.
    virtual std::vector<std::string> List(std::string_view dir) const = 0;
    /// How messages name the file, e.g. "content/levels/level01.json".
    virtual std::string Describe(std::string_view path) const = 0;
};

/// Files of a folder on disk.
class DirectoryFileSource final : public IFileSource {
public:
    explicit DirectoryFileSource(std::filesystem::path root);
    std::optional<std::string> Read(std::string_view path) const override;
    bool Exists(std::string_view path) const override;
    std::vector<std::string> List(std::string_view dir) const override;
    std::string Describe(std::string_view path) const override;

private:
    std::filesystem::path m_root;
};

/// Files held in memory, e.g. the entries of a decrypted bundle. Adding and reading may overlap.
class MemoryFileSource final : public IFileSource {
public:
    /// `label` starts every file's name in messages ("game" gives "game/levels/level01.json").
    explicit MemoryFileSource(std::string label = "memory");
    /// Adds or replaces a file; refuses (returns false) a path that is not a safe content path.
    bool Add(std::string_view path, std::string bytes);
    bool Remove(std::string_view path);
    std::optional<std::string> Read(std::string_view path) const override;
    bool Exists(std::string_view path) const override;
    std::vector<std::string> List(std::string_view dir) const override;
    std::string Describe(std::string_view path) const override;

private:
    std::string m_label;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string, std::less<>> m_files;
};

// ---- asset kinds -------------------------------------------------------------------------------------

/// What an asset loader gets: the asset's name as written in the data (already checked to be a safe
/// content path) and the content files to read it from.
struct AssetRequest {
    const std::string& m_name;
    const IFileSource& m_files;
};

/// Turns a named asset into the shared immutable object, or fails saying why (never with a null value).
template <class T>
using AssetLoader = std::function<Result<std::shared_ptr<const T>>(const AssetRequest& request)>;

/// Kinds of shared assets (sprites, clips, skeleton data, fonts…) that `{"asset": name}` fields may name.
/// Modules register their kinds at start-up on the frame thread.
class AssetTypes {
public:
    using ErasedLoader = std::function<Result<std::shared_ptr<const void>>(const AssetRequest&)>;
    struct Kind {
        std::string m_name;
        std::type_index m_type;
        ErasedLoader m_load;
    };

    /// Makes std::shared_ptr<const T> fields loadable, under the kind name that messages use ("sprite").
    /// Registering T again replaces its loader.
    template <class T> static void Register(std::string kindName, AssetLoader<T> loader) {
        RegisterErased(
            std::type_index(typeid(T)), std::move(kindName),
            [loader = std::move(loader)](const AssetRequest& request) -> Result<std::shared_ptr<const void>> {
                Result<std::shared_ptr<const T>> loaded = loader(request);
                if (!loaded)
                    return loaded.AsFailure();
                return std::shared_ptr<const void>(loaded.TakeValue());
            });
    }
    /// The kind of the asset type, or nullptr when none was registered.
    static const Kind* Find(std::type_index type);
    static const Kind* FindByName(std::string_view kindName);

private:
    static void RegisterErased(std::type_index type, std::string kindName, ErasedLoader loader);
};

/// Plain text or bytes of one content file: the kind "text", whose asset name is the file's path with its
/// extension ("config/game.json"). Registered by RegisterAssetTypes().
struct TextAsset {
    std::string m_text;
};

/// Registers the asset kinds of this module (TextAsset as "text").
void RegisterAssetTypes();

// ---- the store ---------------------------------------------------------------------------------------

/// How AssetStore::Save writes objects made from prototypes.
enum class PrototypeSaving { Keep, Expand };

/// Templates and assets of the content, loaded on demand and kept until the store goes. One per
/// application (or test). Frame thread only, except that its file source is shared with scene preparation.
class AssetStore {
public:
    explicit AssetStore(std::shared_ptr<const IFileSource> files);
    /// Content from a folder on disk.
    explicit AssetStore(const std::filesystem::path& contentRoot);
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    const IFileSource& Files() const;
    std::shared_ptr<const IFileSource> SharedFiles() const;

    /// Loads the template `name` (its file `name`.json) with its prototypes, prefabs and assets. The
    /// outcome, errors included, is kept: later calls answer from the cache. A missing file is not kept,
    /// so it can be added later. The root is owned by the store: detached (no World, no lifecycle), valid
    /// while the store lives, never null. Copy it with Instantiate; do not change it.
    Result<const GameObject*> LoadTemplate(std::string_view name);
    /// Loads the template and instantiates a copy into the current World under `parent` (see
    /// eng::Instantiate); Awake / OnEnable of the copy have run when this returns. Never null.
    Result<GameObject*> Instantiate(std::string_view name, Transform* parent = nullptr);
    /// Loads every template and checks every scene file (a file with "roots") below the folder `dir`
    /// ("" for all content) and reports all their errors: every .json file there must be one of the two.
    /// A folder without any is an error too. The value is the number of files checked.
    Result<int> ValidateAll(std::string_view dir);

    /// The asset `name` of T's registered kind, loaded once per (type, name). Never null.
    template <class T> Result<std::shared_ptr<const T>> LoadAsset(std::string_view name) {
        Result<std::shared_ptr<const void>> loaded = LoadAssetErased(std::type_index(typeid(T)), name);
        if (!loaded)
            return loaded.AsFailure();
        return std::static_pointer_cast<const T>(loaded.TakeValue());
    }

    /// Writes a tree (a template root or a live object) in the template format. References inside the tree
    /// become paths from `root`; references to template roots of this store become prefabs, assets of this
    /// store are written by name. Values equal to a new component's are left out.
    /// With PrototypeSaving::Keep, objects that this store made from prototypes (entries with "prototype",
    /// and copies made by Instantiate below `root`) are written as prototype entries with the overrides
    /// that tell them from their prototype, as long as overrides can say it: an instance that lost or
    /// reordered a part of its prototype, or gained children below its root, is written out in full.
    /// `root` itself is written as its template's file would be: a copy of "levels/level01" in full,
    /// a copy of a template that is itself a prototype entry as that entry.
    /// A reference that cannot be written (to an object outside the tree, through an ambiguous path, to an
    /// asset this store did not load) fails the save, each named by its place in the written document.
    Result<Json> Save(const GameObject& root, PrototypeSaving prototypes = PrototypeSaving::Keep) const;

    /// Builds the detached root objects of a parsed scene file (`{"roots": [...]}`); `file` names it in
    /// messages. Frame thread. On any error m_error holds every message, one a line, and no roots.
    Result<SceneRoots> BuildScene(const Json& description, const std::string& file);

    /// The template name of a root that this store keeps, or nullptr when `object` is none of them.
    const std::string* TemplateName(const GameObject& object) const;
    /// The name of an asset that this store loaded, or nullptr.
    const std::string* AssetName(const void* asset, std::type_index type) const;

    struct Impl;

private:
    Result<std::shared_ptr<const void>> LoadAssetErased(std::type_index type, std::string_view name);
    std::unique_ptr<Impl> m_impl;
};

/// A SceneSource for the scene file `sceneName`.json: prepare reads and parses the file on the loading
/// worker (nothing else happens there), build makes the roots on the frame thread through the store. The
/// store must outlive the load.
[[nodiscard]] SceneSource MakeSceneSource(AssetStore& store, std::string sceneName);

} // namespace eng
