// SPDX-License-Identifier: MIT
// The lock of a channel and of the channel table: one word, free, held, or held with sleepers
// (possibly). Taken with one compare-exchange and given back with one exchange when no thread
// waits, which is nearly always (a statement holds it for a record or a few); a thread that finds
// it held tries a while, then marks it and sleeps on the word until the holder's exchange sees the
// mark and wakes one sleeper.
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
        std::uint32_t expected = free;
        return state_.compare_exchange_strong(expected, held, std::memory_order_acquire, std::memory_order_relaxed);
    }
    // One read-modify-write on the one word: a sleeper's mark either comes before it, and this
    // exchange reads it, or after it, and then the sleeper finds the lock free. (A plain store
    // with a separate look for sleepers could pass a sleeper that has just come by.)
    void unlock() {
        if (state_.exchange(free, std::memory_order_release) == contended) [[unlikely]]
            wake_one();
    }

private:
    static constexpr std::uint32_t free = 0;
    static constexpr std::uint32_t held = 1;
    static constexpr std::uint32_t contended = 2;  // held, and a thread may be sleeping on it

    void wait_for_it();
    void wake_one();

    std::atomic<std::uint32_t> state_{free};
};

}  // namespace fixedtext::detail
