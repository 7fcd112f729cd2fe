// SPDX-License-Identifier: MIT
// The compact route of real editing, tried first: the common shapes of E, D, ES, EN and G without
// Ee, rounded halfway away from zero, of zero and the magnitudes in [2^-34, 2^34)
// (detail/compact_reals.hpp). One editor per form, width and decimals, chosen through a table made
// at compile time, so that the layout is all constants. What an editor declines (0), and every
// other field, goes the general way (quick, then exact), which writes the same fields.
#include <array>
#include <cstring>
#include <utility>

#include "fixedtext/detail/compact_reals.hpp"
#include "fixedtext/detail/digit_tables.hpp"
#include "fixedtext/detail/real_routes.hpp"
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
        return 0;
    } else {
        if (W < bare + (sign != 0 ? 1 : 0)) return 0;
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
std::size_t exponent_shape(char* out, Real value, compact_marks marks) {
    const compact_value v = detail::compact_value_of(value);
    std::uint64_t digits = 0;
    std::int32_t x = 0;
    if (v.m != 0) {
        std::int32_t exponent = 0;
        if (!round_significant<Real, Before + D>(v, digits, exponent)) return 0;
        x = exponent + 1 - Before;
    }
    return place_exponent_form<Before, W, D>(out, digits, x, sign_of(v, marks), marks);
}

// EN: one to three digits before the point, an exponent that is a multiple of 3.
template <typename Real, std::int32_t W, std::int32_t D>
std::size_t engineering_shape(char* out, Real value, compact_marks marks) {
    const compact_value v = detail::compact_value_of(value);
    std::uint64_t digits = 0;
    std::int32_t x = 0;
    if (v.m != 0) {
        if (!detail::in_compact_domain(v)) return 0;
        const std::int32_t exponent = detail::compact_exponent(v);
        // Offset to make the division a floor: the domain's exponents lie above -12.
        x = (exponent + 12) / 3 * 3 - 12;
        if (!detail::round_compactly<single<Real>, D + 3>(v, exponent, D - x, digits)) return 0;
        // A carry to 1000 is 1 with the exponent up by 3.
        if (digits == power_of_ten(D + 3)) {
            digits = power_of_ten(D);
            x += 3;
        }
    }
    const std::uint64_t lead = digits / power_of_ten(D);
    const std::int32_t before = 1 + (lead >= 10 ? 1 : 0) + (lead >= 100 ? 1 : 0);
    const char sign = sign_of(v, marks);
    if (W < D + 5 + before + (sign != 0 ? 1 : 0)) return 0;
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
std::size_t general_shape(char* out, Real value, compact_marks marks) {
    const compact_value v = detail::compact_value_of(value);
    static_assert(D <= most_general_digits);
    constexpr std::int32_t fixed_width = W - 4;
    const char sign = sign_of(v, marks);
    const std::int32_t sign_width = sign != 0 ? 1 : 0;
    if (v.m == 0) {
        // 0 with D - 1 decimals.
        const std::int32_t needed = sign_width + D;
        if (fixed_width < needed) return 0;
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
    if (!round_significant<Real, D>(v, digits, exponent)) return 0;
    const std::int32_t q = exponent + 1;
    if (q < 0 || q > D) return place_exponent_form<0, W, D>(out, digits, q, sign, marks);
    // The digits are those of the fixed part too: rounded at its last decimal, D - q. After a
    // carry the value is 10^exponent, whose rounding one place further left is itself.
    const std::int32_t needed = sign_width + D + 1;
    if (fixed_width < needed) return 0;
    char chars[16] = {};
    put_digits<D>(chars + D, digits);
    detail::compact_wide word = 0;
    std::memcpy(&word, chars, 16);
    const detail::compact_wide integer_part = word & ((detail::compact_wide{1} << (8 * q)) - 1);
    word = integer_part | (detail::compact_wide{static_cast<unsigned char>(marks.point)} << (8 * q)) |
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

template <typename Real>
using compact_editor = std::size_t (*)(char*, Real, compact_marks);

// The shapes: four families, w - d from 5 to 12, d from 1 to 17.
enum class compact_family : std::uint8_t { exponent, scientific, engineering, general };
constexpr std::uint32_t family_count = 4;
constexpr std::int32_t least_spare = 5;  // w - d: E0.d's point and exponent part
constexpr std::uint32_t spare_count = 8;
constexpr std::uint32_t decimals_count = detail::most_compact_digits;
constexpr std::uint32_t shapes_per_family = spare_count * decimals_count;
constexpr std::uint32_t compact_shapes = family_count * shapes_per_family;
// EN shows up to three digits more than its decimals.
constexpr std::int32_t most_engineering_decimals = detail::most_compact_digits - 3;

template <typename Real, std::uint32_t Shape>
constexpr compact_editor<Real> compact_editor_of() {
    constexpr auto family = static_cast<compact_family>(Shape / shapes_per_family);
    constexpr std::int32_t d = 1 + static_cast<std::int32_t>(Shape % decimals_count);
    constexpr std::int32_t w = d + least_spare + static_cast<std::int32_t>(Shape % shapes_per_family / decimals_count);
    if constexpr (family == compact_family::exponent) return &exponent_shape<Real, 0, w, d>;
    if constexpr (family == compact_family::scientific) {
        if constexpr (d + 1 > detail::most_compact_digits)
            return nullptr;
        else
            return &exponent_shape<Real, 1, w, d>;
    }
    if constexpr (family == compact_family::engineering) {
        if constexpr (d > most_engineering_decimals)
            return nullptr;
        else
            return &engineering_shape<Real, w, d>;
    }
    if constexpr (family == compact_family::general) {
        if constexpr (d > most_general_digits)
            return nullptr;
        else
            return &general_shape<Real, w, d>;
    }
    return nullptr;
}

template <typename Real, std::uint32_t... Shape>
constexpr std::array<compact_editor<Real>, sizeof...(Shape)> compact_table(
    std::integer_sequence<std::uint32_t, Shape...>) {
    return {compact_editor_of<Real, Shape>()...};
}

template <typename Real>
constexpr std::array<compact_editor<Real>, compact_shapes> compact_editors =
    compact_table<Real>(std::make_integer_sequence<std::uint32_t, compact_shapes>{});

// The table index of a field's shape, compact_shapes for a field the route does not take.
constexpr std::uint32_t compact_shape(const real_descriptor& descriptor, const edit_settings& settings) {
    if (descriptor.e >= 0 || settings.rounding != rounding_mode::compatible) {
        return compact_shapes;
    }
    std::uint32_t family = 0;
    switch (descriptor.form) {
        case real_form::exponent:
        case real_form::exponent_d:
            if (settings.scale != 0 && settings.scale != 1) return compact_shapes;
            family =
                static_cast<std::uint32_t>(settings.scale == 0 ? compact_family::exponent : compact_family::scientific);
            break;
        case real_form::scientific: family = static_cast<std::uint32_t>(compact_family::scientific); break;
        case real_form::engineering: family = static_cast<std::uint32_t>(compact_family::engineering); break;
        case real_form::general:
            if (settings.scale != 0) return compact_shapes;
            family = static_cast<std::uint32_t>(compact_family::general);
            break;
        case real_form::fixed: return compact_shapes;
    }
    const auto spare = static_cast<std::uint32_t>(descriptor.w - descriptor.d - least_spare);
    const auto decimals = static_cast<std::uint32_t>(descriptor.d - 1);
    if (spare >= spare_count || decimals >= decimals_count) return compact_shapes;
    return family * shapes_per_family + spare * decimals_count + decimals;
}

static_assert(compact_editors<float>[compact_shape({real_form::exponent, 12, 5, -1}, {})] ==
              &exponent_shape<float, 0, 12, 5>);
static_assert(compact_editors<double>[compact_shape({real_form::scientific, 24, 16, -1}, {})] ==
              &exponent_shape<double, 1, 24, 16>);
static_assert(compact_editors<double>[compact_shape({real_form::engineering, 15, 6, -1}, {})] ==
              &engineering_shape<double, 15, 6>);
static_assert(compact_editors<float>[compact_shape({real_form::general, 14, 6, -1}, {})] ==
              &general_shape<float, 14, 6>);

// 0: the general way must edit this field.
template <typename Real>
[[gnu::always_inline]] inline std::size_t edit_compactly(char* out, Real value, const real_descriptor& descriptor,
                                                         const edit_settings& settings) {
    const std::uint32_t shape = compact_shape(descriptor, settings);
    if (shape >= compact_shapes) return 0;
    const compact_editor<Real> editor = compact_editors<Real>[shape];
    if (editor == nullptr) return 0;
    const compact_marks marks{descriptor.form == real_form::exponent_d ? 'D' : 'E',
                              settings.sign == sign_mode::plus ? '+' : '\0',
                              settings.decimal == decimal_symbol::comma ? ',' : '.'};
    return editor(out, value, marks);
}

#else

template <typename Real>
std::size_t edit_compactly(char*, Real, const real_descriptor&, const edit_settings&) {
    return 0;
}

#endif  // __SIZEOF_INT128__

template <typename Real>
std::size_t edit_real_value(char* out, Real value, const real_descriptor& descriptor, const edit_settings& settings) {
    if (const std::size_t length = edit_compactly(out, value, descriptor, settings); length != 0) [[likely]] {
        return length;
    }
    return detail::edit_real_by_routes(out, value, descriptor, settings);
}

}  // namespace

std::size_t detail::edit_real_compactly(char* out, float value, const real_descriptor& descriptor,
                                        const edit_settings& settings) {
    return edit_compactly(out, value, descriptor, settings);
}

std::size_t detail::edit_real_compactly(char* out, double value, const real_descriptor& descriptor,
                                        const edit_settings& settings) {
    return edit_compactly(out, value, descriptor, settings);
}

std::size_t edit_real(char* out, float value, const real_descriptor& descriptor, const edit_settings& settings) {
    return edit_real_value(out, value, descriptor, settings);
}

std::size_t edit_real(char* out, double value, const real_descriptor& descriptor, const edit_settings& settings) {
    return edit_real_value(out, value, descriptor, settings);
}

}  // namespace fixedtext
