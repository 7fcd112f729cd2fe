// SPDX-License-Identifier: MIT
// The channel lock: no two holders at once, short and long holds alike, and a waiter that sleeps
// is woken when the holder lets go.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "channels/channel_lock.hpp"

namespace {

using fixedtext::detail::channel_lock;

// Threads that take the lock turns times each and hold it for hold each time: the counts that
// a second holder at once would lose, and whether one ever saw another inside.
struct contention {
    int threads;
    int turns;
    std::chrono::microseconds hold;
};

TEST(channel_lock, admits_one_holder_at_a_time) {
    const contention cases[] = {
        {8, 20000, std::chrono::microseconds(0)},  // a statement's moment: mostly tries
        {4, 20, std::chrono::microseconds(3000)},  // beyond the tries: the waiters sleep
    };
    for (const contention& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, holding " << c.hold.count() << " us");
        channel_lock lock;
        long count = 0;  // changed only under the lock
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < c.threads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < c.turns; ++i) {
                    lock.lock();
                    if (inside.fetch_add(1) != 0) overlapped = true;
                    ++count;
                    if (c.hold.count() > 0) std::this_thread::sleep_for(c.hold);
                    inside.fetch_sub(1);
                    lock.unlock();
                }
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(count, static_cast<long>(c.threads) * c.turns);
        EXPECT_FALSE(overlapped.load());
    }
}

TEST(channel_lock, try_lock_fails_while_held_and_succeeds_once_free) {
    channel_lock lock;
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock());
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        lock.lock();
        taken = true;
        lock.unlock();
    });
    // Long enough for the waiter to give up trying and sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken.load());
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(taken.load());
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

}  // namespace
