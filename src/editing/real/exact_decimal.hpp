// SPDX-License-Identifier: MIT
// Exact decimal digits of a real magnitude, rounded once at a chosen place under a rounding mode.
// A double is expanded from its exact value, only as far as the rounding needs; a single starts
// from its 23-significant-digit form (correctly rounded, ties to even; places beyond the 23rd
// are 0), so that every real descriptor sees a single as fixed editing always has.
// Everything lives in scratch room of fixed size: no allocation.
#pragma once

#include <cstdint>

#include "editing/digit_writing.hpp"
#include "fixedtext/edit_settings.hpp"

namespace fixedtext::detail {

// A double's exact value has at most 767 significant digits, and at most 309 before the point
// with 52 after it; a generated group of nine digits can overshoot by eight.
inline constexpr std::int32_t most_source_digits = 800;

// value = 0.D1 D2 ... Dcount * 10^exponent, D1 not 0; every place beyond the count is 0.
// count == 0 is the value 0 (exponent 0).
struct rounded_decimal {
    std::int32_t count = 0;
    std::int32_t exponent = 0;
    char digits[most_source_digits];
};

// The digits of one finite magnitude. The sign only steers the directed rounding modes.
class exact_digits {
public:
    exact_digits(double value);
    exact_digits(float value);

    bool negative() const { return negative_; }
    bool is_zero() const { return zero_; }
    // q with 10^(q-1) <= magnitude < 10^q (0 for zero).
    std::int32_t exponent() {
        ensure(1);
        return exponent_;
    }

    // The magnitude rounded to a whole number of units 10^-place (place may be negative).
    void round_at_place(std::int32_t place, rounding_mode mode, rounded_decimal& out);
    // The magnitude rounded to `significant` >= 1 significant digits.
    void round_to_significant(std::int32_t significant, rounding_mode mode, rounded_decimal& out);

private:
    void expand(std::uint64_t m, std::int32_t e2);  // the exact digits of m * 2^e2, m odd
    void ensure(std::int32_t count);                // generates digits until count exist or none are left
    void next_fraction_group();
    void emit_group(std::uint32_t group);

    bool negative_ = false;
    bool zero_ = false;
    bool exact_ = true;  // a single's 23-digit form is complete; a double is until it runs out
    std::int32_t exponent_ = 0;
    std::int32_t count_ = 0;
    char digits_[most_source_digits + 16];

    // What is left of a double's fraction: f / 2^(32 * fraction_words_), least significant word
    // first, words below fraction_low_ all zero. A short fraction lives in small_fraction_ over
    // fraction_bits_ bits instead.
    std::uint32_t fraction_[36];
    std::int32_t fraction_words_ = 0;
    std::int32_t fraction_low_ = 0;
    std::uint64_t small_fraction_ = 0;
    std::int32_t fraction_bits_ = 0;  // > 0: the short form is in use
};

}  // namespace fixedtext::detail
