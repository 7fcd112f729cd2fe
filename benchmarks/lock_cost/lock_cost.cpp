// SPDX-License-Identifier: MIT
// lock_cost [ROUNDS] [RECORDS] [threaded]: ns per format_record "(3F12.6)" on a file channel,
// uncontended (one thread writes), in the thread's processor time, the median, fastest and slowest of ROUNDS rounds of
// RECORDS records each. "threaded": a second thread, idle, makes the process a threaded one, where the locks are taken
// with an atomic exchange; otherwise the process is single-threaded, as the programs are. Built twice: once on the
// library as shipped and once on the same sources with the channel locks compiled out, so that benchmarks/lock_cost.sh
// can set the two side by side.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "fixedtext/statements.hpp"

// The time this thread ran, not the time it waited for a processor on a shared machine.
double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const int records = argc > 2 ? std::atoi(argv[2]) : 200000;
    std::atomic<bool> done{false};
    std::thread idle;
    if (argc > 3 && std::string(argv[3]) == "threaded") {
        idle = std::thread([&] {
            while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    }
    // Uniform in [-10, 10], from a fixed sequence so that both builds edit the same values.
    std::vector<float> rows(4096);
    std::uint32_t state = 12345;
    for (float& v : rows) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f * 20.0f - 10.0f;
    }
    char path[] = "/tmp/lock_cost.XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 2;
    close(fd);
    constexpr std::int32_t unit = 7;
    std::vector<double> per_record;
    for (int round = 0; round < rounds; ++round) {
        // Opened anew each round, outside the timing, so that the file stays small.
        unlink(path);
        fixedtext::st_open(
            {.unit = unit, .source_label = "bench", .line = 1, .file_name = path, .sync_at_close = false});
        const fixedtext::statement write{.unit = unit, .source_label = "bench", .line = 2};
        std::size_t next = 0;
        const double start = thread_seconds();
        for (int i = 0; i < records; ++i) {
            fixedtext::format_record(write, "(3F12.6)", {rows[next], rows[next + 1], rows[next + 2]});
            next = next + 6 <= rows.size() ? next + 3 : 0;
        }
        const double stop = thread_seconds();
        fixedtext::st_close({.unit = unit, .source_label = "bench", .line = 3});
        per_record.push_back((stop - start) * 1e9 / records);
    }
    unlink(path);
    done.store(true);
    if (idle.joinable()) idle.join();
    std::sort(per_record.begin(), per_record.end());
    std::printf("%.3f %.3f %.3f\n", per_record[per_record.size() / 2], per_record.front(), per_record.back());
    return 0;
}
