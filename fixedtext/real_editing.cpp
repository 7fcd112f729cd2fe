// SPDX-License-Identifier: MIT
#include "fixedtext/real_editing.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "fixedtext/detail/exact_decimal.hpp"
#include "fixedtext/field_editing.hpp"

namespace fixedtext {
namespace {

using detail::exact_digits;
using detail::rounded_decimal;

// 309 digits before the point of the largest double, one more for a carry.
constexpr std::int64_t most_integer_digits = 310;

void fill(char* out, std::int64_t count, char c) {
    if (count > 0) std::memset(out, c, static_cast<std::size_t>(count));
}

std::size_t asterisks(char* out, std::int32_t w) {
    // A field of width 0 that cannot be written at all still shows that it failed.
    const std::int32_t width = std::max(w, 1);
    fill(out, width, '*');
    return static_cast<std::size_t>(width);
}

// Writes places [from, from + count) of the rounded magnitude; places outside its digits are 0.
char* copy_places(char* out, const rounded_decimal& r, std::int64_t from, std::int64_t count) {
    if (count <= 0) return out;
    const std::int64_t end = from + count;
    const std::int64_t digits_from = std::clamp<std::int64_t>(from, 0, r.count);
    const std::int64_t digits_end = std::clamp<std::int64_t>(end, 0, r.count);
    const std::int64_t zeros_before = std::min(end, std::int64_t{0}) - from;
    fill(out, zeros_before, '0');
    out += std::max<std::int64_t>(zeros_before, 0);
    if (digits_end > digits_from) {
        std::memcpy(out, r.digits + digits_from, static_cast<std::size_t>(digits_end - digits_from));
        out += digits_end - digits_from;
    }
    const std::int64_t zeros_after = end - std::max(digits_end, std::max(from, std::int64_t{0}));
    fill(out, zeros_after, '0');
    return out + std::max<std::int64_t>(zeros_after, 0);
}

struct field_marks {
    char sign;   // '-', '+' or 0 for none
    char point;  // '.' or ','
};

std::int64_t sign_width(const field_marks& marks) { return marks.sign != 0 ? 1 : 0; }

// Lays out blanks, sign and the optional zero before the point for a field of `needed`
// characters without that zero. Returns the field's width, or 0 when it does not fit in w.
struct field_start {
    std::int64_t width;
    std::int64_t blanks;
    bool zero_before_point;
};

field_start start_field(std::int32_t w, std::int64_t needed, bool zero_possible) {
    if (w == 0) return {needed + (zero_possible ? 1 : 0), 0, zero_possible};
    if (needed > w) return {0, 0, false};
    // The zero before the point is written only when a blank can make way for it.
    const bool zero = zero_possible && w > needed;
    return {w, w - needed - (zero ? 1 : 0), zero};
}

char* write_start(char* out, const field_start& start, const field_marks& marks) {
    fill(out, start.blanks, ' ');
    out += start.blanks;
    if (marks.sign != 0) *out++ = marks.sign;
    if (start.zero_before_point) *out++ = '0';
    return out;
}

// F: r is the magnitude rounded at place d + k; the field shows r * 10^k with d decimals.
std::size_t place_fixed(char* out, std::int32_t w, std::int32_t d, std::int32_t k, const rounded_decimal& r,
                        const field_marks& marks) {
    const std::int64_t integer_places = r.count == 0 ? 0 : std::int64_t{r.exponent} + k;
    const std::int64_t before = std::max<std::int64_t>(0, integer_places);
    const std::int64_t needed = sign_width(marks) + before + 1 + d;
    const field_start start = start_field(w, needed, before == 0);
    if (start.width == 0) return 0;
    char* p = write_start(out, start, marks);
    p = copy_places(p, r, 0, before);
    *p++ = marks.point;
    copy_places(p, r, integer_places, d);
    return static_cast<std::size_t>(start.width);
}

// Digits of the mantissa: `before` places before the point (none: "0." with the zero as F writes
// it), then `zeros` zeros, then `after` places.
struct mantissa_layout {
    std::int64_t before;
    std::int64_t zeros;
    std::int64_t after;
};

struct exponent_part {
    std::int64_t value;
    char letter;     // E or D
    std::int32_t e;  // digits of Ee, -1 when none is written
};

// The exponent part's length, or 0 when the exponent needs more digits than the form allows.
std::int64_t exponent_width(const exponent_part& x) {
    const std::uint64_t magnitude = static_cast<std::uint64_t>(x.value < 0 ? -x.value : x.value);
    if (x.e < 0) return magnitude <= 999 ? 4 : 0;
    return detail::decimal_digit_count(magnitude) <= x.e ? std::int64_t{x.e} + 2 : 0;
}

void write_exponent(char* out, const exponent_part& x, std::int64_t width) {
    const std::uint64_t magnitude = static_cast<std::uint64_t>(x.value < 0 ? -x.value : x.value);
    const char sign = x.value < 0 ? '-' : '+';
    std::int64_t digits = width - 1;
    if (x.e >= 0 || magnitude <= 99) {
        *out++ = x.e >= 0 ? 'E' : x.letter;
        --digits;
    }
    *out++ = sign;
    std::uint64_t rest = magnitude;
    for (std::int64_t i = digits - 1; i >= 0; --i, rest /= 10) out[i] = static_cast<char>('0' + rest % 10);
}

std::size_t place_exponent_form(char* out, std::int32_t w, const rounded_decimal& r, const mantissa_layout& layout,
                                const exponent_part& x, const field_marks& marks) {
    const std::int64_t exponent_length = exponent_width(x);
    if (exponent_length == 0) return 0;
    const std::int64_t needed = sign_width(marks) + layout.before + 1 + layout.zeros + layout.after + exponent_length;
    const field_start start = start_field(w, needed, layout.before == 0);
    if (start.width == 0) return 0;
    char* p = write_start(out, start, marks);
    p = copy_places(p, r, 0, layout.before);
    *p++ = marks.point;
    fill(p, layout.zeros, '0');
    p += std::max<std::int64_t>(layout.zeros, 0);
    p = copy_places(p, r, layout.before, layout.after);
    write_exponent(p, x, exponent_length);
    return static_cast<std::size_t>(start.width);
}

std::size_t special_field(char* out, bool is_nan, bool negative, std::int32_t w, const edit_settings& settings) {
    if (w > 0) {
        const float special =
            is_nan ? std::numeric_limits<float>::quiet_NaN()
                   : (negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity());
        edit_fixed(out, special, w, 0);
        return static_cast<std::size_t>(w);
    }
    const char* text = is_nan ? "NaN" : negative ? "-Inf" : settings.sign == sign_mode::plus ? "+Inf" : "Inf";
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return length;
}

// E and D under the scale factor k: d + k significant digits for k <= 0 (k above -d), d + 1 for
// k > 0 (k below d + 2).
std::size_t edit_exponent(char* out, exact_digits& source, std::int32_t w, std::int32_t d, std::int32_t e, char letter,
                          const edit_settings& settings, const field_marks& marks) {
    const std::int32_t k = settings.scale;
    if (k <= 0 ? k <= -d : k >= d + 2) return 0;
    rounded_decimal r;
    if (source.is_zero()) {
        const mantissa_layout layout = k <= 0 ? mantissa_layout{0, -k, d + k} : mantissa_layout{1, 0, d - k + 1};
        return place_exponent_form(out, w, r, layout, {0, letter, e}, marks);
    }
    const std::int32_t significant = k <= 0 ? d + k : d + 1;
    source.round_to_significant(significant, settings.rounding, r);
    const mantissa_layout layout = k <= 0 ? mantissa_layout{0, -k, significant} : mantissa_layout{k, 0, d + 1 - k};
    return place_exponent_form(out, w, r, layout, {std::int64_t{r.exponent} - k, letter, e}, marks);
}

std::int32_t engineering_digits_before_point(std::int32_t q) { return ((q - 1) % 3 + 3) % 3 + 1; }

std::size_t edit_engineering(char* out, exact_digits& source, std::int32_t w, std::int32_t d, std::int32_t e,
                             const edit_settings& settings, const field_marks& marks) {
    rounded_decimal r;
    if (source.is_zero()) return place_exponent_form(out, w, r, {1, 0, d}, {0, 'E', e}, marks);
    const std::int32_t before = engineering_digits_before_point(source.exponent());
    source.round_to_significant(before + d, settings.rounding, r);
    // A carry to a new leading digit leaves 1 and zeros; 1000 becomes 1 with the exponent up by 3.
    const std::int32_t rounded_before = engineering_digits_before_point(r.exponent);
    return place_exponent_form(out, w, r, {rounded_before, 0, d}, {std::int64_t{r.exponent} - rounded_before, 'E', e},
                               marks);
}

std::size_t edit_general(char* out, exact_digits& source, std::int32_t w, std::int32_t d, std::int32_t e,
                         const edit_settings& settings, const field_marks& marks) {
    const std::int32_t trailing = e >= 0 ? e + 2 : 4;
    if (w > 0 && w <= trailing) return 0;
    const std::int32_t fixed_width = w > 0 ? w - trailing : 0;
    rounded_decimal r;
    std::int32_t decimals = d - 1;
    if (!source.is_zero()) {
        source.round_to_significant(d, settings.rounding, r);
        if (r.exponent < 0 || r.exponent > d) return edit_exponent(out, source, w, d, e, 'E', settings, marks);
        decimals = d - r.exponent;
        source.round_at_place(decimals, settings.rounding, r);
    }
    const std::size_t length = place_fixed(out, fixed_width, decimals, 0, r, marks);
    if (length == 0 || w == 0) return length;
    fill(out + length, trailing, ' ');
    return static_cast<std::size_t>(w);
}

template <typename Real>
std::size_t edit_real_value(char* out, Real value, const real_descriptor& descriptor, const edit_settings& settings) {
    const std::int32_t w = descriptor.w;
    if (!std::isfinite(value)) return special_field(out, std::isnan(value), std::signbit(value), w, settings);
    exact_digits source(value);
    const field_marks marks{source.negative()                  ? '-'
                            : settings.sign == sign_mode::plus ? '+'
                                                               : '\0',
                            settings.decimal == decimal_symbol::comma ? ',' : '.'};
    const std::int32_t d = descriptor.d;
    std::size_t length = 0;
    switch (descriptor.form) {
        case real_form::fixed: {
            rounded_decimal r;
            source.round_at_place(d + settings.scale, settings.rounding, r);
            length = place_fixed(out, w, d, settings.scale, r, marks);
            break;
        }
        case real_form::exponent:
        case real_form::exponent_d:
            length = edit_exponent(out, source, w, d, descriptor.e,
                                   descriptor.form == real_form::exponent_d ? 'D' : 'E', settings, marks);
            break;
        case real_form::scientific: {
            rounded_decimal r;
            if (!source.is_zero()) source.round_to_significant(d + 1, settings.rounding, r);
            const std::int64_t exponent = r.count == 0 ? 0 : std::int64_t{r.exponent} - 1;
            length = place_exponent_form(out, w, r, {1, 0, d}, {exponent, 'E', descriptor.e}, marks);
            break;
        }
        case real_form::engineering: length = edit_engineering(out, source, w, d, descriptor.e, settings, marks); break;
        case real_form::general: {
            const std::int32_t digits =
                d < 0 ? (sizeof(Real) == sizeof(float) ? general_digits_single : general_digits_double)
                      : std::max(d, 1);
            length = edit_general(out, source, w, digits, descriptor.e, settings, marks);
            break;
        }
    }
    return length != 0 ? length : asterisks(out, w);
}

}  // namespace

std::size_t real_field_room(const real_descriptor& descriptor, const edit_settings& settings) {
    if (descriptor.w > 0) return static_cast<std::size_t>(descriptor.w);
    // Sign, zero, the digits before the point of any double under the scale factor, the point,
    // the decimals (or G's significant digits), and an exponent part.
    const std::int64_t digits = std::max<std::int64_t>(descriptor.d, general_digits_double);
    const std::int64_t scale = settings.scale < 0 ? -std::int64_t{settings.scale} : settings.scale;
    return static_cast<std::size_t>(3 + most_integer_digits + scale + digits + std::max(descriptor.e, 3) + 2);
}

std::size_t edit_real(char* out, float value, const real_descriptor& descriptor, const edit_settings& settings) {
    return edit_real_value(out, value, descriptor, settings);
}

std::size_t edit_real(char* out, double value, const real_descriptor& descriptor, const edit_settings& settings) {
    return edit_real_value(out, value, descriptor, settings);
}

}  // namespace fixedtext
