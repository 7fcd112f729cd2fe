// SPDX-License-Identifier: MIT
// Eight threads at once on the console, on one shared file and on files of their own that they
// keep closing and opening: every record whole, none lost or doubled, each file exactly its own.
// And how long the channel lock takes to pass from one holder to a waiting one.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "channels/channel_lock.hpp"
#include "process/probes/thread_records.hpp"
#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"

namespace {

using thread_records::thread_count;

// ThreadSanitizer makes every access many times slower; the interleavings it checks are the same.
#ifdef FIXEDTEXT_UNDER_TSAN
constexpr int records_per_thread = 10000;
#else
constexpr int records_per_thread = 100000;
#endif

TEST(thread_stress, records_of_eight_threads_never_mix_nor_go_missing) {
    const test_support::temporary_folder dir;
    test_support::launch how;
    how.program = thread_records::thread_probe;
    how.arguments = {"stress", std::to_string(records_per_thread), dir.path().string()};
    how.out = test_support::output::file(dir / "console.txt");
    how.time_limit = std::chrono::minutes(14);  // within the test's own limit
    const test_support::ending end = test_support::run(how);
    ASSERT_TRUE(end.exited) << end.describe();
    ASSERT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.err, "");

    for (const char* name : {"console.txt", "shared.txt"}) {
        const auto numbers = thread_records::numbers_in_file(dir / name);
        for (int t = 0; t < thread_count; ++t) {
            thread_records::expect_all_in_order(numbers[static_cast<std::size_t>(t)], records_per_thread, name, t);
        }
    }
    constexpr int per_file = thread_records::records_per_own_file;
    for (int t = 0; t < thread_count; ++t) {
        for (int first = 0; first < records_per_thread; first += per_file) {
            char name[32];
            std::snprintf(name, sizeof name, "t%d_%d.txt", t, first / per_file);
            const int end_record = std::min(first + per_file, records_per_thread);
            if (test_support::read_file(dir / name) != thread_records::records(t, first, end_record)) {
                ADD_FAILURE() << name << " does not hold exactly records " << first << " to " << end_record - 1;
            }
        }
    }
}

// Eight threads take one channel lock 2000 times each, hold it for 50 us, so that waiters
// sleep, and pause 10 us between turns; a hand-over is the time from a holder's unlock to the next holder's lock,
// counted when that thread had found the lock held. A wake-up that the lock missed shows as a sleeper left until some
// later unlock; the bound is generous, for a loaded machine that preempts threads.
TEST(thread_stress, the_channel_lock_passes_to_a_waiter_at_once_under_eight_threads) {
    using clock = std::chrono::steady_clock;
    constexpr int threads = 8;
    constexpr int turns = 2000;
    fixedtext::detail::channel_lock lock;
    clock::time_point released = clock::now();  // read and written under the lock
    std::vector<std::vector<double>> waits(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            auto& mine = waits[static_cast<std::size_t>(t)];
            for (int i = 0; i < turns; ++i) {
                const bool waited = !lock.try_lock();
                if (waited) lock.lock();
                const clock::time_point taken = clock::now();
                if (waited) mine.push_back(std::chrono::duration<double, std::micro>(taken - released).count());
                while (clock::now() - taken < std::chrono::microseconds(50)) {}
                released = clock::now();
                lock.unlock();
                // A moment outside, so that the lock passes to the waiters rather than back.
                const clock::time_point left = clock::now();
                while (clock::now() - left < std::chrono::microseconds(10)) {}
            }
        });
    }
    for (std::thread& t : pool) t.join();
    std::vector<double> all;
    for (const auto& w : waits) all.insert(all.end(), w.begin(), w.end());
    ASSERT_FALSE(all.empty());
    std::sort(all.begin(), all.end());
    const auto at = [&](double q) { return all[static_cast<std::size_t>(q * static_cast<double>(all.size() - 1))]; };
    std::printf(
        "%zu hand-overs to a waiter: median %.1f us, 99th percentile %.1f us, 99.9th %.1f us, longest %.1f us\n",
        all.size(), at(0.5), at(0.99), at(0.999), all.back());
    EXPECT_LT(all.back(), 250000.0) << "a hand-over took " << all.back() << " us";
}

}  // namespace
