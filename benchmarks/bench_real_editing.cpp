// SPDX-License-Identifier: MIT
// Real editing per field (E, D, ES, EN, G, and F of doubles) against snprintf and std::to_chars on the
// same inputs: 4096 values of random sign with magnitudes spread evenly over 10^-10 .. 10^10, as
// singles and as doubles. Each benchmark counts fields per second ("items"). The single-descriptor
// editors of reference_real_editors.hpp run on the same inputs as the bound of each field.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "fixedtext/real_editing.hpp"
#include "fixedtext/real_editor.hpp"
#include "reference_real_editors.hpp"

namespace {

// One vector per type, built on the first call. The seed is fixed, so every run edits the same
// inputs, and the singles are the doubles rounded to float.
template <typename Real>
const std::vector<Real>& spread_values() {
    static const std::vector<Real> values = [] {
        std::mt19937_64 bits(20261222u);
        std::uniform_real_distribution<double> exponent(-10.0, 10.0);
        // The size must stay a power of two for the index mask in run_fields.
        std::vector<Real> v(4096);
        for (Real& x : v) {
            const double magnitude = std::pow(10.0, exponent(bits));
            // Each value takes its exponent from one draw and its sign from the low bit of the
            // next. An exponent of 3 gives 1000 or -1000.
            x = static_cast<Real>((bits() & 1) != 0 ? -magnitude : magnitude);
        }
        return v;
    }();
    return values;
}

// The loop shared by all benchmarks of this file: one iteration edits one field, so iterations and
// items are the same number.
template <typename Real>
void run_fields(benchmark::State& state, auto edit) {
    // Fetched before the loop, so generating the values is never timed.
    const std::vector<Real>& values = spread_values<Real>();
    // The snprintf and to_chars calls below pass the same 512 as their limit; change them
    // together.
    char out[512];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(edit(out, values[i]));
        // Makes the compiler assume that memory is read here, so the characters written to out
        // cannot be dropped as unused, even where edit returns only a length.
        benchmark::ClobberMemory();
        // Wraps without a division: (4095 + 1) & 4095 is 0. This holds only for a size that is a
        // power of two.
        i = (i + 1) & (values.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// The descriptor and settings are passed with every call, so whatever edit_real does to interpret
// them is part of the time. chosen_field is the counterpart that does this step once.
template <typename Real>
void fixedtext_field(benchmark::State& state, fixedtext::real_descriptor descriptor) {
    const fixedtext::edit_settings settings;
    run_fields<Real>(state, [&](char* out, Real v) { return fixedtext::edit_real(out, v, descriptor, settings); });
}

// The editor chosen once for the descriptor, as a caller that edits many values under it does.
template <typename Real>
void chosen_field(benchmark::State& state, fixedtext::real_descriptor descriptor) {
    // Constructed before the loop and therefore not timed.
    const fixedtext::real_editor editor(descriptor, {});
    run_fields<Real>(state, [&](char* out, Real v) { return editor.edit(out, v); });
}

template <typename Real>
void snprintf_field(benchmark::State& state, const char* format) {
    // The conversion to double is exact, so singles print the value they hold.
    run_fields<Real>(state, [&](char* out, Real v) { return std::snprintf(out, 512, format, static_cast<double>(v)); });
}

template <typename Real>
void to_chars_field(benchmark::State& state, std::chars_format form, int precision) {
    // to_chars has no field width: its text starts at out and is not right-justified, which the
    // other editors' fields are.
    run_fields<Real>(state, [&](char* out, Real v) { return std::to_chars(out, out + 512, v, form, precision).ptr; });
}

using fixedtext::real_form;

// The endings _single and _double are what REAL_BENCHMARKS pastes together from its KIND. The full
// names also appear in the target table of bench_fixedtext.cpp, so renaming one here means
// changing it there.
void fixedtext_single(benchmark::State& state, fixedtext::real_descriptor d) { fixedtext_field<float>(state, d); }
void fixedtext_double(benchmark::State& state, fixedtext::real_descriptor d) { fixedtext_field<double>(state, d); }
void real_editor_single(benchmark::State& state, fixedtext::real_descriptor d) { chosen_field<float>(state, d); }
void real_editor_double(benchmark::State& state, fixedtext::real_descriptor d) { chosen_field<double>(state, d); }
void snprintf_single(benchmark::State& state, const char* format) { snprintf_field<float>(state, format); }
void snprintf_double(benchmark::State& state, const char* format) { snprintf_field<double>(state, format); }
void to_chars_single(benchmark::State& state, std::chars_format form, int precision) {
    to_chars_field<float>(state, form, precision);
}
void to_chars_double(benchmark::State& state, std::chars_format form, int precision) {
    to_chars_field<double>(state, form, precision);
}

// Registers the four ways of editing one field under a shared NAME, as in
// "fixedtext_single/E12_5_single" and "snprintf_single/E12_5_single"; that common part after the
// slash is what lets their rates be paired. KIND must be single or double.
#define REAL_BENCHMARKS(NAME, KIND, DESCRIPTOR, FORMAT, CHARS_FORM, PRECISION) \
    BENCHMARK_CAPTURE(fixedtext_##KIND, NAME, DESCRIPTOR);                     \
    BENCHMARK_CAPTURE(real_editor_##KIND, NAME, DESCRIPTOR);                   \
    BENCHMARK_CAPTURE(snprintf_##KIND, NAME, FORMAT);                          \
    BENCHMARK_CAPTURE(to_chars_##KIND, NAME, CHARS_FORM, PRECISION)

// The width and decimals of each descriptor are repeated by hand in the printf format and the
// to_chars precision below, so a change here has to be made there too.
constexpr fixedtext::real_descriptor E12_5{real_form::exponent, 12, 5, -1};
constexpr fixedtext::real_descriptor ES14_6{real_form::scientific, 14, 6, -1};
constexpr fixedtext::real_descriptor G14_6{real_form::general, 14, 6, -1};
constexpr fixedtext::real_descriptor ES24_16{real_form::scientific, 24, 16, -1};
constexpr fixedtext::real_descriptor F30_6{real_form::fixed, 30, 6, -1};
constexpr fixedtext::real_descriptor F16_6{real_form::fixed, 16, 6, -1};
constexpr fixedtext::real_descriptor F12_6{real_form::fixed, 12, 6, -1};
constexpr fixedtext::real_descriptor EN15_6{real_form::engineering, 15, 6, -1};
constexpr fixedtext::real_descriptor D12_5{real_form::exponent_d, 12, 5, -1};

REAL_BENCHMARKS(E12_5_single, single, E12_5, "%12.5e", std::chars_format::scientific, 5);
REAL_BENCHMARKS(E12_5_double, double, E12_5, "%12.5e", std::chars_format::scientific, 5);
REAL_BENCHMARKS(ES14_6_single, single, ES14_6, "%14.6e", std::chars_format::scientific, 6);
REAL_BENCHMARKS(ES14_6_double, double, ES14_6, "%14.6e", std::chars_format::scientific, 6);
// Doubles only: one digit before the point and 16 after make 17 significant digits, enough to
// identify any double but far more than a float holds.
REAL_BENCHMARKS(ES24_16_double, double, ES24_16, "%24.16e", std::chars_format::scientific, 16);
REAL_BENCHMARKS(G14_6_single, single, G14_6, "%14.6g", std::chars_format::general, 6);
REAL_BENCHMARKS(G14_6_double, double, G14_6, "%14.6g", std::chars_format::general, 6);
REAL_BENCHMARKS(F30_6_double, double, F30_6, "%30.6f", std::chars_format::fixed, 6);
REAL_BENCHMARKS(F16_6_double, double, F16_6, "%16.6f", std::chars_format::fixed, 6);
// Six decimals and the point leave five characters for sign and integer digits, so about a quarter
// of the inputs, those from 100000 up, cannot fit. snprintf prints such numbers wider than 12.
REAL_BENCHMARKS(F12_6_double, double, F12_6, "%12.6f", std::chars_format::fixed, 6);
// Neither reference has an engineering form: EN15.6 shows 7 to 9 significant digits, they write 9.
REAL_BENCHMARKS(EN15_6_single, single, EN15_6, "%15.8e", std::chars_format::scientific, 8);
REAL_BENCHMARKS(EN15_6_double, double, EN15_6, "%15.8e", std::chars_format::scientific, 8);
REAL_BENCHMARKS(D12_5_single, single, D12_5, "%12.5e", std::chars_format::scientific, 5);
REAL_BENCHMARKS(D12_5_double, double, D12_5, "%12.5e", std::chars_format::scientific, 5);

// ---------------------------------------------------------------------------------------------
// The single-descriptor editors, inlined into the same loop.

namespace refs = reference_real_editors;

// Turns an editing function into an object that run_fields can call. The function is part of the
// type, so the call is direct and can be inlined, and returning out gives the loop a value to keep
// alive.
template <auto Edit>
struct plain_editor {
    template <typename Real>
    char* operator()(char* out, Real v) const {
        Edit(out, v);
        return out;
    }
};

// Takes the editor by its own type rather than through a function pointer, which would stand in
// the way of inlining.
template <typename Edit>
void reference_single(benchmark::State& state, Edit edit) {
    run_fields<float>(state, edit);
}

template <typename Edit>
void reference_double(benchmark::State& state, Edit edit) {
    run_fields<double>(state, edit);
}

// The second argument must repeat the NAME given to REAL_BENCHMARKS, so that
// "reference_single/E12_5_single" finds "fixedtext_single/E12_5_single".
BENCHMARK_CAPTURE(reference_single, E12_5_single, plain_editor<refs::edit_e12_5<float>>{});
BENCHMARK_CAPTURE(reference_double, E12_5_double, plain_editor<refs::edit_e12_5<double>>{});
BENCHMARK_CAPTURE(reference_single, D12_5_single, plain_editor<refs::edit_d12_5<float>>{});
BENCHMARK_CAPTURE(reference_double, D12_5_double, plain_editor<refs::edit_d12_5<double>>{});
BENCHMARK_CAPTURE(reference_single, ES14_6_single, plain_editor<refs::edit_es14_6<float>>{});
BENCHMARK_CAPTURE(reference_double, ES14_6_double, plain_editor<refs::edit_es14_6<double>>{});
BENCHMARK_CAPTURE(reference_single, EN15_6_single, plain_editor<refs::edit_en15_6<float>>{});
BENCHMARK_CAPTURE(reference_double, EN15_6_double, plain_editor<refs::edit_en15_6<double>>{});
BENCHMARK_CAPTURE(reference_single, G14_6_single, plain_editor<refs::edit_g14_6<float>>{});
BENCHMARK_CAPTURE(reference_double, G14_6_double, plain_editor<refs::edit_g14_6<double>>{});
// This editor and the F editors below are not templates over the value's type; they are registered
// for doubles alone, as their fields are above.
BENCHMARK_CAPTURE(reference_double, ES24_16_double, plain_editor<refs::edit_es24_16>{});
BENCHMARK_CAPTURE(reference_double, F30_6_double, plain_editor<refs::edit_f30_6>{});
BENCHMARK_CAPTURE(reference_double, F16_6_double, plain_editor<refs::edit_f16_6>{});
BENCHMARK_CAPTURE(reference_double, F12_6_double, plain_editor<refs::edit_f12_6>{});

}  // namespace
