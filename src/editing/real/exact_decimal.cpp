// SPDX-License-Identifier: MIT
// A double m * 2^-s with s > 0 is an integer part and a fraction f / 2^s; multiplying the
// fraction by 10^9 pushes out the next nine digits at the top, exactly, so digits are made only
// as far as a rounding looks. An integral double is at most 2^1024, which repeated division by
// 10^9 turns into digits.
#include "editing/real/exact_decimal.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "editing/real/decimal_conversion.hpp"
#include "editing/real/single_bits.hpp"

namespace fixedtext::detail {
namespace {

constexpr std::uint32_t group_base = 1000000000u;
constexpr int group_digits = 9;
// f * 10^9 stays below 2^64 while f has at most this many bits.
constexpr int short_fraction_bits = 34;
// 2^1024 needs 33 words of 32 bits; 2^1074 as well for the fraction.
constexpr int integer_words = 34;
// An odd single significand m < 2^24 times 2^-s has the digits of m * 5^s, at most 23 of them
// while s <= 22 (2^24 * 5^22 < 10^23); times 2^s it stays below 2^64 (20 digits) while s <= 40.
constexpr std::int32_t most_exact_single_fraction_bits = 22;
constexpr std::int32_t most_exact_single_integer_shift = 40;

void write_digits(char* out, std::uint64_t v, int count) {
    for (int i = count - 1; i >= 0; --i, v /= 10) out[i] = static_cast<char>('0' + v % 10);
}

bool rounds_up(rounding_mode mode, bool negative, char discarded, bool rest_nonzero, bool last_odd) {
    const bool exact = discarded == '0' && !rest_nonzero;
    switch (mode) {
        case rounding_mode::compatible: return discarded >= '5';
        case rounding_mode::nearest: return discarded > '5' || (discarded == '5' && (rest_nonzero || last_odd));
        case rounding_mode::up: return !negative && !exact;
        case rounding_mode::down: return negative && !exact;
        case rounding_mode::zero: return false;
    }
    return false;
}

}  // namespace

exact_digits::exact_digits(float value) {
    const single_parts parts(value);
    negative_ = parts.negative();
    const std::uint32_t significand = parts.significand();
    if (significand == 0) {
        zero_ = true;
        return;
    }
    const std::int32_t binary_exponent = parts.binary_exponent();
    const int trailing = std::countr_zero(significand);
    const std::int32_t odd_exponent = binary_exponent + trailing;
    if (odd_exponent >= -most_exact_single_fraction_bits && odd_exponent <= most_exact_single_integer_shift) {
        // The exact value has at most 23 significant digits, so it is its own 23-digit form.
        expand(significand >> trailing, odd_exponent);
        return;
    }
    const decimal_significand decimal = round_to_significant_digits(significand, binary_exponent);
    count_ = significant_digits;
    while (decimal.digits[count_ - 1] == '0') --count_;
    std::memcpy(digits_, decimal.digits, static_cast<std::size_t>(count_));
    exponent_ = decimal.exponent;
}

exact_digits::exact_digits(double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    negative_ = (bits >> 63) != 0;
    const auto biased_exponent = static_cast<std::int32_t>((bits >> 52) & 0x7FFu);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased_exponent == 0 && fraction == 0) {
        zero_ = true;
        return;
    }
    const std::uint64_t significand = biased_exponent == 0 ? fraction : (fraction | (std::uint64_t{1} << 52));
    const int trailing = std::countr_zero(significand);
    expand(significand >> trailing, (biased_exponent == 0 ? -1074 : biased_exponent - 1075) + trailing);
}

void exact_digits::expand(std::uint64_t m, std::int32_t e2) {
    if (e2 >= 0 && e2 + static_cast<std::int32_t>(std::bit_width(m)) <= 64) {
        const std::uint64_t integer = m << e2;
        count_ = decimal_digit_count(integer);
        write_digits(digits_, integer, count_);
        exponent_ = count_;
        return;
    }
    if (e2 >= 0) {
        // Up to 2^1024: split into groups of nine digits, least significant first.
        std::uint32_t words[integer_words] = {};
        const int word = e2 / 32;
        const int shift = e2 % 32;
        words[word] = static_cast<std::uint32_t>(m << shift);
        words[word + 1] = static_cast<std::uint32_t>((m << shift) >> 32);
        if (shift > 0) words[word + 2] = static_cast<std::uint32_t>(m >> (64 - shift));
        int used = word + 3;
        while (used > 0 && words[used - 1] == 0) --used;
        std::uint32_t groups[integer_words + 2];
        int group_count = 0;
        while (used > 0) {
            std::uint64_t remainder = 0;
            for (int i = used - 1; i >= 0; --i) {
                const std::uint64_t current = (remainder << 32) | words[i];
                words[i] = static_cast<std::uint32_t>(current / group_base);
                remainder = current % group_base;
            }
            while (used > 0 && words[used - 1] == 0) --used;
            groups[group_count++] = static_cast<std::uint32_t>(remainder);
        }
        for (int g = group_count - 1; g >= 0; --g) emit_group(groups[g]);
        exponent_ = count_;
        return;
    }

    const std::int32_t s = -e2;
    const std::uint64_t integer = s < 64 ? m >> s : 0;
    if (integer != 0) {
        count_ = decimal_digit_count(integer);
        write_digits(digits_, integer, count_);
        exponent_ = count_;
    }
    exact_ = false;  // m is odd, so the fraction is not 0
    if (s <= short_fraction_bits) {
        small_fraction_ = m & ((std::uint64_t{1} << s) - 1);
        fraction_bits_ = s;
    } else {
        fraction_words_ = (s + 31) / 32;
        const int shift = 32 * fraction_words_ - s;  // 0 to 31; m < 2^53 then fills three words
        const std::uint64_t f = s < 64 ? (m & ((std::uint64_t{1} << s) - 1)) : m;
        std::fill(fraction_, fraction_ + fraction_words_, 0u);
        fraction_[0] = static_cast<std::uint32_t>(f << shift);
        fraction_[1] = static_cast<std::uint32_t>((f << shift) >> 32);
        if (shift > 0 && fraction_words_ > 2) fraction_[2] = static_cast<std::uint32_t>(f >> (64 - shift));
        fraction_low_ = 0;
        while (fraction_[fraction_low_] == 0) ++fraction_low_;
    }
}

void exact_digits::emit_group(std::uint32_t group) {
    if (count_ == 0) {
        // Still before the first significant digit: the leading zeros only move the exponent.
        if (group == 0) {
            exponent_ -= group_digits;
            return;
        }
        const int count = decimal_digit_count(group);
        exponent_ -= group_digits - count;
        write_digits(digits_, group, count);
        count_ = count;
        return;
    }
    write_digits(digits_ + count_, group, group_digits);
    count_ += group_digits;
}

void exact_digits::next_fraction_group() {
    if (fraction_bits_ > 0) {
        const std::uint64_t t = small_fraction_ * group_base;
        small_fraction_ = t & ((std::uint64_t{1} << fraction_bits_) - 1);
        emit_group(static_cast<std::uint32_t>(t >> fraction_bits_));
        exact_ = small_fraction_ == 0;
        return;
    }
    std::uint64_t carry = 0;
    for (int i = fraction_low_; i < fraction_words_; ++i) {
        const std::uint64_t product = std::uint64_t{fraction_[i]} * group_base + carry;
        fraction_[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    while (fraction_low_ < fraction_words_ && fraction_[fraction_low_] == 0) ++fraction_low_;
    emit_group(static_cast<std::uint32_t>(carry));
    exact_ = fraction_low_ == fraction_words_;
}

void exact_digits::ensure(std::int32_t count) {
    while (!exact_ && count_ < count && count_ <= most_source_digits - group_digits) next_fraction_group();
}

void exact_digits::round_to_significant(std::int32_t significant, rounding_mode mode, rounded_decimal& out) {
    if (zero_) {
        out.count = 0;
        out.exponent = 0;
        return;
    }
    ensure(1);
    round_at_place(significant - exponent_, mode, out);
}

void exact_digits::round_at_place(std::int32_t place, rounding_mode mode, rounded_decimal& out) {
    out.count = 0;
    out.exponent = 0;
    if (zero_) return;
    // Before the first significant digit is known the magnitude is below 10^exponent_; once that
    // is below a tenth of the unit, nothing reaches the kept places.
    while (count_ == 0 && !exact_ && std::int64_t{exponent_} + place >= 0) next_fraction_group();
    const std::int64_t kept = count_ == 0 ? -1 : std::int64_t{exponent_} + place;
    if (kept >= 0) ensure(static_cast<std::int32_t>(std::min<std::int64_t>(kept + 1, most_source_digits)));

    char discarded = '0';
    bool rest_nonzero = true;  // kept < 0: a nonzero magnitude below a tenth of the unit
    bool last_odd = false;
    if (kept >= 0) {
        discarded = kept < count_ ? digits_[kept] : '0';
        rest_nonzero = !exact_;
        for (std::int64_t i = kept + 1; i < count_ && !rest_nonzero; ++i) rest_nonzero = digits_[i] != '0';
        last_odd = kept >= 1 && kept <= count_ && ((digits_[kept - 1] - '0') & 1) != 0;
    }
    const bool up = rounds_up(mode, negative_, discarded, rest_nonzero, last_odd);
    const auto copied = static_cast<std::int32_t>(std::clamp<std::int64_t>(kept, 0, count_));
    if (!up) {
        if (copied == 0) return;
        std::memcpy(out.digits, digits_, static_cast<std::size_t>(copied));
        out.count = copied;
        out.exponent = exponent_;
        return;
    }
    if (copied == 0) {
        out.digits[0] = '1';
        out.count = 1;
        out.exponent = 1 - place;
        return;
    }
    // Rounding up needs a nonzero discarded part, so the kept places are all among the digits.
    std::memcpy(out.digits, digits_, static_cast<std::size_t>(copied));
    out.count = copied;
    out.exponent = exponent_;
    std::int32_t i = copied - 1;
    while (i >= 0 && out.digits[i] == '9') --i;
    if (i >= 0) {
        ++out.digits[i];
        out.count = i + 1;
    } else {
        out.digits[0] = '1';
        out.count = 1;
        ++out.exponent;
    }
}

}  // namespace fixedtext::detail
