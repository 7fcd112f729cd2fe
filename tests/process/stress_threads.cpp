// SPDX-License-Identifier: MIT
// Eight threads at once on the console, on one shared file and on files of their own that they
// keep closing and opening: every record whole, none lost or doubled, each file exactly its own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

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

}  // namespace
