/*
 * Turns a scene name into an encrypted bundle in two stages. GatherBundle loads the scene, or the
 * template folders when there is no scene, through a store whose file reads are recorded, and the
 * record becomes the list of files to pack. Template errors are collected on the way, and a filled
 * writer is handed back only when there were none. WriteEncryptedBundle then serialises such a
 * writer, encrypts the buffer and moves the result into place.
 */
#include "tools/pack/Pack.hpp"

#include "engine/assets/RecordingFileSource.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <system_error>

namespace loo::tools {

eng::Result<PackContents> GatherBundle(std::shared_ptr<const eng::IFileSource> content,
                                       const std::string& sceneName) {
    // The store reads through the recorder, while the Exists, List and Read calls made on content
    // itself bypass it and so leave no trace in the record.
    auto recorder = std::make_shared<eng::RecordingFileSource>(content);
    eng::AssetStore store(recorder);
    std::vector<std::string> errors;
    PackContents pack;

    const std::string sceneFile = sceneName + ".json";
    if (content->Exists(sceneFile)) {
        // building the scene's objects loads everything it refers to, and reports every error of it
        eng::SceneSource source = eng::MakeSceneSource(store, sceneName);
        eng::Result<std::any> prepared = source.m_prepare([](float) {});
        if (!prepared)
            errors = prepared.Errors();
        else
            errors = source.m_build(*prepared).Errors();
        pack.m_scene = sceneFile;
        if (content->Exists(std::string(kCatalogue) + ".json")) {
            eng::Result<const eng::GameObject*> catalogue = store.LoadTemplate(kCatalogue);
            errors.insert(errors.end(), catalogue.Errors().begin(), catalogue.Errors().end());
        }
    } else {
        for (const char* dir : {"levels", "prototypes", "config"}) {
            eng::Result<int> report = store.ValidateAll(dir);
            errors.insert(errors.end(), report.Errors().begin(), report.Errors().end());
        }
    }
    // Template errors end the work here, so the file errors gathered further down are never mixed
    // with them.
    if (!errors.empty())
        return eng::Fail(std::move(errors));

    // A set drops duplicates, such as a font that was both loaded and listed, and its sorted order
    // makes the bundle's order independent of the order of loading.
    std::set<std::string> files = recorder->TakeRead();
    for (const std::string& path : content->List("fonts"))
        files.insert(path);
    for (const std::string& path : content->List("sounds"))
        if (path.ends_with(".wav"))
            files.insert(path);
    // The scene was recorded too; it is taken out because it goes in separately at the front.
    files.erase(pack.m_scene);

    std::vector<std::string> order;
    if (!pack.m_scene.empty())
        order.push_back(pack.m_scene);
    order.insert(order.end(), files.begin(), files.end());
    for (const std::string& path : order) {
        std::optional<std::string> bytes = content->Read(path);
        if (!bytes) {
            errors.push_back(content->Describe(path) + ": cannot be read");
            continue;
        }
        // The size is counted before the bytes are moved into the writer.
        pack.m_bytes += bytes->size();
        if (eng::Status added = pack.m_writer.Add(path, std::move(*bytes), path == pack.m_scene); !added)
            errors.push_back(added.ErrorText());
        pack.m_files.push_back(path);
    }
    if (!errors.empty())
        return eng::Fail(std::move(errors));
    return pack;
}

eng::Status WriteEncryptedBundle(const eng::BundleWriter& writer, const std::filesystem::path& out,
                                 const eng::crypto::Key128& key, const eng::crypto::Block& iv) {
    eng::ByteBuffer bytes = writer.Write();
    // Encryption works in place: the same buffer is written to the file below.
    if (eng::Status encrypted = eng::crypto::EncryptCbc(bytes.Span(), key, iv); !encrypted)
        return encrypted;
    // A folder that cannot be created is not reported here; the stream below then fails to open,
    // and the check after closing reports that.
    std::error_code ec;
    if (out.has_parent_path())
        std::filesystem::create_directories(out.parent_path(), ec);
    const std::filesystem::path temporary = out.string() + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.Data()), static_cast<std::streamsize>(bytes.Size()));
        // Closing flushes the buffer, so a late write error shows in the stream's state before it
        // is tested.
        file.close();
        if (!file) {
            std::filesystem::remove(temporary, ec);
            return eng::Fail(temporary.string() + ": cannot be written");
        }
    }
    std::filesystem::rename(temporary, out, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return eng::Fail(out.string() + ": cannot be written: " + ec.message());
    }
    return eng::Success();
}

} // namespace loo::tools
