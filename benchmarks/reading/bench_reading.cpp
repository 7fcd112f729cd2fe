// SPDX-License-Identifier: MIT
// bench_reading: one field read into a double or an int, by fixedtext and by the usual tools, on
// the same characters: 4096 different fields, visited in turn, so that no branch learns one.
// fixedtext is measured twice: the whole statement (scan of a one-field record) and the field
// alone (field reading and the decimal-to-binary conversion, as the statement runs them:
// read_real_value).
// fast_float (Debian's libfast-float-dev) is the anchor where it is installed.
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fixedtext/format.hpp"
#include "fixedtext/scan.hpp"
#include "reading/field_reading.hpp"
#include "reading/real_value.hpp"

#if __has_include(<fast_float/fast_float.h>)
#include <fast_float/fast_float.h>
// Both branches define the macro, as 1 or 0, so that later #if tests can use its value;
// real_fast_float and its two registrations are compiled in or left out together.
#define BENCH_HAS_FAST_FLOAT 1
#else
#define BENCH_HAS_FAST_FLOAT 0
#endif

namespace {

// Each set holds exactly this many fields, and the loops below rely on it: they wrap their index
// with this modulus and never ask the vector for its size.
constexpr std::size_t field_count = 4096;

// Fields as the library writes them: F12.6 of doubles in [-1000, 1000), E15.8 of doubles of any
// magnitude from 1e-30 to 1e30, I10 of integers of every length.
struct field_set {
    // Right-justified text, blanks included, so a reader that does not skip blanks itself needs
    // skip_blanks first.
    std::vector<std::string> fields;
    const char* format;
    // Also tells the two real sets apart: 12 stands for F12.6, and the real benchmarks take any
    // other width as E15.8.
    int width;
};

// kind must agree with format and width, since the switch picks the values and the edit descriptor
// from kind alone. It also enters the seed, which is fixed, so repeated runs of one build read the
// same fields.
field_set make_fields(const char* format, int width, int kind) {
    std::mt19937_64 draw(25 + static_cast<unsigned>(kind));
    std::uniform_real_distribution<double> fixed(-1000, 1000);
    std::uniform_real_distribution<double> exponent(-30, 30);
    std::uniform_int_distribution<int> digits(1, 9);
    field_set set{{}, format, width};
    for (std::size_t i = 0; i < field_count; ++i) {
        switch (kind) {
            case 0: set.fields.push_back(fixedtext::format("(F12.6)", fixed(draw))); break;
            case 1: {
                // The power of ten is drawn uniformly, so small and large exponents are equally
                // frequent; drawing the value itself uniformly would leave nearly all fields close
                // to 1e30. The result carries a sign despite its name.
                const double magnitude = std::pow(10.0, exponent(draw)) * (draw() % 2 == 0 ? 1 : -1);
                set.fields.push_back(fixedtext::format("(E15.8)", magnitude));
                break;
            }
            default: {
                std::int64_t limit = 1;
                // With d digits the limit is 10^d, so d = 3 draws from 0 to 999. The largest
                // magnitude is 999999999, which fits a 32-bit int and, with a minus sign, exactly
                // fills the ten columns.
                for (int d = digits(draw); d > 0; --d) limit *= 10;
                const auto value = static_cast<int>(
                    static_cast<std::int64_t>(draw() % static_cast<std::uint64_t>(limit)) * (draw() % 2 == 0 ? 1 : -1));
                set.fields.push_back(fixedtext::format("(I10)", value));
                break;
            }
        }
    }
    return set;
}

// Built on the first call and kept until the program ends. The benchmarks call it before their
// timed loop, so the formatting is never measured, and repeated runs share one set.
const field_set& fields_f12() {
    static const field_set set = make_fields("(F12.6)", 12, 0);
    return set;
}
const field_set& fields_e15() {
    static const field_set set = make_fields("(E15.8)", 15, 1);
    return set;
}
const field_set& fields_i10() {
    static const field_set set = make_fields("(I10)", 10, 2);
    return set;
}

// from_chars does not accept leading blanks, while strtod and sscanf skip them on their own. This
// runs inside the timed loops, so its cost counts towards the from_chars figures. An all-blank
// field returns end.
const char* skip_blanks(const char* at, const char* end) {
    while (at != end && *at == ' ') ++at;
    return at;
}

// ---- reals -------------------------------------------------------------------------------------

template <const field_set& (*Set)()>
void real_scan(benchmark::State& state) {
    const field_set& set = Set();
    std::size_t i = 0;
    double x = 0;
    for (auto _ : state) {
        fixedtext::scan(set.fields[i], fixedtext::runtime(set.format), x);
        // Makes x count as used; without it the compiler could drop work whose result nobody
        // reads.
        benchmark::DoNotOptimize(x);
        i = (i + 1) % field_count;
    }
}

template <const field_set& (*Set)()>
void real_field_alone(benchmark::State& state) {
    const field_set& set = Set();
    // The working storage and the reading settings are prepared once, outside the loop, and reused
    // for every field, so only the reading itself is timed.
    fixedtext::detail::digit_room digits;
    fixedtext::detail::real_reading reading;
    reading.fraction_digits = set.width == 12 ? 6 : 8;
    std::size_t i = 0;
    double x = 0;
    for (auto _ : state) {
        (void)fixedtext::detail::read_real_value(set.fields[i], reading, fixedtext::detail::read_rounding::nearest_even,
                                                 digits, x);
        benchmark::DoNotOptimize(x);
        i = (i + 1) % field_count;
    }
}

#if BENCH_HAS_FAST_FLOAT
template <const field_set& (*Set)()>
void real_fast_float(benchmark::State& state) {
    const field_set& set = Set();
    std::size_t i = 0;
    double x = 0;
    for (auto _ : state) {
        const std::string& f = set.fields[i];
        const char* end = f.data() + f.size();
        fast_float::from_chars(skip_blanks(f.data(), end), end, x);
        benchmark::DoNotOptimize(x);
        i = (i + 1) % field_count;
    }
}
#endif

template <const field_set& (*Set)()>
void real_strtod(benchmark::State& state) {
    const field_set& set = Set();
    std::size_t i = 0;
    double x = 0;
    for (auto _ : state) {
        // Needs the terminating null that c_str guarantees, as strtod takes no length and stops at
        // the first character that cannot continue the number.
        x = std::strtod(set.fields[i].c_str(), nullptr);
        benchmark::DoNotOptimize(x);
        i = (i + 1) % field_count;
    }
}

template <const field_set& (*Set)()>
void real_sscanf(benchmark::State& state) {
    const field_set& set = Set();
    // The width caps the characters converted, as the format's own width does; sscanf interprets
    // this string again on every call, which is part of what is measured.
    const char* conversion = set.width == 12 ? "%12lf" : "%15lf";
    std::size_t i = 0;
    double x = 0;
    for (auto _ : state) {
        std::sscanf(set.fields[i].c_str(), conversion, &x);
        benchmark::DoNotOptimize(x);
        i = (i + 1) % field_count;
    }
}

// ---- integers ----------------------------------------------------------------------------------

void integer_scan(benchmark::State& state) {
    const field_set& set = fields_i10();
    std::size_t i = 0;
    int n = 0;
    for (auto _ : state) {
        // The format is a literal here, whereas real_scan takes it from the set and has to wrap it
        // in runtime.
        fixedtext::scan(set.fields[i], "(I10)", n);
        benchmark::DoNotOptimize(n);
        i = (i + 1) % field_count;
    }
}

// The integer counterpart of real_field_alone: no format string is involved, and the destination
// is passed as an address with its size in bytes.
void integer_field_alone(benchmark::State& state) {
    const field_set& set = fields_i10();
    std::size_t i = 0;
    int n = 0;
    for (auto _ : state) {
        (void)fixedtext::detail::read_integer_value(set.fields[i], {}, &n, sizeof n, true);
        benchmark::DoNotOptimize(n);
        i = (i + 1) % field_count;
    }
}

void integer_from_chars(benchmark::State& state) {
    const field_set& set = fields_i10();
    std::size_t i = 0;
    int n = 0;
    for (auto _ : state) {
        const std::string& f = set.fields[i];
        const char* end = f.data() + f.size();
        std::from_chars(skip_blanks(f.data(), end), end, n);
        benchmark::DoNotOptimize(n);
        i = (i + 1) % field_count;
    }
}

}  // namespace

// The part of each name before the slash gives the field and type, the part after it the reader,
// so a name filter can select either.
BENCHMARK(real_scan<fields_f12>)->Name("F12.6 double/fixedtext scan");
BENCHMARK(real_field_alone<fields_f12>)->Name("F12.6 double/fixedtext field");
#if BENCH_HAS_FAST_FLOAT
BENCHMARK(real_fast_float<fields_f12>)->Name("F12.6 double/fast_float from_chars");
#endif
BENCHMARK(real_strtod<fields_f12>)->Name("F12.6 double/strtod");
BENCHMARK(real_sscanf<fields_f12>)->Name("F12.6 double/sscanf %12lf");
BENCHMARK(real_scan<fields_e15>)->Name("E15.8 double/fixedtext scan");
BENCHMARK(real_field_alone<fields_e15>)->Name("E15.8 double/fixedtext field");
#if BENCH_HAS_FAST_FLOAT
BENCHMARK(real_fast_float<fields_e15>)->Name("E15.8 double/fast_float from_chars");
#endif
BENCHMARK(real_strtod<fields_e15>)->Name("E15.8 double/strtod");
BENCHMARK(real_sscanf<fields_e15>)->Name("E15.8 double/sscanf %15lf");
BENCHMARK(integer_scan)->Name("I10 int/fixedtext scan");
BENCHMARK(integer_field_alone)->Name("I10 int/fixedtext field");
BENCHMARK(integer_from_chars)->Name("I10 int/std::from_chars");

// Supplies main, which runs the benchmarks registered above; a field set that no selected
// benchmark uses is never built.
BENCHMARK_MAIN();
