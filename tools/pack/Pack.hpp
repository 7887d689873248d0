#pragma once
// The packer: gathers what the main scene needs from the content, checks it, and writes the encrypted
// bundle.
//
// What goes in is found, not listed: the main scene is built through an asset store that records every
// file it reads, so the scene's templates, their prototypes and prefabs (the levels of the configuration
// among them), sprites, skeletons, clips and fonts come along by themselves, and a new template needs no
// edit here. Every clip and font of the content goes in too. While the content has no main scene yet, the
// templates of levels/, prototypes/ and config/ stand in for it. The level catalogue (the configuration
// template) is packed with what it names even when no scene refers to it: its holder may sit in the plain
// loading scene, but the levels are the game's content. Any template error (an unknown component, field or
// reference) stops the pack; its message names the file and the JSON path.

#include "engine/assets/Assets.hpp"
#include "engine/bundle/Bundle.hpp"
#include "engine/crypto/Aes.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace loo::tools {

/// The main scene of the game, as a content name.
inline constexpr const char* kMainScene = "scenes/main";
/// The configuration template with the level catalogue.
inline constexpr const char* kCatalogue = "config/game-config";

struct PackContents {
    eng::BundleWriter m_writer;
    /// Every file packed, the scene first.
    std::vector<std::string> m_files;
    std::size_t m_bytes = 0;
    /// The packed scene's file, or "" when the content has none yet.
    std::string m_scene;
};

/// Gathers and checks the bundle's files. Component types must be registered (RegisterEverything).
eng::Result<PackContents> GatherBundle(std::shared_ptr<const eng::IFileSource> content,
                                       const std::string& sceneName = kMainScene);

/// Writes the bundle, zero-padded and encrypted, to `out` through a temporary file, so that a failed pack
/// never leaves half a bundle there.
eng::Status WriteEncryptedBundle(const eng::BundleWriter& writer, const std::filesystem::path& out,
                                 const eng::crypto::Key128& key, const eng::crypto::Block& iv);

} // namespace loo::tools
