// SPDX-License-Identifier: MIT
// A plain editor for one descriptor, Fw.6 of a single with w from 9 to 16: the bound that a general
// editor is measured against. The value times 10^6 is one 64-bit integer, rounded halfway away
// from zero by adding half of its last binary place before the shift; the digits go out in pairs.
// It writes exactly the field that fixedtext::edit_fixed writes for the same value and width.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace reference_editor {

inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr std::uint64_t powers_of_ten[] = {1ull,
                                                  10ull,
                                                  100ull,
                                                  1000ull,
                                                  10000ull,
                                                  100000ull,
                                                  1000000ull,
                                                  10000000ull,
                                                  100000000ull,
                                                  1000000000ull,
                                                  10000000000ull,
                                                  100000000000ull,
                                                  1000000000000ull,
                                                  10000000000000ull,
                                                  100000000000000ull,
                                                  1000000000000000ull};

// The decimal digits of n ending just before end, "0" for zero, two at a time; returns the first.
inline char* put_integer_digits(char* end, std::uint64_t n) {
    do {
        if (n >= 10) {
            end -= 2;
            std::memcpy(end, digit_pairs + (n % 100) * 2, 2);
            n /= 100;
        } else {
            *--end = static_cast<char>('0' + n);
            n = 0;
        }
    } while (n != 0);
    return end;
}

// NaN and the infinities, for w from 9 on: "NaN" or a signed "Infinity", right-justified.
template <int W>
void special_field(char* out, std::uint32_t bits) {
    std::memset(out, ' ', W);
    if ((bits & 0x7FFFFFu) != 0) {
        std::memcpy(out + W - 3, "NaN", 3);
        return;
    }
    out[W - 9] = (bits >> 31) != 0 ? '-' : '+';
    std::memcpy(out + W - 8, "Infinity", 8);
}

template <int W>
void edit_f6(char* out, float value) {
    static_assert(W >= 9 && W <= 16, "the scaled value must stay within 64 bits");
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t negative = bits >> 31;
    const std::uint32_t biased = (bits >> 23) & 0xFFu;
    if (biased == 0xFFu) return special_field<W>(out, bits);
    // At 2^34 and above the value has more than W - 7 digits before the point for every W here.
    if (biased >= 127 + 34) {
        std::memset(out, '*', W);
        return;
    }
    const std::uint64_t significand = biased == 0 ? (bits & 0x7FFFFFu) : ((bits & 0x7FFFFFu) | 0x800000u);
    const int exponent = (biased == 0 ? 1 : static_cast<int>(biased)) - 150;  // value = significand * 2^exponent
    const std::uint64_t scaled = significand * 1000000u;                      // < 2^44
    std::uint64_t r;                                                          // the value times 10^6, rounded
    if (exponent >= 0) {
        r = scaled << exponent;  // < 2^54
    } else {
        const int shift = exponent < -63 ? 63 : -exponent;  // beyond 2^-63 the result is 0 anyway
        r = (scaled + (std::uint64_t{1} << (shift - 1))) >> shift;
    }
    if (r >= powers_of_ten[W - 1 - negative]) {
        std::memset(out, '*', W);
        return;
    }
    const std::uint64_t integer = r / 1000000u;
    const auto decimals = static_cast<std::uint32_t>(r - integer * 1000000u);
    std::memset(out, ' ', W);
    char* p = out + W;
    std::memcpy(p - 2, digit_pairs + (decimals % 100) * 2, 2);
    std::memcpy(p - 4, digit_pairs + (decimals / 100 % 100) * 2, 2);
    std::memcpy(p - 6, digit_pairs + (decimals / 10000) * 2, 2);
    p[-7] = '.';
    // The integer digits, "0" for none: the width check left room for them (and for a sign).
    p = put_integer_digits(p - 7, integer);
    // The sign goes in front of the digits, or onto a blank that stays one when there is none; a
    // positive value may fill the field, and then the blank lands on its first digit's place
    // before that is written again.
    char* sign_place = p - 1 + (p == out);
    const char first_digit = *p;
    *sign_place = static_cast<char>(' ' + negative * ('-' - ' '));
    *p = first_digit;
}

}  // namespace reference_editor
