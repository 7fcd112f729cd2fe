// SPDX-License-Identifier: MIT
// The compact route of real editing, tried first: the common shapes of E, D, ES, EN and G without
// Ee, rounded halfway away from zero, of zero and the magnitudes in [2^-34, 2^34)
// (editing/real/compact_reals.hpp). One editor per form, width and decimals, chosen through a table made
// at compile time, so that the layout is all constants. What an editor declines, and every
// other field, goes the general way (quick, then exact), which writes the same fields.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "editing/digit_tables.hpp"
#include "editing/real/compact_fixed_double.hpp"
#include "editing/real/compact_reals.hpp"
#include "editing/real/real_routes.hpp"
#include "fixedtext/real_editing.hpp"

namespace fixedtext {
namespace {

#ifdef __SIZEOF_INT128__
using detail::compact_value;
using detail::powers_of_ten;

struct compact_marks {
    char letter;  // E or D
    char plus;    // '+' under SP, else 0
    char point;   // '.' or ','
};

// Arithmetic, not a branch: the signs of a run of values are a coin toss.
[[gnu::always_inline]] inline char choose(bool first, char yes, char no) {
    return static_cast<char>(no + static_cast<int>(first) * (yes - no));
}

// The sign's character, 0 for none.
[[gnu::always_inline]] inline char sign_of(compact_value v, compact_marks marks) {
    return choose(v.negative, '-', marks.plus);
}

template <typename Real>
constexpr bool single = sizeof(Real) == sizeof(float);

constexpr std::uint64_t power_of_ten(std::int32_t n) { return powers_of_ten[static_cast<std::size_t>(n)]; }

// The last Count digits of n, zeros in front, ending just before end.
template <std::int32_t Count>
[[gnu::always_inline]] inline void put_digits(char* end, std::uint64_t n) {
    for (std::int32_t i = 0; i < Count / 2; ++i) {
        end -= 2;
        std::memcpy(end, &detail::digit_pairs[static_cast<std::size_t>(n % 100) * 2], 2);
        n /= 100;
    }
    if constexpr (Count % 2 != 0) end[-1] = static_cast<char>('0' + n % 10);
}

// The letter, the sign and two digits; the domain keeps |x| below 100.
[[gnu::always_inline]] inline void put_exponent(char* out, char letter, std::int32_t x) {
    const auto magnitude = static_cast<std::size_t>(x < 0 ? -x : x);
    const char chars[4] = {letter, choose(x < 0, '-', '+'), detail::digit_pairs[2 * magnitude],
                           detail::digit_pairs[2 * magnitude + 1]};
    std::memcpy(out, chars, 4);
}

// The digits rounded to N significant ones and floor(log10) of the rounded magnitude. False for
// a value outside the domain or a single too near halfway.
template <typename Real, std::int32_t N>
[[gnu::always_inline]] inline bool round_significant(const compact_value& v, std::uint64_t& digits,
                                                     std::int32_t& exponent) {
    static_assert(N >= 1 && N <= detail::most_compact_digits);
    if (!detail::in_compact_domain(v)) return false;
    exponent = detail::compact_exponent(v);
    if (!detail::round_compactly<single<Real>, N>(v, exponent, N - 1 - exponent, digits)) return false;
    // A carry to a new leading digit: 1 and zeros, one place up.
    if (digits == power_of_ten(N)) {
        digits = power_of_ten(N - 1);
        ++exponent;
    }
    return true;
}

// Before (0 or 1) digits before the point, D after it, the exponent x: [blanks][sign][0].ddd
// E+xx or [blanks][sign]d.ddd E+xx, the zero written only where a blank makes way for it.
template <std::int32_t Before, std::int32_t W, std::int32_t D>
[[gnu::always_inline]] inline std::size_t place_exponent_form(char* out, std::uint64_t digits, std::int32_t x,
                                                              char sign, const compact_marks& marks) {
    constexpr std::int32_t bare = Before + D + 5;  // digits, point and exponent part
    constexpr std::int32_t end = W - 4;
    constexpr std::int32_t point = end - D - 1;
    if constexpr (W < bare) {
        return detail::declined;
    } else {
        if (W < bare + (sign != 0 ? 1 : 0)) return detail::declined;
        const char sign_or_blank = choose(sign != 0, sign, ' ');
        std::memset(out, ' ', W);
        put_exponent(out + end, marks.letter, x);
        if constexpr (Before == 1) {
            const std::uint64_t lead = digits / power_of_ten(D);
            put_digits<D>(out + end, digits - lead * power_of_ten(D));
            out[point - 1] = static_cast<char>('0' + lead);
            if constexpr (W > bare) out[point - 2] = sign_or_blank;
        } else {
            put_digits<D>(out + end, digits);
            if constexpr (W > bare + 1) {
                out[point - 1] = '0';
                out[point - 2] = sign_or_blank;
            } else if constexpr (W == bare + 1) {
                out[point - 1] = choose(sign != 0, sign, '0');
            }
        }
        out[point] = marks.point;
        return W;
    }
}

// E and D under k = 0 (Before 0) or 1, and ES (Before 1): Before + D significant digits.
template <typename Real, std::int32_t Before, std::int32_t W, std::int32_t D>
[[gnu::always_inline]] inline std::size_t exponent_shape(char* out, Real value, compact_marks marks) {
    const compact_value v = detail::compact_value_of(value);
    std::uint64_t digits = 0;
    std::int32_t x = 0;
    if (v.m != 0) {
        std::int32_t exponent = 0;
        if (!round_significant<Real, Before + D>(v, digits, exponent)) return detail::declined;
        x = exponent + 1 - Before;
    }
    return place_exponent_form<Before, W, D>(out, digits, x, sign_of(v, marks), marks);
}

// EN: one to three digits before the point, an exponent that is a multiple of 3.
template <typename Real, std::int32_t W, std::int32_t D>
[[gnu::always_inline]] inline std::size_t engineering_shape(char* out, Real value, compact_marks marks) {
    const compact_value v = detail::compact_value_of(value);
    std::uint64_t digits = 0;
    std::int32_t x = 0;
    if (v.m != 0) {
        if (!detail::in_compact_domain(v)) return detail::declined;
        const std::int32_t exponent = detail::compact_exponent(v);
        // Offset to make the division a floor: the domain's exponents lie above -12.
        x = (exponent + 12) / 3 * 3 - 12;
        if (!detail::round_compactly<single<Real>, D + 3>(v, exponent, D - x, digits)) return detail::declined;
        // A carry to 1000 is 1 with the exponent up by 3.
        if (digits == power_of_ten(D + 3)) {
            digits = power_of_ten(D);
            x += 3;
        }
    }
    const std::uint64_t lead = digits / power_of_ten(D);
    const std::int32_t before = 1 + (lead >= 10 ? 1 : 0) + (lead >= 100 ? 1 : 0);
    const char sign = sign_of(v, marks);
    if (W < D + 5 + before + (sign != 0 ? 1 : 0)) return detail::declined;
    constexpr std::int32_t point = W - 5 - D;
    std::memset(out, ' ', W);
    put_exponent(out + W - 4, 'E', x);
    put_digits<D>(out + W - 4, digits - lead * power_of_ten(D));
    out[point] = marks.point;
    char* p = out + point;
    if constexpr (point >= 4) {
        // Three places before the point at once; the sign, or a blank, over the leading zero.
        p[-3] = choose(before == 3, static_cast<char>('0' + lead / 100), ' ');
        std::memcpy(p - 2, &detail::digit_pairs[static_cast<std::size_t>(lead % 100) * 2], 2);
        p[-1 - before] = choose(sign != 0, sign, ' ');
    } else {
        std::uint64_t rest = lead;
        for (std::int32_t i = 1; i <= before; ++i, rest /= 10) p[-i] = static_cast<char>('0' + rest % 10);
        if (sign != 0) p[-1 - before] = sign;
    }
    return W;
}

// G with D significant digits under k = 0: F(W - 4).(D - q) and four blanks for a rounded
// magnitude in [0.1, 10^D) (q digits before the point), else E W.D.
inline constexpr std::int32_t most_general_digits = 15;  // the digits and the point in one 16-byte word

template <typename Real, std::int32_t W, std::int32_t D>
[[gnu::always_inline]] inline std::size_t general_shape(char* out, Real value, compact_marks marks) {
    const compact_value v = detail::compact_value_of(value);
    static_assert(D <= most_general_digits);
    constexpr std::int32_t fixed_width = W - 4;
    const char sign = sign_of(v, marks);
    const std::int32_t sign_width = sign != 0 ? 1 : 0;
    if (v.m == 0) {
        // 0 with D - 1 decimals.
        const std::int32_t needed = sign_width + D;
        if (fixed_width < needed) return detail::declined;
        const bool zero = fixed_width > needed;
        std::memset(out, ' ', W);
        std::memset(out + fixed_width - (D - 1), '0', D - 1);
        out[fixed_width - D] = marks.point;
        if (zero) out[fixed_width - D - 1] = '0';
        if (sign != 0) out[fixed_width - D - 1 - (zero ? 1 : 0)] = sign;
        return W;
    }
    std::uint64_t digits = 0;
    std::int32_t exponent = 0;
    if (!round_significant<Real, D>(v, digits, exponent)) return detail::declined;
    const std::int32_t q = exponent + 1;
    if (q < 0 || q > D) return place_exponent_form<0, W, D>(out, digits, q, sign, marks);
    // The digits are those of the fixed part too: rounded at its last decimal, D - q. After a
    // carry the value is 10^exponent, whose rounding one place further left is itself.
    const std::int32_t needed = sign_width + D + 1;
    if (fixed_width < needed) return detail::declined;
    char chars[16] = {};
    put_digits<D>(chars + D, digits);
    detail::uint128 word = 0;
    std::memcpy(&word, chars, 16);
    const detail::uint128 integer_part = word & ((detail::uint128{1} << (8 * q)) - 1);
    word = integer_part | (detail::uint128{static_cast<unsigned char>(marks.point)} << (8 * q)) |
           ((word - integer_part) << 8);
    std::memset(out, ' ', W);
    std::memcpy(out + fixed_width - D - 1, &word, D + 1);
    const bool zero = q == 0 && fixed_width > needed;
    if constexpr (fixed_width >= D + 3) {
        out[fixed_width - D - 2] = choose(zero, '0', ' ');
        out[fixed_width - D - 2 - (zero ? 1 : 0)] = choose(sign != 0, sign, ' ');
    } else {
        if (zero) out[fixed_width - D - 2] = '0';
        if (sign != 0) out[fixed_width - D - 2 - (zero ? 1 : 0)] = sign;
    }
    return W;
}

static_assert(std::endian::native == std::endian::little, "the fixed part's characters are moved as one word");

// The shapes: six rows (E, D, ES, ES with the letter D for D under 1P, EN, G) after a row of
// none, w - d from 5 to 12, d from 1 to 17.
enum class compact_row : std::uint8_t { none, exponent, exponent_d, scientific, scientific_d, engineering, general };
constexpr std::uint32_t row_count = 7;
constexpr std::int32_t least_spare = 5;  // w - d: E0.d's point and exponent part
constexpr std::uint32_t spare_count = 8;
constexpr std::uint32_t decimals_count = detail::most_compact_digits;
constexpr std::uint32_t shapes_per_row = spare_count * decimals_count;
constexpr std::uint32_t compact_shapes = row_count * shapes_per_row;
// EN shows up to three digits more than its decimals.
constexpr std::int32_t most_engineering_decimals = detail::most_compact_digits - 3;

template <typename Real>
using fallback = detail::real_fallback<Real>;

template <typename Real>
std::size_t hand_on(char* out, Real value, const real_descriptor& descriptor, const edit_settings& settings,
                    fallback<Real> next) {
    return next(out, value, descriptor, settings);
}

// One shape's editor: the field straight through, or the fallback for a value it declines.
template <typename Real, compact_row Row, std::int32_t W, std::int32_t D>
std::size_t shape_editor(char* out, Real value, const real_descriptor& descriptor, const edit_settings& settings,
                         fallback<Real> next) {
    constexpr char letter = Row == compact_row::exponent_d || Row == compact_row::scientific_d ? 'D' : 'E';
    const compact_marks marks{letter, settings.sign == sign_mode::plus ? '+' : '\0',
                              settings.decimal == decimal_symbol::comma ? ',' : '.'};
    std::size_t length = 0;
    if constexpr (Row == compact_row::exponent || Row == compact_row::exponent_d) {
        length = exponent_shape<Real, 0, W, D>(out, value, marks);
    } else if constexpr (Row == compact_row::scientific || Row == compact_row::scientific_d) {
        length = exponent_shape<Real, 1, W, D>(out, value, marks);
    } else if constexpr (Row == compact_row::engineering) {
        length = engineering_shape<Real, W, D>(out, value, marks);
    } else {
        length = general_shape<Real, W, D>(out, value, marks);
    }
    if (length != detail::declined) [[likely]]
        return length;
    return next(out, value, descriptor, settings);
}

template <typename Real, std::uint32_t Shape>
constexpr detail::real_field_editor<Real> compact_editor_of() {
    constexpr auto row = static_cast<compact_row>(Shape / shapes_per_row);
    constexpr std::int32_t d = 1 + static_cast<std::int32_t>(Shape % decimals_count);
    constexpr std::int32_t w = d + least_spare + static_cast<std::int32_t>(Shape % shapes_per_row / decimals_count);
    constexpr bool taken = row == compact_row::exponent || row == compact_row::exponent_d ? true
                           : row == compact_row::scientific || row == compact_row::scientific_d
                               ? d + 1 <= detail::most_compact_digits
                           : row == compact_row::engineering ? d <= most_engineering_decimals
                           : row == compact_row::general     ? d <= most_general_digits
                                                             : false;
    if constexpr (taken) {
        return &shape_editor<Real, row, w, d>;
    } else {
        return &hand_on<Real>;
    }
}

template <typename Real, std::uint32_t... Shape>
constexpr std::array<detail::real_field_editor<Real>, sizeof...(Shape)> compact_table(
    std::integer_sequence<std::uint32_t, Shape...>) {
    return {compact_editor_of<Real, Shape>()...};
}

template <typename Real>
constexpr std::array<detail::real_field_editor<Real>, compact_shapes> compact_editors =
    compact_table<Real>(std::make_integer_sequence<std::uint32_t, compact_shapes>{});

// The row of a form under k = 0, k = 1 and any other k: k acts on neither ES nor EN, and E and D
// under 1P show the digits of ES.
constexpr std::uint32_t scale_classes = 3;
constexpr std::array<compact_row, std::size_t{6}* scale_classes> rows_by_form = {
    compact_row::none,        compact_row::none,         compact_row::none,         // F
    compact_row::exponent,    compact_row::scientific,   compact_row::none,         // E
    compact_row::exponent_d,  compact_row::scientific_d, compact_row::none,         // D
    compact_row::scientific,  compact_row::scientific,   compact_row::scientific,   // ES
    compact_row::engineering, compact_row::engineering,  compact_row::engineering,  // EN
    compact_row::general,     compact_row::none,         compact_row::none,         // G
};

// The table index of a field's shape: an Ee or a rounding mode other than RC leave the row of
// none, as do w and d outside the table.
constexpr std::uint32_t compact_shape(const real_descriptor& descriptor, const edit_settings& settings) {
    const auto scale = std::min(static_cast<std::uint32_t>(settings.scale), scale_classes - 1);
    const bool plain = descriptor.e < 0 && settings.rounding == rounding_mode::compatible;
    const auto row = plain ? static_cast<std::uint32_t>(
                                 rows_by_form[static_cast<std::size_t>(descriptor.form) * scale_classes + scale])
                           : 0u;
    const auto spare = static_cast<std::uint32_t>(descriptor.w - descriptor.d - least_spare);
    const auto decimals = static_cast<std::uint32_t>(descriptor.d - 1);
    if (spare >= spare_count || decimals >= decimals_count) return 0;
    return row * shapes_per_row + spare * decimals_count + decimals;
}

static_assert(compact_editors<float>[compact_shape({real_form::exponent, 12, 5, -1}, {})] ==
              &shape_editor<float, compact_row::exponent, 12, 5>);
static_assert(compact_editors<float>[compact_shape({real_form::exponent_d, 12, 5, -1}, {1})] ==
              &shape_editor<float, compact_row::scientific_d, 12, 5>);
static_assert(compact_editors<double>[compact_shape({real_form::scientific, 24, 16, -1}, {-2})] ==
              &shape_editor<double, compact_row::scientific, 24, 16>);
static_assert(compact_editors<double>[compact_shape({real_form::engineering, 15, 6, -1}, {})] ==
              &shape_editor<double, compact_row::engineering, 15, 6>);
static_assert(compact_editors<float>[compact_shape({real_form::general, 14, 6, -1}, {})] ==
              &shape_editor<float, compact_row::general, 14, 6>);
static_assert(compact_shape({real_form::general, 14, 6, -1}, {1}) < shapes_per_row &&
              compact_shape({real_form::exponent, 12, 5, 2}, {}) < shapes_per_row &&
              compact_shape({real_form::exponent, 12, 5, -1}, {0, {}, {}, rounding_mode::up}) < shapes_per_row);

// The editor of a field: F of doubles by its own route, the rest from the table above.
template <typename Real>
[[gnu::always_inline]] inline detail::real_field_editor<Real> editor_for(const real_descriptor& descriptor,
                                                                         const edit_settings& settings) {
    if constexpr (!single<Real>) {
        if (descriptor.form == real_form::fixed) [[unlikely]] {
            const detail::fixed_double_editor editor =
                detail::compact_fixed_editor_for(descriptor.w, descriptor.d, settings);
            return editor != nullptr ? editor : &hand_on<Real>;
        }
    }
    return compact_editors<Real>[compact_shape(descriptor, settings)];
}

#else

template <typename Real>
std::size_t hand_on(char* out, Real value, const real_descriptor& descriptor, const edit_settings& settings,
                    detail::real_fallback<Real> next) {
    return next(out, value, descriptor, settings);
}

template <typename Real>
detail::real_field_editor<Real> editor_for(const real_descriptor&, const edit_settings&) {
    return &hand_on<Real>;
}

#endif  // __SIZEOF_INT128__

}  // namespace

detail::real_field_editor<float> detail::real_editor_for(const real_descriptor& descriptor,
                                                         const edit_settings& settings, float /*type*/) {
    return editor_for<float>(descriptor, settings);
}

detail::real_field_editor<double> detail::real_editor_for(const real_descriptor& descriptor,
                                                          const edit_settings& settings, double /*type*/) {
    return editor_for<double>(descriptor, settings);
}

template <typename Real>
std::size_t detail::edit_real_compactly(char* out, Real value, const real_descriptor& descriptor,
                                        const edit_settings& settings) {
    if (descriptor.form == real_form::fixed) return declined;
    return editor_for<Real>(descriptor, settings)(out, value, descriptor, settings, write_nothing<Real>);
}

template std::size_t detail::edit_real_compactly(char*, float, const real_descriptor&, const edit_settings&);
template std::size_t detail::edit_real_compactly(char*, double, const real_descriptor&, const edit_settings&);

std::size_t edit_real(char* out, float value, const real_descriptor& descriptor, const edit_settings& settings) {
    return editor_for<float>(descriptor, settings)(out, value, descriptor, settings, detail::general_real_route<float>);
}

std::size_t edit_real(char* out, double value, const real_descriptor& descriptor, const edit_settings& settings) {
    return editor_for<double>(descriptor, settings)(out, value, descriptor, settings,
                                                    detail::general_real_route<double>);
}

}  // namespace fixedtext
