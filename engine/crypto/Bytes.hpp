#pragma once
// A byte buffer for large blobs (an encrypted bundle, its plaintext). Unlike std::vector it does not zero
// its bytes when it grows: a 256 MB bundle is first touched by the threads that read and decrypt it, so
// the cost of faulting its pages in is spread over them instead of paid up front on one thread.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace eng {

/// How a ByteBuffer gives its bytes back: small ones with delete[], huge-page ones aligned.
struct ByteBufferFree {
    bool m_aligned = false;
    void operator()(std::uint8_t* p) const;
};

class ByteBuffer {
public:
    ByteBuffer() = default;
    /// `size` bytes of unspecified content. Large buffers ask the system for huge pages, so that first
    /// touching them costs hundreds of page faults rather than tens of thousands.
    explicit ByteBuffer(std::size_t size);
    static ByteBuffer CopyOf(std::span<const std::uint8_t> bytes) {
        ByteBuffer b(bytes.size());
        if (!bytes.empty())
            std::memcpy(b.Data(), bytes.data(), bytes.size());
        return b;
    }
    static ByteBuffer CopyOf(std::string_view text) {
        return CopyOf(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    ByteBuffer(ByteBuffer&& o) noexcept
        : m_bytes(std::move(o.m_bytes)), m_size(o.m_size), m_capacity(o.m_capacity) {
        o.m_size = 0;
        o.m_capacity = 0;
    }
    ByteBuffer& operator=(ByteBuffer&& o) noexcept {
        m_bytes = std::move(o.m_bytes);
        m_size = o.m_size;
        m_capacity = o.m_capacity;
        o.m_size = 0;
        o.m_capacity = 0;
        return *this;
    }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    std::uint8_t* Data() { return m_bytes.get(); }
    const std::uint8_t* Data() const { return m_bytes.get(); }
    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    /// The bytes the memory holds: the size it was made with, whatever Resize did since.
    std::size_t Capacity() const { return m_capacity; }
    /// Sets the size to `size` bytes within Capacity(), keeping the memory and its bytes: a buffer handed
    /// from one load to the next fits each without a new allocation. False (nothing changed) above it.
    [[nodiscard]] bool Resize(std::size_t size) {
        if (size > m_capacity)
            return false;
        m_size = size;
        return true;
    }
    std::span<std::uint8_t> Span() { return {m_bytes.get(), m_size}; }
    std::span<const std::uint8_t> Span() const { return {m_bytes.get(), m_size}; }
    /// Frees the bytes.
    void Release() {
        m_bytes.reset();
        m_size = 0;
        m_capacity = 0;
    }

private:
    using Free = ByteBufferFree;
    std::unique_ptr<std::uint8_t[], Free> m_bytes;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace eng
