// SPDX-License-Identifier: MIT
// Decimal digits and powers of ten, computed where they are compiled.
#pragma once

#include <array>
#include <cstdint>

namespace fixedtext::detail {

// "00" "01" ... "99": the digits of 0 to 99, two characters each.
inline constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t n = 0; n < 100; ++n) {
        pairs[2 * n] = static_cast<char>('0' + n / 10);
        pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
    }
    return pairs;
}();

// 10^0 to 10^19: every power of ten below 2^64.
inline constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;  // wraps after the last one, which is not kept
    }
    return powers;
}();
static_assert(powers_of_ten[19] == 10000000000000000000ull);

// 10^0 to 10^22 as doubles: 5^22 < 2^53, so each is exact (each product below is), and comparing
// a value with one of them is exact too.
inline constexpr int largest_exact_power_of_ten = 22;
inline constexpr std::array<double, largest_exact_power_of_ten + 1> exact_powers_of_ten = [] {
    std::array<double, largest_exact_power_of_ten + 1> powers{};
    double power = 1.0;
    for (double& p : powers) {
        p = power;
        power *= 10.0;
    }
    return powers;
}();
static_assert(exact_powers_of_ten[largest_exact_power_of_ten] == 1e22);

}  // namespace fixedtext::detail
