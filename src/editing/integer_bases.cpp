// SPDX-License-Identifier: MIT
#include "fixedtext/integer_bases.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "editing/real/exact_decimal.hpp"

namespace fixedtext {
namespace {

// Integers and logicals are edited here into character fields of width w, where w = 0 means as
// wide as needed. The decimal and power-of-two editors first count the digits, then share one
// placer that lays out blanks, sign and zeros and calls back for the digits. Each editor returns
// the number of characters it wrote; the room functions give a buffer size from w and m, without
// the value.
constexpr std::int64_t most_decimal_digits = 19;  // of a 64-bit magnitude (2^63 has 19)

void fill(char* out, std::int64_t count, char c) {
    // A negative count would turn into a huge size_t, so it is skipped here.
    if (count > 0) std::memset(out, c, static_cast<std::size_t>(count));
}

// blanks, a sign (0 for none), the zero fill, then the digits written by write_digits(end).
template <typename WriteDigits>
std::size_t place_integer(char* out, std::int32_t w, std::int32_t m, char sign, std::int64_t digit_count,
                          WriteDigits write_digits) {
    // Worked case: -5 with w = 6 and m = 3 has 1 digit and 2 fill zeros, so it needs 4 columns and
    // becomes "  -005"; with w = 3 it becomes "***".
    const std::int64_t zero_fill = std::max<std::int64_t>(0, std::int64_t{m} - digit_count);
    const std::int64_t needed = (sign != 0 ? 1 : 0) + zero_fill + digit_count;
    const std::int64_t width = w == 0 ? needed : w;
    // Never taken for w = 0, where the width equals what is needed.
    if (needed > width) {
        fill(out, w, '*');
        return static_cast<std::size_t>(w);
    }
    char* p = out;
    fill(p, width - needed, ' ');
    p += width - needed;
    if (sign != 0) *p++ = sign;
    fill(p, zero_fill, '0');
    // The callback gets the end of the field and must store exactly digit_count characters
    // backward from it.
    write_digits(p + zero_fill + digit_count);
    return static_cast<std::size_t>(width);
}

std::size_t blank_zero_field(char* out, std::int32_t w) {
    // A width of 0 still yields one blank.
    const std::int32_t width = std::max(w, 1);
    fill(out, width, ' ');
    return static_cast<std::size_t>(width);
}

std::size_t edit_decimal_magnitude(char* out, bool negative, std::uint64_t magnitude, std::int32_t w, std::int32_t m,
                                   sign_mode sign) {
    // Tested before the sign is chosen, so this zero shows no plus either.
    if (m == 0 && magnitude == 0) return blank_zero_field(out, w);
    const int digit_count = detail::decimal_digit_count(magnitude);
    const char sign_char = negative ? '-' : sign == sign_mode::plus ? '+' : '\0';
    return place_integer(out, w, m, sign_char, digit_count, [&](char* end) {
        std::uint64_t rest = magnitude;
        for (int i = 0; i < digit_count; ++i, rest /= 10) *--end = static_cast<char>('0' + rest % 10);
    });
}

std::size_t edit_unsigned_base(char* out, std::uint64_t value, integer_base base, std::int32_t w, std::int32_t m) {
    if (m == 0 && value == 0) return blank_zero_field(out, w);
    const int bits = static_cast<int>(base);
    // Rounded up to whole digits: 255 at 3 bits a digit has bit width 8, and (8 + 2) / 3 = 3
    // digits, "377". Zero has bit width 0, hence its own case.
    const int digit_count = value == 0 ? 1 : (static_cast<int>(std::bit_width(value)) + bits - 1) / bits;
    return place_integer(out, w, m, 0, digit_count, [&](char* end) {
        const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
        std::uint64_t rest = value;
        for (int i = 0; i < digit_count; ++i, rest >>= bits) *--end = "0123456789ABCDEF"[rest & mask];
    });
}

}  // namespace

std::size_t integer_field_room(std::int32_t w, std::int32_t m) {
    if (w > 0) return static_cast<std::size_t>(w);
    // The 1 is the sign's column.
    return static_cast<std::size_t>(1 + std::max<std::int64_t>(m, most_decimal_digits));
}

std::size_t edit_integer_field(char* out, std::int64_t value, std::int32_t w, std::int32_t m, sign_mode sign) {
    const bool negative = value < 0;
    // Unsigned negation gives the most negative value its magnitude too.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return edit_decimal_magnitude(out, negative, magnitude, w, m, sign);
}

std::size_t edit_unsigned_integer_field(char* out, std::uint64_t value, std::int32_t w, std::int32_t m,
                                        sign_mode sign) {
    return edit_decimal_magnitude(out, false, value, w, m, sign);
}

std::size_t base_field_room(std::int32_t w, std::int32_t m) {
    if (w > 0) return static_cast<std::size_t>(w);
    // 64 is the digit count of a full 64-bit value at one bit a digit; no sign is ever placed.
    return static_cast<std::size_t>(std::max(m, 64));
}

std::size_t edit_integer_base(char* out, std::int32_t value, integer_base base, std::int32_t w, std::int32_t m) {
    // Going through uint32_t keeps a negative value at 32 bits: -1 in hexadecimal is 8 F's, not
    // 16.
    return edit_unsigned_base(out, static_cast<std::uint32_t>(value), base, w, m);
}

std::size_t edit_integer_base(char* out, std::int64_t value, integer_base base, std::int32_t w, std::int32_t m) {
    return edit_unsigned_base(out, static_cast<std::uint64_t>(value), base, w, m);
}

std::size_t edit_logical(char* out, bool value, std::int32_t w) {
    // At least one column, so the letter always has a place.
    const std::int32_t width = std::max(w, 1);
    fill(out, width - 1, ' ');
    out[width - 1] = value ? 'T' : 'F';
    return static_cast<std::size_t>(width);
}

}  // namespace fixedtext
