// SPDX-License-Identifier: MIT
// The compact route of F editing for doubles. A normal double is m * 2^(b - 1075) with m below
// 2^53, so v * 10^d is m * 5^d over (or times) a power of two: one exact 128-bit product whose
// bits below the shift are the exact remainder, and rounding under any mode is decided from it.
// Per shape an editor with w and d as constants writes the common fields straight through; the
// rest (other modes, a field filled to its first column, shapes narrower than d + 3) go through
// one general placer, and what lies outside the route to the other routes.
#include "editing/real/compact_fixed_double.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "editing/digit_tables.hpp"
#include "editing/digit_writing.hpp"
#include "editing/real/fixed_routes.hpp"
#include "editing/real/real_routes.hpp"
#include "editing/real/significant_digits.hpp"
#include "editing/real/wide_product.hpp"

namespace fixedtext {
namespace {

using detail::compact_fixed_most_decimals;
using detail::compact_fixed_widest;
using fixed_double_fallback = detail::real_fallback<double>;

#ifdef __SIZEOF_INT128__
using wide = detail::uint128;

constexpr int fraction_bits = 52;
constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
constexpr std::int32_t exponent_offset = 1075;  // v = m * 2^(biased exponent - 1075)
constexpr int wide_bits = 128;
// Left shifts of the product up to this many bits stay exact in 128 bits.
constexpr int most_left_shift = 53;

constexpr std::uint64_t power_of_five(std::int32_t d) {
    std::uint64_t p = 1;
    for (std::int32_t i = 0; i < d; ++i) p *= 5;
    return p;
}
// The product m * 5^d stays below 2^74: with half of a unit of any shift up to 127 added, or
// shifted left by most_left_shift, it still fits in 128 bits.
static_assert(std::bit_width(power_of_five(compact_fixed_most_decimals)) + fraction_bits + 1 + most_left_shift <
              wide_bits);

constexpr wide wide_power_of_ten(std::int32_t n) {
    wide p = 1;
    for (std::int32_t i = 0; i < n; ++i) p *= 10;
    return p;
}

// The product over 2^shift (1 <= shift <= 127), rounded under mode on the signed value.
wide round_shifted(wide product, int shift, rounding_mode mode, bool negative) {
    const wide half = wide{1} << (shift - 1);
    if (mode == rounding_mode::compatible) return (product + half) >> shift;
    const wide whole = product >> shift;
    const wide rest = product - (whole << shift);
    using detail::fraction_class;
    const fraction_class fraction = rest == 0      ? fraction_class::zero
                                    : rest < half  ? fraction_class::below_half
                                    : rest == half ? fraction_class::half
                                                   : fraction_class::above_half;
    return whole + (detail::rounds_up(mode, negative, fraction, static_cast<std::uint64_t>(whole)) ? 1 : 0);
}

// v * 10^d = m * 5^d * 2^-shift for a normal v.
[[gnu::always_inline]] inline int shift_of(std::uint64_t bits, std::int32_t d) {
    return exponent_offset - d - static_cast<std::int32_t>((bits >> fraction_bits) & 0x7FFu);
}

[[gnu::always_inline]] inline wide product_of(std::uint64_t bits, std::uint64_t five_power) {
    return wide{(bits & fraction_mask) | (std::uint64_t{1} << fraction_bits)} * five_power;
}

constexpr bool shifts_right(int shift) {
    return static_cast<std::uint32_t>(shift - 1) < static_cast<std::uint32_t>(wide_bits - 1);
}

constexpr auto powers_of_five = [] {
    std::array<std::uint64_t, compact_fixed_most_decimals + 1> powers{};
    for (std::size_t d = 0; d < powers.size(); ++d) powers[d] = power_of_five(static_cast<std::int32_t>(d));
    return powers;
}();

// v * 10^d rounded under mode, exactly; false outside the domain: below 2^(-75 - d), subnormal,
// or at 2^(106 - d) and above, infinite or NaN. Zero is in it.
bool scale_exactly(std::uint64_t bits, std::int32_t d, rounding_mode mode, wide& scaled) {
    const int shift = shift_of(bits, d);
    const std::uint64_t five_power = powers_of_five[static_cast<std::size_t>(d)];
    if (shifts_right(shift)) {
        scaled = round_shifted(product_of(bits, five_power), shift, mode, (bits >> 63) != 0);
        return true;
    }
    if (shift <= 0 && shift >= -most_left_shift) {
        scaled = product_of(bits, five_power) << -shift;
        return true;
    }
    if ((bits << 1) == 0) {
        scaled = 0;
        return true;
    }
    return false;
}

constexpr wide sixty_four_bit_digits_limit = wide_power_of_ten(detail::most_quick_digits);

// Any field Fw.d of `scaled` units of 10^-d: asterisks when it does not fit; declined for more
// than 19 digits in a field that could hold them.
[[gnu::noinline]] std::size_t place_any(char* out, std::int32_t w, std::int32_t d, bool negative, wide scaled,
                                        char point) {
    const std::int64_t room = detail::room_before_point(w, d, negative);
    if (scaled >= sixty_four_bit_digits_limit) {
        if (room + d > detail::most_quick_digits) return detail::declined;
        detail::fill(out, w, '*');
        return static_cast<std::size_t>(w);
    }
    const auto units = static_cast<std::uint64_t>(scaled);
    const std::uint64_t unit = detail::powers_of_ten[static_cast<std::size_t>(d)];
    const std::uint64_t integer = units / unit;
    const int before = integer == 0 ? 0 : detail::decimal_digit_count(integer);
    const std::int64_t spare = detail::spare_places(before, w, d, negative);
    if (spare < 0) {
        detail::fill(out, w, '*');
        return static_cast<std::size_t>(w);
    }
    char* p = out + w - d;
    detail::write_digits_backward_narrowed(p + d, units - integer * unit, d);
    *--p = point;
    detail::write_digits_backward_narrowed(p, integer, before);
    p -= before;
    if (detail::zero_before_point(before, spare)) *--p = '0';
    if (negative) *--p = '-';
    detail::fill(out, p - out, ' ');
    return static_cast<std::size_t>(w);
}

// Fewer than W - 1 digits (and at most 19) leave a column for the sign.
template <std::int32_t W>
constexpr wide short_limit = wide_power_of_ten(std::min(W - 2, detail::most_quick_digits));

// Fw.d with w >= d + 3 of fewer than w - 1 digits: the digits, the zero before the point when
// there is no integer digit, and the sign or a blank all fit, so nothing is checked.
template <std::int32_t W, std::int32_t D>
[[gnu::always_inline]] inline void place_short(char* out, bool negative, std::uint64_t scaled, char point) {
    constexpr std::uint64_t unit = detail::powers_of_ten[static_cast<std::size_t>(D)];
    const std::uint64_t integer = scaled / unit;
    std::memset(out, ' ', W);
    char* p = out + W - D;
    detail::write_digits_backward(p + D, scaled - integer * unit, D);
    *--p = point;
    p = detail::write_whole_number_backward(p, integer);
    // Always stored: a branch on the sign would be mispredicted for mixed signs.
    p[-1] = static_cast<char>(' ' + (negative ? '-' - ' ' : 0));
}

constexpr char point_of(const edit_settings& settings) { return settings.decimal == decimal_symbol::comma ? ',' : '.'; }

// Every field that the shape's straight path leaves (other modes, values beyond a right shift,
// zero, fields that need their width checked), for all shapes in one function.
[[gnu::noinline]] std::size_t edit_compact_apart(char* out, double value, const real_descriptor& descriptor,
                                                 const edit_settings& settings, fixed_double_fallback fallback) {
    const std::int32_t w = descriptor.w;
    const std::int32_t d = descriptor.d;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    wide scaled = 0;
    if (scale_exactly(bits, d, settings.rounding, scaled)) {
        const std::size_t length = place_any(out, w, d, (bits >> 63) != 0, scaled, point_of(settings));
        if (length != detail::declined) return length;
    }
    return fallback(out, value, descriptor, settings);
}

// The common fields straight through, without calls (so without saving registers); the rest by
// edit_compact_apart.
template <std::int32_t W, std::int32_t D>
std::size_t edit_compact(char* out, double value, const real_descriptor& descriptor, const edit_settings& settings,
                         fixed_double_fallback fallback) {
    static_assert(W >= 1 && W <= compact_fixed_widest && D >= 0 && D <= compact_fixed_most_decimals);
    if constexpr (W >= D + 3) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const int shift = shift_of(bits, D);
        if (settings.rounding == rounding_mode::compatible && shifts_right(shift)) [[likely]] {
            constexpr std::uint64_t five_power = power_of_five(D);
            const wide scaled = (product_of(bits, five_power) + (wide{1} << (shift - 1))) >> shift;
            const bool negative = (bits >> 63) != 0;
            if (scaled < short_limit<W>) [[likely]] {
                place_short<W, D>(out, negative, static_cast<std::uint64_t>(scaled), point_of(settings));
                return W;
            }
            // W - 1 - negative digits are the most the field holds.
            if constexpr (W - 1 <= detail::most_quick_digits) {
                constexpr wide positive_limit = wide_power_of_ten(W - 1);
                if (scaled >= (negative ? positive_limit / 10 : positive_limit)) {
                    std::memset(out, '*', W);
                    return W;
                }
            }
        }
    }
    return edit_compact_apart(out, value, descriptor, settings, fallback);
}

template <std::uint32_t... Shape>
constexpr std::array<detail::fixed_double_editor, sizeof...(Shape)> editor_table(
    std::integer_sequence<std::uint32_t, Shape...>) {
    return {&edit_compact<1 + static_cast<std::int32_t>(Shape / detail::compact_fixed_decimal_counts),
                          static_cast<std::int32_t>(Shape % detail::compact_fixed_decimal_counts)>...};
}

constexpr auto editors = editor_table(std::make_integer_sequence<std::uint32_t, detail::compact_fixed_shapes>{});
static_assert(editors[detail::compact_fixed_shape(30, 6)] == &edit_compact<30, 6>);
static_assert(editors[detail::compact_fixed_shape(40, 9)] == &edit_compact<40, 9>);
static_assert(detail::compact_fixed_shape(41, 0) == detail::compact_fixed_shapes &&
              detail::compact_fixed_shape(12, 10) == detail::compact_fixed_shapes &&
              detail::compact_fixed_shape(0, 0) == detail::compact_fixed_shapes &&
              detail::compact_fixed_shape(12, -1) == detail::compact_fixed_shapes);
#endif

}  // namespace

#ifdef __SIZEOF_INT128__
const std::array<detail::fixed_double_editor, detail::compact_fixed_shapes> detail::compact_fixed_editors = editors;
#endif

std::size_t detail::edit_fixed_compactly(char* out, double value, std::int32_t w, std::int32_t d,
                                         const edit_settings& settings) {
    const fixed_double_editor editor = compact_fixed_editor_for(w, d, settings);
    return editor != nullptr ? editor(out, value, {real_form::fixed, w, d, -1}, settings, write_nothing<double>) : 0;
}

}  // namespace fixedtext
