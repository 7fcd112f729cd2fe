// SPDX-License-Identifier: MIT
// prove_round_trip [--floats] [--stride S] [--doubles N] [--threads T] [--only FORMAT] [--sample]
//
// Writes values with the library's real editing and reads each field back with fixedtext::scan,
// comparing the bits: with --floats every single-precision pattern (or every S-th) under ES15.8,
// E16.9 and G15.9; with --doubles N patterns of doubles under ES24.17 and E25.17: every power of
// two, the doubles nearest each power of ten and their neighbours, the extremes (zeros, the least
// subnormal, the least normal, the largest) and their neighbours, then random patterns, random
// subnormals and random values near powers of ten. A NaN must read back as a NaN (its payload is
// not written). --only "(E16.9)" runs that descriptor alone. --sample: a stride of 4093 over the singles and 2000000
// doubles, for CTest. Prints, per descriptor, the values checked, the mismatches (the first few shown) and the time.
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fixedtext/failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/real_editing.hpp"
#include "fixedtext/scan.hpp"

namespace {

using fixedtext::real_descriptor;
using fixedtext::real_form;

struct descriptor_case {
    const char* format;
    real_descriptor descriptor;
};

const descriptor_case single_cases[] = {
    {"(ES15.8)", {real_form::scientific, 15, 8, -1}},
    {"(E16.9)", {real_form::exponent, 16, 9, -1}},
    {"(G15.9)", {real_form::general, 15, 9, -1}},
};
const descriptor_case double_cases[] = {
    {"(ES24.17)", {real_form::scientific, 24, 17, -1}},
    {"(E25.17)", {real_form::exponent, 25, 17, -1}},
};

struct tally {
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex shown_lock;
    int shown = 0;
};

template <typename Real, typename Bits>
void check_one(Real value, const descriptor_case& c, tally& t, std::uint64_t& checked, std::uint64_t& mismatches) {
    char field[64];
    const std::size_t length = fixedtext::edit_real(field, value, c.descriptor, fixedtext::edit_settings{});
    Real back = 0;
    bool read = true;
    try {
        fixedtext::scan(std::string_view(field, length), fixedtext::runtime(c.format), back);
    } catch (const fixedtext::failure&) {
        read = false;  // a field the library wrote must read
    }
    ++checked;
    const bool same =
        read && (std::isnan(value) ? std::isnan(back) : std::bit_cast<Bits>(back) == std::bit_cast<Bits>(value));
    if (same) return;
    ++mismatches;
    const std::lock_guard<std::mutex> hold(t.shown_lock);
    if (t.shown++ < 10) {
        std::printf("  mismatch %s: %a written '%.*s' read %a\n", c.format, static_cast<double>(value),
                    static_cast<int>(length), field, static_cast<double>(back));
    }
}

// Runs work(first, last) over [0, count) in chunks on threads threads.
template <typename Work>
void in_parallel(std::uint64_t count, unsigned threads, Work work) {
    constexpr std::uint64_t chunk = 1 << 16;
    std::atomic<std::uint64_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k) {
        pool.emplace_back([&] {
            const fixedtext::scoped_failure_mode in_mode(fixedtext::failure_mode::throw_exception);
            for (;;) {
                const std::uint64_t first = next.fetch_add(chunk);
                if (first >= count) return;
                work(first, std::min(count, first + chunk));
            }
        });
    }
    for (std::thread& t : pool) t.join();
}

std::uint64_t mix(std::uint64_t x) {  // splitmix64: the k-th pattern of a run, on any thread
    x += 0x9e3779b97f4a7c15u;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

// The doubles every run checks first: powers of two and ten, extremes, and their neighbours.
std::vector<double> chosen_doubles() {
    std::vector<double> values;
    const auto with_neighbours = [&](double v) {
        for (double x : {v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL)}) {
            if (std::isfinite(x)) {
                values.push_back(x);
                values.push_back(-x);
            }
        }
    };
    for (int e = -1074; e <= 1023; ++e) with_neighbours(std::ldexp(1.0, e));
    for (int e = -323; e <= 308; ++e) with_neighbours(std::strtod(("1e" + std::to_string(e)).c_str(), nullptr));
    for (double v : {0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::max()}) {
        with_neighbours(v);
    }
    return values;
}

double random_double(std::uint64_t k) {
    const std::uint64_t r = mix(k);
    switch (k % 3) {
        case 0: return std::bit_cast<double>(r);
        case 1: return std::bit_cast<double>(r & 0x800fffffffffffffu);  // a subnormal (or zero)
        default: {
            const int e = static_cast<int>(mix(r) % 632) - 323;
            const double power = std::pow(10.0, e);
            return std::bit_cast<double>(std::bit_cast<std::uint64_t>(power) + (r % 64) - 32);
        }
    }
}

struct options {
    bool floats = false;
    std::uint64_t stride = 1;
    std::uint64_t doubles = 0;
    unsigned threads = 1;
    std::string only;  // one descriptor's format, or every one
};

}  // namespace

int main(int argc, char** argv) {
    options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--floats") o.floats = true;
        if (a == "--stride" && i + 1 < argc) o.stride = std::strtoull(argv[++i], nullptr, 10);
        if (a == "--doubles" && i + 1 < argc) o.doubles = std::strtoull(argv[++i], nullptr, 10);
        if (a == "--threads" && i + 1 < argc) o.threads = static_cast<unsigned>(std::atoi(argv[++i]));
        if (a == "--only" && i + 1 < argc) o.only = argv[++i];
        if (a == "--sample") {
            o.floats = true;
            o.stride = 4093;
            o.doubles = 2000000;
        }
    }
    if (o.threads == 0) o.threads = 1;
    if (o.stride == 0) o.stride = 1;
    std::uint64_t all_mismatches = 0;

    if (o.floats) {
        const std::uint64_t count = ((std::uint64_t{1} << 32) + o.stride - 1) / o.stride;
        for (const descriptor_case& c : single_cases) {
            if (!o.only.empty() && o.only != c.format) continue;
            tally t;
            const auto start = std::chrono::steady_clock::now();
            in_parallel(count, o.threads, [&](std::uint64_t first, std::uint64_t last) {
                std::uint64_t checked = 0, mismatches = 0;
                for (std::uint64_t k = first; k < last; ++k) {
                    const auto bits = static_cast<std::uint32_t>(k * o.stride);
                    check_one<float, std::uint32_t>(std::bit_cast<float>(bits), c, t, checked, mismatches);
                }
                t.checked += checked;
                t.mismatches += mismatches;
            });
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("singles %-10s stride %llu: %llu checked, %llu mismatches, %.1f s on %u threads\n", c.format,
                        static_cast<unsigned long long>(o.stride), static_cast<unsigned long long>(t.checked.load()),
                        static_cast<unsigned long long>(t.mismatches.load()), seconds, o.threads);
            all_mismatches += t.mismatches;
            std::fflush(stdout);
        }
    }
    if (o.doubles > 0) {
        const std::vector<double> chosen = chosen_doubles();
        const std::uint64_t count = std::max<std::uint64_t>(o.doubles, chosen.size());
        for (const descriptor_case& c : double_cases) {
            if (!o.only.empty() && o.only != c.format) continue;
            tally t;
            const auto start = std::chrono::steady_clock::now();
            in_parallel(count, o.threads, [&](std::uint64_t first, std::uint64_t last) {
                std::uint64_t checked = 0, mismatches = 0;
                for (std::uint64_t k = first; k < last; ++k) {
                    const double value = k < chosen.size() ? chosen[k] : random_double(k);
                    check_one<double, std::uint64_t>(value, c, t, checked, mismatches);
                }
                t.checked += checked;
                t.mismatches += mismatches;
            });
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("doubles %-10s: %llu checked (%zu chosen), %llu mismatches, %.1f s on %u threads\n", c.format,
                        static_cast<unsigned long long>(t.checked.load()), chosen.size(),
                        static_cast<unsigned long long>(t.mismatches.load()), seconds, o.threads);
            all_mismatches += t.mismatches;
        }
    }
    return all_mismatches == 0 ? 0 : 1;
}
