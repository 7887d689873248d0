// A level (or any template) file: loaded over the real content, and saved again when it loads.
#include "tests/fuzz/FuzzContent.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::unique_ptr<eng::AssetStore> store = fuzz::StoreWithInput("levels/fuzz.json", data, size);
    eng::Result<const eng::GameObject*> loaded = store->LoadTemplate("levels/fuzz");
    if (loaded)
        (void)store->Save(**loaded);
    return 0;
}
