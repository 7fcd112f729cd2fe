// SPDX-License-Identifier: MIT
// The channel lock: no two holders at once, short and long holds alike, and a waiter that sleeps
// is woken when the holder lets go. Nothing here waits with a time limit, and neither does the
// lock: a wake-up it missed would leave a sleeper asleep, and the test would hang (CTest's time
// limit then fails it) instead of passing late.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "channels/channel_lock.hpp"
#include "platform/platform.hpp"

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

// Round after round, seven threads find the lock held and go to sleep on it while the eighth
// holds it; the holder lets go once, at a moment that moves across the waiters' going to sleep from
// one round to the next, and waits until all seven have had it. An unlock that missed a sleeper
// leaves that waiter, and the test, waiting for ever.
TEST(channel_lock, wakes_every_sleeper_under_eight_threads) {
    constexpr int waiters = 7;
    constexpr int rounds = 10000;
    channel_lock lock;
    std::atomic<int> round{-1};
    std::atomic<int> acquired{0};
    std::vector<std::thread> pool;
    for (int w = 0; w < waiters; ++w) {
        pool.emplace_back([&] {
            for (int r = 0; r < rounds; ++r) {
                while (round.load() < r) std::this_thread::yield();
                lock.lock();
                acquired.fetch_add(1);
                lock.unlock();
            }
        });
    }
    for (int r = 0; r < rounds; ++r) {
        lock.lock();
        acquired.store(0);
        round.store(r);
        for (int k = 0; k < r % 200; ++k) std::this_thread::yield();
        lock.unlock();
        while (acquired.load() < waiters) std::this_thread::yield();
    }
    for (std::thread& t : pool) t.join();
    EXPECT_EQ(acquired.load(), waiters);
}

// A sleep on a word that no longer holds the value slept on returns at once, and a wake reaches a
// thread that sleeps on its word.
TEST(channel_lock, sleeps_on_a_word_only_while_it_holds_the_value) {
    std::atomic<std::uint32_t> word{1};
    fixedtext::platform::wait_on_word(word, 0);
    std::thread sleeper([&] {
        while (word.load() == 1) fixedtext::platform::wait_on_word(word, 1);
    });
    word.store(2);
    fixedtext::platform::wake_one_on_word(word);
    sleeper.join();
    EXPECT_EQ(word.load(), 2u);
}

}  // namespace
