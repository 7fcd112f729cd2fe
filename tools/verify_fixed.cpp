// SPDX-License-Identifier: MIT
// verify_fixed Fw.d [--stride N] [--threads T] [--sample]
//
// Edits single-precision bit patterns with fixedtext::edit_fixed and with the literal reference
// model, and reports every pattern where the two fields differ. Without --sample it checks every
// N-th of all 2^32 patterns (all of them by default); --sample checks a set chosen to be quick:
// the special values, the values exactly halfway at the last decimal below 100 in magnitude (the
// 6400 smallest for more than six decimals) with their neighbours, powers of ten with their
// neighbours, and every 4099th pattern.
// The last line gives the patterns checked, the mismatches and the seconds taken; the exit
// status is 0 only when nothing differed.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "checker_support.hpp"
#include "fixedtext/field_editing.hpp"
#include "reference_fixed.hpp"

namespace {

using fixedtext_tools::all_patterns;
using fixedtext_tools::details_shown;
using fixedtext_tools::guard_byte;
using fixedtext_tools::guard_bytes;

struct fixed_descriptor {
    std::int32_t w = 0;
    std::int32_t d = 0;
};

bool parse_descriptor(const char* text, fixed_descriptor& out) {
    if (text[0] != 'F' && text[0] != 'f') return false;
    char* end = nullptr;
    const long w = std::strtol(text + 1, &end, 10);
    if (end == text + 1 || *end != '.') return false;
    const char* d_text = end + 1;
    const long d = std::strtol(d_text, &end, 10);
    if (end == d_text || *end != '\0' || w < 1 || w > 1000 || d < 0 || d > 1000) return false;
    out.w = static_cast<std::int32_t>(w);
    out.d = static_cast<std::int32_t>(d);
    return true;
}

class pattern_checker {
public:
    explicit pattern_checker(fixed_descriptor descriptor) : descriptor_(descriptor) {}

    // Checks one pattern with a caller-owned buffer of w + guard_bytes characters.
    void check(std::uint32_t bits, std::vector<char>& buffer) {
        const float value = std::bit_cast<float>(bits);
        const std::size_t w = static_cast<std::size_t>(descriptor_.w);
        std::fill(buffer.begin(), buffer.end(), guard_byte);
        fixedtext::edit_fixed(buffer.data(), value, descriptor_.w, descriptor_.d);
        const std::string expected = fixedtext_tools::reference_fixed_field(value, descriptor_.w, descriptor_.d);
        bool same = expected.size() == w && std::memcmp(buffer.data(), expected.data(), w) == 0;
        for (std::size_t i = w; i < buffer.size(); ++i) same = same && buffer[i] == guard_byte;
        if (same) return;
        const std::uint64_t number = mismatches_.fetch_add(1) + 1;
        if (number <= details_shown) {
            const std::lock_guard<std::mutex> lock(report_mutex_);
            std::printf("mismatch: bits 0x%08x value %a (%.9g): expected |%s| got |%.*s|%s\n", bits,
                        static_cast<double>(value), static_cast<double>(value), expected.c_str(), static_cast<int>(w),
                        buffer.data(), buffer[w] != guard_byte ? " and wrote past the field" : "");
        } else if (number == details_shown + 1) {
            const std::lock_guard<std::mutex> lock(report_mutex_);
            std::printf("further mismatches are counted only\n");
        }
    }

    std::vector<char> make_buffer() const {
        return std::vector<char>(static_cast<std::size_t>(descriptor_.w) + guard_bytes);
    }
    std::uint64_t mismatches() const { return mismatches_.load(); }

private:
    fixed_descriptor descriptor_;
    std::atomic<std::uint64_t> mismatches_{0};
    std::mutex report_mutex_;
};

using fixedtext_tools::run_parallel;

std::uint32_t bits_of(float value) { return std::bit_cast<std::uint32_t>(value); }

void add_with_neighbours(std::vector<std::uint32_t>& patterns, float value) {
    for (const float v : {value, -value}) {
        patterns.push_back(bits_of(v));
        patterns.push_back(bits_of(std::nextafter(v, std::numeric_limits<float>::infinity())));
        patterns.push_back(bits_of(std::nextafter(v, -std::numeric_limits<float>::infinity())));
    }
}

std::vector<std::uint32_t> sample_patterns(std::int32_t d) {
    std::vector<std::uint32_t> patterns;
    // Zeros, subnormal edges, the normal range's edges, infinities and NaNs of both signs.
    const std::uint32_t edges[] = {0x00000000u, 0x00000001u, 0x00000002u, 0x003fffffu, 0x00400000u,
                                   0x007ffffeu, 0x007fffffu, 0x00800000u, 0x00800001u, 0x3f7fffffu,
                                   0x3f800000u, 0x3f800001u, 0x7f7ffffeu, 0x7f7fffffu, 0x7f800000u,
                                   0x7f800001u, 0x7fbfffffu, 0x7fc00000u, 0x7fc00001u, 0x7fffffffu};
    for (const std::uint32_t bits : edges) {
        patterns.push_back(bits);
        patterns.push_back(bits | 0x80000000u);
    }
    // Exactly halfway at the d-th decimal are the odd multiples of 2^-(d+1): all of them below 100
    // in magnitude for up to six decimals, the 6400 smallest for more.
    const double step = std::ldexp(1.0, -(d + 1));
    for (std::int64_t k = 1; k < 12800 && static_cast<double>(k) * step < 100.0; k += 2) {
        add_with_neighbours(patterns, static_cast<float>(static_cast<double>(k) * step));
    }
    // Powers of ten, the edges where the count of digits before the point changes.
    for (int p = -45; p <= 38; ++p)
        add_with_neighbours(patterns, std::strtof(("1e" + std::to_string(p)).c_str(), nullptr));
    // A stride over everything else.
    for (std::uint64_t bits = 0; bits < all_patterns; bits += 4099)
        patterns.push_back(static_cast<std::uint32_t>(bits));
    return patterns;
}

int usage() {
    std::fprintf(stderr, "usage: verify_fixed Fw.d [--stride N] [--threads T] [--sample]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fixed_descriptor descriptor;
    const char* descriptor_text = nullptr;
    fixedtext_tools::sweep_options sweep;
    for (int i = 1; i < argc; ++i) {
        const int taken = fixedtext_tools::read_sweep_option(argc, argv, i, sweep);
        if (taken < 0) return usage();
        if (taken > 0) continue;
        if (descriptor_text == nullptr && parse_descriptor(argv[i], descriptor)) {
            descriptor_text = argv[i];
        } else {
            return usage();
        }
    }
    if (descriptor_text == nullptr) return usage();

    pattern_checker checker(descriptor);
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t checked = 0;
    auto per_thread_check = [&](auto pattern_of) {
        return [&checker, pattern_of](std::uint64_t index) {
            thread_local std::vector<char> buffer;
            if (buffer.empty()) buffer = checker.make_buffer();
            checker.check(pattern_of(index), buffer);
        };
    };
    if (sweep.sample) {
        const std::vector<std::uint32_t> patterns = sample_patterns(descriptor.d);
        checked = patterns.size();
        run_parallel(checked, sweep.threads, per_thread_check([&patterns](std::uint64_t i) { return patterns[i]; }));
    } else {
        checked = (all_patterns + sweep.stride - 1) / sweep.stride;
        run_parallel(checked, sweep.threads, per_thread_check([stride = sweep.stride](std::uint64_t i) {
                         return static_cast<std::uint32_t>(i * stride);
                     }));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("F%d.%d: %llu patterns checked, %llu mismatches, %.1f seconds\n", descriptor.w, descriptor.d,
                static_cast<unsigned long long>(checked), static_cast<unsigned long long>(checker.mismatches()),
                seconds);
    return checker.mismatches() == 0 ? 0 : 1;
}
