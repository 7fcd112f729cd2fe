// SPDX-License-Identifier: MIT
// The exact value of a single is an integer times a power of ten once the power of two is
// rewritten: m * 2^-s = (m * 5^s) * 10^-s. So a short multi-word integer holds every digit.
#include "editing/real/decimal_conversion.hpp"

#include <array>

#include "editing/real/single_bits.hpp"
#include "failure/contract.hpp"

namespace fixedtext::detail {
namespace {

// 2^24 * 5^149 < 2^371, and 2^24 * 2^104 = 2^128: twelve 32-bit words hold either.
constexpr int max_words = 12;
// A 371-bit integer has at most 112 decimal digits: 13 groups of nine.
constexpr int max_groups = 13;
constexpr std::uint32_t group_base = 1000000000u;

// 5^0 to 5^13, the powers of five that fit in 32 bits.
constexpr int largest_power_of_five = 13;
constexpr std::array<std::uint32_t, largest_power_of_five + 1> powers_of_five = [] {
    std::array<std::uint32_t, largest_power_of_five + 1> powers{};
    std::uint32_t power = 1;
    for (std::uint32_t& p : powers) {
        p = power;
        power *= 5;  // wraps after the last one, which is not kept
    }
    return powers;
}();
static_assert(powers_of_five[largest_power_of_five] == 1220703125u);

struct wide_integer {
    std::uint32_t words[max_words] = {};
    int used = 0;
};

void multiply_by(wide_integer& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < n.used; ++i) {
        const std::uint64_t product = std::uint64_t{n.words[i]} * factor + carry;
        n.words[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) n.words[n.used++] = static_cast<std::uint32_t>(carry);
}

std::uint32_t divide_by(wide_integer& n, std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = n.used - 1; i >= 0; --i) {
        const std::uint64_t current = (remainder << 32) | n.words[i];
        n.words[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    while (n.used > 0 && n.words[n.used - 1] == 0) --n.used;
    return static_cast<std::uint32_t>(remainder);
}

// Collects the first 24 digits (23 kept, one to round on) and whether anything nonzero follows.
struct digit_collector {
    char first[significant_digits + 1];
    int count = 0;
    bool nonzero_beyond = false;

    void take(char digit) {
        if (count < significant_digits + 1) {
            first[count++] = digit;
        } else if (digit != '0') {
            nonzero_beyond = true;
        }
    }
};

}  // namespace

decimal_significand round_to_significant_digits(std::uint32_t significand, std::int32_t binary_exponent) {
    const bool finite_single = significand < (std::uint32_t{1} << single_precision) &&
                               binary_exponent >= least_binary_exponent && binary_exponent <= greatest_binary_exponent;
    expects(finite_single, "round_to_significant_digits needs the significand and scale of a finite single");
    decimal_significand result;
    for (char& digit : result.digits) digit = '0';
    result.exponent = 0;
    if (significand == 0) return result;

    wide_integer n;
    std::int32_t decimal_exponent = 0;  // value = n * 10^decimal_exponent
    if (binary_exponent >= 0) {
        const int word = binary_exponent / 32;
        const std::uint64_t shifted = std::uint64_t{significand} << (binary_exponent % 32);
        n.words[word] = static_cast<std::uint32_t>(shifted);
        n.words[word + 1] = static_cast<std::uint32_t>(shifted >> 32);
        n.used = word + 2;
        while (n.words[n.used - 1] == 0) --n.used;
    } else {
        n.words[0] = significand;
        n.used = 1;
        int fives = -binary_exponent;
        for (; fives >= largest_power_of_five; fives -= largest_power_of_five) {
            multiply_by(n, powers_of_five[largest_power_of_five]);
        }
        multiply_by(n, powers_of_five[static_cast<std::size_t>(fives)]);
        decimal_exponent = binary_exponent;
    }

    std::uint32_t groups[max_groups];  // least significant first
    int group_count = 0;
    while (n.used > 0) groups[group_count++] = divide_by(n, group_base);

    char top[9];
    int top_length = 0;
    for (std::uint32_t rest = groups[group_count - 1]; rest != 0; rest /= 10) {
        top[8 - top_length++] = static_cast<char>('0' + rest % 10);
    }
    result.exponent = top_length + 9 * (group_count - 1) + decimal_exponent;

    digit_collector collector;
    for (int i = 9 - top_length; i < 9; ++i) collector.take(top[i]);
    for (int g = group_count - 2; g >= 0; --g) {
        char group[9];
        std::uint32_t rest = groups[g];
        for (int i = 8; i >= 0; --i, rest /= 10) group[i] = static_cast<char>('0' + rest % 10);
        for (char digit : group) collector.take(digit);
    }
    while (collector.count < significant_digits + 1) collector.first[collector.count++] = '0';

    for (int i = 0; i < significant_digits; ++i) result.digits[i] = collector.first[i];
    const char next = collector.first[significant_digits];
    const bool last_is_odd = ((result.digits[significant_digits - 1] - '0') & 1) != 0;
    const bool round_up = next > '5' || (next == '5' && (collector.nonzero_beyond || last_is_odd));
    if (round_up) {
        // No single lies so close below a power of ten that its first 23 digits are all nines (the
        // closest lies 1.8e-10 of it below), so the carry stops within the digits.
        int i = significant_digits - 1;
        while (i >= 0 && result.digits[i] == '9') result.digits[i--] = '0';
        expects(i >= 0, "round_to_significant_digits: a carry out of 23 nines");
        ++result.digits[i];
    }
    return result;
}

}  // namespace fixedtext::detail
