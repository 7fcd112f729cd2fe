// SPDX-License-Identifier: MIT
// Full products of 64-bit words, in 128-bit arithmetic where the compiler has it and from four
// 32-bit products elsewhere (32-bit targets); the tests hold the two against each other. The one
// 128-bit integer type of real editing lives here too.
#pragma once

#include <cstdint>

namespace fixedtext::detail {

#ifdef __SIZEOF_INT128__
__extension__ using uint128 = unsigned __int128;
#endif

struct unsigned_128 {
    std::uint64_t high;
    std::uint64_t low;
};

constexpr unsigned_128 multiply_by_halves(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_low = a & 0xFFFFFFFFu;
    const std::uint64_t a_high = a >> 32;
    const std::uint64_t b_low = b & 0xFFFFFFFFu;
    const std::uint64_t b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t high_high = a_high * b_high;
    // Each sum below stays under 2^64: three terms below 2^32 each.
    const std::uint64_t middle = (low_low >> 32) + (low_high & 0xFFFFFFFFu) + (high_low & 0xFFFFFFFFu);
    return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & 0xFFFFFFFFu)};
}

inline unsigned_128 multiply_wide(std::uint64_t a, std::uint64_t b) {
#ifdef __SIZEOF_INT128__
    const uint128 product = static_cast<uint128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    return multiply_by_halves(a, b);
#endif
}

// a * (high, low): three words, least significant first.
struct unsigned_192 {
    std::uint64_t words[3];
};

inline unsigned_192 multiply_wide(std::uint64_t a, const unsigned_128& b) {
    const unsigned_128 low = multiply_wide(a, b.low);
    const unsigned_128 high = multiply_wide(a, b.high);
    const std::uint64_t middle = low.high + high.low;
    return {{low.low, middle, high.high + (middle < low.high ? 1u : 0u)}};
}

}  // namespace fixedtext::detail
