#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>

namespace klb {

// A fixed ring of values from one producer thread to one consumer thread, without locks or allocation on
// either side: what the UI thread hands to PipeWire's real-time thread. A full ring refuses the value.
template <typename T, std::size_t Capacity>
class SpscRing final {
    static_assert(std::is_trivially_copyable_v<T>, "values are copied across threads as they are");
    static_assert((Capacity & (Capacity - 1)) == 0, "a power of two, so indexes wrap by masking");

public:
    // Producer only.
    bool push(const T& value)
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_head.load(std::memory_order_acquire) == Capacity)
            return false;
        m_slots[tail & (Capacity - 1)] = value;
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer only.
    std::optional<T> pop()
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire))
            return std::nullopt;
        T value = m_slots[head & (Capacity - 1)];
        m_head.store(head + 1, std::memory_order_release);
        return value;
    }

private:
    std::array<T, Capacity> m_slots{};
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
};

} // namespace klb
