// SPDX-License-Identifier: MIT
// The arithmetic of the compact route of real editing: a magnitude in [2^-34, 2^34) times a power
// of ten, rounded to a whole number halfway away from zero, in plain integer arithmetic whose
// remainder is known well enough to decide. A value is m * 2^(b - 63) with a 64-bit significand m,
// top bit set (a double's 53 bits or a single's 24 shifted up); its decimal exponent comes from
// its binade b and one comparison of m.
//
// v * 10^p is m times a 64-bit multiplier, top bit set, over a power of two: 5^p shifted up for
// p >= 0, exact; for p < 0 the reciprocal 2^K / 5^-p rounded up by less than 1, so that the
// product exceeds the exact one by less than m < 2^64. The product lies in [2^126, 2^128) and
// the scaled value's whole part, below 2^57, sits in its upper word above bit t >= 5: rounding
// needs that word alone, as halfway is its bit t - 1. The excess of a reciprocal cannot carry a
// value below halfway past it: such a value lies below by a multiple of its last bit's weight,
// 2^(b - 52) or more, over 10^-p, which is 2^(b - 52) * 2^(64 + t) / 10^-p units of the product;
// and the whole part, at least 2^(62 - t), times 10^-p is below 2^(b + 1), so 10^-p < 2^(b + t -
// 61) and that gap exceeds 2^73 units. A tie, carried up, rounds up as it must.
//
// A single whose exact value has more than 23 significant digits is edited from its 23-digit
// form, within half a unit of its 23rd digit of it: such a value is declined when its remainder
// lies within that much of halfway, so that both round alike.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "editing/digit_tables.hpp"
#include "editing/real/wide_product.hpp"

namespace fixedtext::detail {

// The route needs 128-bit products; without them (32-bit targets) it is left out and every field
// goes the general way.
#ifdef __SIZEOF_INT128__
inline constexpr bool compact_reals_available = true;
#else
inline constexpr bool compact_reals_available = false;
#endif

#ifdef __SIZEOF_INT128__

// The binary exponents b of the domain, 2^b <= |v| < 2^(b + 1).
inline constexpr std::int32_t least_compact_binade = -34;
inline constexpr std::int32_t compact_binade_count = 68;
inline constexpr int compact_top_bit = 63;
// The most significant digits a compact field rounds to.
inline constexpr std::int32_t most_compact_digits = 17;
// 5^27 is the largest power of five below 2^64.
inline constexpr std::int32_t most_compact_five_power = 27;

constexpr uint128 compact_power(uint128 base, std::int32_t exponent) {
    uint128 result = 1;
    for (std::int32_t i = 0; i < exponent; ++i) result *= base;
    return result;
}

// 10^k <= 2^b, both sides times what makes them whole numbers (the domain keeps them in 128 bits).
constexpr bool power_of_ten_within(std::int32_t k, std::int32_t b) {
    return compact_power(10, k > 0 ? k : 0) * compact_power(2, b < 0 ? -b : 0) <=
           compact_power(2, b > 0 ? b : 0) * compact_power(10, k < 0 ? -k : 0);
}

// A binade's floor(log10 2^b), and the least significand whose value reaches the next power of
// ten (above every significand when that power lies above the binade).
struct compact_binade {
    std::int32_t exponent;
    std::uint64_t next_power_at;
};

constexpr compact_binade compact_binade_of(std::int32_t b) {
    std::int32_t k = -12;
    while (power_of_ten_within(k + 1, b)) ++k;
    // 10^(k + 1) / 2^(b - 63), rounded up, in 128 bits: b - 63 lies below -29 on the domain.
    const std::int32_t j = k + 1;
    const uint128 numerator = compact_power(10, j > 0 ? j : 0) * compact_power(2, compact_top_bit - b);
    const uint128 denominator = compact_power(10, j < 0 ? -j : 0);
    const uint128 at = (numerator + denominator - 1) / denominator;
    const uint128 limit = ~std::uint64_t{0};
    return {k, static_cast<std::uint64_t>(at < limit ? at : limit)};
}

// The tables have internal linkage: read straight, not through the global offset table, in
// position-independent code, where each look-up lies on the path of every field.
static constexpr std::array<compact_binade, compact_binade_count> compact_binades = [] {
    std::array<compact_binade, compact_binade_count> table{};
    for (std::int32_t i = 0; i < compact_binade_count; ++i) {
        table[static_cast<std::size_t>(i)] = compact_binade_of(least_compact_binade + i);
    }
    return table;
}();

// The decimal exponents of the domain: 2^-34 > 10^-11 and 2^34 < 10^11.
inline constexpr std::int32_t least_compact_exponent = -11;
inline constexpr std::int32_t greatest_compact_exponent = 10;

// The multiplier of 10^p for p from least_compact_scale on, top bit set, and the shift of the
// product beyond 63 - b: z - p for 5^p * 2^z, K - p for the reciprocal 2^K / 5^-p.
struct compact_multiplier {
    std::uint64_t factor;
    std::int32_t shift;
};

inline constexpr std::int32_t least_compact_scale = -greatest_compact_exponent;

constexpr std::int32_t bit_count(uint128 x) {
    std::int32_t bits = 0;
    while (bits < 128 && (uint128{1} << bits) <= x) ++bits;
    return bits;
}

static constexpr std::array<compact_multiplier, most_compact_five_power - least_compact_scale + 1> compact_multipliers =
    [] {
        std::array<compact_multiplier, most_compact_five_power - least_compact_scale + 1> table{};
        for (std::int32_t p = least_compact_scale; p <= most_compact_five_power; ++p) {
            compact_multiplier& entry = table[static_cast<std::size_t>(p - least_compact_scale)];
            const uint128 five = compact_power(5, p < 0 ? -p : p);
            const std::int32_t bits = bit_count(five);
            if (p >= 0) {
                const std::int32_t z = 64 - bits;
                entry = {static_cast<std::uint64_t>(five << z), z - p};
            } else {
                // 2^K / 5^-p lies in (2^63, 2^64) for K = 63 + its bits.
                const std::int32_t k = 63 + bits;
                const uint128 factor = ((uint128{1} << k) + five - 1) / five;
                entry = {static_cast<std::uint64_t>(factor), k - p};
            }
        }
        return table;
    }();

// The value as the compact route reads it. m is 0 for zero; b is outside the domain for zero,
// subnormals, infinities and NaNs.
struct compact_value {
    std::uint64_t m;
    std::int32_t b;
    bool negative;
    bool rounded_to_23;
};

inline compact_value compact_value_of(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool zero = (bits << 1) == 0;
    return {zero ? 0 : (bits << 11) | (std::uint64_t{1} << compact_top_bit),
            static_cast<std::int32_t>((bits >> 52) & 0x7FFu) - 1023, (bits >> 63) != 0, false};
}

inline compact_value compact_value_of(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t significand = (bits & 0x7FFFFFu) | 0x800000u;
    const auto b = static_cast<std::int32_t>((bits >> 23) & 0xFFu) - 127;
    const bool zero = (bits << 1) == 0;
    // The last bit set weighs 2^(b - 23 + trailing zeros); below 2^-22 the value has more than 23
    // significant digits (on the domain it stays below 2^34, far from the other limit, 2^40).
    const bool rounded = b + std::countr_zero(significand) < 1;
    return {zero ? 0 : std::uint64_t{significand} << 40, b, (bits >> 31) != 0, rounded};
}

// Unsigned, so that zero, subnormals, infinities and NaNs fall out with one comparison.
inline bool in_compact_domain(const compact_value& v) {
    return static_cast<std::uint32_t>(v.b - least_compact_binade) < static_cast<std::uint32_t>(compact_binade_count);
}

// floor(log10 |v|) of a value in the domain.
inline std::int32_t compact_exponent(const compact_value& v) {
    const compact_binade& at = compact_binades[static_cast<std::size_t>(v.b - least_compact_binade)];
    return at.exponent + static_cast<std::int32_t>(v.m >= at.next_power_at);
}

// floor(k * log2 10) for k = 23 - digits: half of the remainder's unit shifted right by it is at
// most the 23-digit form's reach, half a unit of its 23rd digit, counted in the remainder's units.
static constexpr std::array<std::int32_t, 23> single_margin_shifts = [] {
    std::array<std::int32_t, 23> shifts{};
    for (std::size_t k = 0; k < shifts.size(); ++k) {
        std::int32_t l = 0;
        while (compact_power(2, l + 1) <= compact_power(10, static_cast<std::int32_t>(k))) ++l;
        shifts[k] = l;
    }
    return shifts;
}();

// What the bounds above must allow for every binade of the domain and every field of at most
// most_compact_digits digits, scaled by p = digits - 1 - exponent (EN too: its digits before the
// point make up for its exponent, a multiple of 3): a multiplier in the table, top bit set, and
// a whole part that starts in the product's upper word at a bit t from 1 to 63, so that half a
// unit is a bit of that word.
constexpr bool compact_bounds_hold() {
    for (const compact_multiplier& entry : compact_multipliers) {
        if ((entry.factor >> 63) == 0) return false;
    }
    for (std::int32_t b = least_compact_binade; b < least_compact_binade + compact_binade_count; ++b) {
        const compact_binade binade = compact_binade_of(b);
        const std::int32_t low = binade.exponent;
        // The next power of ten is reached in the binade unless it lies above every significand.
        const std::int32_t high = binade.next_power_at == ~std::uint64_t{0} ? low : low + 1;
        if (low < least_compact_exponent || high > greatest_compact_exponent) return false;
        for (std::int32_t exponent = low; exponent <= high; ++exponent) {
            for (std::int32_t digits = 1; digits <= most_compact_digits; ++digits) {
                const std::int32_t p = digits - 1 - exponent;
                if (p < least_compact_scale || p > most_compact_five_power) return false;
                const std::int32_t t =
                    compact_multipliers[static_cast<std::size_t>(p - least_compact_scale)].shift - b - 1;
                if (t < 1 || t > 63) return false;
            }
        }
    }
    return true;
}
static_assert(compact_bounds_hold());

// Up to this many digits the remainder's upper word alone judges a single's margin: its whole
// part then lies above bit t >= 62 - log2(10^12) > 22 of the word, and widening the margin by two
// units of the word declines about 1 in 10^6 of the singles rounded to 23 digits.
inline constexpr std::int32_t most_digits_judged_by_upper_word = 12;

// |v| * 10^p rounded halfway away from zero, for a v of the domain with floor(log10 |v|) =
// exponent and a p that compact_bounds_hold allows, for at most MostDigits digits. Single tells
// whether v may be a single rounded to 23 digits. False when the remainder is too near halfway
// to tell: a single within its 23-digit form's reach of halfway.
template <bool Single, std::int32_t MostDigits>
[[gnu::always_inline]] inline bool round_compactly(const compact_value& v, std::int32_t exponent, std::int32_t p,
                                                   std::uint64_t& out) {
    const compact_multiplier& entry = compact_multipliers[static_cast<std::size_t>(p - least_compact_scale)];
    const uint128 product = uint128{v.m} * entry.factor;
    // The lower word adds less than one unit of the upper one.
    const auto upper = static_cast<std::uint64_t>(product >> 64);
    const std::int32_t t = entry.shift - v.b - 1;
    const std::uint64_t half = std::uint64_t{1} << (t - 1);
    const std::uint64_t rest = upper & ((half << 1) - 1);
    if constexpr (Single) {
        // The scaled value has exponent + 1 + p digits before its point. Selected, not branched
        // on: whether a single is rounded to 23 digits is a coin toss over its magnitudes.
        const auto shift = single_margin_shifts[static_cast<std::size_t>(22 - exponent - p)];
        const std::uint64_t rounded = v.rounded_to_23 ? 1 : 0;
        if constexpr (MostDigits <= most_digits_judged_by_upper_word) {
            // In units of the upper word: one more for the lower word, one for the rounding down.
            const std::uint64_t margin = rounded * ((half >> std::min(shift, 63)) + 2);
            if (rest - (half - margin) < 2 * margin + rounded) return false;
        } else {
            const uint128 full_half = uint128{half} << 64;
            const uint128 full_rest = (uint128{rest} << 64) | static_cast<std::uint64_t>(product);
            const uint128 margin = rounded * ((full_half >> shift) + 1);
            if (full_rest - (full_half - margin) < 2 * margin + rounded) return false;
        }
    }
    out = (upper >> t) + ((upper >> (t - 1)) & 1);
    return true;
}

#endif  // __SIZEOF_INT128__

}  // namespace fixedtext::detail
