// SPDX-License-Identifier: MIT
#include "reference_fixed.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace fixedtext_tools {
namespace {

// Place p of the array weighs 10^(integer_places - 1 - p). A single is below 2^128 (39 integer
// digits) and a multiple of 2^-149 (at most 149 decimals).
constexpr int integer_places = 40;
constexpr int fraction_places = 150;
constexpr int all_places = integer_places + fraction_places;
constexpr int kept_digits = 23;

struct exact_expansion {
    std::uint8_t digit[all_places] = {};
};

// Largest power of two taken in one pass; digit * 2^k + carry stays far below 2^64.
constexpr int bits_per_pass = 40;

void multiply_by_power_of_two(exact_expansion& x, int bits) {
    while (bits > 0) {
        const int k = bits < bits_per_pass ? bits : bits_per_pass;
        std::uint64_t carry = 0;
        for (int p = all_places - 1; p >= 0; --p) {
            const std::uint64_t v = (std::uint64_t{x.digit[p]} << k) + carry;
            x.digit[p] = static_cast<std::uint8_t>(v % 10);
            carry = v / 10;
        }
        bits -= k;
    }
}

void divide_by_power_of_two(exact_expansion& x, int bits) {
    while (bits > 0) {
        const int k = bits < bits_per_pass ? bits : bits_per_pass;
        std::uint64_t remainder = 0;
        for (int p = 0; p < all_places; ++p) {
            const std::uint64_t v = remainder * 10 + x.digit[p];
            x.digit[p] = static_cast<std::uint8_t>(v >> k);
            remainder = v & ((std::uint64_t{1} << k) - 1);
        }
        bits -= k;
    }
}

// The exact decimal expansion of a non-negative finite single.
exact_expansion expand(float a) {
    exact_expansion x;
    if (a == 0.0f) return x;
    int exponent = 0;
    const float fraction = std::frexp(a, &exponent);  // a = fraction * 2^exponent, fraction in [0.5, 1)
    auto integer = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
    const int binary_exponent = exponent - 24;
    for (int p = integer_places - 1; integer != 0; --p, integer /= 10) {
        x.digit[p] = static_cast<std::uint8_t>(integer % 10);
    }
    if (binary_exponent > 0) multiply_by_power_of_two(x, binary_exponent);
    if (binary_exponent < 0) divide_by_power_of_two(x, -binary_exponent);
    return x;
}

std::string special_field(bool is_nan, bool negative, std::int32_t w) {
    const std::size_t width = static_cast<std::size_t>(w);
    if (w < 3) return std::string(width, '*');
    if (is_nan) return std::string(width - 3, ' ') + "NaN";
    const char sign = negative ? '-' : '+';
    if (w == 3) return negative ? "***" : "Inf";
    if (w <= 8) return std::string(width - 4, ' ') + sign + "Inf";
    return std::string(width - 9, ' ') + sign + "Infinity";
}

}  // namespace

std::string reference_fixed_field(float value, std::int32_t w, std::int32_t d) {
    // 1. NaN and infinity have fields of their own.
    if (std::isnan(value) || std::isinf(value)) return special_field(std::isnan(value), std::signbit(value), w);

    // 2. The sign bit decides, so negative zero is negative.
    const bool negative = std::signbit(value);
    float a = std::fabs(value);

    // 3. With no decimals, a magnitude below one is settled here.
    if (d == 0) {
        if (a < 0.5f) {
            a = 0.0f;
        } else if (a < 1.0f) {
            a = 1.0f;
        }
    }

    // 4. 23 significant digits D[0..22] with a = 0.D1 D2 ... * 10^e, rounded from the exact value,
    //    ties to even.
    std::vector<int> kept(kept_digits, 0);
    std::int64_t e = 0;
    {
        const exact_expansion x = expand(a);
        int first = 0;
        while (first < all_places && x.digit[first] == 0) ++first;
        if (first < all_places) {
            e = integer_places - first;
            auto digit_at = [&](int i) { return first + i < all_places ? int{x.digit[first + i]} : 0; };
            for (int i = 0; i < kept_digits; ++i) kept[static_cast<std::size_t>(i)] = digit_at(i);
            const int next = digit_at(kept_digits);
            bool anything_after = false;
            for (int p = first + kept_digits + 1; p < all_places; ++p)
                anything_after = anything_after || x.digit[p] != 0;
            const bool up =
                next > 5 || (next == 5 && (anything_after || kept[static_cast<std::size_t>(kept_digits - 1)] % 2 == 1));
            if (up) {
                int i = kept_digits - 1;
                while (i >= 0 && kept[static_cast<std::size_t>(i)] == 9) kept[static_cast<std::size_t>(i--)] = 0;
                if (i >= 0) {
                    ++kept[static_cast<std::size_t>(i)];
                } else {
                    kept[static_cast<std::size_t>(0)] = 1;
                    ++e;
                }
            }
        }
    }

    // 5. Places.
    std::int64_t before = 0;
    std::int64_t leading = 0;
    std::int64_t after = 0;
    if (e >= 0) {
        before = e;
        leading = 0;
        after = d;
    } else {
        before = 0;
        leading = -e < d ? -e : d;
        after = d - leading;
    }

    // 6. Rounding to d decimals; `written` holds the digits of the before and after places.
    std::vector<int> written;
    const std::int64_t places = before + after;
    if (places == 0) {
        if (-e == d && kept[static_cast<std::size_t>(0)] >= 5) {
            leading = d - 1;
            after = 1;
            written.push_back(1);
        }
    } else if (places < kept_digits) {
        written.assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(places));
        if (kept[static_cast<std::size_t>(places)] >= 5) {
            std::int64_t i = places - 1;
            while (i >= 0 && written[static_cast<std::size_t>(i)] == 9) written[static_cast<std::size_t>(i--)] = 0;
            if (i >= 0) {
                ++written[static_cast<std::size_t>(i)];
            } else {
                written.insert(written.begin(), 1);
                if (leading > 0) {
                    --leading;
                    ++after;
                } else {
                    ++before;
                }
            }
        }
    } else {
        written.assign(kept.begin(), kept.end());  // places beyond the 23rd digit read as 0 below
    }
    auto written_digit = [&](std::int64_t i) {
        return static_cast<char>(
            '0' + (i < static_cast<std::int64_t>(written.size()) ? written[static_cast<std::size_t>(i)] : 0));
    };

    // 7.-8. Sign and width.
    const std::int64_t needed = before + leading + after + 1 + (negative ? 1 : 0);
    std::int64_t blanks = w - needed;
    if (blanks < 0) return std::string(static_cast<std::size_t>(w), '*');

    // 9. The zero before the point, when there is room for it.
    bool zero_before_point = false;
    if (before == 0 && blanks > 0) {
        zero_before_point = true;
        --blanks;
    }

    // 10. Blanks, sign, the places before the point, the point, leading zeros, the rest.
    std::string field(static_cast<std::size_t>(blanks), ' ');
    if (negative) field += '-';
    if (zero_before_point) field += '0';
    for (std::int64_t i = 0; i < before; ++i) field += written_digit(i);
    field += '.';
    field.append(static_cast<std::size_t>(leading), '0');
    for (std::int64_t i = 0; i < after; ++i) field += written_digit(before + i);
    return field;
}

}  // namespace fixedtext_tools
