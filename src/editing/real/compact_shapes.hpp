// SPDX-License-Identifier: MIT
// The shape editors of the compact route of real editing (compact_real_editing.cpp): one per form,
// width and decimals, so that the layout is all constants. Each row of the table (a form) is built
// in a source file of its own (made from compact_row_shapes.cpp.in), which keeps each build short.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "editing/digit_tables.hpp"
#include "editing/real/compact_reals.hpp"
#include "editing/real/real_field_editors.hpp"
#include "fixedtext/edit_settings.hpp"

namespace fixedtext::detail::compact {

#ifdef __SIZEOF_INT128__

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
        std::memcpy(end, &digit_pairs[static_cast<std::size_t>(n % 100) * 2], 2);
        n /= 100;
    }
    if constexpr (Count % 2 != 0) end[-1] = static_cast<char>('0' + n % 10);
}

// The letter, the sign and two digits; the domain keeps |x| below 100.
[[gnu::always_inline]] inline void put_exponent(char* out, char letter, std::int32_t x) {
    const auto magnitude = static_cast<std::size_t>(x < 0 ? -x : x);
    const char chars[4] = {letter, choose(x < 0, '-', '+'), digit_pairs[2 * magnitude], digit_pairs[2 * magnitude + 1]};
    std::memcpy(out, chars, 4);
}

// The digits rounded to N significant ones and floor(log10) of the rounded magnitude. False for
// a value outside the domain or a single too near halfway.
template <typename Real, std::int32_t N>
[[gnu::always_inline]] inline bool round_significant(const compact_value& v, std::uint64_t& digits,
                                                     std::int32_t& exponent) {
    static_assert(N >= 1 && N <= most_compact_digits);
    if (!in_compact_domain(v)) return false;
    exponent = compact_exponent(v);
    if (!round_compactly<single<Real>, N>(v, exponent, N - 1 - exponent, digits)) return false;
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
        return declined;
    } else {
        if (W < bare + (sign != 0 ? 1 : 0)) return declined;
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
    const compact_value v = compact_value_of(value);
    std::uint64_t digits = 0;
    std::int32_t x = 0;
    if (v.m != 0) {
        std::int32_t exponent = 0;
        if (!round_significant<Real, Before + D>(v, digits, exponent)) return declined;
        x = exponent + 1 - Before;
    }
    return place_exponent_form<Before, W, D>(out, digits, x, sign_of(v, marks), marks);
}

// EN: one to three digits before the point, an exponent that is a multiple of 3.
template <typename Real, std::int32_t W, std::int32_t D>
[[gnu::always_inline]] inline std::size_t engineering_shape(char* out, Real value, compact_marks marks) {
    const compact_value v = compact_value_of(value);
    std::uint64_t digits = 0;
    std::int32_t x = 0;
    if (v.m != 0) {
        if (!in_compact_domain(v)) return declined;
        const std::int32_t exponent = compact_exponent(v);
        // Offset to make the division a floor: the domain's exponents lie above -12.
        x = (exponent + 12) / 3 * 3 - 12;
        if (!round_compactly<single<Real>, D + 3>(v, exponent, D - x, digits)) return declined;
        // A carry to 1000 is 1 with the exponent up by 3.
        if (digits == power_of_ten(D + 3)) {
            digits = power_of_ten(D);
            x += 3;
        }
    }
    const std::uint64_t lead = digits / power_of_ten(D);
    const std::int32_t before = 1 + (lead >= 10 ? 1 : 0) + (lead >= 100 ? 1 : 0);
    const char sign = sign_of(v, marks);
    if (W < D + 5 + before + (sign != 0 ? 1 : 0)) return declined;
    constexpr std::int32_t point = W - 5 - D;
    std::memset(out, ' ', W);
    put_exponent(out + W - 4, 'E', x);
    put_digits<D>(out + W - 4, digits - lead * power_of_ten(D));
    out[point] = marks.point;
    char* p = out + point;
    if constexpr (point >= 4) {
        // Three places before the point at once; the sign, or a blank, over the leading zero.
        p[-3] = choose(before == 3, static_cast<char>('0' + lead / 100), ' ');
        std::memcpy(p - 2, &digit_pairs[static_cast<std::size_t>(lead % 100) * 2], 2);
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
    const compact_value v = compact_value_of(value);
    static_assert(D <= most_general_digits);
    constexpr std::int32_t fixed_width = W - 4;
    const char sign = sign_of(v, marks);
    const std::int32_t sign_width = sign != 0 ? 1 : 0;
    if (v.m == 0) {
        // 0 with D - 1 decimals.
        const std::int32_t needed = sign_width + D;
        if (fixed_width < needed) return declined;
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
    if (!round_significant<Real, D>(v, digits, exponent)) return declined;
    const std::int32_t q = exponent + 1;
    if (q < 0 || q > D) return place_exponent_form<0, W, D>(out, digits, q, sign, marks);
    // The digits are those of the fixed part too: rounded at its last decimal, D - q. After a
    // carry the value is 10^exponent, whose rounding one place further left is itself.
    const std::int32_t needed = sign_width + D + 1;
    if (fixed_width < needed) return declined;
    char chars[16] = {};
    put_digits<D>(chars + D, digits);
    uint128 word = 0;
    std::memcpy(&word, chars, 16);
    const uint128 integer_part = word & ((uint128{1} << (8 * q)) - 1);
    word = integer_part | (uint128{static_cast<unsigned char>(marks.point)} << (8 * q)) | ((word - integer_part) << 8);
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
constexpr std::uint32_t decimals_count = most_compact_digits;
constexpr std::uint32_t shapes_per_row = spare_count * decimals_count;
// EN shows up to three digits more than its decimals.
constexpr std::int32_t most_engineering_decimals = most_compact_digits - 3;

template <typename Real>
using fallback = real_fallback<Real>;

template <typename Real>
using compact_row_editors = std::array<real_field_editor<Real>, shapes_per_row>;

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
    if (length != declined) [[likely]]
        return length;
    return next(out, value, descriptor, settings);
}

template <typename Real, compact_row Row, std::uint32_t Shape>
constexpr real_field_editor<Real> compact_editor_of() {
    constexpr std::int32_t d = 1 + static_cast<std::int32_t>(Shape % decimals_count);
    constexpr std::int32_t w = d + least_spare + static_cast<std::int32_t>(Shape / decimals_count);
    constexpr bool taken = Row == compact_row::exponent || Row == compact_row::exponent_d ? true
                           : Row == compact_row::scientific || Row == compact_row::scientific_d
                               ? d + 1 <= most_compact_digits
                           : Row == compact_row::engineering ? d <= most_engineering_decimals
                           : Row == compact_row::general     ? d <= most_general_digits
                                                             : false;
    if constexpr (taken) {
        return &shape_editor<Real, Row, w, d>;
    } else {
        return &hand_on<Real>;
    }
}

template <typename Real, compact_row Row, std::uint32_t... Shape>
constexpr compact_row_editors<Real> compact_table(std::integer_sequence<std::uint32_t, Shape...>) {
    return {compact_editor_of<Real, Row, Shape>()...};
}

// One row's editors, [w - d - 5][d - 1].
template <typename Real, compact_row Row>
constexpr compact_row_editors<Real> compact_row_table() {
    return compact_table<Real, Row>(std::make_integer_sequence<std::uint32_t, shapes_per_row>{});
}

// A row's editors, defined for each row but none in its own source file (made from
// compact_row_shapes.cpp.in).
template <typename Real, compact_row Row>
struct row_editors {
    static const compact_row_editors<Real> editors;
};

#endif  // __SIZEOF_INT128__

}  // namespace fixedtext::detail::compact
