#pragma once
// Generational handles: the one way the runtime refers to something it may free meanwhile (objects,
// tweens, textures).
// - A Handle is a slot index and the generation the slot had when the handle was made; it owns nothing
//   and copies freely. The default value {0, 0} names nothing.
// - A SlotMap hands out the handles. Erasing a slot ends its generation, so every handle to it reads as
//   gone (Find returns nullptr) even after the slot is reused.
// - Generations come from one counter per Tag for the whole process, so a handle of one SlotMap never
//   names a live slot of another map of the same Tag (the textures of two renderers). After four billion
//   insertions of one Tag the counter wraps, skipping 0.
// Not thread-safe: a SlotMap belongs to one thread (the frame thread for objects and tweens).

#include "engine/core/Log.hpp"

#include <atomic>
#include <cstdint>
#include <vector>

namespace eng {

template <class Tag> struct Handle {
    std::uint32_t m_index = 0;
    std::uint32_t m_generation = 0;
    constexpr bool operator==(const Handle&) const = default;
    /// False for the default handle; a true handle may still name a slot that is gone.
    constexpr explicit operator bool() const { return m_generation != 0; }
};

template <class T, class Tag> class SlotMap {
public:
    using Id = Handle<Tag>;

    /// Stores `value` in a free slot (a freed one first) under a new generation.
    Id Insert(T value) {
        std::uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            index = static_cast<std::uint32_t>(m_slots.size());
            m_slots.emplace_back();
        }
        Slot& slot = m_slots[index];
        slot.m_value = std::move(value);
        slot.m_generation = NextGeneration();
        ++m_live;
        return {index, slot.m_generation};
    }
    /// Frees the slot of `id`, which must be live (a programmer error otherwise).
    void Erase(Id id) {
        ENGINE_ASSERT(Find(id), "a slot erased twice, or a handle of another map");
        Slot& slot = m_slots[id.m_index];
        slot = Slot{};
        m_free.push_back(id.m_index);
        --m_live;
    }
    /// The value of a live slot, or nullptr for the default handle, a freed slot or another map's handle.
    T* Find(Id id) {
        // slot 0 is never handed out, so the default handle fails the index test
        if (id.m_index == 0 || id.m_index >= m_slots.size() ||
            m_slots[id.m_index].m_generation != id.m_generation)
            return nullptr;
        return &m_slots[id.m_index].m_value;
    }
    const T* Find(Id id) const { return const_cast<SlotMap*>(this)->Find(id); }
    /// Slots in use.
    std::size_t Size() const { return m_live; }

private:
    struct Slot {
        T m_value{};
        std::uint32_t m_generation = 0; ///< 0 while the slot is free
    };
    static std::uint32_t NextGeneration() {
        static std::atomic<std::uint32_t> s_next{1};
        std::uint32_t g = s_next.fetch_add(1, std::memory_order_relaxed);
        // 0 marks a free slot, so the wrap skips it
        return g == 0 ? s_next.fetch_add(1, std::memory_order_relaxed) : g;
    }

    std::vector<Slot> m_slots{Slot{}};
    std::vector<std::uint32_t> m_free;
    std::size_t m_live = 0;
};

} // namespace eng
