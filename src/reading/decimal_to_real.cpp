// SPDX-License-Identifier: MIT
// Reading a real: the field's exact value d * 10^e rounded once to a float or a double.
//
// Magnitudes are worked as bit patterns: the positive finite values of a binary format are
// ordered as their patterns, so "the next value up" is the pattern plus one, a significand that
// grows past its width moves into the next binade by itself, and the largest finite value plus
// one is the infinity's pattern.
//
// Up to 19 significant digits d (below 2^64) the value is m * P * 2^s, m = d shifted to the top
// of a word and P the 128-bit significand of 10^e rounded down. P falls short of 10^e's
// significand by less than 1, so the product Z = m * P falls short of the exact one by less than
// m < 2^64 (by nothing when P is exact). Z is 190 or 191 bits long, the last kept bit at least
// 128 bits above its foot: in units of 2^-64 of the last kept place, the discarded fraction lies
// in [F, F + 2) with F the 64 bits just below that place. A nearest mode is decided unless F is
// 2^63 - 1 (the interval holds one half); a directed mode unless F is 2^64 - 1 (it may reach the
// next multiple). With more digits d is their first 19, and the value lies strictly between
// d * 10^e and (d + 1) * 10^e: rounding is monotone, so when both ends round alike the value does.
// Anything else leaves one candidate whose boundary decides, and the exact comparison of the
// digits with that boundary settles it.
#include "reading/decimal_to_real.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#include "editing/real/significant_digits.hpp"
#include "editing/real/wide_product.hpp"
#include "reading/decimal_boundary.hpp"

namespace fixedtext::detail {
namespace {

template <class Real>
struct binary_format {
    using limits = std::numeric_limits<Real>;
    static_assert(limits::is_iec559 && limits::radix == 2);
    using pattern = std::conditional_t<sizeof(Real) == 8, std::uint64_t, std::uint32_t>;
    static_assert(sizeof(pattern) == sizeof(Real));

    static constexpr std::int32_t precision = limits::digits;  // 53, 24
    // The exponent of the smallest subnormal, which is the unit of every subnormal: -1074, -149.
    static constexpr std::int32_t least_unit = limits::min_exponent - limits::digits;
    // 2^greatest_leading <= the largest finite value < 2^(greatest_leading + 1): 1023, 127.
    static constexpr std::int32_t greatest_leading = limits::max_exponent - 1;
    static constexpr pattern infinity = std::bit_cast<pattern>(limits::infinity());
    static constexpr pattern largest = infinity - 1;
    static constexpr pattern sign_bit = pattern{1} << (8 * sizeof(pattern) - 1);

    // With 10^(q-1) <= value < 10^q: below least_q the value is under half the smallest
    // subnormal, above greatest_q it is at least 2^(greatest_leading + 1).
    static constexpr std::int64_t least_q = sizeof(Real) == 8 ? -323 : -45;
    static constexpr std::int64_t greatest_q = sizeof(Real) == 8 ? 309 : 39;

    // The pattern of s * 2^unit, unit >= least_unit, s below 2^precision, and s at least
    // 2^(precision-1) unless unit is least_unit.
    static constexpr pattern compose(std::uint64_t s, std::int32_t unit) {
        return static_cast<pattern>((static_cast<pattern>(unit - least_unit) << (precision - 1)) + s);
    }
    // s and unit of a pattern's value (the infinity's is 2^(greatest_leading + 1)).
    static constexpr void decompose(pattern p, std::uint64_t& s, std::int32_t& unit) {
        const auto biased = static_cast<std::int32_t>(p >> (precision - 1));
        const pattern fraction = p & ((pattern{1} << (precision - 1)) - 1);
        s = biased == 0 ? fraction : fraction | (pattern{1} << (precision - 1));
        unit = least_unit + std::max(biased, 1) - 1;
    }
};

static_assert(binary_format<double>::compose(1, -1074) == 1);
static_assert(binary_format<double>::compose(std::uint64_t{1} << 52, -1074) == std::uint64_t{1} << 52);
static_assert(binary_format<double>::compose((std::uint64_t{1} << 53) - 1, 971) == binary_format<double>::largest);
static_assert(binary_format<float>::compose((std::uint32_t{1} << 24) - 1, 104) == binary_format<float>::largest);

rounding_mode mode_of(read_rounding rounding) {
    switch (rounding) {
        case read_rounding::nearest_even: return rounding_mode::nearest;
        case read_rounding::nearest_away: return rounding_mode::compatible;
        case read_rounding::up: return rounding_mode::up;
        case read_rounding::down: return rounding_mode::down;
        case read_rounding::zero: return rounding_mode::zero;
    }
    return rounding_mode::nearest;
}

bool is_nearest(rounding_mode mode) { return mode == rounding_mode::nearest || mode == rounding_mode::compatible; }

// A pattern when the magnitude's rounding is decided; otherwise the candidate whose boundary
// decides it: for a nearest mode the halfway point between the candidate and the next value up,
// for a directed mode the candidate's own value.
template <class Pattern>
struct rounding_outcome {
    Pattern pattern;
    bool decided;
};

// The fraction below the last kept place, exactly: its first 64 bits and whether any bit follows.
fraction_class exact_fraction(std::uint64_t first, bool rest) {
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    if (first == half) return rest ? fraction_class::above_half : fraction_class::half;
    if (first > half) return fraction_class::above_half;
    return first == 0 && !rest ? fraction_class::zero : fraction_class::below_half;
}

// d * 10^power rounded under mode (the sign steering the directed modes), d != 0 and power within
// the table of 128-bit powers.
template <class Real>
rounding_outcome<typename binary_format<Real>::pattern> round_product(std::uint64_t d, std::int32_t power,
                                                                      rounding_mode mode, bool negative) {
    using format = binary_format<Real>;
    const power_of_ten_128& ten = power_of_ten(power);
    const int shift = std::countl_zero(d);
    const unsigned_192 z = multiply_wide(d << shift, ten.significand);
    // Bit i of z stands for 2^(i + scale); its top bit is 191 or 190.
    const std::int32_t scale = ten.binary_exponent - 127 - shift;
    const std::int32_t top = (z.words[2] >> 63) != 0 ? 191 : 190;
    const std::int32_t leading = top + scale;
    if (leading > format::greatest_leading) return {format::infinity, true};
    const std::int32_t unit = std::max(leading - format::precision + 1, format::least_unit);
    const std::int32_t unit_bit = unit - scale;
    if (unit_bit > top) {
        // Below the smallest subnormal: its half, or itself, is the boundary.
        return {static_cast<typename format::pattern>(is_nearest(mode) ? 0 : 1), false};
    }
    const std::uint64_t kept = bits_from(z, unit_bit);
    const std::uint64_t first = bits_from(z, unit_bit - 64);
    const auto candidate = format::compose(kept, unit);
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    if (ten.exact) {
        const fraction_class fraction = exact_fraction(first, bits_below_nonzero(z, unit_bit - 64));
        return {static_cast<typename format::pattern>(candidate + (rounds_up(mode, negative, fraction, kept) ? 1 : 0)),
                true};
    }
    if (is_nearest(mode)) {
        if (first == half - 1) return {candidate, false};
        return {static_cast<typename format::pattern>(candidate + (first >= half ? 1 : 0)), true};
    }
    if (first == ~std::uint64_t{0}) return {static_cast<typename format::pattern>(candidate + 1), false};
    const bool up = rounds_up(mode, negative, fraction_class::below_half, kept);
    return {static_cast<typename format::pattern>(candidate + (up ? 1 : 0)), true};
}

// The exact rounding against the candidate's boundary.
template <class Real>
typename binary_format<Real>::pattern resolve(std::string_view digits, std::int64_t exponent,
                                              typename binary_format<Real>::pattern candidate, rounding_mode mode,
                                              bool negative) {
    using format = binary_format<Real>;
    std::uint64_t s = 0;
    std::int32_t unit = 0;
    format::decompose(candidate, s, unit);
    if (is_nearest(mode)) {
        const int sign = compare_with_boundary(digits, exponent, 2 * s + 1, unit - 1);
        if (sign == 0) return candidate + (rounds_up(mode, negative, fraction_class::half, s) ? 1 : 0);
        return sign < 0 ? candidate : candidate + 1;
    }
    const int sign = compare_with_boundary(digits, exponent, s, unit);
    if (sign == 0) return candidate;
    const bool up = rounds_up(mode, negative, fraction_class::below_half, 0);
    return (sign < 0 ? candidate - 1 : candidate) + (up ? 1 : 0);
}

// The value of up to 19 digits.
std::uint64_t leading_value(const char* digits, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    return value;
}

template <class Real>
typename binary_format<Real>::pattern round_magnitude(std::string_view digits, std::int64_t exponent,
                                                      rounding_mode mode, bool negative) {
    using format = binary_format<Real>;
    const auto count = static_cast<std::int64_t>(digits.size());
    const std::int64_t q = count + exponent;
    if (q < format::least_q) return rounds_up(mode, negative, fraction_class::below_half, 0) ? 1 : 0;
    if (q > format::greatest_q) return format::infinity;

    std::int64_t leading_count = std::min<std::int64_t>(count, most_quick_digits);
    // A double's deepest subnormals with many digits: a digit or two more go to the tail.
    leading_count -= std::max<std::int64_t>(0, least_quick_power - (q - leading_count));
    std::uint64_t d = leading_value(digits.data(), static_cast<std::size_t>(leading_count));
    const auto power = static_cast<std::int32_t>(q - leading_count);
    rounding_outcome<typename format::pattern> outcome = round_product<Real>(d, power, mode, negative);
    if (leading_count < count && outcome.decided) {
        const rounding_outcome<typename format::pattern> upper = round_product<Real>(d + 1, power, mode, negative);
        if (!upper.decided) {
            outcome = upper;
        } else if (upper.pattern != outcome.pattern) {
            // Adjacent values: the boundary between them is the candidate's, for a nearest mode
            // or rounding away from zero the lower one's, toward zero the upper one's.
            const bool toward_zero = !rounds_up(mode, negative, fraction_class::above_half, 0);
            outcome = {toward_zero ? upper.pattern : outcome.pattern, false};
        }
    }
    if (outcome.decided) return outcome.pattern;
    return resolve<Real>(digits, exponent, outcome.pattern, mode, negative);
}

}  // namespace

template <class Real>
bool decimal_to_real(const decimal_value& value, read_rounding rounding, Real& out) {
    using format = binary_format<Real>;
    std::string_view digits = value.digits;
    const std::size_t first = digits.find_first_not_of('0');
    typename format::pattern pattern = 0;
    if (first != std::string_view::npos) {
        const std::size_t last = digits.find_last_not_of('0');
        const auto trailing = static_cast<std::int64_t>(digits.size() - 1 - last);
        digits = digits.substr(first, last + 1 - first);
        const rounding_mode mode = mode_of(rounding);
        pattern = round_magnitude<Real>(digits, value.exponent + trailing, mode, value.negative);
        if (pattern >= format::infinity) {
            if (rounds_up(mode, value.negative, fraction_class::above_half, 0)) return false;
            pattern = format::largest;
        }
    }
    out = std::bit_cast<Real>(static_cast<typename format::pattern>(pattern | (value.negative ? format::sign_bit : 0)));
    return true;
}

template bool decimal_to_real<float>(const decimal_value&, read_rounding, float&);
template bool decimal_to_real<double>(const decimal_value&, read_rounding, double&);

}  // namespace fixedtext::detail
