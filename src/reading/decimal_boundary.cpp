// SPDX-License-Identifier: MIT
// Exact comparison of a decimal value with a boundary m * 2^k, in whole numbers of 32-bit words.
//
// Only the first 800 significant digits are kept, and whether any follow. That is enough: the
// boundary, when it lies near the value, is a whole multiple of 10^(q - 800). For k >= 0 it is a
// whole number while q <= 309. For k < 0 it has -k places after the point, and -k <= 800 - q:
// either q <= -275, and then -k <= 1075 <= 800 - q; or the boundary, being near the value, is
// at least 10^(q-1) / 2^55 and so 2^k >= 10^(q-1) / 2^55, which gives -k <= 241 - 2.32 q (below
// 800 - q). So a dropped tail (never all zeros, the last digit is not 0) cannot carry the value
// across the boundary; it only breaks a tie upward.
#include "reading/decimal_boundary.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#include "failure/contract.hpp"

namespace fixedtext::detail {
namespace {

constexpr std::int64_t kept_digits = 800;

// A whole number below 2^3072, least significant word first. The largest met here: 10^800
// (2658 bits), or m * 5^1123 (below 2^2663) when 800 digits reach down to 10^-1123.
class bounded_natural {
public:
    static constexpr std::size_t capacity = 96;

    explicit bounded_natural(std::uint64_t value) {
        words_[0] = static_cast<std::uint32_t>(value);
        words_[1] = static_cast<std::uint32_t>(value >> 32);
        size_ = words_[1] != 0 ? 2 : (words_[0] != 0 ? 1 : 0);
    }

    // this = this * factor + addend
    void multiply_add(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint64_t product = std::uint64_t{words_[i]} * factor + carry;
            words_[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) push(static_cast<std::uint32_t>(carry));
    }

    void multiply_by_power_of_five(std::int64_t power) {
        constexpr std::int64_t step = 13;  // 5^13 is the largest power of five below 2^32
        constexpr std::uint32_t five_to_step = 1220703125u;
        for (; power >= step; power -= step) multiply_add(five_to_step, 0);
        std::uint32_t rest = 1;
        for (; power > 0; --power) rest *= 5;
        multiply_add(rest, 0);
    }

    void shift_left(std::int64_t bits) {
        if (size_ == 0) return;
        const auto words = static_cast<std::size_t>(bits / 32);
        const auto shift = static_cast<unsigned>(bits % 32);
        expects(size_ + words + 1 <= capacity, "bounded_natural::shift_left: within capacity");
        words_[size_] = 0;
        for (std::size_t i = size_ + 1; i-- > 0;) {
            const std::uint32_t high = words_[i] << shift;
            const std::uint32_t low = (shift != 0 && i > 0) ? words_[i - 1] >> (32 - shift) : 0;
            words_[i + words] = high | low;
        }
        std::fill_n(words_.begin(), words, 0u);
        size_ += words + 1;
        trim();
    }

    std::int64_t bit_length() const {
        if (size_ == 0) return 0;
        return static_cast<std::int64_t>(32 * (size_ - 1) + std::bit_width(words_[size_ - 1]));
    }

    friend int compare(const bounded_natural& a, const bounded_natural& b) {
        if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
        for (std::size_t i = a.size_; i-- > 0;) {
            if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
        }
        return 0;
    }

private:
    void push(std::uint32_t word) {
        expects(size_ < capacity, "bounded_natural: within capacity");
        words_[size_++] = word;
    }
    void trim() {
        while (size_ > 0 && words_[size_ - 1] == 0) --size_;
    }

    std::array<std::uint32_t, capacity> words_{};
    std::size_t size_ = 0;
};

bounded_natural parse_digits(std::string_view digits) {
    constexpr std::size_t group = 9;  // 10^9 < 2^32
    bounded_natural number(0);
    std::size_t position = 0;
    while (position < digits.size()) {
        const std::size_t count = std::min(group, digits.size() - position);
        std::uint32_t chunk = 0;
        std::uint32_t scale = 1;
        for (std::size_t i = 0; i < count; ++i) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(digits[position + i] - '0');
            scale *= 10;
        }
        number.multiply_add(scale, chunk);
        position += count;
    }
    return number;
}

}  // namespace

int compare_with_boundary(std::string_view digits, std::int64_t exponent, std::uint64_t multiple,
                          std::int32_t binary_exponent) {
    expects(!digits.empty() && digits.front() != '0' && digits.back() != '0',
            "compare_with_boundary: digits without leading or trailing zeros");
    const auto count = static_cast<std::int64_t>(digits.size());
    const std::int64_t q = count + exponent;
    expects(q >= -323 && q <= 309 && multiple != 0 && (multiple >> 55) == 0 && binary_exponent >= -1075,
            "compare_with_boundary: a value and a boundary within a double's reach");
    const bool tail = count > kept_digits;
    const std::int64_t kept = tail ? kept_digits : count;
    const std::int64_t e = exponent + (count - kept);

    // digits * 10^e against multiple * 2^k: x * 5^e against multiple * 2^(k - e), or x against
    // multiple * 5^-e * 2^(k - e).
    bounded_natural left = parse_digits(digits.substr(0, static_cast<std::size_t>(kept)));
    bounded_natural right(multiple);
    if (e >= 0) {
        left.multiply_by_power_of_five(e);
    } else {
        right.multiply_by_power_of_five(-e);
    }
    const std::int64_t shift = binary_exponent - e;
    const std::int64_t left_bits = left.bit_length();
    const std::int64_t right_bits = right.bit_length() + shift;
    int sign = 0;
    if (left_bits != right_bits) {
        sign = left_bits < right_bits ? -1 : 1;
    } else {
        if (shift >= 0) {
            right.shift_left(shift);
        } else {
            left.shift_left(-shift);
        }
        sign = compare(left, right);
    }
    return sign == 0 && tail ? 1 : sign;
}

}  // namespace fixedtext::detail
