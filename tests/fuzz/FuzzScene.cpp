// A scene file ({"roots": [...]}) prepared and built the way the loading screen does it.
#include "tests/fuzz/FuzzContent.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<eng::AssetStore> store = fuzz::StoreWithInput("scenes/fuzz.json", data, size);
    eng::SceneSource source = eng::MakeSceneSource(*store, "scenes/fuzz");
    eng::Result<std::any> prepared = source.m_prepare([](float) {});
    if (prepared)
        (void)source.m_build(*prepared);
    return 0;
}
