// SPDX-License-Identifier: MIT
// How a thread waits for a channel lock: a few tries, then sleeps on the lock's word.
#include "channels/channel_lock.hpp"

#include <thread>

#include "platform/platform.hpp"

namespace fixedtext::detail {

namespace {

// A statement holds a lock only for a moment: a few tries give most waits without a sleep.
constexpr int tries_before_sleep = 64;

}  // namespace

void channel_lock::wait_for_it() {
    for (int i = 0; i < tries_before_sleep; ++i) {
        std::this_thread::yield();
        if (state_.load(std::memory_order_relaxed) == free && try_lock()) return;
    }
    // Taken as contended, since other sleepers may remain: its unlock then wakes the next one.
    // The sleep has no time limit: only the holder's unlock ends it.
    while (state_.exchange(contended, std::memory_order_acquire) != free) platform::wait_on_word(state_, contended);
}

void channel_lock::wake_one() { platform::wake_one_on_word(state_); }

}  // namespace fixedtext::detail
