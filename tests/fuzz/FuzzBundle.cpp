// A decrypted bundle's plaintext: the header, the entry table and every entry's check.
#include "engine/bundle/Bundle.hpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bundle = eng::Bundle::Open(eng::ByteBuffer::CopyOf(std::span(data, size)), "fuzz");
    if (!bundle)
        return 0;
    // every entry the table lists can be served, within the plaintext
    for (const eng::BundleEntry& entry : (*bundle)->Entries())
        if (!(*bundle)->Find(entry.m_name))
            std::abort();
    return 0;
}
