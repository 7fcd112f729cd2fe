// SPDX-License-Identifier: MIT
// The quick route of real editing: a magnitude m * 2^e2 times 10^place, rounded to a whole number
// under a rounding mode, from one product with a 128-bit power of ten. It answers only when the
// discarded fraction is known to lie on one side of every boundary of the mode; otherwise the
// caller takes the exact route (exact_digits), so everything it answers equals the exact route.
//
// v * 10^place is m * P * 2^(e2 + B - 127) with P the significand of 10^place: one 64 x 128-bit
// product Z. Its whole part sits above bit b = 127 - e2 - B and the first 64 bits of the fraction,
// F, just below. P is rounded down by less than 1, so Z falls short of the exact product by less
// than m, and the bits below F add less than one unit of F. Since the whole part is below 2^64,
// b - 64 >= bit_width(m) - 1, and m is less than two units of F: the fraction lies in [F, F + 3)
// units of 2^-64. The rounding is decided when that interval lies wholly inside (0, 1/2) or
// (1/2, 1); with an exact power Z is exact and 0 and 1/2 are seen as such.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "editing/digit_tables.hpp"
#include "editing/real/single_bits.hpp"
#include "editing/real/wide_product.hpp"
#include "fixedtext/edit_settings.hpp"

namespace fixedtext::detail {

// At most this many digits before the point of the scaled value: below 10^19 < 2^64.
inline constexpr std::int32_t most_quick_digits = 19;

// The 128-bit significand of 10^power, rounded down, with the top bit set, and the power of two
// it is scaled by: 10^power lies in [significand, significand + 1) * 2^(binary_exponent - 127).
struct power_of_ten_128 {
    unsigned_128 significand;
    std::int32_t binary_exponent;
    bool exact;
};

inline constexpr std::int32_t least_quick_power = -340;
inline constexpr std::int32_t greatest_quick_power = 360;
inline constexpr std::size_t quick_power_count = greatest_quick_power - least_quick_power + 1;
extern const std::array<power_of_ten_128, quick_power_count> powers_of_ten_128;

inline const power_of_ten_128& power_of_ten(std::int32_t power) {
    return powers_of_ten_128[static_cast<std::size_t>(power - least_quick_power)];
}

// A finite nonzero magnitude m * 2^e2, m odd, and the sign that steers the directed modes. A
// single whose exact value has more than 23 significant digits is edited from its 23-digit form,
// which lies within half a unit of the 23rd digit of it: `rounded_to_23` widens every judgement.
struct binary_magnitude {
    std::uint64_t m;
    std::int32_t e2;
    bool negative;
    bool rounded_to_23;
};

inline binary_magnitude magnitude_of(double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const auto biased_exponent = static_cast<std::int32_t>((bits >> 52) & 0x7FFu);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t significand = biased_exponent == 0 ? fraction : (fraction | (std::uint64_t{1} << 52));
    const int trailing = std::countr_zero(significand);
    return {significand >> trailing, (biased_exponent == 0 ? -1074 : biased_exponent - 1075) + trailing,
            (bits >> 63) != 0, false};
}

inline binary_magnitude magnitude_of(float value) {
    const single_parts parts(value);
    const std::uint32_t significand = parts.significand();
    const int trailing = std::countr_zero(significand);
    const std::int32_t e2 = parts.binary_exponent() + trailing;
    // An odd m < 2^24 times 2^e2 has at most 23 significant digits for -22 <= e2 <= 40 (m * 5^22
    // < 10^23; m * 2^40 < 2^64): it is then its own 23-digit form.
    return {significand >> trailing, e2, parts.negative(), e2 < -22 || e2 > 40};
}

// q with 10^(q-1) <= magnitude < 10^q, exactly.
inline std::int32_t decimal_exponent(const binary_magnitude& v) {
    const auto width = static_cast<std::int32_t>(std::bit_width(v.m));
    const std::int32_t binary = v.e2 + width - 1;  // 2^binary <= v < 2^(binary + 1)
    // g = floor(binary * log10(2)) gives 10^g <= v < 10^(g + 2): one comparison with 10^(g + 1).
    const std::int32_t candidate = ((binary * 78913) >> 18) + 1;
    const power_of_ten_128& power = power_of_ten(candidate);
    const std::uint64_t leading = v.m << (64 - width);
    // Bitwise, not short-circuit: the outcome is a coin toss, a branch would be mispredicted.
    const bool at_least = (power.binary_exponent == binary) &
                          ((leading > power.significand.high) |
                           ((leading == power.significand.high) & (power.significand.low == 0) & power.exact));
    return candidate + (at_least ? 1 : 0);
}

// Half a unit of the 23rd significant digit in units of 2^-64 of the last kept place, with
// `digits` places kept, rounded up: 2^63 / 10^(23 - digits), plus one.
inline constexpr std::array<std::uint64_t, most_quick_digits + 1> single_margins = [] {
    std::array<std::uint64_t, most_quick_digits + 1> margins{};
    for (std::size_t digits = 0; digits <= most_quick_digits; ++digits) {
        const std::size_t tens = 23 - digits;
        margins[digits] = (tens < powers_of_ten.size() ? (std::uint64_t{1} << 63) / powers_of_ten[tens] : 0) + 1;
    }
    return margins;
}();

// 64 bits of z from bit `position` (below 192) up; zeros beyond its top.
inline std::uint64_t bits_from(const unsigned_192& z, std::int32_t position) {
    const std::int32_t word = position / 64;
    const std::int32_t shift = position % 64;
    const std::uint64_t low = z.words[word] >> shift;
    if (shift == 0 || word == 2) return low;
    return low | (z.words[word + 1] << (64 - shift));
}

inline bool bits_below_nonzero(const unsigned_192& z, std::int32_t position) {
    const std::int32_t word = position / 64;
    for (std::int32_t i = 0; i < word; ++i) {
        if (z.words[i] != 0) return true;
    }
    const std::int32_t shift = position % 64;
    return shift != 0 && (z.words[word] << (64 - shift)) != 0;
}

enum class fraction_class : std::uint8_t { zero, below_half, half, above_half };

inline bool rounds_up(rounding_mode mode, bool negative, fraction_class fraction, std::uint64_t integer) {
    switch (mode) {
        case rounding_mode::compatible: return fraction >= fraction_class::half;
        case rounding_mode::nearest:
            return fraction == fraction_class::above_half || (fraction == fraction_class::half && (integer & 1) != 0);
        case rounding_mode::up: return !negative && fraction != fraction_class::zero;
        case rounding_mode::down: return negative && fraction != fraction_class::zero;
        case rounding_mode::zero: return false;
    }
    return false;
}

// The magnitude (its 23-digit form for such a single) times 10^place, rounded to a whole number
// under mode; q is decimal_exponent(v), and q + place must be at most most_quick_digits. False
// when the quick route cannot tell; `out` is then unspecified.
inline bool round_scaled(const binary_magnitude& v, std::int32_t q, std::int32_t place, rounding_mode mode,
                         std::uint64_t& out) {
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    constexpr std::uint64_t spread = 3;
    const std::int32_t digits = q + place;
    std::uint64_t integer = 0;
    fraction_class fraction = fraction_class::below_half;
    if (digits < 0) {
        // Below 10^digits <= 1/10 units, and not 0 (nor is a single's 23-digit form).
    } else if (v.e2 >= 0 && place < 0 && place >= -most_quick_digits &&
               v.e2 + static_cast<std::int32_t>(std::bit_width(v.m)) <= 64) {
        // A whole number below 2^64 over a power of ten below 2^64: divided exactly. Having at
        // most 20 digits, it is its own 23-digit form.
        const std::uint64_t whole = v.m << v.e2;
        const std::uint64_t divisor = powers_of_ten[static_cast<std::size_t>(-place)];
        integer = whole / divisor;
        const std::uint64_t remainder = whole % divisor;
        const std::uint64_t rest = divisor - remainder;
        fraction = remainder == 0      ? fraction_class::zero
                   : remainder < rest  ? fraction_class::below_half
                   : remainder == rest ? fraction_class::half
                                       : fraction_class::above_half;
    } else {
        if (place < least_quick_power || place > greatest_quick_power) return false;
        const power_of_ten_128& power = power_of_ten(place);
        const unsigned_192 z = multiply_wide(v.m, power.significand);
        const std::int32_t point = 127 - v.e2 - power.binary_exponent;
        if (point < 64 || point > 191) return false;  // never while q + place <= 19
        integer = bits_from(z, point);
        const std::uint64_t first = bits_from(z, point - 64);
        // The fraction lies in [first, first + 3) units; a single's 23-digit form within `margin`
        // of it. Undecided: the interval may reach 0, 1/2 or 1. With an exact power and no margin
        // the fraction is exact: only 0 and 1/2 need the bits below `first`.
        const bool exact = power.exact & !v.rounded_to_23;
        const std::uint64_t margin = v.rounded_to_23 ? single_margins[static_cast<std::size_t>(digits)] : 0;
        const std::uint64_t reach = spread + margin;
        const bool undecided =
            (first <= margin) | (first - (half - reach + 1) < reach + margin) | (first > ~std::uint64_t{0} - reach + 1);
        const bool on_boundary = (first == 0) | (first == half);
        if (exact ? on_boundary : undecided) {
            if (!exact) return false;
            const bool rest = bits_below_nonzero(z, point - 64);
            fraction = first == 0 ? (rest ? fraction_class::below_half : fraction_class::zero)
                                  : (rest ? fraction_class::above_half : fraction_class::half);
        } else {
            fraction = first < half ? fraction_class::below_half : fraction_class::above_half;
        }
    }
    out = integer + (rounds_up(mode, v.negative, fraction, integer) ? 1 : 0);
    return true;
}

}  // namespace fixedtext::detail
