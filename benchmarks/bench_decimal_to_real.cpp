// SPDX-License-Identifier: MIT
// Reading reals per field: F12.6 and E15.8 fields (4096 of each, written by snprintf from values of
// random sign spread evenly in magnitude over 10^-3 .. 10^5 and 10^-10 .. 10^10) into doubles.
//   reading_prepared  decimal_to_real alone, the field's digits and exponent already split out
//   reading_scanned   a plain scan of the characters into digits and exponent, then decimal_to_real
//                     (the scan stands in for the reader's own)
//   strtod            the C library on the same characters
//   fast_float        fast_float::from_chars on the same characters, leading blanks skipped
//                     (only when Debian's libfast-float-dev is installed)
// Each counts fields per second ("items").
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "reading/decimal_to_real.hpp"
#ifdef FIXEDTEXT_BENCH_FAST_FLOAT
#include <fast_float/fast_float.h>
#endif

namespace {

using fixedtext::detail::decimal_to_real;
using fixedtext::detail::decimal_value;
using fixedtext::detail::read_rounding;

constexpr std::size_t field_count = 4096;

struct field_set {
    std::vector<std::string> texts;
    std::vector<std::string> digits;  // for reading_prepared
    std::vector<decimal_value> values;
};

// The field scanned: blanks, sign, digits with a point, an exponent letter and its integer.
// Digits go to `room`.
decimal_value scan_field(std::string_view text, char* room) {
    decimal_value value;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) value.negative = text[i++] == '-';
    std::size_t count = 0;
    std::int64_t fraction = 0;
    bool after_point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            room[count++] = c;
            fraction += after_point ? 1 : 0;
        } else if (c == '.') {
            after_point = true;
        } else {
            break;
        }
    }
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) exponent = exponent * 10 + (text[i] - '0');
        if (negative) exponent = -exponent;
    }
    value.digits = std::string_view(room, count);
    value.exponent = exponent - fraction;
    return value;
}

field_set make_fields(const char* format, double least_power, double greatest_power) {
    std::mt19937_64 bits(20270103u);
    std::uniform_real_distribution<double> power(least_power, greatest_power);
    field_set set;
    for (std::size_t n = 0; n < field_count; ++n) {
        const double magnitude = std::pow(10.0, power(bits));
        char text[64];
        std::snprintf(text, sizeof text, format, (bits() & 1) != 0 ? -magnitude : magnitude);
        set.texts.emplace_back(text);
    }
    set.digits.resize(field_count);
    for (std::size_t n = 0; n < field_count; ++n) {
        char room[64];
        const decimal_value scanned = scan_field(set.texts[n], room);
        set.digits[n] = std::string(scanned.digits);
        set.values.push_back({set.digits[n], scanned.exponent, scanned.negative});
        // The benchmarks measure the same work only while every reader agrees.
        double read = 0;
        if (!decimal_to_real(set.values[n], read_rounding::nearest_even, read) ||
            read != std::strtod(set.texts[n].c_str(), nullptr)) {
            std::fprintf(stderr, "bench_decimal_to_real: %s read differently\n", set.texts[n].c_str());
            std::abort();
        }
    }
    return set;
}

const field_set& fixed_fields() {
    static const field_set set = make_fields("%12.6f", -3, 5);
    return set;
}

const field_set& exponent_fields() {
    static const field_set set = make_fields("%15.8E", -10, 10);
    return set;
}

template <typename Read>
void run_fields(benchmark::State& state, const field_set& set, Read read) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(set, i));
        i = (i + 1) & (field_count - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void reading_prepared(benchmark::State& state, const field_set& (*fields)()) {
    run_fields(state, fields(), [](const field_set& set, std::size_t i) {
        double out = 0;
        const bool finite = decimal_to_real(set.values[i], read_rounding::nearest_even, out);
        return finite ? out : 0.0;
    });
}

void reading_scanned(benchmark::State& state, const field_set& (*fields)()) {
    run_fields(state, fields(), [](const field_set& set, std::size_t i) {
        char room[64];
        double out = 0;
        const bool finite = decimal_to_real(scan_field(set.texts[i], room), read_rounding::nearest_even, out);
        return finite ? out : 0.0;
    });
}

void strtod_field(benchmark::State& state, const field_set& (*fields)()) {
    run_fields(state, fields(),
               [](const field_set& set, std::size_t i) { return std::strtod(set.texts[i].c_str(), nullptr); });
}

#ifdef FIXEDTEXT_BENCH_FAST_FLOAT
void fast_float_field(benchmark::State& state, const field_set& (*fields)()) {
    run_fields(state, fields(), [](const field_set& set, std::size_t i) {
        const std::string& text = set.texts[i];
        const char* first = text.data();
        const char* last = first + text.size();
        while (first != last && *first == ' ') ++first;
        double out = 0;
        fast_float::from_chars(first, last, out);
        return out;
    });
}
#endif

BENCHMARK_CAPTURE(reading_prepared, F12_6, fixed_fields);
BENCHMARK_CAPTURE(reading_scanned, F12_6, fixed_fields);
BENCHMARK_CAPTURE(strtod_field, F12_6, fixed_fields);
BENCHMARK_CAPTURE(reading_prepared, E15_8, exponent_fields);
BENCHMARK_CAPTURE(reading_scanned, E15_8, exponent_fields);
BENCHMARK_CAPTURE(strtod_field, E15_8, exponent_fields);
#ifdef FIXEDTEXT_BENCH_FAST_FLOAT
BENCHMARK_CAPTURE(fast_float_field, F12_6, fixed_fields);
BENCHMARK_CAPTURE(fast_float_field, E15_8, exponent_fields);
#endif

}  // namespace
