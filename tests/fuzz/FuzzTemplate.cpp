// A level (or any template) file: loaded over the real content, so that prototypes, prefabs and assets
// resolve as they do for the game, and saved again when it loads.
#include "game/Game.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/assets/LayeredFileSource.hpp"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (loo::RegisterEverything(), true);
    static const std::shared_ptr<const eng::IFileSource> content =
        loo::OpenContent(loo::DefaultContentDir(), loo::DefaultGeneratedDir());
    (void)registered;
    auto input = std::make_shared<eng::MemoryFileSource>("fuzz");
    input->Add("levels/fuzz.json", std::string(reinterpret_cast<const char*>(data), size));
    // a fresh store each time: a cached outcome would hide the next input
    eng::AssetStore store(std::make_shared<eng::LayeredFileSource>(
        std::vector<std::shared_ptr<const eng::IFileSource>>{input, content}));
    eng::Result<const eng::GameObject*> loaded = store.LoadTemplate("levels/fuzz");
    if (loaded)
        (void)store.Save(**loaded);
    return 0;
}
