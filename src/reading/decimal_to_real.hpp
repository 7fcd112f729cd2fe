// SPDX-License-Identifier: MIT
// A decimal field's exact value rounded once to a float or a double under the statement's rounding
// mode. Most fields are decided from one product with a 128-bit power of ten; the rest, which lie
// too close to a rounding boundary to tell, by an exact comparison with that boundary.
#pragma once

#include <cstdint>
#include <string_view>

namespace fixedtext::detail {

/// How a decimal field is rounded to the target type.
enum class read_rounding : std::uint8_t {
    nearest_even,  // RN, RP, and the default of input
    nearest_away,  // RC
    up,            // RU
    down,          // RD
    zero,          // RZ
};

/// A field's exact value: the integer spelled by `digits` times 10^exponent, negated if
/// `negative`. `digits` holds only '0'..'9' (leading and trailing zeros allowed; empty = 0).
/// `exponent` is already saturated by the caller to [-2^40, 2^40] (a huge exponent field).
struct decimal_value {
    std::string_view digits;
    std::int64_t exponent = 0;
    bool negative = false;
};

/// Rounds the exact value once to Real (float or double) under `rounding`. Returns false, leaving
/// `out` untouched, when a finite field's result would be infinite (overflow); underflow gives
/// the subnormal or (signed) zero of the mode. Never allocates on the fast path; the exact
/// fallback may use bounded storage (digits are at most a record long).
template <class Real>
[[nodiscard]] bool decimal_to_real(const decimal_value& value, read_rounding rounding, Real& out);
extern template bool decimal_to_real<float>(const decimal_value&, read_rounding, float&);
extern template bool decimal_to_real<double>(const decimal_value&, read_rounding, double&);

/// significand * 10^exponent, negated if negative, rounded under rounding when one product with a
/// 128-bit power of ten decides it (most values). False, out untouched, for the rest (a value too
/// near a rounding boundary, one beyond the finite range or at its extremes), which decimal_to_real
/// then settles from the field's digits.
template <class Real>
[[nodiscard]] bool quick_decimal_to_real(std::uint64_t significand, std::int64_t exponent, bool negative,
                                         read_rounding rounding, Real& out);
extern template bool quick_decimal_to_real<float>(std::uint64_t, std::int64_t, bool, read_rounding, float&);
extern template bool quick_decimal_to_real<double>(std::uint64_t, std::int64_t, bool, read_rounding, double&);

}  // namespace fixedtext::detail
