// SPDX-License-Identifier: MIT
// The arithmetic of the compact route of real editing: a magnitude in [2^-34, 2^34) times a power
// of ten, rounded to a whole number halfway away from zero, in plain integer arithmetic whose
// remainder is known exactly. A value is m * 2^(b - 52) with m a 53-bit significand (a single's
// 24 bits shifted up); its decimal exponent comes from its binade b and one comparison of m.
//
// v * 10^p is m * 5^p / 2^(52 - b - p) for p >= 0: one 128-bit product and a shift, the bits
// shifted out being the exact remainder. For p < 0 the power of five is a reciprocal, 2^K / 5^-p
// rounded up by less than 1, so the product exceeds the exact one by less than m < 2^53: the
// remainder is known to that much, and a value whose remainder lies within it of halfway (a tie
// among them) is declined. Both are one table entry, so that no branch tells them apart.
//
// A single whose exact value has more than 23 significant digits is edited from its 23-digit
// form, within half a unit of its 23rd digit of it: such a value is declined when its exact
// remainder lies within that much of the halfway point, so that both round alike.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "fixedtext/detail/digit_tables.hpp"

namespace fixedtext::detail {

#ifdef __SIZEOF_INT128__
inline constexpr bool compact_reals_available = true;
__extension__ using compact_wide = unsigned __int128;
#else
inline constexpr bool compact_reals_available = false;
using compact_wide = std::uint64_t;  // never used: every field is declined
#endif

// The binary exponents b of the domain, 2^b <= |v| < 2^(b + 1).
inline constexpr std::int32_t least_compact_binade = -34;
inline constexpr std::int32_t compact_binade_count = 68;
inline constexpr int compact_significand_bits = 53;
inline constexpr int compact_top_bit = compact_significand_bits - 1;
// The most significant digits a compact field rounds to.
inline constexpr std::int32_t most_compact_digits = 17;
// 5^27 is the largest power of five below 2^64.
inline constexpr std::int32_t most_compact_five_power = 27;

constexpr compact_wide compact_power(compact_wide base, std::int32_t exponent) {
    compact_wide result = 1;
    for (std::int32_t i = 0; i < exponent; ++i) result *= base;
    return result;
}

// 10^k <= 2^b, both sides times what makes them whole numbers (the domain keeps them in 128 bits).
constexpr bool power_of_ten_within(std::int32_t k, std::int32_t b) {
    return compact_power(10, k > 0 ? k : 0) * compact_power(2, b < 0 ? -b : 0) <=
           compact_power(2, b > 0 ? b : 0) * compact_power(10, k < 0 ? -k : 0);
}

// A binade's floor(log10 2^b), and the least significand whose value reaches the next power of
// ten (2^53 when that power lies above the binade).
struct compact_binade {
    std::int32_t exponent;
    std::uint64_t next_power_at;
};

constexpr compact_binade compact_binade_of(std::int32_t b) {
    std::int32_t k = -12;
    while (power_of_ten_within(k + 1, b)) ++k;
    const std::int32_t j = k + 1;
    const compact_wide numerator = compact_power(10, j > 0 ? j : 0) * compact_power(2, compact_top_bit - b);
    const compact_wide denominator = compact_power(10, j < 0 ? -j : 0);
    const compact_wide at = (numerator + denominator - 1) / denominator;
    const compact_wide limit = compact_wide{1} << compact_significand_bits;
    return {k, static_cast<std::uint64_t>(at < limit ? at : limit)};
}

inline constexpr std::array<compact_binade, compact_binade_count> compact_binades = [] {
    std::array<compact_binade, compact_binade_count> table{};
    if constexpr (compact_reals_available) {
        for (std::int32_t i = 0; i < compact_binade_count; ++i) table[static_cast<std::size_t>(i)] =
            compact_binade_of(least_compact_binade + i);
    }
    return table;
}();

// The decimal exponents of the domain: 2^-34 > 10^-11 and 2^34 < 10^11.
inline constexpr std::int32_t least_compact_exponent = -11;
inline constexpr std::int32_t greatest_compact_exponent = 10;

inline constexpr std::array<std::uint64_t, most_compact_five_power + 1> compact_powers_of_five = [] {
    std::array<std::uint64_t, most_compact_five_power + 1> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}();

// The multiplier of 10^p for p from least_compact_scale on, and what the product is shifted by
// beyond 52 - b: -p for 5^p, K - p for the reciprocal 2^K / 5^-p; `slack`, how far the product
// may exceed the exact one (0 for an exact power).
struct compact_multiplier {
    std::uint64_t factor;
    std::int32_t shift;
    std::uint64_t slack;
};

inline constexpr std::int32_t least_compact_scale = -greatest_compact_exponent;

inline constexpr std::array<compact_multiplier, most_compact_five_power - least_compact_scale + 1>
    compact_multipliers = [] {
        std::array<compact_multiplier, most_compact_five_power - least_compact_scale + 1> table{};
        if constexpr (compact_reals_available) {
            for (std::int32_t p = least_compact_scale; p <= most_compact_five_power; ++p) {
                compact_multiplier& entry = table[static_cast<std::size_t>(p - least_compact_scale)];
                if (p >= 0) {
                    std::uint64_t power = 1;
                    for (std::int32_t i = 0; i < p; ++i) power *= 5;
                    entry = {power, -p, 0};
                    continue;
                }
                // 2^K / 5^-p in [2^62, 2^63]: K = 62 + the bits of 5^-p.
                const compact_wide five = compact_power(5, -p);
                std::int32_t bits = 0;
                while ((compact_wide{1} << bits) <= five) ++bits;
                const std::int32_t k = 62 + bits;
                const compact_wide factor = ((compact_wide{1} << k) + five - 1) / five;
                entry = {static_cast<std::uint64_t>(factor), k - p, std::uint64_t{1} << compact_significand_bits};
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
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << compact_top_bit) - 1);
    const bool zero = (bits << 1) == 0;
    return {zero ? 0 : fraction | (std::uint64_t{1} << compact_top_bit),
            static_cast<std::int32_t>((bits >> compact_top_bit) & 0x7FFu) - 1023, (bits >> 63) != 0, false};
}

inline compact_value compact_value_of(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t significand = (bits & 0x7FFFFFu) | 0x800000u;
    const auto b = static_cast<std::int32_t>((bits >> 23) & 0xFFu) - 127;
    const bool zero = (bits << 1) == 0;
    // The last bit set weighs 2^(b - 23 + trailing zeros); below 2^-22 the value has more than 23
    // significant digits (on the domain it stays below 2^34, far from the other limit, 2^40).
    const bool rounded = b + std::countr_zero(significand) < 1;
    return {zero ? 0 : std::uint64_t{significand} << 29, b, (bits >> 31) != 0, rounded};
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
inline constexpr std::array<std::int32_t, 23> single_margin_shifts = [] {
    std::array<std::int32_t, 23> shifts{};
    if constexpr (compact_reals_available) {
        for (std::size_t k = 0; k < shifts.size(); ++k) {
            std::int32_t l = 0;
            while (compact_power(2, l + 1) <= compact_power(10, static_cast<std::int32_t>(k))) ++l;
            shifts[k] = l;
        }
    }
    return shifts;
}();

// What the bounds above must allow for every binade of the domain and every field of at most
// most_compact_digits digits, scaled by p = digits - 1 - exponent (EN too: its digits before the
// point make up for its exponent, a multiple of 3): a multiplier in the table (the reciprocals
// below 2^64) and a shift of the product from 1 to 127 bits, so that half a unit and the
// remainder's mask exist.
constexpr bool compact_bounds_hold() {
    for (const compact_multiplier& entry : compact_multipliers) {
        if (entry.factor == 0) return false;
    }
    for (std::int32_t b = least_compact_binade; b < least_compact_binade + compact_binade_count; ++b) {
        const std::int32_t low = compact_binade_of(b).exponent;
        if (low < least_compact_exponent || low + 1 > greatest_compact_exponent + 1) return false;
        for (std::int32_t exponent = low; exponent <= low + 1; ++exponent) {
            for (std::int32_t digits = 1; digits <= most_compact_digits; ++digits) {
                const std::int32_t p = digits - 1 - exponent;
                if (p < least_compact_scale || p > most_compact_five_power) return false;
                const std::int32_t shift =
                    compact_top_bit - b + compact_multipliers[static_cast<std::size_t>(p - least_compact_scale)].shift;
                if (shift < 1 || shift > 127) return false;
            }
        }
    }
    return true;
}
static_assert(!compact_reals_available || compact_bounds_hold());

// |v| * 10^p rounded halfway away from zero, for a v of the domain with floor(log10 |v|) =
// exponent and a p that compact_bounds_hold allows. Single tells whether v may be a single
// rounded to 23 digits. False when the remainder is too near halfway to tell.
template <bool Single>
[[gnu::always_inline]] inline bool round_compactly(const compact_value& v, std::int32_t exponent, std::int32_t p,
                                                   std::uint64_t& out) {
    const compact_multiplier& entry = compact_multipliers[static_cast<std::size_t>(p - least_compact_scale)];
    const std::int32_t shift = compact_top_bit - v.b + entry.shift;
    const compact_wide product = compact_wide{v.m} * entry.factor;
    const compact_wide half = compact_wide{1} << (shift - 1);
    const compact_wide rest = product & ((half << 1) - 1);
    // Undecided: the exact remainder may lie on the other side of halfway than this one, as far
    // as below and below + width reach. A tie is decided only with an exact power.
    compact_wide below = 0;
    compact_wide width = entry.slack;
    if constexpr (Single) {
        // The scaled value has exponent + 1 + p digits before its point. Selected, not branched
        // on: whether a single is rounded to 23 digits is a coin toss over its magnitudes.
        const auto k = static_cast<std::size_t>(22 - exponent - p);
        const compact_wide margin = v.rounded_to_23 ? (half >> single_margin_shifts[k]) + 1 : 0;
        below = margin;
        width += 2 * margin + (v.rounded_to_23 ? 1 : 0);
    }
    if (rest - (half - below) < width) return false;
    out = static_cast<std::uint64_t>((product + half) >> shift);
    return true;
}

}  // namespace fixedtext::detail
