// The document reader itself: any bytes parse or fail with one short printable line, never throw, never
// recurse without bound.
#include "engine/core/JsonReader.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    eng::Result<nlohmann::json> doc = eng::JsonReader::ParseText(text, "fuzz.json");
    if (!doc) {
        // a message names the fault in a line or so; it never copies the document
        for (const std::string& e : doc.Errors())
            if (e.size() > 400)
                std::abort();
        return 0;
    }
    // what was parsed can be written again and reads back the same
    const std::string again = doc->dump();
    eng::Result<nlohmann::json> back = eng::JsonReader::ParseText(again, "again.json");
    if (!back || *back != *doc)
        std::abort();
    return 0;
}
