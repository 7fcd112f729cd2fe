// SPDX-License-Identifier: MIT
// What the exhaustive checkers share: the pattern count, the guard bytes placed after each
// field, and blocks of work handed to a set of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

namespace fixedtext_tools {

inline constexpr std::uint64_t all_patterns = std::uint64_t{1} << 32;  // every single
inline constexpr std::size_t guard_bytes = 8;
inline constexpr char guard_byte = '\x7f';
inline constexpr int details_shown = 10;  // mismatches printed in full; the rest are counted

// Calls check_index(i) for every i in [0, count), spread over the threads.
template <typename CheckIndex>
void run_parallel(std::uint64_t count, unsigned threads, CheckIndex check_index) {
    constexpr std::uint64_t block = 1 << 14;
    std::atomic<std::uint64_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (;;) {
                const std::uint64_t start = next.fetch_add(block);
                if (start >= count) break;
                const std::uint64_t end = std::min(count, start + block);
                for (std::uint64_t i = start; i < end; ++i) check_index(i);
            }
        });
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
