// SPDX-License-Identifier: MIT
// Where the threads that wait for a channel lock sleep.
#include "channels/channel_lock.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace fixedtext::detail {

namespace {

// Waiting is rare, so every lock's sleepers share one place, and a channel carries no more than
// its two words. Never destroyed: a thread may still wait there while the process ends.
struct sleeping_place {
    std::mutex guard;
    std::condition_variable woken;
};

sleeping_place& place() {
    alignas(sleeping_place) static unsigned char room[sizeof(sleeping_place)];
    static sleeping_place* const made = new (room) sleeping_place;
    return *made;
}

// A statement holds a lock only for a moment: a few tries give most waits without a sleep.
constexpr int tries_before_sleep = 64;
// The longest sleep: the unlock that should wake a sleeper may miss it, and then the sleeper
// takes the lock at its next look.
constexpr auto longest_sleep = std::chrono::milliseconds(1);

}  // namespace

void channel_lock::wait_for_it() {
    for (int i = 0; i < tries_before_sleep; ++i) {
        std::this_thread::yield();
        if (held_.load(std::memory_order_relaxed) == 0 && try_lock()) return;
    }
    sleeping_place& p = place();
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    {
        std::unique_lock<std::mutex> guard(p.guard);
        while (!try_lock()) p.woken.wait_for(guard, longest_sleep);
    }
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

void channel_lock::wake_sleepers() {
    sleeping_place& p = place();
    // Taking the place's mutex orders the wake after any sleeper's last look at the lock.
    { const std::lock_guard<std::mutex> guard(p.guard); }
    // The sleepers of every lock share the place: all of them look again.
    p.woken.notify_all();
}

}  // namespace fixedtext::detail
