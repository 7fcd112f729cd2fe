// SPDX-License-Identifier: MIT
// Failures while other threads write: the failing statement reports once, whole, and the process
// ends through the usual way out (every channel written out and closed) without a deadlock.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "process/probes/thread_records.hpp"
#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"

namespace {

using thread_records::thread_count;

std::string report_of(int t, const std::string& dir) {
    return "At line " + std::to_string(2000 + t) + " of file thread_probe (unit = " + std::to_string(20 + t) +
           ", file = '" + dir + "/t" + std::to_string(t) +
           "_0.txt')\n"
           "Tabrix runtime error: Expected INTEGER for item 1 in formatted transfer, got CHARACTER\n"
           "(I8)\n"
           " ^\n";
}

std::string own_file(const test_support::temporary_folder& dir, int t) {
    // Built piece by piece: "t" + std::to_string(t) trips a false -Wrestrict in GCC 12.
    std::string name = "t";
    name += std::to_string(t);
    name += "_0.txt";
    return dir / name;
}

// Every file and the console hold whole records only, each thread's from its first on.
void expect_whole_records(const test_support::temporary_folder& dir) {
    const auto console = thread_records::numbers_in_file(dir / "console.txt");
    for (int t = 0; t < thread_count; ++t) {
        // A thread that had not opened its file yet when the process ended has none.
        const auto numbers = std::filesystem::exists(own_file(dir, t))
                                 ? thread_records::numbers_in_file(own_file(dir, t))
                                 : thread_records::numbers_by_thread("");
        const auto& mine = numbers[static_cast<std::size_t>(t)];
        thread_records::expect_all_in_order(mine, static_cast<int>(mine.size()), "own file", t);
        const auto& shown = console[static_cast<std::size_t>(t)];
        thread_records::expect_all_in_order(shown, static_cast<int>(shown.size()), "console", t);
    }
}

// The probe with failing threads among eight, its console into dir.
test_support::ending run_failing(const test_support::temporary_folder& dir, int failing) {
    test_support::launch how;
    how.program = thread_records::thread_probe;
    how.arguments = {"fail", std::to_string(failing), dir.path().string()};
    how.out = test_support::output::file(dir / "console.txt");
    return test_support::run(how);
}

TEST(thread_failures, one_failing_thread_reports_and_ends_the_run_with_status_2) {
    for (int round = 0; round < 5; ++round) {
        const test_support::temporary_folder dir;
        const test_support::ending end = run_failing(dir, 1);
        ASSERT_TRUE(end.exited) << "round " << round;
        EXPECT_EQ(end.status, 2);
        EXPECT_EQ(end.err, report_of(0, dir.path().string()));
        expect_whole_records(dir);
        // The failing thread's file keeps its records up to the failing statement.
        const auto numbers = thread_records::numbers_in_file(own_file(dir, 0));
        EXPECT_EQ(numbers[0].size(), 2000u);
    }
}

// Two threads fail at the same moment: one report, whole, never the two interleaved; the other
// failure waits for the way out and turns the status to 4 (a second failure while reporting).
TEST(thread_failures, two_failing_threads_give_one_whole_report) {
    for (int round = 0; round < 5; ++round) {
        const test_support::temporary_folder dir;
        const test_support::ending end = run_failing(dir, 2);
        ASSERT_TRUE(end.exited) << "round " << round;
        EXPECT_TRUE(end.status == 4 || end.status == 2) << end.status;
        EXPECT_TRUE(end.err == report_of(0, dir.path().string()) || end.err == report_of(1, dir.path().string()))
            << end.err;
        expect_whole_records(dir);
    }
}

}  // namespace
