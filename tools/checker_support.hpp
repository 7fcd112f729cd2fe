// SPDX-License-Identifier: MIT
// What the exhaustive checkers share: the pattern count, the guard bytes placed after each
// field, and blocks of work handed to a set of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace fixedtext_tools {

inline constexpr std::uint64_t all_patterns = std::uint64_t{1} << 32;  // every single
inline constexpr std::size_t guard_bytes = 8;
inline constexpr char guard_byte = '\x7f';
inline constexpr int details_shown = 10;  // mismatches printed in full; the rest are counted

// Calls check_index(i) for every i in [0, count), spread over the threads; a line on stderr
// each minute tells how far the run has come.
template <typename CheckIndex>
void run_parallel(std::uint64_t count, unsigned threads, CheckIndex check_index) {
    constexpr std::uint64_t block = 1 << 14;
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> done{0};
    std::mutex finished_mutex;
    std::condition_variable finished;
    unsigned running = threads;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (;;) {
                const std::uint64_t start = next.fetch_add(block);
                if (start >= count) break;
                const std::uint64_t end = std::min(count, start + block);
                for (std::uint64_t i = start; i < end; ++i) check_index(i);
                done.fetch_add(end - start);
            }
            const std::lock_guard<std::mutex> lock(finished_mutex);
            if (--running == 0) finished.notify_all();
        });
    }
    const auto started = std::chrono::steady_clock::now();
    {
        std::unique_lock<std::mutex> lock(finished_mutex);
        while (!finished.wait_for(lock, std::chrono::minutes(1), [&] { return running == 0; })) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const std::uint64_t so_far = done.load();
            std::fprintf(stderr, "progress: %llu of %llu (%.1f%%) in %.0f s\n", static_cast<unsigned long long>(so_far),
                         static_cast<unsigned long long>(count),
                         100.0 * static_cast<double>(so_far) / static_cast<double>(count), seconds);
        }
    }
    for (std::thread& worker : workers) worker.join();
}

// The options every checker takes: how many patterns, how many threads, a quick sample.
struct sweep_options {
    std::uint64_t stride = 1;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    bool sample = false;
};

// Reads --stride N, --threads T or --sample at argv[i] (moving i past a value). Returns 1 when
// taken, 0 when argv[i] is another option, -1 when its value is missing or 0.
inline int read_sweep_option(int argc, char** argv, int& i, sweep_options& options) {
    const std::string_view argument = argv[i];
    if (argument == "--sample") {
        options.sample = true;
        return 1;
    }
    if ((argument != "--stride" && argument != "--threads") || i + 1 >= argc) return 0;
    const unsigned long long value = std::strtoull(argv[++i], nullptr, 10);
    if (value == 0) return -1;
    if (argument == "--stride") {
        options.stride = value;
    } else {
        options.threads = static_cast<unsigned>(value);
    }
    return 1;
}

}  // namespace fixedtext_tools
