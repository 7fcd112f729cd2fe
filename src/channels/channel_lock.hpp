// SPDX-License-Identifier: MIT
// The lock of a channel and of the channel table: one word, taken with one compare-exchange and
// given back with a plain store, which is nearly always all it costs (a statement holds it for a
// record or a few). A thread that finds it held tries a while, then sleeps until woken.
#pragma once

#include <atomic>
#include <cstdint>

namespace fixedtext::detail {

class channel_lock {
public:
    void lock() {
        if (try_lock()) [[likely]]
            return;
        wait_for_it();
    }
    bool try_lock() {
        std::uint32_t expected = 0;
        return held_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }
    // The store is not ordered before the look at the sleepers: a sleeper that this unlock misses
    // finds the lock free at its next look, a moment later (wait_for_it bounds each sleep).
    void unlock() {
        held_.store(0, std::memory_order_release);
        if (sleepers_.load(std::memory_order_relaxed) != 0) [[unlikely]]
            wake_sleepers();
    }

private:
    void wait_for_it();
    void wake_sleepers();

    std::atomic<std::uint32_t> held_{0};
    std::atomic<std::uint32_t> sleepers_{0};
};

}  // namespace fixedtext::detail
