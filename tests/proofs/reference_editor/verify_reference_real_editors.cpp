// SPDX-License-Identifier: MIT
// verify_reference_real_editors [--full] [--only NAME] [--threads T] [--doubles N] [--seed S]
//
// Compares the benchmarks' single-descriptor real editors with fixedtext::edit_real, byte for
// byte, on their domain: zero and the magnitudes in [2^-34, 2^34), both signs.
// Singles: --full takes every pattern of the domain, one descriptor after the other; without it a
// sample: every 4099th pattern of the domain and the hard values below.
// Doubles (and singles' hard values): N random patterns of the domain (default 200000), values
// spread as 10^u for u uniform in (-10, 10) as the benchmarks draw them, values exactly halfway
// at 2 to 18 significant digits and the nearest ones to decimal halfway points, the carries
// 99..95 * 10^j, every power of two and power of ten of the domain, each with its neighbours.
// --only runs the descriptors whose name starts with NAME ("EN15.6", "G14.6 double").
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
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "benchmarks/reference_real_editors.hpp"
#include "fixedtext/real_editing.hpp"
#include "tools/checker_support.hpp"

namespace {

namespace refs = reference_real_editors;
using fixedtext::real_descriptor;
using fixedtext::real_form;
using fixedtext_tools::guard_byte;
using fixedtext_tools::guard_bytes;

template <typename Real>
struct editor_case {
    const char* name;
    real_descriptor descriptor;
    void (*reference)(char*, Real);
};

// The descriptors of both kinds, then those of doubles alone.
template <typename Real>
const editor_case<Real> family_cases[] = {
    {"E12.5", {real_form::exponent, 12, 5, -1}, refs::edit_e12_5<Real>},
    {"D12.5", {real_form::exponent_d, 12, 5, -1}, refs::edit_d12_5<Real>},
    {"ES14.6", {real_form::scientific, 14, 6, -1}, refs::edit_es14_6<Real>},
    {"EN15.6", {real_form::engineering, 15, 6, -1}, refs::edit_en15_6<Real>},
    {"G14.6", {real_form::general, 14, 6, -1}, refs::edit_g14_6<Real>},
};

const editor_case<double> double_only_cases[] = {
    {"ES24.16", {real_form::scientific, 24, 16, -1}, refs::edit_es24_16},
    {"F30.6", {real_form::fixed, 30, 6, -1}, refs::edit_f30_6},
    {"F16.6", {real_form::fixed, 16, 6, -1}, refs::edit_f16_6},
    {"F12.6", {real_form::fixed, 12, 6, -1}, refs::edit_f12_6},
};

template <typename Real>
std::string name_of(const editor_case<Real>& c) {
    return std::string(c.name) + (sizeof(Real) == 4 ? " single" : " double");
}

// The domain's singles by index: both signs of the 68 binades from 2^-34, then the two zeros.
constexpr std::uint32_t single_binade_patterns = std::uint32_t{refs::binade_count} << 23;
constexpr std::uint64_t single_domain_size = 2 * std::uint64_t{single_binade_patterns} + 2;

std::uint32_t single_of_index(std::uint64_t i) {
    const std::uint32_t lowest = static_cast<std::uint32_t>(127 + refs::lowest_binade) << 23;
    if (i >= 2 * std::uint64_t{single_binade_patterns}) return (i & 1) != 0 ? 0x80000000u : 0u;
    const auto sign = static_cast<std::uint32_t>(i / single_binade_patterns) << 31;
    return sign | (lowest + static_cast<std::uint32_t>(i % single_binade_patterns));
}

template <typename Real>
bool in_domain(Real v) {
    const Real magnitude = std::fabs(v);
    return magnitude == 0 || (magnitude >= std::ldexp(Real{1}, -34) && magnitude < std::ldexp(Real{1}, 34));
}

// v, the `around` representable values on either side of it, and their negatives, where they lie
// in the domain.
template <typename Real>
void add_with_neighbours(std::vector<Real>& values, Real v, int around) {
    Real below = v;
    Real above = v;
    for (int i = 0; i < around; ++i) {
        below = std::nextafter(below, Real{0});
        above = std::nextafter(above, Real{1e30f});
    }
    for (Real x = below; x <= above; x = std::nextafter(x, Real{1e30f})) {
        if (!in_domain(x)) continue;
        values.push_back(x);
        values.push_back(-x);
    }
}

using wide = refs::wide;

wide power_of(wide base, int exponent) { return refs::wide_power(base, exponent); }

template <typename Real>
constexpr int significand_bits = std::numeric_limits<Real>::digits;

template <typename Real>
std::vector<Real> hard_values(std::mt19937_64& bits) {
    std::vector<Real> values;
    const wide significand_limit = wide{1} << significand_bits<Real>;
    // Exactly halfway at `digits - 1` significant digits: odd o times 2^-l has a last digit 5 at
    // 10^-l, o * 5^l holds the digits.
    for (int digits = 2; digits <= 18; ++digits) {
        const wide low = power_of(10, digits - 1);
        const wide high = power_of(10, digits);
        for (int l = 1; l <= 60; ++l) {
            const wide five = power_of(5, l);
            const wide first = (low + five - 1) / five;
            const wide last = std::min((high - 1) / five, significand_limit - 1);
            if (first > last) continue;
            for (int pick = 0; pick < 8; ++pick) {
                const wide o = (first + static_cast<wide>(bits()) % (last - first + 1)) | 1;
                if (o > last) continue;
                add_with_neighbours(values, std::ldexp(static_cast<Real>(static_cast<std::uint64_t>(o)), -l), 2);
            }
        }
        // Integers n * 10^i with n ending in 5, where they are exact; and the nearest value to a
        // decimal halfway point of any place, as a string.
        for (int pick = 0; pick < 64; ++pick) {
            const auto n = static_cast<std::uint64_t>(low + static_cast<wide>(bits()) % (high - low)) / 10 * 10 + 5;
            for (int i = 0; i <= 4; ++i) {
                const double exact = static_cast<double>(n) * std::pow(10.0, i);
                const auto v = static_cast<Real>(exact);
                if (static_cast<double>(v) == exact && exact < 0x1p53) add_with_neighbours(values, v, 1);
            }
            const int exponent = static_cast<int>(bits() % 21) - 11;
            const std::string text = std::to_string(n) + "e" + std::to_string(exponent - digits + 1);
            add_with_neighbours(values, static_cast<Real>(std::strtod(text.c_str(), nullptr)), 2);
        }
        // Carries: 99..95 at every exponent.
        for (int exponent = -11; exponent <= 11; ++exponent) {
            const std::string text =
                std::string(static_cast<std::size_t>(digits - 1), '9') + "5e" + std::to_string(exponent - digits + 1);
            add_with_neighbours(values, static_cast<Real>(std::strtod(text.c_str(), nullptr)), 8);
        }
    }
    for (int b = -34; b < 34; ++b) add_with_neighbours(values, std::ldexp(Real{1}, b), 2);
    for (int p = -11; p <= 11; ++p) add_with_neighbours(values, static_cast<Real>(std::pow(10.0, p)), 8);
    values.push_back(Real{0});
    values.push_back(-Real{0});
    return values;
}

std::vector<double> random_doubles(std::mt19937_64& bits, std::uint64_t count) {
    std::vector<double> values;
    std::uniform_real_distribution<double> exponent(-10.0, 10.0);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t biased = 1023 + static_cast<std::uint64_t>(refs::lowest_binade) +
                                     bits() % static_cast<std::uint64_t>(refs::binade_count);
        const std::uint64_t pattern = (bits() & 0x800FFFFFFFFFFFFFull) | (biased << 52);
        values.push_back(std::bit_cast<double>(pattern));
        const double spread = std::pow(10.0, exponent(bits));
        values.push_back((bits() & 1) != 0 ? -spread : spread);
    }
    return values;
}

template <typename Real>
std::uint64_t bits_of(Real v) {
    if constexpr (sizeof(Real) == 4) {
        return std::bit_cast<std::uint32_t>(v);
    } else {
        return std::bit_cast<std::uint64_t>(v);
    }
}

// Counts the values (given by index) where the two editors differ, and shows the first few.
template <typename Real, typename ValueOf>
std::uint64_t count_mismatches(const editor_case<Real>& c, std::uint64_t count, unsigned threads, ValueOf value_of) {
    const fixedtext::edit_settings settings;
    const auto width = static_cast<std::size_t>(c.descriptor.w);
    std::atomic<std::uint64_t> mismatches{0};
    fixedtext_tools::run_parallel(count, threads, [&](std::uint64_t i) {
        const Real value = value_of(i);
        char expected[64];
        char got[64];
        std::memset(expected, guard_byte, width + guard_bytes);
        std::memset(got, guard_byte, width + guard_bytes);
        const std::size_t length = fixedtext::edit_real(expected, value, c.descriptor, settings);
        c.reference(got, value);
        if (length == width && std::memcmp(expected, got, width + guard_bytes) == 0) return;
        if (mismatches.fetch_add(1) < fixedtext_tools::details_shown) {
            std::printf("%s 0x%0*llx (%.17g): edit_real |%.*s| reference |%.*s|\n", name_of(c).c_str(),
                        static_cast<int>(2 * sizeof(Real)), static_cast<unsigned long long>(bits_of(value)),
                        static_cast<double>(value), static_cast<int>(width + guard_bytes), expected,
                        static_cast<int>(width + guard_bytes), got);
        }
    });
    return mismatches.load();
}

template <typename Real>
bool check(const editor_case<Real>& c, std::uint64_t count, unsigned threads, auto value_of) {
    const auto started = std::chrono::steady_clock::now();
    const std::uint64_t mismatches = count_mismatches(c, count, threads, value_of);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %llu values checked, %llu mismatches, %.2f seconds\n", name_of(c).c_str(),
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(mismatches), seconds);
    std::fflush(stdout);
    return mismatches == 0;
}

template <typename Real>
bool check_values(const editor_case<Real>& c, const std::vector<Real>& values, unsigned threads) {
    return check(c, values.size(), threads, [&values](std::uint64_t i) { return values[i]; });
}

}  // namespace

int main(int argc, char** argv) {
    bool full = false;
    std::string_view only;
    unsigned threads = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    std::uint64_t double_count = 200000;
    std::uint64_t seed = 20261231u;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--full") {
            full = true;
        } else if (argument == "--only" && has_value) {
            only = argv[++i];
        } else if (argument == "--threads" && has_value) {
            threads = static_cast<unsigned>(std::max(1l, std::strtol(argv[++i], nullptr, 10)));
        } else if (argument == "--doubles" && has_value) {
            double_count = std::strtoull(argv[++i], nullptr, 10);
        } else if (argument == "--seed" && has_value) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr,
                         "usage: verify_reference_real_editors [--full] [--only NAME] [--threads T] [--doubles N] "
                         "[--seed S]\n");
            return 2;
        }
    }
    const auto chosen = [only](const auto& c) { return std::string_view(name_of(c)).starts_with(only); };
    std::mt19937_64 bits(seed);
    const std::vector<float> single_hard = hard_values<float>(bits);
    std::vector<double> doubles = hard_values<double>(bits);
    const std::vector<double> random = random_doubles(bits, double_count);
    doubles.insert(doubles.end(), random.begin(), random.end());

    constexpr std::uint64_t sample_stride = 4099;
    const std::uint64_t stride = full ? 1 : sample_stride;
    const std::uint64_t single_count = (single_domain_size + stride - 1) / stride;
    bool all_same = true;
    for (const editor_case<float>& c : family_cases<float>) {
        if (!chosen(c)) continue;
        all_same = check(c, single_count, threads,
                         [stride](std::uint64_t i) { return std::bit_cast<float>(single_of_index(i * stride)); }) &&
                   all_same;
        all_same = check_values(c, single_hard, threads) && all_same;
    }
    for (const editor_case<double>& c : family_cases<double>) {
        if (chosen(c)) all_same = check_values(c, doubles, threads) && all_same;
    }
    for (const editor_case<double>& c : double_only_cases) {
        if (chosen(c)) all_same = check_values(c, doubles, threads) && all_same;
    }
    return all_same ? 0 : 1;
}
