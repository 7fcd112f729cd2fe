// SPDX-License-Identifier: MIT
// The fields of an IEEE single, named, and the parts of its value read from them.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace fixedtext::detail {

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == sizeof(std::uint32_t));

// Bits of the significand, the hidden one included: 24.
inline constexpr int single_precision = std::numeric_limits<float>::digits;
// Stored bits of the significand, below the exponent field: 23.
inline constexpr int single_fraction_bits = single_precision - 1;
inline constexpr std::uint32_t single_fraction_mask = (std::uint32_t{1} << single_fraction_bits) - 1;
inline constexpr std::uint32_t single_hidden_bit = std::uint32_t{1} << single_fraction_bits;
// The exponent field sits between the fraction and the sign bit; all ones marks an infinity or a NaN.
inline constexpr int single_sign_shift = 31;
inline constexpr std::uint32_t single_exponent_field_mask =
    (std::uint32_t{1} << (single_sign_shift - single_fraction_bits)) - 1;
inline constexpr std::int32_t single_exponent_bias = std::numeric_limits<float>::max_exponent - 1;  // 127
// A normal value is its significand times 2^(biased exponent - this); a subnormal (biased
// exponent 0) is scaled as if its biased exponent were 1.
inline constexpr std::int32_t single_scale_offset = single_exponent_bias + single_fraction_bits;  // 150

// The scales of the finite singles: 2^-149 for the subnormals, up to 2^104 for the largest.
inline constexpr std::int32_t least_binary_exponent = 1 - single_scale_offset;
inline constexpr std::int32_t greatest_binary_exponent =
    static_cast<std::int32_t>(single_exponent_field_mask) - 1 - single_scale_offset;
static_assert(least_binary_exponent == std::numeric_limits<float>::min_exponent - single_precision);
static_assert(greatest_binary_exponent == std::numeric_limits<float>::max_exponent - single_precision);

// The parts of one single, read from its bits. It is one word, so the routes pass it in a register;
// each part costs a shift or a mask where it is used.
class single_parts {
public:
    constexpr explicit single_parts(float value) : bits_(std::bit_cast<std::uint32_t>(value)) {}

    // The sign bit, so negative zero counts.
    constexpr bool negative() const { return (bits_ >> single_sign_shift) != 0; }
    // False for an infinity or a NaN.
    constexpr bool finite() const { return biased_exponent() != single_exponent_field_mask; }
    constexpr bool is_nan() const { return !finite() && fraction() != 0; }
    // Below 2^24; the hidden bit is set for a normal value.
    constexpr std::uint32_t significand() const { return fraction() | (normal() ? single_hidden_bit : 0); }
    // A finite magnitude is significand() * 2^binary_exponent().
    constexpr std::int32_t binary_exponent() const {
        return static_cast<std::int32_t>(normal() ? biased_exponent() : 1) - single_scale_offset;
    }
    // The value without its sign.
    constexpr float magnitude() const { return std::bit_cast<float>(bits_ & ~(std::uint32_t{1} << single_sign_shift)); }

private:
    constexpr std::uint32_t biased_exponent() const {
        return (bits_ >> single_fraction_bits) & single_exponent_field_mask;
    }
    constexpr std::uint32_t fraction() const { return bits_ & single_fraction_mask; }
    constexpr bool normal() const { return biased_exponent() != 0; }

    std::uint32_t bits_;
};

}  // namespace fixedtext::detail
