// SPDX-License-Identifier: MIT
// Exact binary-to-decimal conversion of a single-precision magnitude, for the fixed editing that
// cannot take a shorter route (wide fields, many decimals, very large or very small values).
#pragma once

#include <cstdint>

namespace fixedtext::detail {

inline constexpr int significant_digits = 23;

// value = 0.D1 D2 ... D23 * 10^exponent, correctly rounded from the exact value with a tie at the
// 23rd digit going to the even digit. Zero gives 23 '0' digits and exponent 0.
struct decimal_significand {
    char digits[significant_digits];
    std::int32_t exponent;
};

// The magnitude is significand * 2^binary_exponent with significand < 2^24 and binary_exponent
// from least_binary_exponent to greatest_binary_exponent (single_bits.hpp), which covers every
// finite single.
decimal_significand round_to_significant_digits(std::uint32_t significand, std::int32_t binary_exponent);

}  // namespace fixedtext::detail
