// SPDX-License-Identifier: MIT
// verify_reference_editor [--full] [--threads T]
//
// Compares the benchmarks' single-descriptor editor with fixedtext::edit_fixed, byte for byte, for
// F16.6 and F12.6. --full takes every one of the 2^32 patterns; without it a sample: every 65521st
// pattern, the values exactly halfway at the sixth decimal below 2^14 with their neighbours, and
// the runs of patterns around each power of ten, where the field's digit count changes.
// Prints one line per descriptor; the exit status is 0 only when nothing differed.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "benchmarks/reference_editor.hpp"
#include "fixedtext/field_editing.hpp"

namespace {

constexpr std::uint64_t all_patterns = std::uint64_t{1} << 32;

std::vector<std::uint32_t> sample_patterns() {
    std::vector<std::uint32_t> patterns;
    for (std::uint64_t bits = 0; bits < all_patterns; bits += 65521)
        patterns.push_back(static_cast<std::uint32_t>(bits));
    // Odd multiples of 1/128 and the patterns on either side of each.
    for (std::int32_t k = 1; k < (1 << 21); k += 2) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(k) / 128.0f);
        for (const std::uint32_t b : {bits - 1, bits, bits + 1}) {
            patterns.push_back(b);
            patterns.push_back(b | 0x80000000u);
        }
    }
    for (int p = -8; p <= 11; ++p) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(std::pow(10.0, p)));
        for (std::uint32_t b = bits - 4096; b != bits + 4096; ++b) {
            patterns.push_back(b);
            patterns.push_back(b | 0x80000000u);
        }
    }
    for (const std::uint32_t b : {0x00000000u, 0x00000001u, 0x007fffffu, 0x00800000u, 0x7f7fffffu, 0x7f800000u,
                                  0x7f800001u, 0x7fc00000u, 0x7fffffffu}) {
        patterns.push_back(b);
        patterns.push_back(b | 0x80000000u);
    }
    return patterns;
}

// Counts the patterns (given by index) where the two editors differ, and shows the first few.
template <int W, typename PatternOf>
std::uint64_t count_mismatches(std::uint64_t count, unsigned threads, PatternOf pattern_of) {
    constexpr std::uint64_t block = 1 << 16;
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // One guard byte past the field catches a write beyond it.
            char expected[static_cast<std::size_t>(W) + 1];
            char got[static_cast<std::size_t>(W) + 1];
            for (std::uint64_t start; (start = next.fetch_add(block)) < count;) {
                for (std::uint64_t i = start; i < std::min(count, start + block); ++i) {
                    const float value = std::bit_cast<float>(pattern_of(i));
                    std::memset(expected, '#', sizeof expected);
                    std::memset(got, '#', sizeof got);
                    fixedtext::edit_fixed(expected, value, W, 6);
                    reference_editor::edit_f6<W>(got, value);
                    if (std::memcmp(expected, got, sizeof got) == 0) continue;
                    if (mismatches.fetch_add(1) < 10) {
                        std::printf("F%d.6 0x%08x (%.9g): edit_fixed |%.*s| reference |%.*s|\n", W,
                                    std::bit_cast<std::uint32_t>(value), static_cast<double>(value), W + 1, expected,
                                    W + 1, got);
                    }
                }
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    return mismatches.load();
}

template <int W>
bool verify(bool full, unsigned threads, const std::vector<std::uint32_t>& sample) {
    const auto started = std::chrono::steady_clock::now();
    const std::uint64_t count = full ? all_patterns : sample.size();
    const std::uint64_t mismatches =
        full ? count_mismatches<W>(count, threads, [](std::uint64_t i) { return static_cast<std::uint32_t>(i); })
             : count_mismatches<W>(count, threads, [&sample](std::uint64_t i) { return sample[i]; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("F%d.6: %llu patterns checked, %llu mismatches, %.1f seconds\n", W,
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(mismatches), seconds);
    std::fflush(stdout);
    return mismatches == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool full = false;
    unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--full") {
            full = true;
        } else if (argument == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::max(1l, std::strtol(argv[++i], nullptr, 10)));
        } else {
            std::fprintf(stderr, "usage: verify_reference_editor [--full] [--threads T]\n");
            return 2;
        }
    }
    const std::vector<std::uint32_t> sample = full ? std::vector<std::uint32_t>{} : sample_patterns();
    const bool wide_ok = verify<16>(full, threads, sample);
    const bool narrow_ok = verify<12>(full, threads, sample);
    return wide_ok && narrow_ok ? 0 : 1;
}
