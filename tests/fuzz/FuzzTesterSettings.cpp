// The tester's settings file of the platform stand-ins.
#include "platform/settings/TesterSettings.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)plat::TesterSettings::Parse(text, "settings.json");
    return 0;
}
