// A scene file ({"roots": [...]}) prepared and built the way the loading screen does it.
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
    input->Add("scenes/fuzz.json", std::string(reinterpret_cast<const char*>(data), size));
    eng::AssetStore store(std::make_shared<eng::LayeredFileSource>(
        std::vector<std::shared_ptr<const eng::IFileSource>>{input, content}));
    eng::SceneSource source = eng::MakeSceneSource(store, "scenes/fuzz");
    eng::Result<std::any> prepared = source.m_prepare([](float) {});
    if (prepared)
        (void)source.m_build(*prepared);
    return 0;
}
