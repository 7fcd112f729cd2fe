// SPDX-License-Identifier: MIT
// Writing decimal digits and runs of one character into a field, shared by I and F editing.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "editing/digit_tables.hpp"

namespace fixedtext::detail {

inline void fill(char* out, std::int64_t count, char c) {
    if (count > 0) std::memset(out, c, static_cast<std::size_t>(count));
}

// The decimal digits of v ("0" has one). v | 1 has as many digits as v: a power of ten is even.
[[gnu::always_inline]] inline int decimal_digit_count(std::uint64_t v) {
    const std::uint64_t odd = v | 1;
    const int guess =
        static_cast<int>((std::bit_width(odd) * 1233) >> 12);  // 1233 / 4096 < log10(2): floor or ceiling of log10
    return guess + (odd >= powers_of_ten[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// Blanks over out[0, width) in overlapping whole words: the fields' widths vary per call.
[[gnu::always_inline]] inline void fill_blanks(char* out, std::int64_t width) {
    static constexpr char blank_run[17] = "                ";
    const auto n = static_cast<std::size_t>(width);
    if (width >= 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16) std::memcpy(out + i, blank_run, 16);
        std::memcpy(out + n - 16, blank_run, 16);
    } else if (width >= 8) {
        std::memcpy(out, blank_run, 8);
        std::memcpy(out + n - 8, blank_run, 8);
    } else if (width >= 4) {
        std::memcpy(out, blank_run, 4);
        std::memcpy(out + n - 4, blank_run, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) out[i] = ' ';
    }
}

// Writes the last `count` digits of v, zeros in front, so that they end just before `end`: two
// digits a step. (Plainly: *--end = '0' + v % 10, v /= 10, count times.)
template <typename Unsigned>
void write_digits_backward(char* end, Unsigned v, int count) {
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, &digit_pairs[static_cast<std::size_t>(v % 100) * 2], 2);
        v /= 100;
    }
    if (count > 0) *--end = static_cast<char>('0' + v % 10);
}

// Writes the digits of v, "0" for zero, so that they end just before `end`, two digits a step;
// returns where they start.
template <typename Unsigned>
[[gnu::always_inline]] inline char* write_whole_number_backward(char* end, Unsigned v) {
    do {
        if (v >= 10) {
            end -= 2;
            std::memcpy(end, &digit_pairs[static_cast<std::size_t>(v % 100) * 2], 2);
            v /= 100;
        } else {
            *--end = static_cast<char>('0' + v);
            v = 0;
        }
    } while (v != 0);
    return end;
}

// The same in 32-bit arithmetic where that suffices, which is quicker.
inline void write_digits_backward_narrowed(char* end, std::uint64_t v, int count) {
    if (v <= UINT32_MAX) {
        write_digits_backward(end, static_cast<std::uint32_t>(v), count);
    } else {
        write_digits_backward(end, v, count);
    }
}

}  // namespace fixedtext::detail
