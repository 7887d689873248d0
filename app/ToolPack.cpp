// looline-tool pack: the encrypted bundle "game" from the content.

#include "app/Tool.hpp"

#include "game/scenes/GameUtils.hpp"
#include "game/types/BuildSettings.hpp"
#include "game/types/GameTypes.hpp"
#include "tools/pack/Pack.hpp"

#include <cstdio>

namespace loo::tools {

namespace {
// On Linux /proc/self/exe links to the running executable, so the result does not depend on the
// current folder. If the link cannot be read, the bare name is returned, which does mean the
// current folder.
std::filesystem::path BesideThisProgram(const char* name) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(name) : exe.parent_path() / name;
}
} // namespace

int RunPack(ToolContext& context, const std::vector<std::string>& args) {
    std::string appId = build::kApplicationId;
    std::string scene = kMainScene;
    std::filesystem::path out;
    bool quiet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tested before the options are told apart, so each args[++i] below stays in range. A new
        // option that takes a value must join the condition on the next line.
        const bool hasValue = i + 1 < args.size();
        if ((a == "--app-id" || a == "--out" || a == "--scene") && !hasValue) {
            std::fprintf(stderr, "looline-tool pack: %s needs a value\n", a.c_str());
            return 2;
        }
        if (a == "--app-id")
            appId = args[++i];
        else if (a == "--out")
            out = args[++i];
        else if (a == "--scene")
            scene = args[++i];
        else if (a == "--quiet")
            quiet = true;
        else {
            std::fprintf(stderr, "looline-tool pack: unknown argument \"%s\"\n", a.c_str());
            return 2;
        }
    }
    // An explicit empty argument counts as a value in the loop, so it is caught here, before the
    // identifier goes into BundleIv.
    if (appId.empty()) {
        std::fputs("looline-tool pack: --app-id cannot be empty\n", stderr);
        return 2;
    }
    if (out.empty())
        out = BesideThisProgram("game");

    // Gathering comes first and does not get the output path, so errors in the content end the
    // command before an existing bundle is touched.
    eng::Result<PackContents> pack = GatherBundle(context.m_store->SharedFiles(), scene);
    if (!pack) {
        std::fprintf(stderr, "looline-tool pack: the content has errors:\n%s\n", pack.ErrorText().c_str());
        return 1;
    }
    // The identifier enters the bundle here, through the initialization vector: the same content
    // packed for another identifier is encrypted with the vector derived from that one.
    eng::Status written =
        WriteEncryptedBundle(pack->m_writer, out, GameConstant::ENCRYPT_KEY(), GameUtils::BundleIv(appId));
    if (!written) {
        std::fprintf(stderr, "looline-tool pack: %s\n", written.ErrorText().c_str());
        return 1;
    }
    if (!quiet)
        std::printf("pack: %zu files, %zu bytes, scene %s, for application id \"%s\" -> %s\n",
                    pack->m_files.size(), pack->m_bytes,
                    pack->m_scene.empty() ? "(none yet)" : pack->m_scene.c_str(), appId.c_str(),
                    out.string().c_str());
    return 0;
}

} // namespace loo::tools
