// SPDX-License-Identifier: MIT
// prove_reading [--random N] [--float-midpoints [--stride K]] [--double-midpoints N]
//               [--threads T] [--seed S]
//
// Holds fixedtext's reading of reals (decimal_to_real) against an exact rational reference in GMP,
// under all five rounding modes, into float and double:
//   --random N          N random fields 0.D1...Dn E x, n from 1 to 40 digits (zeros included),
//                       x from -330 to 310, either sign; each field under every mode into both.
//   --float-midpoints   the exact midpoint above every finite float of either sign (the one above
//                       the largest is the overflow threshold), written out in full; with
//                       --stride K every K-th pattern only.
//   --double-midpoints N  the same for N random double patterns, each also cut to 17..40
//                       digits and that plus one unit in its last digit (a hair on either side).
// The reference brackets the value between neighbouring values found with nextafter, compares it
// with their exact midpoint by cross-multiplication, and applies each mode's rule to the outcome.
// Midpoints are also checked against their definition (they are ties by construction). The last
// lines give fields and conversions checked and mismatches; the exit status is 0 only when
// nothing differed.
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gmp.h>

#include "checker_support.hpp"
#include "reading/decimal_to_real.hpp"

namespace {

using fixedtext::detail::decimal_to_real;
using fixedtext::detail::decimal_value;
using fixedtext::detail::read_rounding;

constexpr std::array<read_rounding, 5> every_mode = {read_rounding::nearest_even, read_rounding::nearest_away,
                                                     read_rounding::up, read_rounding::down, read_rounding::zero};
constexpr std::array<const char*, 5> mode_names = {"RN", "RC", "RU", "RD", "RZ"};

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

struct random_source {
    std::uint64_t state;
    std::uint64_t next() { return mix(state++ * 0x2545F4914F6CDD1Dull); }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

// A result: the value's bits (float widened to double is exact), or an overflow.
struct outcome {
    bool overflow = false;
    double value = 0;
    bool operator==(const outcome& other) const {
        return overflow == other.overflow &&
               (overflow || std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(other.value));
    }
};

template <typename Real>
outcome converted(const decimal_value& field, read_rounding mode) {
    Real out = 0;
    if (!decimal_to_real(field, mode, out)) return {true, 0};
    return {false, static_cast<double>(out)};
}

// Scratch numbers of one thread, and 10^k and 5^k made once per thread.
struct workspace {
    mpz_t numerator, denominator, left, right, term, digits;
    std::deque<__mpz_struct> powers_of_ten;
    std::deque<__mpz_struct> powers_of_five;
    workspace() { mpz_inits(numerator, denominator, left, right, term, digits, nullptr); }
    ~workspace() {
        mpz_clears(numerator, denominator, left, right, term, digits, nullptr);
        for (auto* table : {&powers_of_ten, &powers_of_five}) {
            for (__mpz_struct& p : *table) mpz_clear(&p);
        }
    }
    workspace(const workspace&) = delete;
    workspace& operator=(const workspace&) = delete;
    static mpz_srcptr power(std::deque<__mpz_struct>& table, unsigned base, std::size_t k) {
        while (table.size() <= k) {
            mpz_init(&table.emplace_back());
            mpz_ui_pow_ui(&table.back(), base, table.size() - 1);
        }
        return &table[k];
    }
};

// Every mode's result for a value of the given sign whose magnitude lies from `low` (inclusive)
// to the next value up (exclusive), `exact` when it is `low` itself, and to_midpoint the sign of
// its difference from their midpoint.
template <typename Real>
std::array<outcome, 5> results_between(Real low, bool exact, int to_midpoint, bool negative) {
    const Real up = low == std::numeric_limits<Real>::max()
                        ? std::numeric_limits<Real>::infinity()
                        : std::nextafter(low, std::numeric_limits<Real>::infinity());
    const bool low_even =
        (std::bit_cast<std::conditional_t<sizeof(Real) == 8, std::uint64_t, std::uint32_t>>(low) & 1) == 0;
    std::array<outcome, 5> results{};
    for (std::size_t m = 0; m < every_mode.size(); ++m) {
        bool take_up = false;
        if (!exact) {
            switch (every_mode[m]) {
                case read_rounding::nearest_even: take_up = to_midpoint > 0 || (to_midpoint == 0 && !low_even); break;
                case read_rounding::nearest_away: take_up = to_midpoint >= 0; break;
                case read_rounding::up: take_up = !negative; break;
                case read_rounding::down: take_up = negative; break;
                case read_rounding::zero: take_up = false; break;
            }
        }
        const Real magnitude = take_up ? up : low;
        results[m] = std::isinf(magnitude) ? outcome{true, 0}
                                           : outcome{false, static_cast<double>(negative ? -magnitude : magnitude)};
    }
    return results;
}

// The reference: |value| = numerator / denominator (set by the caller, positive), rounded into
// Real. The comparisons are exact: a value c of the format is a * 2^k with a whole.
template <typename Real>
class reference {
public:
    explicit reference(workspace& w) : w_(w) {}

    // The sign of numerator/denominator - a * 2^k.
    int compare(const mpz_t a, long k) {
        mpz_mul(w_.right, a, w_.denominator);
        if (k >= 0) {
            mpz_mul_2exp(w_.right, w_.right, static_cast<mp_bitcnt_t>(k));
            return mpz_cmp(w_.numerator, w_.right);
        }
        mpz_mul_2exp(w_.left, w_.numerator, static_cast<mp_bitcnt_t>(-k));
        return mpz_cmp(w_.left, w_.right);
    }

    // a * 2^k of a finite value (a < 2^53), or of 2^max_exponent for an infinity.
    void exact(Real c, long& k) {
        if (std::isinf(c)) {
            mpz_set_ui(w_.term, 1);
            k = std::numeric_limits<Real>::max_exponent;
            return;
        }
        int e = 0;
        const double m = std::frexp(static_cast<double>(c), &e);
        mpz_set_d(w_.term, std::ldexp(m, 53));
        k = e - 53;
    }

    int compare_with(Real c) {
        long k = 0;
        exact(c, k);
        mpz_t a;
        mpz_init_set(a, w_.term);
        const int sign = compare(a, k);
        mpz_clear(a);
        return sign;
    }

    // The sign of the value - the midpoint of c and the next value up (c + up) / 2.
    int compare_with_midpoint(Real c, Real up) {
        long kc = 0;
        long ku = 0;
        exact(c, kc);
        mpz_t a;
        mpz_init_set(a, w_.term);
        exact(up, ku);
        const long k = std::min(kc, ku);
        mpz_mul_2exp(a, a, static_cast<mp_bitcnt_t>(kc - k));
        mpz_mul_2exp(w_.term, w_.term, static_cast<mp_bitcnt_t>(ku - k));
        mpz_add(a, a, w_.term);
        const int sign = compare(a, k - 1);
        mpz_clear(a);
        return sign;
    }

    // Every mode's result for the magnitude with the given sign.
    std::array<outcome, 5> round(double hint, bool negative) {
        using limits = std::numeric_limits<Real>;
        const Real infinity = limits::infinity();
        Real c =
            std::isfinite(hint) ? static_cast<Real>(std::min(hint, static_cast<double>(limits::max()))) : limits::max();
        if (std::isinf(c)) c = limits::max();
        while (c > 0 && compare_with(c) < 0) c = std::nextafter(c, Real{0});
        while (c < limits::max() && compare_with(std::nextafter(c, infinity)) >= 0) c = std::nextafter(c, infinity);
        const Real up = c == limits::max() ? infinity : std::nextafter(c, infinity);
        const bool exact_value = compare_with(c) == 0;
        const int to_midpoint = exact_value ? -1 : compare_with_midpoint(c, up);
        return results_between(c, exact_value, to_midpoint, negative);
    }

private:
    workspace& w_;
};

struct tally {
    std::atomic<std::uint64_t> fields{0};
    std::atomic<std::uint64_t> conversions{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::mutex report;
};

void report_mismatch(tally& t, const decimal_value& field, const char* type, std::size_t mode, const outcome& got,
                     const outcome& want) {
    const std::uint64_t seen = t.mismatches.fetch_add(1);
    if (seen >= fixedtext_tools::details_shown) return;
    const std::lock_guard<std::mutex> lock(t.report);
    std::printf("MISMATCH %s %s %s%.*s e%lld: got %s%a, want %s%a\n", type, mode_names[mode], field.negative ? "-" : "",
                static_cast<int>(field.digits.size()), field.digits.data(), static_cast<long long>(field.exponent),
                got.overflow ? "overflow " : "", got.value, want.overflow ? "overflow " : "", want.value);
}

// Sets numerator/denominator to the field's magnitude; false for zero.
bool set_value(workspace& w, const decimal_value& field) {
    const std::string digits(field.digits);
    if (digits.find_first_not_of('0') == std::string::npos) return false;
    mpz_set_str(w.numerator, digits.c_str(), 10);
    if (field.exponent >= 0) {
        mpz_mul(w.numerator, w.numerator, w.power(w.powers_of_ten, 10, static_cast<std::size_t>(field.exponent)));
        mpz_set_ui(w.denominator, 1);
    } else {
        mpz_set(w.denominator, w.power(w.powers_of_ten, 10, static_cast<std::size_t>(-field.exponent)));
    }
    return true;
}

// A hint near the value (any error is walked off by the reference).
double hint_of(workspace& w) {
    const long numerator_bits = static_cast<long>(mpz_sizeinbase(w.numerator, 2));
    const long denominator_bits = static_cast<long>(mpz_sizeinbase(w.denominator, 2));
    const long shift = 64 - (numerator_bits - denominator_bits);  // quotient of about 64 bits
    if (shift >= 0) {
        mpz_mul_2exp(w.left, w.numerator, static_cast<mp_bitcnt_t>(shift));
        mpz_tdiv_q(w.left, w.left, w.denominator);
    } else {
        mpz_mul_2exp(w.right, w.denominator, static_cast<mp_bitcnt_t>(-shift));
        mpz_tdiv_q(w.left, w.numerator, w.right);
    }
    return std::ldexp(mpz_get_d(w.left), static_cast<int>(-shift));
}

// Checks one field against the reference, or against `expected` when given (both signs' results
// per type come from the caller then).
void check_field(workspace& w, tally& t, const decimal_value& field) {
    t.fields.fetch_add(1, std::memory_order_relaxed);
    std::array<outcome, 5> want_double{};
    std::array<outcome, 5> want_float{};
    if (set_value(w, field)) {
        const double hint = hint_of(w);
        want_double = reference<double>(w).round(hint, field.negative);
        want_float = reference<float>(w).round(hint, field.negative);
    } else {
        for (std::size_t m = 0; m < every_mode.size(); ++m) {
            want_double[m] = want_float[m] = {false, field.negative ? -0.0 : 0.0};
        }
    }
    for (std::size_t m = 0; m < every_mode.size(); ++m) {
        const outcome got_double = converted<double>(field, every_mode[m]);
        const outcome got_float = converted<float>(field, every_mode[m]);
        if (!(got_double == want_double[m])) report_mismatch(t, field, "double", m, got_double, want_double[m]);
        if (!(got_float == want_float[m])) report_mismatch(t, field, "float", m, got_float, want_float[m]);
    }
    t.conversions.fetch_add(2 * every_mode.size(), std::memory_order_relaxed);
}

// The midpoint above x >= 0 written out: (2s + 1) * 2^(k - 1), x = s * 2^k with 2^k the spacing.
template <typename Real>
decimal_value midpoint_text(workspace& w, Real x, std::string& text) {
    const Real up = std::nextafter(x, std::numeric_limits<Real>::infinity());
    const Real spacing = std::isinf(up) ? x - std::nextafter(x, Real{0}) : up - x;
    const int k = std::ilogb(spacing) - 1;
    mpz_set_d(w.digits, static_cast<double>(x / spacing));
    mpz_mul_2exp(w.digits, w.digits, 1);
    mpz_add_ui(w.digits, w.digits, 1);
    if (k >= 0) {
        mpz_mul_2exp(w.digits, w.digits, static_cast<mp_bitcnt_t>(k));
    } else {
        mpz_mul(w.digits, w.digits, w.power(w.powers_of_five, 5, static_cast<std::size_t>(-k)));
    }
    text.resize(mpz_sizeinbase(w.digits, 10) + 2);
    mpz_get_str(text.data(), 10, w.digits);
    text.resize(std::strlen(text.c_str()));
    return {text, k >= 0 ? 0 : k, false};
}

// The midpoint's results by definition: a tie between x and the next value up.
template <typename Real>
std::array<outcome, 5> midpoint_results(Real x, bool negative) {
    return results_between(x, false, 0, negative);
}

template <typename Real>
void check_midpoint(workspace& w, tally& t, Real x, std::string& text, bool against_reference) {
    decimal_value field = midpoint_text(w, x, text);
    for (const bool negative : {false, true}) {
        field.negative = negative;
        const std::array<outcome, 5> want = midpoint_results(x, negative);
        if (against_reference) {
            set_value(w, field);
            const std::array<outcome, 5> reference_results = reference<Real>(w).round(hint_of(w), negative);
            for (std::size_t m = 0; m < every_mode.size(); ++m) {
                if (!(reference_results[m] == want[m]))
                    report_mismatch(t, field, "reference", m, reference_results[m], want[m]);
            }
        }
        for (std::size_t m = 0; m < every_mode.size(); ++m) {
            const outcome got = converted<Real>(field, every_mode[m]);
            if (!(got == want[m])) report_mismatch(t, field, sizeof(Real) == 8 ? "double" : "float", m, got, want[m]);
        }
        t.fields.fetch_add(1, std::memory_order_relaxed);
        t.conversions.fetch_add(every_mode.size(), std::memory_order_relaxed);
    }
}

workspace& thread_workspace() {
    thread_local workspace w;
    return w;
}

bool print_tally(const char* what, tally& t, std::chrono::steady_clock::time_point started) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %llu fields, %llu conversions, %llu mismatches, %.1f s\n", what,
                static_cast<unsigned long long>(t.fields.load()), static_cast<unsigned long long>(t.conversions.load()),
                static_cast<unsigned long long>(t.mismatches.load()), seconds);
    std::fflush(stdout);
    return t.mismatches.load() == 0 && t.fields.load() != 0;
}

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: prove_reading [--random N] [--float-midpoints [--stride K]] [--double-midpoints N]"
                 " [--threads T] [--seed S]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t random_fields = 0;
    std::uint64_t double_midpoints = 0;
    std::uint64_t stride = 1;
    bool float_midpoints = false;
    unsigned threads = 1;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&] {
            if (i + 1 >= argc) usage();
            return std::strtoull(argv[++i], nullptr, 10);
        };
        if (argument == "--random") {
            random_fields = value();
        } else if (argument == "--double-midpoints") {
            double_midpoints = value();
        } else if (argument == "--float-midpoints") {
            float_midpoints = true;
        } else if (argument == "--stride") {
            stride = std::max<std::uint64_t>(1, value());
        } else if (argument == "--threads") {
            threads = static_cast<unsigned>(std::max<std::uint64_t>(1, value()));
        } else if (argument == "--seed") {
            seed = value();
        } else {
            usage();
        }
    }
    if (random_fields == 0 && double_midpoints == 0 && !float_midpoints) usage();
    bool clean = true;

    if (random_fields != 0) {
        tally t;
        const auto started = std::chrono::steady_clock::now();
        fixedtext_tools::run_parallel(random_fields, threads, [&](std::uint64_t index) {
            workspace& w = thread_workspace();
            random_source random{mix(seed) ^ (index * 0x9E3779B97F4A7C15ull)};
            char digits[40];
            const std::size_t count = 1 + random.below(40);
            for (std::size_t i = 0; i < count; ++i) digits[i] = static_cast<char>('0' + random.below(10));
            const auto written_exponent = static_cast<std::int64_t>(random.below(641)) - 330;
            const decimal_value field{std::string_view(digits, count),
                                      written_exponent - static_cast<std::int64_t>(count), (random.next() & 1) != 0};
            check_field(w, t, field);
        });
        clean &= print_tally("random fields", t, started);
    }

    if (float_midpoints) {
        tally t;
        const auto started = std::chrono::steady_clock::now();
        const std::uint64_t finite = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity());
        fixedtext_tools::run_parallel((finite + stride - 1) / stride, threads, [&](std::uint64_t index) {
            thread_local std::string text;
            const auto x = std::bit_cast<float>(static_cast<std::uint32_t>(index * stride));
            check_midpoint(thread_workspace(), t, x, text, stride > 1);
        });
        clean &=
            print_tally(stride > 1 ? "float midpoints (sample)" : "float midpoints (every finite pattern)", t, started);
    }

    if (double_midpoints != 0) {
        tally t;
        const auto started = std::chrono::steady_clock::now();
        const std::uint64_t finite = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity());
        fixedtext_tools::run_parallel(double_midpoints, threads, [&](std::uint64_t index) {
            thread_local std::string text;
            workspace& w = thread_workspace();
            random_source random{mix(seed + 1) ^ (index * 0x9E3779B97F4A7C15ull)};
            const auto x = std::bit_cast<double>(random.below(finite));
            check_midpoint(w, t, x, text, true);
            // Cut to 17..40 digits, and one unit more in the last of them: just below and above.
            decimal_value cut = midpoint_text(w, x, text);
            const std::size_t keep = std::min<std::size_t>(cut.digits.size(), 17 + random.below(24));
            cut.exponent += static_cast<std::int64_t>(cut.digits.size() - keep);
            std::string shortened(cut.digits.substr(0, keep));
            cut.digits = shortened;
            cut.negative = (random.next() & 1) != 0;
            check_field(w, t, cut);
            std::size_t i = shortened.size();
            while (i > 0 && shortened[i - 1] == '9') shortened[--i] = '0';
            if (i == 0) {
                shortened.insert(shortened.begin(), '1');
            } else {
                ++shortened[i - 1];
            }
            cut.digits = shortened;
            check_field(w, t, cut);
        });
        clean &= print_tally("double midpoints", t, started);
    }
    return clean ? 0 : 1;
}
