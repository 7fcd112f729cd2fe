// SPDX-License-Identifier: MIT
#include "fixedtext/real_editing.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "editing/digit_tables.hpp"
#include "editing/digit_writing.hpp"
#include "editing/real/exact_decimal.hpp"
#include "editing/real/nonfinite_fields.hpp"
#include "editing/real/real_routes.hpp"
#include "editing/real/significant_digits.hpp"
#include "fixedtext/field_editing.hpp"

namespace fixedtext {
namespace {

using detail::binary_magnitude;
using detail::exact_digits;
using detail::fill;
using detail::powers_of_ten;
using detail::rounded_decimal;

// 309 digits before the point of the largest double, one more for a carry.
constexpr std::int64_t most_integer_digits = 310;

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

// The length of a field the exact route laid out, or too_narrow when its value does not fit (the
// field is then asterisks).
using field_length = std::optional<std::size_t>;
inline constexpr std::nullopt_t too_narrow = std::nullopt;

// Lays out blanks, sign and the optional zero before the point for a field of `needed`
// characters without that zero. Its width is 0 when it does not fit in w.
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
field_length place_fixed(char* out, std::int32_t w, std::int32_t d, std::int32_t k, const rounded_decimal& r,
                         const field_marks& marks) {
    const std::int64_t integer_places = r.count == 0 ? 0 : std::int64_t{r.exponent} + k;
    const std::int64_t before = std::max<std::int64_t>(0, integer_places);
    const std::int64_t needed = sign_width(marks) + before + 1 + d;
    const field_start start = start_field(w, needed, before == 0);
    if (start.width == 0) return too_narrow;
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
    if (digits == 2) {
        std::memcpy(out, &detail::digit_pairs[static_cast<std::size_t>(2 * magnitude)], 2);
        return;
    }
    std::uint64_t rest = magnitude;
    for (std::int64_t i = digits - 1; i >= 0; --i, rest /= 10) out[i] = static_cast<char>('0' + rest % 10);
}

field_length place_exponent_form(char* out, std::int32_t w, const rounded_decimal& r, const mantissa_layout& layout,
                                 const exponent_part& x, const field_marks& marks) {
    const std::int64_t exponent_length = exponent_width(x);
    if (exponent_length == 0) return too_narrow;
    const std::int64_t needed = sign_width(marks) + layout.before + 1 + layout.zeros + layout.after + exponent_length;
    const field_start start = start_field(w, needed, layout.before == 0);
    if (start.width == 0) return too_narrow;
    char* p = write_start(out, start, marks);
    p = copy_places(p, r, 0, layout.before);
    *p++ = marks.point;
    fill(p, layout.zeros, '0');
    p += std::max<std::int64_t>(layout.zeros, 0);
    p = copy_places(p, r, layout.before, layout.after);
    write_exponent(p, x, exponent_length);
    return static_cast<std::size_t>(start.width);
}

// E and D under the scale factor k: d + k significant digits for k <= 0 (k above -d), d + 1 for
// k > 0 (k below d + 2).
field_length edit_exponent(char* out, exact_digits& source, std::int32_t w, std::int32_t d, std::int32_t e, char letter,
                           const edit_settings& settings, const field_marks& marks) {
    const std::int32_t k = settings.scale;
    if (k <= 0 ? k <= -d : k >= d + 2) return too_narrow;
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

field_length edit_engineering(char* out, exact_digits& source, std::int32_t w, std::int32_t d, std::int32_t e,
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

field_length edit_general(char* out, exact_digits& source, std::int32_t w, std::int32_t d, std::int32_t e,
                          const edit_settings& settings, const field_marks& marks) {
    const std::int32_t trailing = e >= 0 ? e + 2 : 4;
    if (w > 0 && w <= trailing) return too_narrow;
    const std::int32_t fixed_width = w > 0 ? w - trailing : 0;
    rounded_decimal r;
    std::int32_t decimals = d - 1;
    if (!source.is_zero()) {
        source.round_to_significant(d, settings.rounding, r);
        if (r.exponent < 0 || r.exponent > d) return edit_exponent(out, source, w, d, e, 'E', settings, marks);
        decimals = d - r.exponent;
        source.round_at_place(decimals, settings.rounding, r);
    }
    const field_length length = place_fixed(out, fixed_width, decimals, 0, r, marks);
    if (!length || w == 0) return length;
    fill(out + *length, trailing, ' ');
    return static_cast<std::size_t>(w);
}

// The quick route: digits from detail::round_scaled composed straight into the field. What it
// cannot decide, and the rare fields it leaves alone (zero, more than 19 digits, wide fields, k
// out of range), it hands back as 0 for the exact route.

// The eight digits of x < 10^8 as characters in one word, first digit in the lowest byte: the
// halves, quarters and pairs split side by side in lanes of the word (each product stays in its
// lane; 10486 / 2^20 and 103 / 2^10 divide by 100 and 10 below 10^4 and 10^2).
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint32_t x) {
    const std::uint64_t halves = (x / 10000) | (std::uint64_t{x % 10000} << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Fu;
    const std::uint64_t quarters = hundreds | ((halves - hundreds * 100) << 16);
    const std::uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000Fu;
    return (tens | ((quarters - tens * 10) << 8)) | 0x3030303030303030u;
}

constexpr std::uint64_t eight_zeros = 0x3030303030303030u;

// The last 24 digits of a whole number, zeros in front, as three words of characters in the
// order they are written.
struct digit_words {
    std::uint64_t words[3];
};

// groups: 1 for v < 10^8, 2 for v < 10^16, 3 for any v.
[[gnu::always_inline]] inline digit_words digits_of(std::uint64_t v, std::int32_t groups) {
    constexpr std::uint64_t eight = 100000000;
    if (groups == 1) return {{eight_zeros, eight_zeros, eight_digits(static_cast<std::uint32_t>(v))}};
    if (groups == 2) {
        return {{eight_zeros, eight_digits(static_cast<std::uint32_t>(v / eight)),
                 eight_digits(static_cast<std::uint32_t>(v % eight))}};
    }
    const std::uint64_t low = v % (eight * eight);
    return {{eight_digits(static_cast<std::uint32_t>(v / (eight * eight))),
             eight_digits(static_cast<std::uint32_t>(low / eight)),
             eight_digits(static_cast<std::uint32_t>(low % eight))}};
}

constexpr std::uint64_t eight_blanks = 0x2020202020202020u;

// The same with blanks in place of the characters before the last `shown` (at most 24), so that
// a word spilling to the left of its digits writes blanks.
[[gnu::always_inline]] inline digit_words blank_padded(digit_words d, std::int32_t shown) {
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::int32_t blanks = std::clamp(24 - shown - 8 * i, 0, 8);
        const std::uint64_t mask = blanks == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * blanks)) - 1;
        d.words[i] = (d.words[i] & ~mask) | (eight_blanks & mask);
    }
    return d;
}

// The characters with the last `places` (below 24) dropped and blanks coming in at the front: in
// the characters' order the words are one little-endian 192-bit number, shifted up. Only the
// words that hold the first `kept` characters after the drop are made.
[[gnu::always_inline]] inline digit_words without_last(const digit_words& d, std::int32_t places, std::int32_t kept) {
    if (kept <= 0) return {{eight_blanks, eight_blanks, eight_blanks}};
    // Selected, not indexed: the words stay in registers.
    const std::int32_t words = places / 8;
    const std::int32_t bits = 8 * (places % 8);
    const std::uint64_t top = words == 0 ? d.words[2] : words == 1 ? d.words[1] : d.words[0];
    const std::uint64_t middle = words == 0 ? d.words[1] : words == 1 ? d.words[0] : eight_blanks;
    const std::uint64_t first = words == 0 ? d.words[0] : eight_blanks;
    if (bits == 0) return {{first, middle, top}};
    const auto join = [bits](std::uint64_t high, std::uint64_t low) { return (high << bits) | (low >> (64 - bits)); };
    if (kept <= 8) return {{eight_blanks, eight_blanks, join(top, middle)}};
    return {{join(first, eight_blanks), join(middle, first), join(top, middle)}};
}

static_assert(std::endian::native == std::endian::little, "the digit words are stored as little-endian");

// Writing a field straight into its room from the end leftwards, after blanks over all of it:
// a run of digits is stored in whole words ending where it ends, and what a word spills to the
// left is blank padding or lies where a later piece goes. A word that would reach in front of the
// field is not stored and the field is left to composed_field.
class field_in_place {
public:
    field_in_place(char* out, std::int32_t width) : out_(out), at_(width) { detail::fill_blanks(out, width); }

    void skip(std::int32_t count) { at_ -= count; }
    void put(char c) { out_[--at_] = c; }
    void put_exponent(const exponent_part& x, std::int64_t width) {
        at_ -= static_cast<std::int32_t>(width);
        write_exponent(out_ + at_, x, width);
    }
    // The last `count` (at most 24) of the characters; false when a word would not fit.
    bool put_digits(const digit_words& digits, std::int32_t count) {
        if (count <= 0) return true;
        const std::uint64_t last = digits.words[2];
        if (count > 8) {
            if (at_ < (count > 16 ? 24 : 16)) return false;
            store(at_ - 8, last);
            store(at_ - 16, digits.words[1]);
            if (count > 16) store(at_ - 24, digits.words[0]);
        } else if (count > 4) {
            if (at_ < 8) return false;
            store(at_ - 8, last);
        } else if (count > 2) {
            if (at_ < 4) return false;
            store(at_ - 4, static_cast<std::uint32_t>(last >> 32));
        } else if (count > 1) {
            if (at_ < 2) return false;
            store(at_ - 2, static_cast<std::uint16_t>(last >> 48));
        } else {
            if (at_ < 1) return false;
            out_[at_ - 1] = static_cast<char>(last >> 56);
        }
        at_ -= count;
        return true;
    }
    // The sign's place: the sign, or a blank where there is none.
    void put_sign(const field_marks& marks) {
        if (at_ > 0) out_[at_ - 1] = marks.sign != 0 ? marks.sign : ' ';
    }

private:
    template <typename Word>
    void store(std::int32_t at, Word word) {
        std::memcpy(out_ + at, &word, sizeof word);
    }

    char* out_;
    std::int32_t at_;
};

constexpr std::int32_t groups_for(std::int32_t digits) { return digits <= 8 ? 1 : digits <= 16 ? 2 : 3; }

// A field of at most `most` characters composed from its end leftwards in room with slack on
// the left: each piece is stored with a fixed-size copy ending where it ends, and what spills
// to the left is overwritten by the next piece, the blanks last.
class composed_field {
public:
    static constexpr std::int32_t most = 64;
    static constexpr std::int32_t most_run = 24;

    void put(char c) { *--at_ = c; }
    // The last `count` (at most 24) of the digits.
    void put_digits(const digit_words& digits, std::int32_t count) {
        std::memcpy(at_ - 8, &digits.words[2], 8);
        std::memcpy(at_ - 16, &digits.words[1], 8);
        std::memcpy(at_ - 24, &digits.words[0], 8);
        at_ -= count;
    }
    void put_run(char c, std::int32_t count) {
        std::memset(at_ - most_run, c, most_run);
        at_ -= count;
    }
    void put_exponent(const exponent_part& x, std::int64_t width) {
        at_ -= width;
        write_exponent(at_, x, width);
    }
    // Sign, or a blank that the field may not show, and blanks in front of it.
    void put_start(const field_marks& marks) {
        *--at_ = marks.sign != 0 ? marks.sign : ' ';
        std::memset(at_ - most, ' ', most);
    }
    // Copies the last `width` characters to out.
    std::size_t copy(char* out, std::int32_t width) const {
        const char* from = text_ + sizeof text_ - width;
        const auto n = static_cast<std::size_t>(width);
        if (width >= 32) {
            std::memcpy(out, from, 32);
            std::memcpy(out + n - 32, from + n - 32, 32);
        } else if (width >= 16) {
            std::memcpy(out, from, 16);
            std::memcpy(out + n - 16, from + n - 16, 16);
        } else if (width >= 8) {
            std::memcpy(out, from, 8);
            std::memcpy(out + n - 8, from + n - 8, 8);
        } else {
            for (std::size_t i = 0; i < n; ++i) out[i] = from[i];
        }
        return n;
    }

private:
    char text_[3 * most];
    char* at_ = text_ + sizeof text_;
};

struct quick_source {
    binary_magnitude v;
    std::int32_t q;  // 10^(q-1) <= magnitude < 10^q
    rounding_mode mode;
};

// The magnitude rounded to n <= 19 significant digits: `digits` in [10^(n-1), 10^n), and q
// (one more than the source's after a carry to a new leading digit).
struct significand {
    std::uint64_t digits;
    std::int32_t q;
};

[[gnu::always_inline]] inline bool round_significant(const quick_source& source, std::int32_t n, significand& out) {
    std::uint64_t r = 0;
    if (!detail::round_scaled(source.v, source.q, n - source.q, source.mode, r)) return false;
    out = r == powers_of_ten[static_cast<std::size_t>(n)]
              ? significand{powers_of_ten[static_cast<std::size_t>(n - 1)], source.q + 1}
              : significand{r, source.q};
    return true;
}

// A mantissa of layout.before + layout.after digits, the last of `digits`.
[[gnu::always_inline]] inline std::size_t place_digits_with_exponent(char* out, std::int32_t w,
                                                                     const digit_words& digits,
                                                                     const mantissa_layout& layout,
                                                                     const exponent_part& x, const field_marks& marks) {
    const std::int64_t exponent_length = exponent_width(x);
    if (exponent_length == 0) return asterisks(out, w);
    const std::int64_t needed = sign_width(marks) + layout.before + 1 + layout.zeros + layout.after + exponent_length;
    const field_start start = start_field(w, needed, layout.before == 0);
    if (start.width == 0) return asterisks(out, w);
    const auto after = static_cast<std::int32_t>(layout.after);
    const auto before = static_cast<std::int32_t>(layout.before);
    const digit_words shown = blank_padded(digits, before + after);
    const digit_words leading = without_last(shown, after, before);
    field_in_place field(out, static_cast<std::int32_t>(start.width));
    field.put_exponent(x, exponent_length);
    if (field.put_digits(shown, after)) {
        for (std::int64_t i = 0; i < layout.zeros; ++i) field.put('0');
        field.put(marks.point);
        if (field.put_digits(leading, before)) {
            if (start.zero_before_point) field.put('0');
            field.put_sign(marks);
            return static_cast<std::size_t>(start.width);
        }
    }
    if (start.width > composed_field::most || layout.zeros > composed_field::most_run) return detail::declined;
    composed_field composed;
    composed.put_exponent(x, exponent_length);
    composed.put_digits(shown, after);
    composed.put_run('0', static_cast<std::int32_t>(layout.zeros));
    composed.put(marks.point);
    composed.put_digits(leading, before);
    if (start.zero_before_point) composed.put('0');
    composed.put_start(marks);
    return composed.copy(out, static_cast<std::int32_t>(start.width));
}

// F (and G's fixed part, then `trailing` blanks): `units` whole units of 10^-decimals with
// `decimals` places after the point, in `w` (0: as wide as needed, without the blanks).
[[gnu::always_inline]] inline std::size_t place_units(char* out, std::int32_t w, std::int32_t trailing,
                                                      std::int32_t decimals, std::uint64_t units, std::int32_t groups,
                                                      const field_marks& marks) {
    const std::int32_t count = units == 0 ? 0 : detail::decimal_digit_count(units);
    const std::int32_t before = std::max(0, count - decimals);
    const std::int32_t fixed_width = w > 0 ? w - trailing : 0;
    const field_start start = start_field(fixed_width, sign_width(marks) + before + 1 + decimals, before == 0);
    if (start.width == 0) return asterisks(out, w);
    if (decimals > 23 || trailing > composed_field::most_run) return detail::declined;
    const auto width = static_cast<std::int32_t>(start.width) + (w > 0 ? trailing : 0);
    const digit_words shown = blank_padded(digits_of(units, groups), std::max(count, decimals));
    const digit_words leading = without_last(shown, decimals, before);
    field_in_place field(out, width);
    if (w > 0) field.skip(trailing);
    if (field.put_digits(shown, decimals)) {
        field.put(marks.point);
        if (field.put_digits(leading, before)) {
            if (start.zero_before_point) field.put('0');
            field.put_sign(marks);
            return static_cast<std::size_t>(width);
        }
    }
    if (width > composed_field::most) return detail::declined;
    composed_field composed;
    if (w > 0) composed.put_run(' ', trailing);
    composed.put_digits(shown, decimals);
    composed.put(marks.point);
    composed.put_digits(leading, before);
    if (start.zero_before_point) composed.put('0');
    composed.put_start(marks);
    return composed.copy(out, width);
}

std::size_t quick_exponent(char* out, const quick_source& source, std::int32_t w, std::int32_t d, std::int32_t e,
                           char letter, std::int32_t k, const field_marks& marks) {
    if (k <= 0 ? k <= -d : k >= d + 2) return detail::declined;
    const std::int32_t n = k <= 0 ? d + k : d + 1;
    significand r{};
    if (n > detail::most_quick_digits || !round_significant(source, n, r)) return detail::declined;
    const mantissa_layout layout = k <= 0 ? mantissa_layout{0, -k, n} : mantissa_layout{k, 0, d + 1 - k};
    return place_digits_with_exponent(out, w, digits_of(r.digits, groups_for(n)), layout,
                                      {std::int64_t{r.q} - k, letter, e}, marks);
}

std::size_t quick_engineering(char* out, const quick_source& source, std::int32_t w, std::int32_t d, std::int32_t e,
                              const field_marks& marks) {
    const std::int32_t before = engineering_digits_before_point(source.q);
    significand r{};
    if (d + 3 > detail::most_quick_digits || !round_significant(source, before + d, r)) return detail::declined;
    // A carry to a new leading digit leaves 1 and zeros, as many as the new layout shows.
    const std::int32_t rounded_before = engineering_digits_before_point(r.q);
    const std::uint64_t digits =
        r.q == source.q ? r.digits : powers_of_ten[static_cast<std::size_t>(rounded_before + d - 1)];
    return place_digits_with_exponent(out, w, digits_of(digits, groups_for(d + 3)), {rounded_before, 0, d},
                                      {std::int64_t{r.q} - rounded_before, 'E', e}, marks);
}

// The blanks in front of a shape's `groups` digit words ending at `end` (w >= 12: the words
// overwrite what lies under them), and its exponent part of two digits at `end`.
void start_shape_field(char* out, std::int32_t end, std::int32_t groups, char letter, std::int32_t x) {
    if (end - 8 * groups >= 8) {
        detail::fill_blanks(out, end - 8 * groups);
    } else {
        std::memcpy(out, "        ", 8);
    }
    const auto magnitude = static_cast<std::size_t>(x < 0 ? -x : x);
    const char exponent_chars[4] = {letter, x < 0 ? '-' : '+', detail::digit_pairs[2 * magnitude],
                                    detail::digit_pairs[2 * magnitude + 1]};
    std::memcpy(out + end, exponent_chars, 4);
}

// Editors for the common shapes of E, D and ES, one instance per shape built at compile time:
// no Ee, Before (0 or 1) digits before the point and After after it. The layout is fixed by the
// shape; per field only the width's blanks, the sign, the zero before the point and the exponent
// vary. A field that does not fit, an exponent of three digits or a width too narrow for whole
// digit words goes the general way, which gives the same field.
inline constexpr std::int32_t most_instance_decimals = 17;

template <std::int32_t Before, std::int32_t After>
std::size_t exponent_instance(char* out, const quick_source& source, std::int32_t w, char letter,
                              const field_marks& marks) {
    static_assert(Before == 0 || Before == 1);
    constexpr std::int32_t n = Before + After;
    constexpr std::int32_t groups = groups_for(After);
    constexpr std::uint64_t after_unit = powers_of_ten[static_cast<std::size_t>(After)];
    significand r{};
    if (!round_significant(source, n, r)) return detail::declined;
    const std::int32_t x = r.q - Before;
    const std::int32_t needed = (marks.sign != 0 ? 1 : 0) + n + 5;
    const std::int32_t end = w - 4;
    if (x < -99 || x > 99 || w < needed || end < 8 * groups) {
        return place_digits_with_exponent(out, w, digits_of(r.digits, groups_for(n)), {Before, 0, After},
                                          {x, letter, -1}, marks);
    }
    start_shape_field(out, end, groups, letter, x);
    const std::uint64_t lead = Before == 0 ? 0 : r.digits / after_unit;
    // Blanks, not zeros, in front of the decimals: the words' spill to the left is field padding.
    const digit_words decimals = blank_padded(digits_of(r.digits - lead * after_unit, groups), After);
    std::memcpy(out + end - 8, &decimals.words[2], 8);
    if constexpr (groups > 1) std::memcpy(out + end - 16, &decimals.words[1], 8);
    if constexpr (groups > 2) std::memcpy(out + end - 24, &decimals.words[0], 8);
    const std::int32_t point = end - After - 1;
    const bool zero = Before == 0 && w > needed;
    // Written before what may lie at its place when there is no sign and no room for it.
    out[std::max(point - 1 - Before - (zero ? 1 : 0), 0)] = marks.sign != 0 ? marks.sign : ' ';
    if constexpr (Before == 1) {
        out[point - 1] = static_cast<char>('0' + lead);
    } else if (zero) {
        out[point - 1] = '0';
    }
    out[point] = marks.point;
    return static_cast<std::size_t>(w);
}

using exponent_editor = std::size_t (*)(char*, const quick_source&, std::int32_t, char, const field_marks&);

template <std::int32_t Before, std::size_t... After>
constexpr std::array<exponent_editor, sizeof...(After)> exponent_editors(std::index_sequence<After...>) {
    return {&exponent_instance<Before, static_cast<std::int32_t>(After) + 1>...};
}

// [digits before the point][decimals - 1].
inline constexpr std::array<std::array<exponent_editor, most_instance_decimals>, 2> exponent_instances = {
    exponent_editors<0>(std::make_index_sequence<most_instance_decimals>{}),
    exponent_editors<1>(std::make_index_sequence<most_instance_decimals>{})};

// The instance for E or D under k = 0 or 1 and for ES (as k = 1); null for other shapes.
exponent_editor exponent_instance_for(std::int32_t w, std::int32_t d, std::int32_t e, std::int32_t k) {
    if (w <= 0 || e >= 0 || (k != 0 && k != 1) || d < 1 || d > most_instance_decimals) return nullptr;
    return exponent_instances[static_cast<std::size_t>(k)][static_cast<std::size_t>(d - 1)];
}

std::size_t exponent_field(char* out, const quick_source& source, std::int32_t w, std::int32_t d, std::int32_t e,
                           char letter, std::int32_t k, const field_marks& marks) {
    if (const exponent_editor editor = exponent_instance_for(w, d, e, k); editor != nullptr) {
        return editor(out, source, w, letter, marks);
    }
    return quick_exponent(out, source, w, d, e, letter, k, marks);
}

// EN with d decimals and no Ee: one to three digits before the point, decided per field, written
// with the sign as one word; the rest as in exponent_instance.
inline constexpr std::int32_t most_engineering_decimals = detail::most_quick_digits - 3;

template <std::int32_t After>
std::size_t engineering_instance(char* out, const quick_source& source, std::int32_t w, const field_marks& marks) {
    constexpr std::int32_t groups = groups_for(After);
    constexpr std::uint64_t after_unit = powers_of_ten[static_cast<std::size_t>(After)];
    const std::int32_t before = engineering_digits_before_point(source.q);
    significand r{};
    if (!round_significant(source, before + After, r)) return detail::declined;
    // A carry to a new leading digit leaves 1 and zeros, as many as the new layout shows.
    const std::int32_t rounded_before = engineering_digits_before_point(r.q);
    const std::uint64_t digits =
        r.q == source.q ? r.digits : powers_of_ten[static_cast<std::size_t>(rounded_before + After - 1)];
    const std::int32_t x = r.q - rounded_before;
    const std::int32_t needed = (marks.sign != 0 ? 1 : 0) + rounded_before + After + 5;
    const std::int32_t end = w - 4;
    const std::int32_t point = end - After - 1;
    if (x < -99 || x > 99 || w < needed || end < 8 * groups || point < 4) {
        return place_digits_with_exponent(out, w, digits_of(digits, groups_for(After + 3)), {rounded_before, 0, After},
                                          {x, 'E', -1}, marks);
    }
    start_shape_field(out, end, groups, 'E', x);
    const std::uint64_t lead = digits / after_unit;
    const digit_words decimals = blank_padded(digits_of(digits - lead * after_unit, groups), After);
    std::memcpy(out + end - 8, &decimals.words[2], 8);
    if constexpr (groups > 1) std::memcpy(out + end - 16, &decimals.words[1], 8);
    // The four places before the point: blanks, the sign or a blank, the leading digits.
    const auto lead_chars = static_cast<std::uint32_t>(eight_digits(static_cast<std::uint32_t>(lead)) >> 32);
    const auto sign_shift = static_cast<std::uint32_t>(8 * (3 - rounded_before));
    const std::uint32_t blanks = (std::uint32_t{1} << sign_shift) - 1;
    const std::uint32_t sign_byte = std::uint32_t{0xFF} << sign_shift;
    const auto sign = static_cast<std::uint32_t>(static_cast<std::uint8_t>(marks.sign != 0 ? marks.sign : ' '));
    const std::uint32_t start = (lead_chars & ~(blanks | sign_byte)) | (0x20202020u & blanks) | (sign << sign_shift);
    std::memcpy(out + point - 4, &start, 4);
    out[point] = marks.point;
    return static_cast<std::size_t>(w);
}

using engineering_editor = std::size_t (*)(char*, const quick_source&, std::int32_t, const field_marks&);

template <std::size_t... After>
constexpr std::array<engineering_editor, sizeof...(After)> engineering_editors(std::index_sequence<After...>) {
    return {&engineering_instance<static_cast<std::int32_t>(After) + 1>...};
}

// [decimals - 1].
inline constexpr std::array<engineering_editor, most_engineering_decimals> engineering_instances =
    engineering_editors(std::make_index_sequence<most_engineering_decimals>{});

std::size_t engineering_field(char* out, const quick_source& source, std::int32_t w, std::int32_t d, std::int32_t e,
                              const field_marks& marks) {
    if (w > 0 && e < 0 && d >= 1 && d <= most_engineering_decimals) {
        return engineering_instances[static_cast<std::size_t>(d - 1)](out, source, w, marks);
    }
    return quick_engineering(out, source, w, d, e, marks);
}

std::size_t quick_general(char* out, const quick_source& source, std::int32_t w, std::int32_t d, std::int32_t e,
                          std::int32_t k, const field_marks& marks) {
    const std::int32_t trailing = e >= 0 ? e + 2 : 4;
    if ((w > 0 && w <= trailing) || d > detail::most_quick_digits) return detail::declined;
    significand r{};
    if (!round_significant(source, d, r)) return detail::declined;
    if (r.q < 0 || r.q > d) return exponent_field(out, source, w, d, e, 'E', k, marks);
    const std::int32_t decimals = d - r.q;
    std::uint64_t units = r.digits;
    // After a carry the value is rounded again, one place further left.
    if (r.q != source.q && !detail::round_scaled(source.v, source.q, decimals, source.mode, units))
        return detail::declined;
    return place_units(out, w, trailing, decimals, units, groups_for(d), marks);
}

std::int32_t general_digits(const real_descriptor& descriptor, bool single) {
    if (descriptor.d >= 0) return std::max(descriptor.d, 1);
    return single ? general_digits_single : general_digits_double;
}

field_marks marks_of(bool negative, const edit_settings& settings) {
    return {negative                           ? '-'
            : settings.sign == sign_mode::plus ? '+'
                                               : '\0',
            settings.decimal == decimal_symbol::comma ? ',' : '.'};
}

// 0: the exact route must edit this field.
template <typename Real>
std::size_t edit_quickly(char* out, Real value, const real_descriptor& descriptor, const edit_settings& settings) {
    if (value == 0) return detail::declined;
    const binary_magnitude v = detail::magnitude_of(value);
    const quick_source source{v, detail::decimal_exponent(v), settings.rounding};
    const field_marks marks = marks_of(v.negative, settings);
    const std::int32_t w = descriptor.w;
    const std::int32_t d = descriptor.d;
    const std::int32_t k = settings.scale;
    switch (descriptor.form) {
        case real_form::fixed: {
            // Singles keep their own F routes.
            if constexpr (sizeof(Real) == sizeof(float)) return detail::declined;
            std::uint64_t units = 0;
            if (source.q + d + k > detail::most_quick_digits ||
                !detail::round_scaled(v, source.q, d + k, source.mode, units)) {
                return detail::declined;
            }
            return place_units(out, w, 0, d, units, 3, marks);
        }
        case real_form::exponent: return exponent_field(out, source, w, d, descriptor.e, 'E', k, marks);
        case real_form::exponent_d: return exponent_field(out, source, w, d, descriptor.e, 'D', k, marks);
        case real_form::scientific: return exponent_field(out, source, w, d, descriptor.e, 'E', 1, marks);
        case real_form::engineering: return engineering_field(out, source, w, d, descriptor.e, marks);
        case real_form::general:
            return quick_general(out, source, w, general_digits(descriptor, sizeof(Real) == sizeof(float)),
                                 descriptor.e, k, marks);
    }
    return detail::declined;
}

template <typename Real>
std::size_t edit_exactly(char* out, Real value, const real_descriptor& descriptor, const edit_settings& settings) {
    const std::int32_t w = descriptor.w;
    if (!std::isfinite(value))
        return detail::write_nonfinite_field(out, w, std::isnan(value), std::signbit(value), settings.sign);
    exact_digits source(value);
    const field_marks marks = marks_of(source.negative(), settings);
    const std::int32_t d = descriptor.d;
    field_length length;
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
        case real_form::general:
            length = edit_general(out, source, w, general_digits(descriptor, sizeof(Real) == sizeof(float)),
                                  descriptor.e, settings, marks);
            break;
    }
    return length ? *length : asterisks(out, w);
}

template <typename Real>
std::size_t edit_real_value(char* out, Real value, const real_descriptor& descriptor, const edit_settings& settings) {
    if (std::isfinite(value)) {
        if (const std::size_t quick = edit_quickly(out, value, descriptor, settings); quick != detail::declined)
            return quick;
    }
    return edit_exactly(out, value, descriptor, settings);
}

}  // namespace

template <typename Real>
std::size_t detail::edit_real_exactly(char* out, Real value, const real_descriptor& descriptor,
                                      const edit_settings& settings) {
    return edit_exactly(out, value, descriptor, settings);
}

template <typename Real>
std::size_t detail::edit_real_quickly(char* out, Real value, const real_descriptor& descriptor,
                                      const edit_settings& settings) {
    return std::isfinite(value) ? edit_quickly(out, value, descriptor, settings) : declined;
}

template std::size_t detail::edit_real_exactly(char*, float, const real_descriptor&, const edit_settings&);
template std::size_t detail::edit_real_exactly(char*, double, const real_descriptor&, const edit_settings&);
template std::size_t detail::edit_real_quickly(char*, float, const real_descriptor&, const edit_settings&);
template std::size_t detail::edit_real_quickly(char*, double, const real_descriptor&, const edit_settings&);

std::size_t real_field_room(const real_descriptor& descriptor, const edit_settings& settings) {
    if (descriptor.w > 0) return static_cast<std::size_t>(descriptor.w);
    // Sign, zero, the digits before the point of any double under the scale factor, the point,
    // the decimals (or G's significant digits), and an exponent part.
    const std::int64_t digits = std::max<std::int64_t>(descriptor.d, general_digits_double);
    const std::int64_t scale = settings.scale < 0 ? -std::int64_t{settings.scale} : settings.scale;
    return static_cast<std::size_t>(3 + most_integer_digits + scale + digits + std::max(descriptor.e, 3) + 2);
}

std::size_t detail::edit_real_by_routes(char* out, float value, const real_descriptor& descriptor,
                                        const edit_settings& settings) {
    return edit_real_value(out, value, descriptor, settings);
}

std::size_t detail::edit_real_by_routes(char* out, double value, const real_descriptor& descriptor,
                                        const edit_settings& settings) {
    return edit_real_value(out, value, descriptor, settings);
}

}  // namespace fixedtext
