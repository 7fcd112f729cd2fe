// SPDX-License-Identifier: MIT
// The lock of a channel and of the channel table: one word, taken with one atomic exchange when no
// thread holds it, which is nearly always (a statement holds it for one record or a few); a thread
// that finds it held sleeps on the word until the holder lets go.
#pragma once

#include <atomic>
#include <cstdint>

namespace fixedtext::detail {

class channel_lock {
public:
    void lock() {
        std::uint32_t expected = free;
        if (state_.compare_exchange_strong(expected, held, std::memory_order_acquire, std::memory_order_relaxed))
            [[likely]]
            return;
        wait_for_it();
    }
    void unlock() {
        if (state_.exchange(free, std::memory_order_release) == contended) [[unlikely]]
            state_.notify_one();
    }

private:
    static constexpr std::uint32_t free = 0;
    static constexpr std::uint32_t held = 1;
    static constexpr std::uint32_t contended = 2;  // held, and a thread may be asleep on it

    // Out of line: the taking that waits is no part of a statement's usual cost.
    [[gnu::noinline]] void wait_for_it() {
        // Whoever takes it this way leaves it contended: the unlock then wakes the next sleeper,
        // if there is one.
        while (state_.exchange(contended, std::memory_order_acquire) != free) {
            state_.wait(contended, std::memory_order_relaxed);
        }
    }

    std::atomic<std::uint32_t> state_{free};
};

}  // namespace fixedtext::detail
