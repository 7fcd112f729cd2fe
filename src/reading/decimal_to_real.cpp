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
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

#include "editing/digit_tables.hpp"
#include "editing/real/significant_digits.hpp"
#include "editing/real/wide_product.hpp"
#include "reading/arithmetic_rounding.hpp"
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

// 5^0 to 5^27: the powers of five below 2^63, which divide a field's digits when its value is a
// whole number times a power of two.
inline constexpr int most_exact_fifths = 28;
inline constexpr std::array<std::uint64_t, most_exact_fifths> powers_of_five = [] {
    std::array<std::uint64_t, most_exact_fifths> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}();

constexpr bool is_nearest(rounding_mode mode) {
    return mode == rounding_mode::nearest || mode == rounding_mode::compatible;
}

template <rounding_mode mode>
using fixed_mode = std::integral_constant<rounding_mode, mode>;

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

// The significand below the last kept place, and the fraction class there, from the exact or
// truncated product.
template <class Pattern, class Mode>
[[gnu::always_inline]] inline rounding_outcome<Pattern> classify(Pattern candidate, std::uint64_t kept,
                                                                 std::uint64_t first, bool rest, bool exact, Mode mode,
                                                                 bool negative) {
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    if (exact) {
        const fraction_class fraction = exact_fraction(first, rest);
        return {static_cast<Pattern>(candidate + (rounds_up(mode, negative, fraction, kept) ? 1 : 0)), true};
    }
    if (is_nearest(mode)) {
        if (first == half - 1) [[unlikely]]
            return {candidate, false};
        return {static_cast<Pattern>(candidate + (first >= half ? 1 : 0)), true};
    }
    if (first == ~std::uint64_t{0}) [[unlikely]]
        return {static_cast<Pattern>(candidate + 1), false};
    const bool up = rounds_up(mode, negative, fraction_class::below_half, kept);
    return {static_cast<Pattern>(candidate + (up ? 1 : 0)), true};
}

// d * scaling rounded under mode (the sign steering the directed modes), d != 0, scaling a power
// of ten from the table or an exact power of two. Mode is a rounding_mode, or one fixed while
// compiling (fixed_mode) for the quick route.
template <class Real, class Mode>
[[gnu::always_inline]] inline rounding_outcome<typename binary_format<Real>::pattern> round_product(
    std::uint64_t d, const power_of_ten_128& scaling, Mode mode, bool negative) {
    using format = binary_format<Real>;
    const int shift = std::countl_zero(d);
    unsigned_192 z = multiply_wide(d << shift, scaling.significand);
    // Bit i of z stands for 2^(i + scale). Its top bit is 191 or 190: moved up to 191.
    const std::uint64_t short_by_one = 1 - (z.words[2] >> 63);
    z = {{z.words[0] << short_by_one, (z.words[1] << short_by_one) | ((z.words[0] >> 63) & short_by_one),
          (z.words[2] << short_by_one) | ((z.words[1] >> 63) & short_by_one)}};
    const std::int32_t scale = scaling.binary_exponent - 127 - shift - static_cast<std::int32_t>(short_by_one);
    const std::int32_t leading = 191 + scale;
    if (leading > format::greatest_leading) return {format::infinity, true};
    if (leading >= format::least_unit + format::precision - 1) [[likely]] {
        // A normal result: the kept bits are the top `precision` ones.
        constexpr int below = 64 - format::precision;
        const std::uint64_t kept = z.words[2] >> below;
        const std::uint64_t first = (z.words[2] << (64 - below)) | (z.words[1] >> below);
        const bool rest = ((z.words[1] << (64 - below)) | z.words[0]) != 0;
        return classify(format::compose(kept, leading - format::precision + 1), kept, first, rest, scaling.exact, mode,
                        negative);
    }
    const std::int32_t unit_bit = format::least_unit - scale;
    if (unit_bit > 191) {
        // Below the smallest subnormal: its half, or itself, is the boundary.
        return {static_cast<typename format::pattern>(is_nearest(mode) ? 0 : 1), false};
    }
    const std::uint64_t kept = bits_from(z, unit_bit);
    return classify(format::compose(kept, format::least_unit), kept, bits_from(z, unit_bit - 64),
                    bits_below_nonzero(z, unit_bit - 64), scaling.exact, mode, negative);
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

// Eight characters from `chars`, the first in the lowest byte.
std::uint64_t load_eight(const char* chars) {
    std::uint64_t bytes = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bytes, chars, sizeof bytes);
    } else {
        for (int i = 7; i >= 0; --i) bytes = (bytes << 8) | static_cast<unsigned char>(chars[i]);
    }
    return bytes;
}

// The value of eight digits at once: each byte's digit, then pairs, fours and the eight combined
// in place.
std::uint64_t eight_digits(std::uint64_t bytes) {
    bytes -= 0x3030303030303030u;       // bytes d0 d1 ... d7, d0 lowest
    bytes = bytes * 10 + (bytes >> 8);  // byte 2i: 10 d(2i) + d(2i+1)
    const std::uint64_t pairs_0_2 = bytes & 0x000000FF000000FFu;
    const std::uint64_t pairs_1_3 = (bytes >> 16) & 0x000000FF000000FFu;
    return (pairs_0_2 * (100 + (std::uint64_t{1000000} << 32)) + pairs_1_3 * (1 + (std::uint64_t{10000} << 32))) >> 32;
}

// The value of up to 19 digits. From eight on, the last eight characters are read at once too,
// those already counted turned into leading zeros, so that no digit waits for the one before.
std::uint64_t leading_value(const char* digits, std::size_t count) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) value = value * 100000000 + eight_digits(load_eight(digits + i));
    for (; i < count; ++i) value = value * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    return value;
}

template <class Real>
[[gnu::noinline]] typename binary_format<Real>::pattern round_magnitude(std::string_view digits, std::int64_t exponent,
                                                                        rounding_mode mode, bool negative) {
    using format = binary_format<Real>;
    const std::size_t last = digits.find_last_not_of('0');
    exponent += static_cast<std::int64_t>(digits.size() - 1 - last);
    digits = digits.substr(0, last + 1);
    const auto count = static_cast<std::int64_t>(digits.size());
    const std::int64_t q = count + exponent;
    if (q < format::least_q) return rounds_up(mode, negative, fraction_class::below_half, 0) ? 1 : 0;
    if (q > format::greatest_q) return format::infinity;

    std::int64_t leading_count = std::min<std::int64_t>(count, most_quick_digits);
    // A double's deepest subnormals with many digits: a digit or two more go to the tail.
    leading_count -= std::max<std::int64_t>(0, least_quick_power - (q - leading_count));
    std::uint64_t d = leading_value(digits.data(), static_cast<std::size_t>(leading_count));
    const auto power = static_cast<std::int32_t>(q - leading_count);
    rounding_outcome<typename format::pattern> outcome = round_product<Real>(d, power_of_ten(power), mode, negative);
    if (leading_count == count && !outcome.decided && power < 0 && -power < most_exact_fifths &&
        d % powers_of_five[static_cast<std::size_t>(-power)] == 0) {
        // d * 10^power is d / 5^-power * 2^power exactly: a whole number times a power of two.
        const power_of_ten_128 two_to_power{{std::uint64_t{1} << 63, 0}, power, true};
        outcome =
            round_product<Real>(d / powers_of_five[static_cast<std::size_t>(-power)], two_to_power, mode, negative);
    }
    if (leading_count < count && outcome.decided) {
        const rounding_outcome<typename format::pattern> upper =
            round_product<Real>(d + 1, power_of_ten(power), mode, negative);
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

template <class Real, rounding_mode mode>
bool read_real(const decimal_value& value, Real& out) {
    using format = binary_format<Real>;
    const char* first = value.digits.data();
    const char* const end = first + value.digits.size();
    while (first != end && *first == '0') ++first;
    typename format::pattern pattern = 0;
    if (first != end) {
        const auto count = static_cast<std::int64_t>(end - first);
        const std::int64_t q = count + value.exponent;
        rounding_outcome<typename format::pattern> quick{0, false};
        // Most fields: up to 19 digits (trailing zeros kept) and no extreme, one product.
        if (count <= most_quick_digits && q >= format::least_q && q <= format::greatest_q &&
            value.exponent >= least_quick_power) [[likely]] {
            const std::uint64_t d = leading_value(first, static_cast<std::size_t>(count));
            if (mode == rounding_mode::nearest && nearest_by_arithmetic(d, value.exponent, value.negative, out)) {
                return true;
            }
            quick = round_product<Real>(d, power_of_ten(static_cast<std::int32_t>(value.exponent)), fixed_mode<mode>{},
                                        value.negative);
        }
        if (quick.decided) [[likely]] {
            pattern = quick.pattern;
        } else {
            pattern = round_magnitude<Real>(std::string_view(first, static_cast<std::size_t>(end - first)),
                                            value.exponent, mode, value.negative);
        }
        if (pattern >= format::infinity) [[unlikely]] {
            if (rounds_up(mode, value.negative, fraction_class::above_half, 0)) return false;
            pattern = format::largest;
        }
    }
    out = std::bit_cast<Real>(static_cast<typename format::pattern>(pattern | (value.negative ? format::sign_bit : 0)));
    return true;
}

template <class Real, rounding_mode mode>
bool read_quickly(std::uint64_t d, std::int64_t exponent, bool negative, Real& out) {
    using format = binary_format<Real>;
    if (d == 0) {
        out = negative ? -Real{0} : Real{0};
        return true;
    }
    // 10^(q-1) <= d * 10^exponent < 10^q for some q in [exponent + 1, exponent + 20].
    if (exponent < least_quick_power || exponent + 1 < format::least_q || exponent + 20 > format::greatest_q) {
        return false;
    }
    if (mode == rounding_mode::nearest && nearest_by_arithmetic(d, exponent, negative, out)) return true;
    const rounding_outcome<typename format::pattern> quick =
        round_product<Real>(d, power_of_ten(static_cast<std::int32_t>(exponent)), fixed_mode<mode>{}, negative);
    if (!quick.decided || quick.pattern >= format::infinity) return false;
    out = std::bit_cast<Real>(static_cast<typename format::pattern>(quick.pattern | (negative ? format::sign_bit : 0)));
    return true;
}

}  // namespace

template <class Real>
bool quick_decimal_to_real(std::uint64_t significand, std::int64_t exponent, bool negative, read_rounding rounding,
                           Real& out) {
    switch (rounding) {
        case read_rounding::nearest_even:
            return read_quickly<Real, rounding_mode::nearest>(significand, exponent, negative, out);
        case read_rounding::nearest_away:
            return read_quickly<Real, rounding_mode::compatible>(significand, exponent, negative, out);
        case read_rounding::up: return read_quickly<Real, rounding_mode::up>(significand, exponent, negative, out);
        case read_rounding::down: return read_quickly<Real, rounding_mode::down>(significand, exponent, negative, out);
        case read_rounding::zero: return read_quickly<Real, rounding_mode::zero>(significand, exponent, negative, out);
    }
    return false;
}

template bool quick_decimal_to_real<float>(std::uint64_t, std::int64_t, bool, read_rounding, float&);
template bool quick_decimal_to_real<double>(std::uint64_t, std::int64_t, bool, read_rounding, double&);

template <class Real>
bool decimal_to_real(const decimal_value& value, read_rounding rounding, Real& out) {
    switch (rounding) {
        case read_rounding::nearest_even: return read_real<Real, rounding_mode::nearest>(value, out);
        case read_rounding::nearest_away: return read_real<Real, rounding_mode::compatible>(value, out);
        case read_rounding::up: return read_real<Real, rounding_mode::up>(value, out);
        case read_rounding::down: return read_real<Real, rounding_mode::down>(value, out);
        case read_rounding::zero: return read_real<Real, rounding_mode::zero>(value, out);
    }
    return read_real<Real, rounding_mode::nearest>(value, out);
}

template bool decimal_to_real<float>(const decimal_value&, read_rounding, float&);
template bool decimal_to_real<double>(const decimal_value&, read_rounding, double&);

}  // namespace fixedtext::detail
