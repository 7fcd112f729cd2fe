// SPDX-License-Identifier: MIT
// F editing: the exact value of a single rounded to d decimals, halfway away from zero, in a field
// of w characters. Three routes give the same fields at different costs: the short fields of the
// programs by one editor per width and decimals, values below 2^64 with few decimals in 64-bit
// arithmetic, and everything else through 23 exactly rounded significant digits.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "editing/digit_tables.hpp"
#include "editing/digit_writing.hpp"
#include "editing/real/decimal_conversion.hpp"
#include "editing/real/fixed_routes.hpp"
#include "editing/real/nonfinite_fields.hpp"
#include "editing/real/single_bits.hpp"
#include "failure/contract.hpp"
#include "fixedtext/field_editing.hpp"

namespace fixedtext {
namespace {

using detail::fill;
using detail::powers_of_ten;
using detail::single_parts;
using detail::spare_places;
using detail::zero_before_point;

constexpr std::string_view fixed_contract = "F editing needs a width of at least 1 and no negative decimals";

// significand * 10^d / 2^shift, rounded to an integer with halfway going up: `scaled` is the
// product, shift is at least 1.
constexpr std::uint64_t round_scaled(std::uint64_t scaled, int shift) {
    return (scaled >> shift) + ((scaled >> (shift - 1)) & 1u);
}

// ---------------------------------------------------------------------------------------------
// The compact route: the common fields, F9.1 to F25.7 of values from 2^-40 to below 10^(8-d). The
// value times 10^d, rounded, is one integer below 10^8, whose digits go out in pairs; w and d are
// template arguments, so nothing is checked or looked up by them per field.

constexpr std::uint32_t compact_limit = static_cast<std::uint32_t>(powers_of_ten[8]);  // eight digits
constexpr std::int32_t compact_narrowest = 9;  // eight digits and the point fit without a sign
constexpr std::int32_t compact_widest = 25;
constexpr std::int32_t compact_most_decimals = 7;     // at least one digit place before the point
constexpr std::int32_t compact_least_exponent = -63;  // the shift stays below 64 bits

// The field of rounded / 10^D, rounded < 10^8. W and D are known when the instance is chosen, so
// the decimals are split off by a constant and written in pairs, and only the narrowest field
// checks for overflow.
template <std::int32_t W, std::int32_t D>
[[gnu::always_inline]] inline void place_by_pairs(char* out, bool negative, std::uint32_t rounded) {
    static_assert(W >= compact_narrowest && W <= compact_widest && D >= 1 && D <= compact_most_decimals);
    constexpr auto scale = static_cast<std::uint32_t>(powers_of_ten[static_cast<std::size_t>(D)]);
    const std::uint32_t integer = rounded / scale;
    fill(out, W, ' ');
    char* p = out + W - D;
    detail::write_digits_backward(p + D, rounded - integer * scale, D);
    *--p = '.';
    // The digits before the point, "0" for none.
    const bool integral = integer != 0;
    p = detail::write_whole_number_backward(p, integer);
    // At most eight digits, the point and a sign need ten columns: only the narrowest field can
    // run out of room, and then only for a sign.
    if constexpr (W < 10) {
        if (p == out) {
            if (!negative) return;
            if (integral) {
                fill(out, W, '*');
            } else {
                *p = '-';  // the zero before the point makes way for the sign
            }
            return;
        }
    }
    p[-1] = negative ? '-' : ' ';
}

// False, writing nothing, outside the route. The rounding is the 64-bit route's, on the whole
// value at once. An infinity or a NaN has the largest exponent and so is declined too.
template <std::int32_t W, std::int32_t D>
[[gnu::always_inline]] inline bool edit_compactly(char* out, single_parts v) {
    const std::int32_t exponent = v.binary_exponent();
    if (static_cast<std::uint32_t>(exponent - compact_least_exponent) >=
        static_cast<std::uint32_t>(-compact_least_exponent)) {
        return false;
    }
    // Below 2^24 * 10^7 < 2^48, so adding half of the last place cannot carry out.
    const std::uint64_t scaled = std::uint64_t{v.significand()} * powers_of_ten[static_cast<std::size_t>(D)];
    const int shift = -exponent;
    const std::uint64_t rounded = (scaled + (std::uint64_t{1} << (shift - 1))) >> shift;
    if (rounded >= compact_limit) return false;
    place_by_pairs<W, D>(out, v.negative(), static_cast<std::uint32_t>(rounded));
    return true;
}

// ---------------------------------------------------------------------------------------------
// The 64-bit route: the integer part and the d decimals rounded exactly in 64-bit arithmetic,
// halfway going up. That equals rounding through 23 significant digits first. An integral value
// has at most 20 digits, all among the 23. A value with a fraction is below 2^24, so some of the
// 23 digits lie below the last decimal, and the pre-rounding could only matter for a value less
// than 10^(e+d-23)/2 below a halfway point (a < 10^e); but a nonzero distance to a halfway point
// is a multiple of 2^binary_exponent, which is the larger for any d <= 15.

// The fraction times 10^d stays below 2^61 while d is at most this.
constexpr std::int32_t most_decimals_in_64_bits = 11;
constexpr int word_bits = 64;
// The significand shifted by up to this much stays below 2^64.
constexpr std::int32_t greatest_exponent_in_64_bits = word_bits - detail::single_precision;

bool fits_64_bits(single_parts v, std::int32_t d) {
    return d <= most_decimals_in_64_bits && v.binary_exponent() <= greatest_exponent_in_64_bits;
}

// The field of integer_part + decimals / 10^d, decimals < 10^d.
void place_parts(char* out, std::int32_t w, std::int32_t d, bool negative, std::uint64_t integer_part,
                 std::uint64_t decimals) {
    const int before = integer_part == 0 ? 0 : detail::decimal_digit_count(integer_part);
    const std::int64_t spare = spare_places(before, w, d, negative);
    if (spare < 0) {
        fill(out, w, '*');
        return;
    }
    char* p = out + w - d;
    detail::write_digits_backward_narrowed(p + d, decimals, d);
    *--p = '.';
    detail::write_digits_backward_narrowed(p, integer_part, before);
    p -= before;
    if (zero_before_point(before, spare)) *--p = '0';
    if (negative) *--p = '-';
    fill(out, p - out, ' ');
}

void edit_in_64_bits(char* out, single_parts v, std::int32_t w, std::int32_t d) {
    std::uint64_t integer_part = 0;
    std::uint64_t decimals = 0;  // the d decimals as an integer below 10^d
    if (v.binary_exponent() >= 0) {
        integer_part = std::uint64_t{v.significand()} << v.binary_exponent();
    } else if (v.binary_exponent() > -word_bits) {
        const int shift = -v.binary_exponent();
        std::uint64_t fraction = v.significand();
        if (shift < detail::single_precision) {
            integer_part = fraction >> shift;
            fraction &= (std::uint64_t{1} << shift) - 1;
        }
        decimals = round_scaled(fraction * powers_of_ten[static_cast<std::size_t>(d)], shift);  // < 2^61
        if (decimals == powers_of_ten[static_cast<std::size_t>(d)]) {
            decimals = 0;
            ++integer_part;
        }
    }
    // else: below 2^-63, so the fraction times 10^d over 2^shift, below 2^61 / 2^64, rounds to 0 (and
    // the shift would not be defined).
    place_parts(out, w, d, v.negative(), integer_part, decimals);
}

// ---------------------------------------------------------------------------------------------
// The exact route: the exact value rounded to 23 significant digits, then to d decimals with
// halfway going up. (Without decimals, a magnitude below 1 thus gives 0 below one half and 1 from
// one half on, as it must.)

// The rounded value times 10^d is an integer R whose digits are `significant` followed by
// `trailing_zeros` zeros (R = 0 has no digits). Copies R's digit places [from, to).
void copy_places(char* out, const char* significant, std::int64_t significant_count, std::int64_t from,
                 std::int64_t to) {
    if (from < significant_count) {
        const std::int64_t end = std::min(to, significant_count);
        std::memcpy(out, significant + from, static_cast<std::size_t>(end - from));
        out += end - from;
        from = end;
    }
    fill(out, to - from, '0');
}

void place_significant(char* out, std::int32_t w, std::int32_t d, bool negative, const char* significant,
                       std::int64_t significant_count, std::int64_t trailing_zeros) {
    const std::int64_t total = significant_count == 0 ? 0 : significant_count + trailing_zeros;
    const std::int64_t before = std::max<std::int64_t>(0, total - d);
    const std::int64_t spare = spare_places(before, w, d, negative);
    if (spare < 0) {
        fill(out, w, '*');
        return;
    }
    const bool zero = zero_before_point(before, spare);
    const std::int64_t blanks = spare - (zero ? 1 : 0);
    char* p = out;
    fill(p, blanks, ' ');
    p += blanks;
    if (negative) *p++ = '-';
    if (zero) *p++ = '0';
    copy_places(p, significant, significant_count, 0, before);
    p += before;
    *p++ = '.';
    if (total >= d) {
        copy_places(p, significant, significant_count, before, total);
    } else {
        fill(p, d - total, '0');
        copy_places(p + (d - total), significant, significant_count, 0, total);
    }
}

void edit_exact(char* out, single_parts v, std::int32_t w, std::int32_t d) {
    const detail::decimal_significand decimal =
        detail::round_to_significant_digits(v.significand(), v.binary_exponent());

    // The value times 10^d has this many digits before its units point.
    const std::int64_t integer_places = std::int64_t{decimal.exponent} + d;
    char kept[detail::significant_digits];
    const char* significant = kept;
    std::int64_t significant_count = 0;
    std::int64_t trailing_zeros = 0;
    if (v.significand() == 0 || integer_places < 0) {
        // Nothing reaches the last decimal place.
    } else if (integer_places >= detail::significant_digits) {
        significant = decimal.digits;
        significant_count = detail::significant_digits;
        trailing_zeros = integer_places - detail::significant_digits;
    } else if (integer_places == 0) {
        if (decimal.digits[0] >= '5') {
            kept[0] = '1';
            significant_count = 1;
        }
    } else {
        std::memcpy(kept, decimal.digits, static_cast<std::size_t>(integer_places));
        significant_count = integer_places;
        if (decimal.digits[integer_places] >= '5') {
            std::int64_t i = integer_places - 1;
            while (i >= 0 && kept[i] == '9') kept[i--] = '0';
            if (i >= 0) {
                ++kept[i];
            } else {
                kept[0] = '1';
                significant_count = 1;
                trailing_zeros = integer_places;
            }
        }
    }
    place_significant(out, w, d, v.negative(), significant, significant_count, trailing_zeros);
}

// ---------------------------------------------------------------------------------------------

// Every finite value the compact route does not take: the 64-bit route where it can, else the exact one.
void edit_finite_apart(char* out, single_parts v, std::int32_t w, std::int32_t d) {
    // A magnitude of at least 10^k has k + 1 digits before the point or more, whatever the
    // rounding; so the field cannot hold it, and its digits need not be found.
    const std::int64_t room = detail::room_before_point(w, d, v.negative());
    if (room < 0 ||
        (room <= detail::largest_exact_power_of_ten &&
         static_cast<double>(v.magnitude()) >= detail::exact_powers_of_ten[static_cast<std::size_t>(room)])) {
        fill(out, w, '*');
        return;
    }
    if (fits_64_bits(v, d)) {
        edit_in_64_bits(out, v, w, d);
    } else {
        edit_exact(out, v, w, d);
    }
}

// Every field that the compact route declines, out of line so that the common fields stay short.
[[gnu::noinline]] void edit_declined(char* out, float value, std::int32_t w, std::int32_t d) {
    const single_parts v(value);
    if (!v.finite()) {
        detail::write_nonfinite_field(out, w, v.is_nan(), v.negative(), sign_mode::suppress);
        return;
    }
    edit_finite_apart(out, v, w, d);
}

// ---------------------------------------------------------------------------------------------
// One editor per shape of the compact route, chosen by w and d through a table made at compile time:
// each has its width and decimals as constants and does no range checks of its own.

template <std::int32_t W, std::int32_t D>
void edit_compact(char* out, float value) {
    if (edit_compactly<W, D>(out, single_parts(value))) return;
    edit_declined(out, value, W, D);
}

// The compact route alone, for edit_fixed_by.
template <std::int32_t W, std::int32_t D>
bool edit_compact_only(char* out, single_parts v) {
    return edit_compactly<W, D>(out, v);
}

constexpr std::uint32_t compact_width_count = compact_widest - compact_narrowest + 1;
constexpr std::uint32_t compact_shapes = compact_width_count * compact_most_decimals;

// The table index of Fw.d among the compact route's shapes, compact_shapes outside them.
constexpr std::uint32_t compact_shape(std::int32_t w, std::int32_t d) {
    const auto width_index = static_cast<std::uint32_t>(w - compact_narrowest);
    const auto decimals_index = static_cast<std::uint32_t>(d - 1);
    return width_index < compact_width_count && decimals_index < compact_most_decimals
               ? width_index * compact_most_decimals + decimals_index
               : compact_shapes;
}

struct compact_entry {
    template <std::int32_t W, std::int32_t D>
    static constexpr auto of() {
        return &edit_compact<W, D>;
    }
};
struct compact_only_entry {
    template <std::int32_t W, std::int32_t D>
    static constexpr auto of() {
        return &edit_compact_only<W, D>;
    }
};

template <typename Entry, std::uint32_t... Shape>
constexpr auto shape_table(std::integer_sequence<std::uint32_t, Shape...>) {
    return std::array{Entry::template of<compact_narrowest + static_cast<std::int32_t>(Shape / compact_most_decimals),
                                         1 + static_cast<std::int32_t>(Shape % compact_most_decimals)>()...};
}

constexpr auto compact_editors =
    shape_table<compact_entry>(std::make_integer_sequence<std::uint32_t, compact_shapes>{});
constexpr auto compact_only_editors =
    shape_table<compact_only_entry>(std::make_integer_sequence<std::uint32_t, compact_shapes>{});
static_assert(compact_editors[compact_shape(12, 6)] == &edit_compact<12, 6>);
static_assert(compact_editors[compact_shape(25, 7)] == &edit_compact<25, 7>);

}  // namespace

void edit_fixed(char* out, float value, std::int32_t w, std::int32_t d) {
    const std::uint32_t shape = compact_shape(w, d);
    if (shape < compact_shapes) [[likely]] {
        compact_editors[shape](out, value);
        return;
    }
    detail::expects(w >= 1 && d >= 0, fixed_contract);
    edit_declined(out, value, w, d);
}

namespace detail {

fixed_editor fixed_editor_for(std::int32_t w, std::int32_t d) {
    const std::uint32_t shape = compact_shape(w, d);
    return shape < compact_shapes ? compact_editors[shape] : nullptr;
}

bool edit_fixed_by(fixed_route route, char* out, float value, std::int32_t w, std::int32_t d) {
    expects(w >= 1 && d >= 0, fixed_contract);
    const single_parts v(value);
    if (!v.finite()) return false;
    switch (route) {
        case fixed_route::compact: {
            const std::uint32_t shape = compact_shape(w, d);
            return shape < compact_shapes && compact_only_editors[shape](out, v);
        }
        case fixed_route::bits_64:
            if (!fits_64_bits(v, d)) return false;
            edit_in_64_bits(out, v, w, d);
            return true;
        case fixed_route::exact: edit_exact(out, v, w, d); return true;
    }
    unreachable("edit_fixed_by: a route that fixed_route does not name");
}

}  // namespace detail

}  // namespace fixedtext
