// F editing: the exact value of a single rounded to d decimals, halfway away from zero, in a field
// of w characters. Three routes give the same fields at different costs: the short fields of the
// programs go word by word, values below 2^64 with few decimals are rounded in 64-bit arithmetic,
// and everything else goes through 23 exactly rounded significant digits.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "fixedtext/detail/contract.hpp"
#include "fixedtext/detail/decimal_conversion.hpp"
#include "fixedtext/detail/digit_tables.hpp"
#include "fixedtext/detail/digit_writing.hpp"
#include "fixedtext/detail/fixed_routes.hpp"
#include "fixedtext/detail/single_bits.hpp"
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

void write_special_field(char* out, std::int32_t w, bool is_nan, bool negative) {
    if (w < 3) {
        fill(out, w, '*');
    } else if (is_nan) {
        fill(out, w - 3, ' ');
        std::memcpy(out + (w - 3), "NaN", 3);
    } else if (w == 3) {
        std::memcpy(out, negative ? "***" : "Inf", 3);
    } else if (w <= 8) {
        fill(out, w - 4, ' ');
        out[w - 4] = negative ? '-' : '+';
        std::memcpy(out + (w - 3), "Inf", 3);
    } else {
        fill(out, w - 9, ' ');
        out[w - 9] = negative ? '-' : '+';
        std::memcpy(out + (w - 8), "Infinity", 8);
    }
}

// ---------------------------------------------------------------------------------------------
// The word route: the eight digits of the rounded value times 10^d, with the point let in before
// the last d, stored into the field a word at a time. The sign and the digit count vary from value
// to value, so nothing branches on them.

constexpr std::uint32_t words_limit = static_cast<std::uint32_t>(powers_of_ten[8]);  // eight digits
constexpr std::int32_t words_narrowest = 9;      // room for the word and one more character
constexpr std::int32_t words_widest = 25;        // two words of blanks in front
constexpr std::int32_t words_most_decimals = 7;  // at least one digit place before the point
constexpr std::int32_t words_least_exponent = -63;  // the shift stays below 64 bits

// Every byte of a word set to c.
constexpr std::uint64_t lanes_of(char c) {
    return static_cast<std::uint8_t>(c) * (~std::uint64_t{0} / 0xFF);
}
// The lowest `bytes` bytes of a word, bytes below 8.
constexpr std::uint64_t lanes_below(unsigned bytes) { return (std::uint64_t{1} << (8 * bytes)) - 1; }

constexpr std::uint64_t blank_lanes = lanes_of(' ');
constexpr std::uint64_t zero_lanes = lanes_of('0');

// Indexed by d from 1 to 7 (a table load is quicker than the shifts): the 8 - d digit slots before
// the point, and the point in the slot after them.
template <typename Lanes>
constexpr std::array<std::uint64_t, 8> by_decimals(Lanes lanes) {
    std::array<std::uint64_t, 8> table{};
    for (unsigned d = 1; d < 8; ++d) table[d] = lanes(8 - d);
    return table;
}
constexpr std::array<std::uint64_t, 8> integer_slot_lanes = by_decimals(lanes_below);
constexpr std::array<std::uint64_t, 8> point_lanes =
    by_decimals([](unsigned slots) { return std::uint64_t{'.'} << (8 * slots); });
// Indexed by u from 0 to 7: the lowest u bytes.
constexpr std::array<std::uint64_t, 8> unused_slot_lanes = [] {
    std::array<std::uint64_t, 8> table{};
    for (unsigned u = 0; u < 8; ++u) table[u] = lanes_below(u);
    return table;
}();

// Eight characters as a word whose last character is the highest byte: blanks, then tail.
constexpr std::uint64_t word_ending_with(std::string_view tail) {
    std::uint64_t word = blank_lanes;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const std::size_t shift = 8 * (8 - tail.size() + i);
        const std::uint64_t character = static_cast<std::uint8_t>(tail[i]);
        word = (word & ~(std::uint64_t{0xFF} << shift)) | (character << shift);
    }
    return word;
}

// What stands directly in front of the digits, indexed by 2 * sign + zero before the point.
constexpr std::uint64_t prefix_words[4] = {word_ending_with(""), word_ending_with("0"), word_ending_with("-"),
                                           word_ending_with("-0")};

// For each prefix and each count u of digit slots left unused in front of the digits: the
// prefix's last u characters in the word's lowest u bytes, and the eight characters in front of
// the word (the rest of the prefix ending in its highest byte, blanks beyond).
struct prefix_placements {
    std::uint64_t in_word[4][8];
    std::uint64_t in_front[4][8];
};

constexpr prefix_placements make_prefix_placements() {
    prefix_placements placements{};
    for (int kind = 0; kind < 4; ++kind) {
        for (unsigned unused = 0; unused < 8; ++unused) {
            placements.in_word[kind][unused] = unused == 0 ? 0 : prefix_words[kind] >> (64 - 8 * unused);
            placements.in_front[kind][unused] =
                (prefix_words[kind] << (8 * unused)) | (blank_lanes & lanes_below(unused));
        }
    }
    return placements;
}
constexpr prefix_placements prefixes = make_prefix_placements();

// The field of rounded / 10^d, rounded < 10^8, d from 1 to 7, w from 9 to 25.
[[gnu::always_inline]] inline void place_by_words(char* out, std::int32_t w, std::int32_t d, bool negative,
                                                  std::uint32_t rounded) {
    const std::uint64_t lanes = detail::eight_digit_lanes(rounded);
    const unsigned slots_before_point = 8 - static_cast<unsigned>(d);  // 1 to 7
    // The leading zeros among the slots before the point are not written as digits. (The top bit
    // only keeps the count defined for 0.)
    const auto leading_zeros = static_cast<unsigned>(std::countr_zero(lanes | (std::uint64_t{1} << 63))) / 8;
    const unsigned unused = std::min(leading_zeros, slots_before_point);
    const unsigned before = slots_before_point - unused;
    const std::int64_t spare = spare_places(before, w, d, negative);
    if (spare < 0) {
        fill(out, w, '*');
        return;
    }
    const unsigned prefix_kind =
        2 * static_cast<unsigned>(negative) + static_cast<unsigned>(zero_before_point(before, spare));

    // The last nine characters: the digit slots before the point, the point, the decimals; the
    // last decimal does not fit the word and is stored apart. The unused slots take the end of the
    // prefix.
    const std::uint64_t chars = lanes + zero_lanes;
    const std::uint64_t integer_slots = integer_slot_lanes[static_cast<std::size_t>(d)];
    std::uint64_t word =
        (chars & integer_slots) | point_lanes[static_cast<std::size_t>(d)] | ((chars & ~integer_slots) << 8);
    word = (word & ~unused_slot_lanes[unused]) | prefixes.in_word[prefix_kind][unused];
    const std::uint64_t in_front = prefixes.in_front[prefix_kind][unused];

    std::memcpy(out, &blank_lanes, 8);
    if (w >= 17) {
        std::memcpy(out + w - 17, &in_front, 8);
    } else if (w >= 11) {
        // At most two characters of the prefix reach in front of the word.
        const auto last_two = static_cast<std::uint16_t>(in_front >> 48);
        std::memcpy(out + w - 11, &last_two, 2);
    } else if (w == 10) {
        out[0] = static_cast<char>(in_front >> 56);
    }
    std::memcpy(out + w - 9, &word, 8);
    out[w - 1] = static_cast<char>(chars >> 56);
}

// False, writing nothing, outside the route. The rounding is the 64-bit route's, on the whole
// value at once.
[[gnu::always_inline]] inline bool edit_by_words(char* out, single_parts v, std::int32_t w, std::int32_t d) {
    // The words are put together for little-endian stores.
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    } else {
        if (v.binary_exponent() < words_least_exponent || v.binary_exponent() >= 0 || d < 1 ||
            d > words_most_decimals || w < words_narrowest || w > words_widest) {
            return false;
        }
        // Below 2^24 * 10^7 < 2^48.
        const std::uint64_t scaled = v.significand() * powers_of_ten[static_cast<std::size_t>(d)];
        const std::uint64_t rounded = round_scaled(scaled, -v.binary_exponent());
        if (rounded >= words_limit) return false;
        place_by_words(out, w, d, v.negative(), static_cast<std::uint32_t>(rounded));
        return true;
    }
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

// Every finite value the word route does not take: the 64-bit route where it can, else the exact one.
[[gnu::noinline]] void edit_finite_out_of_line(char* out, single_parts v, std::int32_t w, std::int32_t d) {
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

}  // namespace

void edit_fixed(char* out, float value, std::int32_t w, std::int32_t d) {
    detail::expects(w >= 1 && d >= 0, fixed_contract);
    const single_parts v(value);
    if (!v.finite()) {
        write_special_field(out, w, v.is_nan(), v.negative());
        return;
    }
    // The common fields in line; the others out of line.
    if (edit_by_words(out, v, w, d)) return;
    edit_finite_out_of_line(out, v, w, d);
}

namespace detail {

bool edit_fixed_by(fixed_route route, char* out, float value, std::int32_t w, std::int32_t d) {
    expects(w >= 1 && d >= 0, fixed_contract);
    const single_parts v(value);
    if (!v.finite()) return false;
    switch (route) {
        case fixed_route::words:
            return edit_by_words(out, v, w, d);
        case fixed_route::bits_64:
            if (!fits_64_bits(v, d)) return false;
            edit_in_64_bits(out, v, w, d);
            return true;
        case fixed_route::exact:
            edit_exact(out, v, w, d);
            return true;
    }
    unreachable("edit_fixed_by: a route that fixed_route does not name");
}

}  // namespace detail

}  // namespace fixedtext
