// SPDX-License-Identifier: MIT
// The shortest way to read most fields under RN: when the field's digits d are below 2^precision
// and 10^|e| is a power the type holds exactly, one floating-point multiplication or division of
// the two is the exact value rounded once, to nearest with ties to even, as the arithmetic rounds
// by default.
#pragma once

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace fixedtext::detail {

// The powers of ten a Real holds exactly: up to 10^22 for a double, 10^10 for a float.
template <class Real>
inline constexpr int most_exact_power_of_ten = sizeof(Real) == 8 ? 22 : 10;

// A member of a class template, not a variable template: g++ gives a variable template's
// instances default visibility whatever -fvisibility says, and the shared library would export it.
template <class Real>
struct real_powers_of_ten {
    static constexpr std::array<Real, most_exact_power_of_ten<Real> + 1> values = [] {
        std::array<Real, most_exact_power_of_ten<Real> + 1> powers{};
        Real power = 1;
        for (Real& p : powers) {
            p = power;
            power *= 10;
        }
        return powers;
    }();
};

// 10^0 to 10^16: an exponent beyond the exact powers moves this much into the digits.
inline constexpr int most_moved_power = 16;
inline constexpr std::array<std::uint64_t, most_moved_power + 1> integer_powers_of_ten = [] {
    std::array<std::uint64_t, most_moved_power + 1> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// Whether the environment's arithmetic rounds to nearest, ties to even: the default, which a
// program may have changed. Read through a volatile so that it is asked each time.
inline bool arithmetic_rounds_to_nearest() {
    static volatile float smallest = std::numeric_limits<float>::min();
    const float tiny = smallest;
    return tiny + 1.0f == 1.0f - tiny;
}

/// d * 10^exponent, negated if negative, rounded to nearest with ties to even, when one
/// multiplication or division of exact operands gives it: d at most 2^precision, the exponent
/// within the exact powers, or above them by a power whose product with d is still exact. False,
/// out untouched, for any other value, which the product with a 128-bit power then decides.
template <class Real>
[[gnu::always_inline]] inline bool nearest_by_arithmetic(std::uint64_t d, std::int64_t exponent, bool negative,
                                                         Real& out) {
    // Arithmetic carried out in a wider type would round twice.
    if constexpr (FLT_EVAL_METHOD != 0) return false;
    constexpr std::uint64_t exact_limit = std::uint64_t{1} << std::numeric_limits<Real>::digits;
    constexpr int most = most_exact_power_of_ten<Real>;
    if (exponent < -most || exponent > most + most_moved_power || d > exact_limit) return false;
    if (exponent > most) {
        const std::uint64_t moved = integer_powers_of_ten[static_cast<std::size_t>(exponent - most)];
        if (d > exact_limit / moved) return false;
        d *= moved;
        exponent = most;
    }
    if (!arithmetic_rounds_to_nearest()) [[unlikely]]
        return false;
    const auto significand = static_cast<Real>(d);
    const Real magnitude = exponent < 0
                               ? significand / real_powers_of_ten<Real>::values[static_cast<std::size_t>(-exponent)]
                               : significand * real_powers_of_ten<Real>::values[static_cast<std::size_t>(exponent)];
    out = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace fixedtext::detail
