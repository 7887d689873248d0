// The remote configuration document, as a server (or whoever stands in its place) may send it, and the
// copy of the activated values that the next run reads back.
#include "platform/remoteconfig/RemoteConfig.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto values = plat::ParseRemoteValues(text, "remote configuration");
    if (!values)
        return 0;
    const plat::RemoteValues defaults{{"SHOW_INTER_AT_LEVEL", std::int64_t{1}},
                                      {"SHOW_ADS_BANNER", true},
                                      {"LEVEL_TEST_LIST", std::string()}};
    (void)plat::CheckRemoteTypes(values.Value(), defaults, "remote configuration");
    for (const auto& [key, value] : values.Value()) {
        const plat::ConfigValue reading(value);
        (void)reading.LongValue();
        (void)reading.BooleanValue();
        (void)reading.StringValue();
    }
    // what is kept for the next run must read back as the same values, or that run would lose them
    auto again = plat::ParseRemoteValues(plat::RemoteValuesToJson(values.Value()), "kept");
    if (!again || again.Value() != values.Value())
        std::abort();
    return 0;
}
