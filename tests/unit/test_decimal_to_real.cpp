// SPDX-License-Identifier: MIT
// Reading reals: decimal values rounded once to float and double under every mode, on the cases
// where a conversion goes wrong: exact midpoints between neighbours (subnormal, normal, the largest
// finite and the overflow threshold) and values a hair off them, with the deciding digit far down
// a long field; exact values; huge and tiny exponents; zeros and their signs; padding zeros; and
// floats whose rounding through a double would land on the wrong side.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reading/decimal_to_real.hpp"

namespace fixedtext::detail {
namespace {

constexpr std::int64_t saturated_exponent = std::int64_t{1} << 40;

// The modes in the order of every expectation string below.
constexpr std::array<read_rounding, 5> every_mode = {read_rounding::nearest_even, read_rounding::nearest_away,
                                                     read_rounding::up, read_rounding::down, read_rounding::zero};

struct decimal_text {
    std::string digits;
    std::int64_t exponent = 0;
};

std::string times_small(const std::string& digits, int factor) {
    std::string product(digits.size(), '0');
    int carry = 0;
    for (std::size_t i = digits.size(); i-- > 0;) {
        const int value = (digits[i] - '0') * factor + carry;
        product[i] = static_cast<char>('0' + value % 10);
        carry = value / 10;
    }
    return carry != 0 ? std::to_string(carry) + product : product;
}

// n * 2^k written out in full: n * 2^k digits, or n * 5^-k digits times 10^k.
decimal_text exact_text(std::uint64_t n, int k) {
    std::string digits = std::to_string(n);
    for (int i = 0; i < std::abs(k); ++i) digits = times_small(digits, k > 0 ? 2 : 5);
    return {digits, k > 0 ? 0 : k};
}

// The spacing of the values at x (positive or zero, finite): next up minus x, or for the largest
// finite value the spacing below it, which is the same.
template <typename Real>
Real spacing_at(Real x) {
    const Real up = std::nextafter(x, std::numeric_limits<Real>::infinity());
    return std::isinf(up) ? x - std::nextafter(x, Real{0}) : up - x;
}

template <typename Real>
decimal_text exact_text_of(Real x) {
    const Real unit = spacing_at(x);
    return exact_text(static_cast<std::uint64_t>(x / unit), std::ilogb(unit));
}

// The point halfway between x and the next value up (or the overflow threshold above the largest).
template <typename Real>
decimal_text midpoint_above(Real x) {
    const Real unit = spacing_at(x);
    return exact_text(2 * static_cast<std::uint64_t>(x / unit) + 1, std::ilogb(unit) - 1);
}

// The text with digits appended so that its last digit stands at `position` (counted from the
// first digit): ...0001 (a hair above) or, the text less one unit there, ...9999 (a hair below).
decimal_text nudged(const decimal_text& text, std::size_t position, bool above) {
    decimal_text result = text;
    const std::size_t padding = position - text.digits.size();
    result.digits.append(padding, '0');
    result.exponent -= static_cast<std::int64_t>(padding);
    if (above) {
        result.digits.back() = '1';
        return result;
    }
    std::size_t i = result.digits.size();
    while (result.digits[--i] == '0') result.digits[i] = '9';
    --result.digits[i];
    return result;
}

template <typename Real>
std::optional<Real> read(const decimal_text& text, bool negative, read_rounding mode) {
    constexpr Real untouched = Real{12345};
    Real out = untouched;
    if (!decimal_to_real(decimal_value{text.digits, text.exponent, negative}, mode, out)) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(out)),
                  std::bit_cast<std::uint64_t>(double{untouched}))
            << "out changed on overflow";
        return std::nullopt;
    }
    return out;
}

// For a value between the magnitudes `low` and `high` (adjacent, high may be infinite, then the
// result is an overflow), `expected` names the result under each mode for the positive value, in
// the order of every_mode: 'L' or 'H'. The negative value is checked too: up and down trade places.
template <typename Real>
void expect_rounding(const decimal_text& text, Real low, Real high, const char (&expected)[6], const char* what) {
    for (const bool negative : {false, true}) {
        for (std::size_t m = 0; m < every_mode.size(); ++m) {
            std::size_t mirrored = m;
            if (negative && every_mode[m] == read_rounding::up) mirrored = m + 1;
            if (negative && every_mode[m] == read_rounding::down) mirrored = m - 1;
            const Real magnitude = expected[mirrored] == 'L' ? low : high;
            const std::optional<Real> got = read<Real>(text, negative, every_mode[m]);
            SCOPED_TRACE(testing::Message() << what << (negative ? " negative" : "") << " mode " << m << " digits "
                                            << text.digits.size() << " exponent " << text.exponent);
            if (std::isinf(magnitude)) {
                EXPECT_FALSE(got.has_value()) << "expected an overflow, got " << got.value_or(0);
                continue;
            }
            ASSERT_TRUE(got.has_value()) << "unexpected overflow";
            const Real want = negative ? -magnitude : magnitude;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(*got)),
                      std::bit_cast<std::uint64_t>(static_cast<double>(want)))
                << std::hexfloat << "got " << *got << " want " << want;
        }
    }
}

// The lower neighbours whose midpoints are probed: zero and the subnormals at both ends, the
// first normals, around 1 (even and odd significands), the tops of ranges, the largest finite.
template <typename Real>
std::vector<Real> probed_values() {
    using limits = std::numeric_limits<Real>;
    const Real infinity = limits::infinity();
    std::vector<Real> values = {Real{0},
                                limits::denorm_min(),
                                2 * limits::denorm_min(),
                                std::nextafter(limits::min(), Real{0}),
                                limits::min(),
                                std::nextafter(limits::min(), infinity),
                                Real{1} / 3,
                                std::nextafter(Real{1}, Real{0}),
                                Real{1},
                                std::nextafter(Real{1}, infinity),
                                Real{123456},
                                std::ldexp(Real{1}, limits::digits),
                                std::ldexp(Real{1}, limits::max_exponent / 2) * 5 / 7,
                                std::nextafter(limits::max(), Real{0}),
                                limits::max()};
    return values;
}

template <typename Real>
class decimal_to_real_test : public testing::Test {};
using real_types = testing::Types<float, double>;
TYPED_TEST_SUITE(decimal_to_real_test, real_types);

TYPED_TEST(decimal_to_real_test, midpoints_round_by_each_mode) {
    using Real = TypeParam;
    for (const Real low : probed_values<Real>()) {
        const Real high = std::nextafter(low, std::numeric_limits<Real>::infinity());
        const bool low_even = (static_cast<std::uint64_t>(low / spacing_at(low)) & 1) == 0;
        expect_rounding(midpoint_above(low), low, high, low_even ? "LHHLL" : "HHHLL", "midpoint");
    }
}

// A 1 or a run of 9s decides, down to the 800th digit and beyond it: whatever the length, only
// the side of the midpoint counts.
TYPED_TEST(decimal_to_real_test, a_far_digit_decides_at_a_midpoint) {
    using Real = TypeParam;
    for (const Real low : probed_values<Real>()) {
        const Real high = std::nextafter(low, std::numeric_limits<Real>::infinity());
        const decimal_text midpoint = midpoint_above(low);
        for (const std::size_t position :
             {midpoint.digits.size() + 1, std::size_t{799}, std::size_t{800}, std::size_t{801}, std::size_t{3000}}) {
            if (position <= midpoint.digits.size()) continue;
            expect_rounding(nudged(midpoint, position, true), low, high, "HHHLL", "above midpoint");
            expect_rounding(nudged(midpoint, position, false), low, high, "LLHLL", "below midpoint");
        }
    }
}

// Every value written out exactly reads back under every mode, also padded with zeros on both
// sides; a hair above it rounds like any value between it and the next, a hair below likewise.
TYPED_TEST(decimal_to_real_test, exact_values_and_their_neighbourhood) {
    using Real = TypeParam;
    for (const Real x : probed_values<Real>()) {
        if (x == 0) continue;
        const decimal_text exact = exact_text_of(x);
        expect_rounding(exact, x, x, "LLLLL", "exact");
        decimal_text padded = exact;
        padded.digits = std::string(30, '0') + padded.digits + std::string(40, '0');
        padded.exponent -= 40;
        expect_rounding(padded, x, x, "LLLLL", "padded");
        const Real above = std::nextafter(x, std::numeric_limits<Real>::infinity());
        const Real below = std::nextafter(x, Real{0});
        for (const std::size_t position : {exact.digits.size() + 1, std::size_t{800}, std::size_t{2000}}) {
            if (position <= exact.digits.size()) continue;
            expect_rounding(nudged(exact, position, true), x, above, "LLHLL", "above exact");
            expect_rounding(nudged(exact, position, false), below, x, "HHHLL", "below exact");
        }
    }
}

// Short fields: the quick product decides them, and the exact powers of ten make it exact. The
// nearest values are the compiler's own reading of the same literals.
TYPED_TEST(decimal_to_real_test, short_fields) {
    using Real = TypeParam;
    const Real infinity = std::numeric_limits<Real>::infinity();
    struct field {
        decimal_text text;
        double nearest_double;
        float nearest_float;
    };
    const field fields[] = {
        {{"5", -1}, 0.5, 0.5f},
        {{"15", -1}, 1.5, 1.5f},
        {{"0001000", -3}, 1, 1},
        {{"123456789", -6}, 123.456789, 123.456789f},
        {{"1", -1}, 0.1, 0.1f},
        {{"314159265358979323", -17}, 3.14159265358979323, 3.14159265358979323f},
        {{"9007199254740993", 0}, 9007199254740993.0, 9007199254740993.0f},
        {{"16777217", 0}, 16777217.0, 16777217.0f},
        {{"1", 22}, 1e22, 1e22f},
        {{"1", 23}, 1e23, 1e23f},
        {{"123456789012345678", 20}, 123456789012345678e20, 1.23456789012345678e37f},
        {{"1234567890123456789", -60}, 1234567890123456789e-60, 1.234567890123456789e-42f},
        {{"22250738585072014", -324}, 2.2250738585072014e-308, 0},
        {{"4940656458412465", -339}, 4.940656458412465e-324, 0},
        {{"1401298", -51}, 1.401298e-45, 1.401298e-45f},
    };
    for (const field& f : fields) {
        SCOPED_TRACE(f.text.digits + "e" + std::to_string(f.text.exponent));
        const Real nearest = sizeof(Real) == sizeof(double) ? static_cast<Real>(f.nearest_double) : f.nearest_float;
        const std::optional<Real> got = read<Real>(f.text, false, read_rounding::nearest_even);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, nearest);
        // The directed modes bracket the exact value between neighbours.
        const std::optional<Real> down = read<Real>(f.text, false, read_rounding::down);
        const std::optional<Real> up = read<Real>(f.text, false, read_rounding::up);
        ASSERT_TRUE(down.has_value() && up.has_value());
        EXPECT_EQ(read<Real>(f.text, false, read_rounding::zero), down);
        EXPECT_EQ(read<Real>(f.text, true, read_rounding::up), -*down);
        EXPECT_TRUE(*got == *down || *got == *up);
        EXPECT_TRUE(*up == *down || *up == std::nextafter(*down, infinity));
    }
}

// Short fields on either side of the overflow threshold, halfway between the largest finite value
// and the power of two above it.
TYPED_TEST(decimal_to_real_test, short_fields_at_the_overflow_threshold) {
    using Real = TypeParam;
    const Real largest = std::numeric_limits<Real>::max();
    const Real infinity = std::numeric_limits<Real>::infinity();
    const bool single = sizeof(Real) == sizeof(float);
    // 3.40282346638...e38 < 3.4028235e38 < 3.40282356779...e38 (the threshold) < 3.4028236e38, and
    // 1.7976931348623157081e308 < 1.7976931348623158e308 < 1.7976931348623158079e308 < ...159e308.
    expect_rounding<Real>(single ? decimal_text{"34028235", 31} : decimal_text{"17976931348623158", 292}, largest,
                          infinity, "LLHLL", "below the threshold");
    expect_rounding<Real>(single ? decimal_text{"34028236", 31} : decimal_text{"17976931348623159", 292}, largest,
                          infinity, "HHHLL", "above the threshold");
}

// Exponents far out, and as far as the caller saturates them, settle at once: overflow except
// toward zero, and below the smallest subnormal zero except away from it.
TYPED_TEST(decimal_to_real_test, far_exponents_overflow_or_underflow) {
    using Real = TypeParam;
    using limits = std::numeric_limits<Real>;
    const Real infinity = limits::infinity();
    const bool single = sizeof(Real) == sizeof(float);
    const std::int64_t huge = single ? 39 : 309;
    for (const std::int64_t exponent : {huge, std::int64_t{400}, std::int64_t{100000}, saturated_exponent}) {
        for (const char* digits : {"1", "0001", "99999999999999999999999999999"}) {
            expect_rounding<Real>({digits, exponent}, limits::max(), infinity, "HHHLL", "huge");
        }
    }
    const std::int64_t tiny = single ? -46 : -324;
    for (const std::int64_t exponent : {tiny, std::int64_t{-400}, std::int64_t{-100000}, -saturated_exponent}) {
        for (const char* digits : {"1", "1000", "99999999999999999999999999999"}) {
            const std::int64_t shift = exponent == tiny ? -static_cast<std::int64_t>(std::string(digits).size()) : 0;
            expect_rounding<Real>({digits, exponent + shift}, Real{0}, limits::denorm_min(), "LLHLL", "tiny");
        }
    }
}

// Zero in any spelling, with any exponent, is zero of the field's sign under every mode.
TYPED_TEST(decimal_to_real_test, zeros_keep_their_sign) {
    using Real = TypeParam;
    for (const char* digits : {"", "0", "0000000000000000000000000"}) {
        for (const std::int64_t exponent : {std::int64_t{0}, saturated_exponent, -saturated_exponent}) {
            for (const bool negative : {false, true}) {
                for (const read_rounding mode : every_mode) {
                    const std::optional<Real> got = read<Real>({digits, exponent}, negative, mode);
                    ASSERT_TRUE(got.has_value());
                    EXPECT_EQ(*got, Real{0});
                    EXPECT_EQ(std::signbit(*got), negative) << digits << " e" << exponent;
                }
            }
        }
    }
}

// A float is rounded once from the exact value. Halfway between two floats plus 2^-60 (or less
// 2^-60) rounds to a double that is exactly the halfway point, whose tie would then go the
// wrong way.
TEST(decimal_to_float, rounds_once_not_through_a_double) {
    const std::uint64_t just_above_half = (std::uint64_t{1} << 60) + (std::uint64_t{1} << 36) + 1;  // 1 + 2^-24 + 2^-60
    const std::uint64_t just_below_half =
        (std::uint64_t{1} << 60) + (std::uint64_t{3} << 36) - 1;  // 1 + 3 * 2^-24 - 2^-60
    const float one = 1.0f;
    const float next = std::nextafter(one, 2.0f);
    const float after_next = std::nextafter(next, 2.0f);
    expect_rounding<float>(exact_text(just_above_half, -60), one, next, "HHHLL", "above a float tie");
    expect_rounding<float>(exact_text(just_below_half, -60), next, after_next, "LLHLL", "below a float tie");
    // The double sees them as the ties themselves.
    double through_double = 0;
    const decimal_text above = exact_text(just_above_half, -60);
    ASSERT_TRUE(decimal_to_real(decimal_value{above.digits, above.exponent, false}, read_rounding::nearest_even,
                                through_double));
    EXPECT_EQ(through_double, 1.0 + std::ldexp(1.0, -24));
    EXPECT_EQ(static_cast<float>(through_double), one);
}

// Far more digits than any boundary needs: a long run of 9s just below 1, and a long run after
// the largest finite value's digits.
TYPED_TEST(decimal_to_real_test, very_long_fields) {
    using Real = TypeParam;
    using limits = std::numeric_limits<Real>;
    const decimal_text nines{std::string(5000, '9'), -5000};
    expect_rounding<Real>(nines, std::nextafter(Real{1}, Real{0}), Real{1}, "HHHLL", "0.999...");
    decimal_text ones{std::string(5000, '0'), -4999};
    ones.digits.front() = '1';
    ones.digits.back() = '1';
    expect_rounding<Real>(ones, Real{1}, std::nextafter(Real{1}, Real{2}), "LLHLL", "1.000...1");
    decimal_text largest = exact_text_of(limits::max());
    largest.digits += std::string(3000, '3');
    largest.exponent -= 3000;
    expect_rounding<Real>(largest, limits::max(), limits::infinity(), "LLHLL", "largest and a tail");
}

}  // namespace
}  // namespace fixedtext::detail
