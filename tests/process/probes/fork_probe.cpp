// SPDX-License-Identifier: MIT
// fork() in a program that writes through the library, run as a child process by
// tests/process/test_fork.cpp.
//
//   fork_probe buffered DIR     three records on the console and on DIR/file.txt, still buffered,
//                               then a fork: the child writes one record on each and exits, the
//                               parent waits for it and writes three more
//   fork_probe held COUNT DIR   eight threads write on the console and on one shared file without a
//                               pause while the main thread forks COUNT children, one at a time;
//                               each child opens DIR/child_K.txt, writes one record on it, on the
//                               console and on the shared file, and exits. Status 0 when every child
//                               ended with status 0; a child that hangs keeps the probe waiting.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "fixedtext/statements.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define FORK_PROBE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FORK_PROBE_UNDER_ASAN 1
#endif
#endif
#ifdef FORK_PROBE_UNDER_ASAN
// The leak check at a forked child's exit takes the sanitizer's allocator locks, which another
// thread of the parent may have held at the fork: the child would hang in the sanitizer, not in
// the library. The children check no leaks; the parent and every other test still do.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

using fixedtext::statement;

constexpr std::int32_t file_unit = 30;
constexpr std::int32_t child_unit = 31;
constexpr int writer_count = 8;

void record(std::int32_t unit, const char* who, int number) {
    fixedtext::format_record(statement{.unit = unit, .source_label = "fork_probe", .line = 10}, "(A,I3)",
                             {who, number});
}

void open_unit(std::int32_t unit, const std::string& name) {
    fixedtext::st_open({.unit = unit, .source_label = "fork_probe", .line = 1, .file_name = name});
}

// The child's status, or -1 when it did not exit.
int wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int buffered(const std::string& dir) {
    open_unit(file_unit, dir + "/file.txt");
    for (int i = 1; i <= 3; ++i) {
        record(fixedtext::console_unit, "parent", i);
        record(file_unit, "parent", i);
    }
    const pid_t child = fork();
    if (child < 0) return 100;
    if (child == 0) {
        record(fixedtext::console_unit, "child ", 0);
        record(file_unit, "child ", 0);
        std::exit(0);
    }
    if (wait_for(child) != 0) return 1;
    for (int i = 4; i <= 6; ++i) {
        record(fixedtext::console_unit, "parent", i);
        record(file_unit, "parent", i);
    }
    return 0;
}

int held(int children, const std::string& dir) {
    open_unit(file_unit, dir + "/shared.txt");
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < writer_count; ++t) {
        writers.emplace_back([&stop, t] {
            for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
                record(i % 2 == 0 ? fixedtext::console_unit : file_unit, "writer", t);
            }
        });
    }
    int failed = 0;
    for (int k = 0; k < children; ++k) {
        const pid_t child = fork();
        if (child < 0) return 100;
        if (child == 0) {
            open_unit(child_unit, dir + "/child_" + std::to_string(k) + ".txt");
            record(child_unit, "child ", k);
            record(fixedtext::console_unit, "child ", k);
            record(file_unit, "child ", k);
            std::exit(0);
        }
        if (wait_for(child) != 0) ++failed;
    }
    stop.store(true);
    for (std::thread& w : writers) w.join();
    if (failed != 0) std::fprintf(stderr, "%d of %d children failed\n", failed, children);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "buffered" && argc == 3) return buffered(argv[2]);
    if (mode == "held" && argc == 4) return held(std::atoi(argv[2]), argv[3]);
    std::fprintf(stderr, "usage: fork_probe buffered DIR | held COUNT DIR\n");
    return 100;
}
