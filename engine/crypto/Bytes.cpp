#include "engine/crypto/Bytes.hpp"

#include <sys/mman.h>

#include <new>

namespace eng {

namespace {
// a huge page of the x86-64 and ARM64 kernels the game runs on
constexpr std::size_t kHugePage = std::size_t{2} << 20;
} // namespace

ByteBuffer::ByteBuffer(std::size_t size) : m_size(size), m_capacity(size) {
    if (size < 2 * kHugePage) {
        m_bytes = std::unique_ptr<std::uint8_t[], Free>(new std::uint8_t[size], Free{false});
        return;
    }
    auto* p = static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t{kHugePage}));
    m_bytes = std::unique_ptr<std::uint8_t[], Free>(p, Free{true});
    // only advice: where the kernel has no huge pages to give, the buffer works with small ones
    ::madvise(p, size / kHugePage * kHugePage, MADV_HUGEPAGE);
}

void ByteBufferFree::operator()(std::uint8_t* p) const {
    if (m_aligned)
        ::operator delete[](p, std::align_val_t{kHugePage});
    else
        delete[] p;
}

} // namespace eng
