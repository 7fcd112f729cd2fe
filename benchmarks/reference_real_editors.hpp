// SPDX-License-Identifier: MIT
// Plain editors for one descriptor each, the bound that the general real editor is measured
// against: E12.5, D12.5, ES14.6, EN15.6 and G14.6 of singles and doubles, ES24.16, F30.6, F16.6
// and F12.6 of doubles, under the default settings (RC, k = 0, no SP, decimal point).
//
// Their domain is zero and the magnitudes in [2^-34, 2^34) (both signs): it holds every input of
// the benchmarks (10^-10 .. 10^10). Outside it they write nonsense or read past their tables.
// On the domain a value is m * 2^(b - 52) with a 53-bit m (a single's 24 bits shifted up), its
// decimal exponent comes from b and one comparison of m, and the shown digits are one 128-bit
// product of m with a power of five, shifted and rounded half away from zero. A single is thereby
// rounded once from its exact value: on this domain its 23-significant-digit form rounds to the
// same field, as the exhaustive check shows. Every field is exactly what
// fixedtext::edit_real writes for the same value and descriptor.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "reference_editor.hpp"

namespace reference_real_editors {

using reference_editor::digit_pairs;
using wide = unsigned __int128;

inline constexpr int lowest_binade = -34;  // the domain's binary exponents b, 2^b <= |v| < 2^(b+1)
inline constexpr int binade_count = 68;

constexpr wide wide_power(wide base, int exponent) {
    wide result = 1;
    for (int i = 0; i < exponent; ++i) result *= base;
    return result;
}

// 10^k <= 2^b, both sides times the powers that make them integers.
constexpr bool power_of_ten_within(int k, int b) {
    return wide_power(10, k > 0 ? k : 0) * wide_power(2, b < 0 ? -b : 0) <=
           wide_power(2, b > 0 ? b : 0) * wide_power(10, k < 0 ? -k : 0);
}

// A binade's decimal exponent, floor(log10 2^b), and the least significand whose value reaches
// 10^(exponent + 1) (2^53 when that power lies above the binade).
struct binade {
    int exponent;
    std::uint64_t next_power_at;
};

constexpr binade binade_of(int b) {
    int k = -12;
    while (power_of_ten_within(k + 1, b)) ++k;
    const int j = k + 1;
    const wide numerator = wide_power(10, j > 0 ? j : 0) * wide_power(2, 52 - b);
    const wide denominator = wide_power(10, j < 0 ? -j : 0);
    const wide at = (numerator + denominator - 1) / denominator;
    const wide limit = wide{1} << 53;
    return {k, static_cast<std::uint64_t>(at < limit ? at : limit)};
}

struct binade_table {
    binade of[binade_count];
};

constexpr binade_table make_binades() {
    binade_table table{};
    for (int i = 0; i < binade_count; ++i) table.of[i] = binade_of(lowest_binade + i);
    return table;
}

inline constexpr binade_table binades = make_binades();

struct power_table {
    std::uint64_t of[28];
};

constexpr power_table make_powers(std::uint64_t base, int count) {
    power_table table{};
    std::uint64_t power = 1;
    for (int i = 0; i < count; ++i, power *= base) table.of[i] = power;
    return table;
}

inline constexpr power_table powers_of_five = make_powers(5, 28);
inline constexpr power_table powers_of_ten = make_powers(10, 19);

// Division by 5^j (j <= 6) of a number below 2^56 as a product: the reciprocal rounded up,
// 2^(56 + l) / 5^j with 2^l >= 5^j, is exact for every such dividend.
struct reciprocal {
    std::uint64_t factor;
    int shift;
};

constexpr reciprocal reciprocal_of_five_power(int j) {
    int l = 0;
    while ((std::uint64_t{1} << l) < powers_of_five.of[j]) ++l;
    const wide scaled = wide{1} << (56 + l);
    return {static_cast<std::uint64_t>((scaled + powers_of_five.of[j] - 1) / powers_of_five.of[j]), 56 + l};
}

inline constexpr reciprocal five_reciprocals[] = {
    reciprocal_of_five_power(0), reciprocal_of_five_power(1), reciprocal_of_five_power(2), reciprocal_of_five_power(3),
    reciprocal_of_five_power(4), reciprocal_of_five_power(5), reciprocal_of_five_power(6)};

// The magnitude m * 2^(b - 52) of a value of the domain.
struct parts {
    std::uint64_t significand;
    int b;
    std::uint32_t negative;
    bool zero;
};

inline parts parts_of(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    return {fraction | (std::uint64_t{1} << 52), static_cast<int>((bits >> 52) & 0x7FFu) - 1023,
            static_cast<std::uint32_t>(bits >> 63), (bits << 1) == 0};
}

inline parts parts_of(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint64_t significand = (bits & 0x7FFFFFu) | 0x800000u;
    return {significand << 29, static_cast<int>((bits >> 23) & 0xFFu) - 127, bits >> 31, (bits << 1) == 0};
}

// m * 2^(b - 52) * 10^p rounded half away from zero; p from -6 to 27.
inline std::uint64_t scaled_rounded(std::uint64_t m, int b, int p) {
    const int s = 52 - b;  // from 19 to 86 on the domain
    if (p >= 0) {
        // s - p stays at 12 or more for every p the editors ask of the domain.
        const int shift = s - p;
        const wide product = wide{m} * powers_of_five.of[p];
        return static_cast<std::uint64_t>((product + (wide{1} << (shift - 1))) >> shift);
    }
    // Here v >= 10^5: m / (5^j * 2^(s + j)), half of that divisor added first; the sum stays
    // below 2^57.
    const int j = -p;
    const int shift = s + j;
    const std::uint64_t halved = (m + (powers_of_five.of[j] << (shift - 1))) >> shift;
    const reciprocal& r = five_reciprocals[j];
    return static_cast<std::uint64_t>((wide{halved} * r.factor) >> r.shift);
}

// The value to Digits significant digits: digits in [10^(Digits-1), 10^Digits) and the decimal
// exponent of the first.
struct significant {
    std::uint64_t digits;
    int exponent;
};

template <int Digits>
significant round_significant(const parts& v) {
    const binade& at = binades.of[v.b - lowest_binade];
    const int exponent = at.exponent + static_cast<int>(v.significand >= at.next_power_at);
    const std::uint64_t digits = scaled_rounded(v.significand, v.b, Digits - 1 - exponent);
    // A carry to 10^Digits is 10^(Digits-1) one place up.
    if (digits == powers_of_ten.of[Digits]) return {powers_of_ten.of[Digits - 1], exponent + 1};
    return {digits, exponent};
}

inline char sign_of(std::uint32_t negative) { return static_cast<char>(' ' + negative * ('-' - ' ')); }

// Count digits of n, the last just before end.
template <int Count>
void put_digits(char* end, std::uint64_t n) {
    for (int i = 0; i < Count / 2; ++i) {
        end -= 2;
        std::memcpy(end, digit_pairs + (n % 100) * 2, 2);
        n /= 100;
    }
    if constexpr (Count % 2 != 0) end[-1] = static_cast<char>('0' + n);
}

// "E+dd" at out; the domain keeps |x| below 100.
inline void put_exponent(char* out, char letter, int x) {
    const auto negative = static_cast<std::uint32_t>(x) >> 31;
    const auto magnitude = static_cast<std::uint32_t>(x < 0 ? -x : x);
    out[0] = letter;
    out[1] = static_cast<char>('+' + negative * ('-' - '+'));
    std::memcpy(out + 2, digit_pairs + magnitude * 2, 2);
}

// "0." and Digits digits at out: the fraction of E and of G below 0.1.
template <int Digits>
void put_fraction(char* out, std::uint64_t digits) {
    out[0] = '0';
    out[1] = '.';
    put_digits<Digits>(out + 2 + Digits, digits);
}

// Ew.5 with w = 12 (and D12.5): sign, "0.", five digits, the exponent.
template <char Letter, typename Real>
void edit_exponent_12_5(char* out, Real value) {
    const parts v = parts_of(value);
    const significant n = v.zero ? significant{0, -1} : round_significant<5>(v);
    out[0] = sign_of(v.negative);
    put_fraction<5>(out + 1, n.digits);
    put_exponent(out + 8, Letter, n.exponent + 1);
}

template <typename Real>
void edit_e12_5(char* out, Real value) {
    edit_exponent_12_5<'E'>(out, value);
}

template <typename Real>
void edit_d12_5(char* out, Real value) {
    edit_exponent_12_5<'D'>(out, value);
}

// ES with Digits - 1 decimals into Digits + 7 characters: blank, sign, digit, point, decimals,
// exponent.
template <int Digits, typename Real>
void edit_scientific(char* out, Real value) {
    const parts v = parts_of(value);
    const significant n = v.zero ? significant{0, 0} : round_significant<Digits>(v);
    const std::uint64_t first = n.digits / powers_of_ten.of[Digits - 1];
    out[0] = ' ';
    out[1] = sign_of(v.negative);
    out[2] = static_cast<char>('0' + first);
    out[3] = '.';
    put_digits<Digits - 1>(out + 3 + Digits, n.digits - first * powers_of_ten.of[Digits - 1]);
    put_exponent(out + 3 + Digits, 'E', n.exponent);
}

template <typename Real>
void edit_es14_6(char* out, Real value) {
    edit_scientific<7>(out, value);
}

inline void edit_es24_16(char* out, double value) { edit_scientific<17>(out, value); }

// EN15.6: one to three digits, point, six decimals, an exponent that is a multiple of 3.
template <typename Real>
void edit_en15_6(char* out, Real value) {
    const parts v = parts_of(value);
    std::uint64_t digits = 0;
    int x = 0;
    if (!v.zero) {
        const binade& at = binades.of[v.b - lowest_binade];
        const int exponent = at.exponent + static_cast<int>(v.significand >= at.next_power_at);
        x = (exponent + 12) / 3 * 3 - 12;  // the domain's exponents are above -12
        digits = scaled_rounded(v.significand, v.b, 6 - x);
        // A carry to 1000 is 1 with the exponent up 3.
        if (digits == 1000000000u) {
            digits = 1000000u;
            x += 3;
        }
    }
    const std::uint64_t integer = digits / 1000000u;
    const int integer_digits = 1 + static_cast<int>(integer >= 10) + static_cast<int>(integer >= 100);
    out[0] = ' ';
    out[1] = integer_digits == 3 ? static_cast<char>('0' + integer / 100) : ' ';
    std::memcpy(out + 2, digit_pairs + (integer % 100) * 2, 2);
    out[3 - integer_digits] = sign_of(v.negative);  // over the leading zero or blank
    out[4] = '.';
    put_digits<6>(out + 11, digits - integer * 1000000u);
    put_exponent(out + 11, 'E', x);
}

// G14.6: F10.(5 - e) and four blanks for a rounded value of decimal exponent e in [-1, 5],
// E14.6 outside, F10.5 for zero.
template <typename Real>
void edit_g14_6(char* out, Real value) {
    static_assert(std::endian::native == std::endian::little, "the digits are placed as one word");
    const parts v = parts_of(value);
    out[0] = ' ';
    if (v.zero) {
        std::memcpy(out + 1, "  0.00000    ", 13);
        out[2] = sign_of(v.negative);
        return;
    }
    const significant n = round_significant<6>(v);
    if (n.exponent >= 0 && n.exponent <= 5) {
        // The six digits as one word, then the point after the first e + 1 of them.
        char text[8] = {};
        put_digits<6>(text + 6, n.digits);
        std::uint64_t word = 0;
        std::memcpy(&word, text, 8);
        const int integer_bits = 8 * (n.exponent + 1);
        const std::uint64_t integer_part = word & ((std::uint64_t{1} << integer_bits) - 1);
        word = integer_part | (std::uint64_t{'.'} << integer_bits) | ((word - integer_part) << 8);
        out[1] = ' ';
        out[2] = sign_of(v.negative);
        std::memcpy(out + 3, &word, 7);
        std::memcpy(out + 10, "    ", 4);
        return;
    }
    // Below 0.1 the F form too is "0." and the six digits.
    out[1] = sign_of(v.negative);
    put_fraction<6>(out + 2, n.digits);
    if (n.exponent == -1) {
        std::memcpy(out + 10, "    ", 4);
    } else {
        put_exponent(out + 10, 'E', n.exponent + 1);
    }
}

// Fw.d of a double: the value times 10^d rounded, integer digits ("0" for none), point, d
// decimals, right-justified; asterisks where the digits and the sign do not fit. The checks for
// a field too narrow, or filled to its first column, are made only where the domain needs them.
template <int W, int D>
void edit_fixed(char* out, double value) {
    // On the domain the value times 10^D is below 2^34 * 10^D.
    constexpr bool can_overflow = wide_power(2, 34) * wide_power(10, D) > wide_power(10, W - 2);
    static_assert(!can_overflow || W - 1 <= 18, "the width check reads powers_of_ten");
    const parts v = parts_of(value);
    const std::uint64_t scaled = v.zero ? 0 : scaled_rounded(v.significand, v.b, D);
    if constexpr (can_overflow) {
        if (scaled >= powers_of_ten.of[W - 1 - static_cast<int>(v.negative)]) {
            std::memset(out, '*', W);
            return;
        }
    }
    const std::uint64_t integer = scaled / powers_of_ten.of[D];
    std::memset(out, ' ', W);
    out[W - 1 - D] = '.';
    put_digits<D>(out + W, scaled - integer * powers_of_ten.of[D]);
    char* p = reference_editor::put_integer_digits(out + W - 1 - D, integer);
    if constexpr (can_overflow) {
        // A positive value may fill the field: the blank for its sign then lands on its first
        // digit's place, which is written again.
        char* sign_place = p - 1 + (p == out);
        const char first_digit = *p;
        *sign_place = sign_of(v.negative);
        *p = first_digit;
    } else {
        p[-1] = sign_of(v.negative);
    }
}

inline void edit_f30_6(char* out, double value) { edit_fixed<30, 6>(out, value); }
inline void edit_f16_6(char* out, double value) { edit_fixed<16, 6>(out, value); }
inline void edit_f12_6(char* out, double value) { edit_fixed<12, 6>(out, value); }

}  // namespace reference_real_editors
