// SPDX-License-Identifier: MIT
// fork() in a program that writes through the library: a record buffered before the fork is
// written once, by the parent, and a child never finds a lock that another thread held at the
// fork.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"

namespace {

const std::string fork_probe = std::string(FIXEDTEXT_BIN_DIR) + "/fork_probe";

std::string records(const std::string& who, int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%s%3d\n", who.c_str(), i);
        text += line;
    }
    return text;
}

TEST(fork, records_buffered_before_a_fork_are_written_once) {
    const test_support::temporary_folder dir;
    test_support::launch how;
    how.program = fork_probe;
    how.arguments = {"buffered", dir.path().string()};
    how.out = test_support::output::file(dir / "console.txt");
    const test_support::ending end = test_support::run(how);
    ASSERT_TRUE(end.exited_with(0)) << end.describe() << "\n" << end.err;
    const std::string expected = records("parent", 1, 3) + records("child ", 0, 0) + records("parent", 4, 6);
    EXPECT_EQ(test_support::read_file(dir / "console.txt"), expected);
    EXPECT_EQ(test_support::read_file(dir / "file.txt"), expected);
}

// Thirty forks while eight threads hold the console's and a file's locks most of the time: every
// child writes its records and exits. A child that hangs on a lock keeps the probe waiting until
// the time limit, which only a hang reaches.
TEST(fork, children_never_find_a_lock_held_by_another_thread) {
    constexpr int children = 30;
    const test_support::temporary_folder dir;
    test_support::launch how;
    how.program = fork_probe;
    how.arguments = {"held", std::to_string(children), dir.path().string()};
    how.out = test_support::output::file("/dev/null");
    how.time_limit = std::chrono::minutes(2);
    const test_support::ending end = test_support::run(how);
    ASSERT_TRUE(end.exited_with(0)) << end.describe() << "\n" << end.err;
    for (int k = 0; k < children; ++k) {
        const std::string name = "child_" + std::to_string(k) + ".txt";
        EXPECT_EQ(test_support::read_file(dir / name), records("child ", k, k)) << name;
    }
}

}  // namespace
