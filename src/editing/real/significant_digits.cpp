// SPDX-License-Identifier: MIT
// The 128-bit powers of ten of the quick route, made while compiling from exact whole numbers.
#include "editing/real/significant_digits.hpp"

#include <array>
#include <bit>

namespace fixedtext::detail {
namespace {
// Whole numbers of up to 42 words of 32 bits, least significant first, for making the table:
// 10^360 has 1196 bits, and 2^1280 / 10^340 still has more than 128.
constexpr int big_words = 42;
constexpr int negative_power_shift = 1280;
using big_number = std::array<std::uint32_t, big_words>;

constexpr int bit_length(const big_number& x) {
    for (std::size_t i = big_words; i-- > 0;) {
        if (x[i] != 0) return 32 * static_cast<int>(i) + static_cast<int>(std::bit_width(x[i]));
    }
    return 0;
}

// 32 bits of x from bit `position` up; zeros below bit 0 and above the top.
constexpr std::uint32_t word_at(const big_number& x, int position) {
    if (position <= -32) return 0;
    if (position < 0) return x[0] << -position;
    const auto word = static_cast<std::size_t>(position / 32);
    const int shift = position % 32;
    const std::uint32_t low = x[word] >> shift;
    if (shift == 0 || word + 1 == big_words) return low;
    return low | (x[word + 1] << (32 - shift));
}

constexpr bool bits_below(const big_number& x, int position) {
    for (int i = 0; 32 * (i + 1) <= position; ++i) {
        if (x[static_cast<std::size_t>(i)] != 0) return true;
    }
    const int shift = position % 32;
    return position > 0 && shift != 0 && (x[static_cast<std::size_t>(position / 32)] << (32 - shift)) != 0;
}

constexpr void multiply_by_ten(big_number& x) {
    std::uint64_t carry = 0;
    for (std::uint32_t& word : x) {
        const std::uint64_t product = std::uint64_t{word} * 10 + carry;
        word = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
}

constexpr void divide_by_ten(big_number& x) {
    std::uint64_t remainder = 0;
    for (int i = big_words - 1; i >= 0; --i) {
        const std::uint64_t current = (remainder << 32) | x[static_cast<std::size_t>(i)];
        x[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(current / 10);
        remainder = current % 10;
    }
}

// The top 128 bits of x (zeros brought in below a shorter x); exact when no set bit is left out.
constexpr power_of_ten_128 leading_bits(const big_number& x, int binary_exponent_offset) {
    const int length = bit_length(x);
    const int from = length - 128;
    const auto join = [&](int position) {
        return std::uint64_t{word_at(x, position)} | (std::uint64_t{word_at(x, position + 32)} << 32);
    };
    return {{join(from + 64), join(from)}, length - 1 - binary_exponent_offset, !bits_below(x, from)};
}

// floor(2^1280 / 10^j) by repeated division is exactly the floor of the quotient, so its top
// bits are 10^-j's significand rounded down; no negative power is exact (5 divides no 2^n).
constexpr std::array<power_of_ten_128, quick_power_count> generated_powers = [] {
    std::array<power_of_ten_128, quick_power_count> powers{};
    big_number x{};
    x[0] = 1;
    for (std::int32_t power = 0; power <= greatest_quick_power; ++power) {
        powers[static_cast<std::size_t>(power - least_quick_power)] = leading_bits(x, 0);
        multiply_by_ten(x);
    }
    x = big_number{};
    x[negative_power_shift / 32] = std::uint32_t{1} << (negative_power_shift % 32);
    for (std::int32_t power = -1; power >= least_quick_power; --power) {
        divide_by_ten(x);
        power_of_ten_128 entry = leading_bits(x, negative_power_shift);
        entry.exact = false;
        powers[static_cast<std::size_t>(power - least_quick_power)] = entry;
    }
    return powers;
}();
static_assert(generated_powers[static_cast<std::size_t>(-least_quick_power)].significand.high == std::uint64_t{1}
                                                                                                     << 63);
static_assert(generated_powers[static_cast<std::size_t>(55 - least_quick_power)].exact);
static_assert(!generated_powers[static_cast<std::size_t>(56 - least_quick_power)].exact);

}  // namespace

const std::array<power_of_ten_128, quick_power_count> powers_of_ten_128 = generated_powers;

}  // namespace fixedtext::detail
