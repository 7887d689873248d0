#pragma once
// What the content fuzz targets share: the input read as one file over the game's real content, so that
// prototypes, prefabs and assets resolve as they do for the game.

#include "game/Game.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/assets/LayeredFileSource.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace fuzz {

/// A fresh store that reads the input as the content file `path` and everything else from the content.
/// Fresh each time: a cached outcome would hide the next input.
inline std::unique_ptr<eng::AssetStore> StoreWithInput(const std::string& path, const std::uint8_t* data,
                                                       std::size_t size) {
    static const bool registered = (loo::RegisterEverything(), true);
    static const std::shared_ptr<const eng::IFileSource> content =
        loo::OpenContent(loo::DefaultContentDir(), loo::DefaultGeneratedDir());
    (void)registered;
    auto input = std::make_shared<eng::MemoryFileSource>("fuzz");
    input->Add(path, std::string(reinterpret_cast<const char*>(data), size));
    return std::make_unique<eng::AssetStore>(std::make_shared<eng::LayeredFileSource>(
        std::vector<std::shared_ptr<const eng::IFileSource>>{input, content}));
}

} // namespace fuzz
