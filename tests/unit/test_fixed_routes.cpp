// SPDX-License-Identifier: MIT
// The routes of F editing held against each other and their pieces against plain loops: the
// compact route and the 64-bit route must give the exact route's field wherever they take a value,
// and the decoding of a single and the digit writer must agree with the arithmetic they stand for.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editing/digit_writing.hpp"
#include "editing/real/fixed_routes.hpp"
#include "editing/real/single_bits.hpp"

namespace fixedtext::detail {
namespace {

constexpr std::uint32_t sign_bit = std::uint32_t{1} << 31;

// The random generators give 32 bits in a wider type.
std::uint32_t random_bits(std::mt19937& random) { return static_cast<std::uint32_t>(random()); }

// ---------------------------------------------------------------------------------------------
// Decoding

TEST(fixed_routes, decoded_parts_give_back_the_value) {
    std::vector<float> values = {0.0f,           0x1p-149f, 0x1.fffffcp-127f, FLT_MIN, 0.2f, 1.0f,
                                 0x1.fffffep23f, 1e20f,     FLT_MAX};
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        const float value = std::bit_cast<float>(random_bits(random) & ~sign_bit);
        if (std::isfinite(value)) values.push_back(value);
    }
    for (const float value : values) {
        for (const float signed_value : {value, -value}) {
            const single_parts parts(signed_value);
            ASSERT_TRUE(parts.finite()) << signed_value;
            EXPECT_FALSE(parts.is_nan());
            EXPECT_EQ(parts.negative(), std::signbit(signed_value)) << signed_value;
            EXPECT_EQ(parts.magnitude(), value);
            EXPECT_LT(parts.significand(), std::uint32_t{1} << 24);
            EXPECT_GE(parts.binary_exponent(), -149);
            EXPECT_LE(parts.binary_exponent(), 104);
            // A normal value has its leading bit at 2^23; a subnormal sits at the lowest scale.
            if (std::fpclassify(value) == FP_NORMAL) {
                EXPECT_GE(parts.significand(), std::uint32_t{1} << 23) << value;
            } else {
                EXPECT_EQ(parts.binary_exponent(), -149) << value;
            }
            EXPECT_EQ(std::ldexp(static_cast<double>(parts.significand()), parts.binary_exponent()),
                      static_cast<double>(value));
        }
    }
}

TEST(fixed_routes, infinities_and_nans_are_not_finite) {
    const float infinity = std::numeric_limits<float>::infinity();
    for (const float value : {infinity, -infinity}) {
        const single_parts parts(value);
        EXPECT_FALSE(parts.finite());
        EXPECT_FALSE(parts.is_nan());
        EXPECT_EQ(parts.negative(), value < 0);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float value :
         {nan, -nan, std::numeric_limits<float>::signaling_NaN(), std::bit_cast<float>(std::uint32_t{0x7F800001})}) {
        const single_parts parts(value);
        EXPECT_FALSE(parts.finite());
        EXPECT_TRUE(parts.is_nan());
    }
}

// ---------------------------------------------------------------------------------------------
// Digit pieces

// Plainly: one digit a step, from the right.
std::string plain_digits(std::uint64_t v, int count) {
    std::string digits(static_cast<std::size_t>(count), '?');
    for (int i = count - 1; i >= 0; --i, v /= 10) {
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
    }
    return digits;
}

TEST(fixed_routes, digit_writer_and_digit_count_agree_with_plain_loops) {
    std::vector<std::uint64_t> values = {1, 9, 10, 99, 100, UINT32_MAX, std::uint64_t{UINT32_MAX} + 1, UINT64_MAX};
    // Each power of ten below 2^64 and its neighbours.
    for (std::uint64_t p = 10;; p *= 10) {
        values.insert(values.end(), {p - 1, p, p + 1});
        if (p > UINT64_MAX / 10) break;
    }
    std::mt19937_64 random(5);
    for (int i = 0; i < 2000; ++i) values.push_back(random() >> (random() % 64));
    // "0" has one digit, as every caller writes it.
    EXPECT_EQ(decimal_digit_count(0), 1);
    for (const std::uint64_t v : values) {
        const int count = static_cast<int>(std::to_string(v).size());
        EXPECT_EQ(decimal_digit_count(v), count) << v;
        // Exactly its digits, with zeros in front, and cut to the last digits.
        for (const int written : {count, count + 3, std::max(1, count - 2)}) {
            std::string room(static_cast<std::size_t>(written) + 2, '#');
            write_digits_backward_narrowed(room.data() + 1 + written, v, written);
            EXPECT_EQ(room.front(), '#');
            EXPECT_EQ(room.substr(1, static_cast<std::size_t>(written)), plain_digits(v, written)) << v;
            EXPECT_EQ(room.back(), '#') << v << " in " << written;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Routes against the exact route

struct field_shape {
    std::int32_t w;
    std::int32_t d;
};

std::string by_route(fixed_route route, float value, field_shape shape, bool& taken) {
    std::string field(static_cast<std::size_t>(shape.w) + 1, '#');
    taken = edit_fixed_by(route, field.data(), value, shape.w, shape.d);
    return field;
}

// The values that tell rounding and placement errors apart: random bits, and for each d the
// halfway points k / 2^m at the last decimal with their neighbours, the values that round up to a
// further digit (9.9999995, 99999999.5 / 10^d) and just below them.
std::vector<float> probing_values(std::int32_t least_exponent, std::int32_t greatest_exponent, std::int32_t d) {
    std::vector<float> values;
    const auto add_around = [&](double exact) {
        const float nearest = static_cast<float>(exact);
        for (const float v : {nearest, std::nextafter(nearest, 0.0f), std::nextafter(nearest, FLT_MAX)}) {
            values.push_back(v);
            values.push_back(-v);
        }
    };
    for (double power = 1.0, halfway = 0.5 * std::pow(10.0, -d); power <= 1e20; power *= 10) {
        add_around(power - halfway);  // rounds up to a further digit
        add_around(power);
        add_around(power * 100000000.0 * std::pow(10.0, -d) - halfway);  // just at ten to the eighth
    }
    // The odd multiples of 2^-(d+1) are the singles halfway at the dth decimal: k / 2^(d+1) is
    // k * 5^d / (2 * 10^d) with k * 5^d odd.
    for (int k = 1; k < 800; k += 2) add_around(std::ldexp(k, -d - 1));
    std::mt19937 random(static_cast<std::uint32_t>(d));
    // Random significands and signs at the route's scales (the lowest one holds the subnormals).
    const auto lowest_biased = static_cast<std::uint32_t>(std::max(1, least_exponent + single_scale_offset));
    const auto span = static_cast<std::uint32_t>(greatest_exponent + single_scale_offset) - lowest_biased + 1;
    for (int i = 0; i < 600; ++i) {
        const std::uint32_t biased = lowest_biased + random_bits(random) % span;
        const std::uint32_t sign_and_fraction = random_bits(random) & (sign_bit | single_fraction_mask);
        values.push_back(std::bit_cast<float>(sign_and_fraction | (biased << single_fraction_bits)));
    }
    values.insert(values.end(), {0.0f, -0.0f, 0x1p-149f, -0x1p-149f});
    return values;
}

void expect_route_matches_exact(fixed_route route, const std::vector<field_shape>& shapes, std::int32_t least_exponent,
                                std::int32_t greatest_exponent) {
    for (const field_shape shape : shapes) {
        int taken_count = 0;
        for (const float value : probing_values(least_exponent, greatest_exponent, shape.d)) {
            bool taken = false;
            const std::string fast = by_route(route, value, shape, taken);
            if (!taken) {
                EXPECT_EQ(fast, std::string(fast.size(), '#')) << "wrote though it declined " << value;
                continue;
            }
            ++taken_count;
            bool exact_taken = false;
            const std::string exact = by_route(fixed_route::exact, value, shape, exact_taken);
            ASSERT_TRUE(exact_taken);
            ASSERT_EQ(fast, exact) << "value " << std::hexfloat << value << " under F" << shape.w << "." << shape.d;
        }
        // Most probes lie inside the route, so an accidental refusal of everything shows.
        EXPECT_GT(taken_count, 1000) << "F" << shape.w << "." << shape.d;
    }
}

TEST(fixed_routes, compact_route_gives_the_exact_field) {
    std::vector<field_shape> shapes;
    for (std::int32_t d = 1; d <= 7; ++d) {
        for (const std::int32_t w : {9, 10, 11, 12, 13, 16, 17, 18, 25}) shapes.push_back({w, d});
    }
    expect_route_matches_exact(fixed_route::compact, shapes, -63, -1);
}

TEST(fixed_routes, sixty_four_bit_route_gives_the_exact_field) {
    std::vector<field_shape> shapes;
    for (std::int32_t d = 0; d <= 11; ++d) {
        for (const std::int32_t w : {1, 2, 3, 5, 8, 12, 16, 21, 30, 40}) shapes.push_back({w, d});
    }
    expect_route_matches_exact(fixed_route::bits_64, shapes, -149, 40);
}

TEST(fixed_routes, routes_decline_what_lies_outside_them) {
    struct outside_case {
        fixed_route route;
        float value;
        field_shape shape;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const outside_case cases[] = {
        {fixed_route::compact, 0.5f, {8, 6}},     {fixed_route::compact, 0.5f, {26, 6}},
        {fixed_route::compact, 0.5f, {12, 0}},    {fixed_route::compact, 0.5f, {16, 8}},
        {fixed_route::compact, 0x1p23f, {16, 1}}, {fixed_route::compact, 0x1p-41f, {16, 6}},
        {fixed_route::compact, 100.0f, {16, 6}},  {fixed_route::compact, infinity, {16, 6}},
        {fixed_route::bits_64, 0.5f, {30, 12}},   {fixed_route::bits_64, 0x1p64f, {30, 6}},
        {fixed_route::exact, infinity, {16, 6}},  {fixed_route::exact, -infinity, {16, 6}},
    };
    for (const outside_case& c : cases) {
        bool taken = true;
        const std::string field = by_route(c.route, c.value, c.shape, taken);
        EXPECT_FALSE(taken) << static_cast<int>(c.route) << " took " << c.value;
        EXPECT_EQ(field, std::string(field.size(), '#'));
    }
    // The edges just inside.
    bool taken = false;
    by_route(fixed_route::compact, 0x1.fffffep22f, {25, 1}, taken);
    EXPECT_TRUE(taken);
    by_route(fixed_route::bits_64, 0x1.fffffep63f, {30, 11}, taken);
    EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace fixedtext::detail
