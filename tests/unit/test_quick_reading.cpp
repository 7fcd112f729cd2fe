// SPDX-License-Identifier: MIT
// The quick routes of reading: a usual field read in one pass as the full readers read it; its
// significand rounded by one floating-point operation (RN) or by one product with a power of ten
// (every mode) as the exact conversion of its digits rounds it; and the floating-point route
// never following a rounding mode the program set for its own arithmetic.
#include <array>
#include <bit>
#include <cfenv>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "fixedtext/scan.hpp"
#include "reading/arithmetic_rounding.hpp"
#include "reading/decimal_to_real.hpp"
#include "reading/real_value.hpp"

namespace fixedtext::detail {
namespace {

constexpr std::array<read_rounding, 5> every_mode = {read_rounding::nearest_even, read_rounding::nearest_away,
                                                     read_rounding::up, read_rounding::down, read_rounding::zero};

template <typename Real>
std::uint64_t bits_of(Real value) {
    if constexpr (sizeof(Real) == 8) {
        return std::bit_cast<std::uint64_t>(value);
    } else {
        return std::bit_cast<std::uint32_t>(value);
    }
}

// Significands of every length up to 19 digits, crowded about 2^53 and 2^24 where the exact
// operands end; exponents over the whole range and densely about the exactly held powers.
struct drawn_value {
    std::uint64_t significand;
    std::int64_t exponent;
    bool negative;
};

drawn_value draw_value(std::mt19937_64& draw) {
    std::uint64_t significand = 0;
    switch (draw() % 4) {
        case 0: significand = (std::uint64_t{1} << 53) - 8 + draw() % 16; break;
        case 1: significand = (std::uint64_t{1} << 24) - 8 + draw() % 16; break;
        default: {
            std::uint64_t limit = 1;
            for (auto digits = 1 + draw() % 19; digits > 0; --digits) limit *= 10;
            significand = draw() % limit;
        }
    }
    const std::int64_t exponent =
        draw() % 2 == 0 ? static_cast<std::int64_t>(draw() % 680) - 350 : static_cast<std::int64_t>(draw() % 64) - 30;
    return {significand, exponent, draw() % 2 == 0};
}

template <typename Real>
void expect_quick_routes_agree(std::uint64_t seed) {
    std::mt19937_64 draw(seed);
    int by_arithmetic = 0;
    int by_product = 0;
    constexpr int values = 200000;
    for (int i = 0; i < values; ++i) {
        const drawn_value v = draw_value(draw);
        const std::string digits = std::to_string(v.significand);
        // Twenty zeros more take the value past both quick routes, to the product of its leading
        // digits and the exact comparison with a boundary.
        const std::string padded = digits + std::string(20, '0');
        const decimal_value exact{padded, v.exponent - 20, v.negative};
        for (const read_rounding mode : every_mode) {
            Real want = 0;
            const bool finite = decimal_to_real(exact, mode, want);
            Real got = 0;
            if (quick_decimal_to_real(v.significand, v.exponent, v.negative, mode, got)) {
                ++by_product;
                ASSERT_TRUE(finite) << digits << "e" << v.exponent << " is infinite, the quick route gave " << got;
                ASSERT_EQ(bits_of(got), bits_of(want))
                    << digits << "e" << v.exponent << " mode " << static_cast<int>(mode);
            }
        }
        Real want = 0;
        const bool finite = decimal_to_real(exact, read_rounding::nearest_even, want);
        Real got = 0;
        if (nearest_by_arithmetic(v.significand, v.exponent, v.negative, got)) {
            ++by_arithmetic;
            ASSERT_TRUE(finite);
            ASSERT_EQ(bits_of(got), bits_of(want)) << digits << "e" << v.exponent;
        }
    }
    // Each route has to have taken a fair share, or nothing was held against the exact one.
    EXPECT_GT(by_arithmetic, values / 20);
    EXPECT_GT(by_product, values);
}

TEST(quick_reading, routes_agree_with_the_exact_conversion_for_doubles) { expect_quick_routes_agree<double>(2501); }

TEST(quick_reading, routes_agree_with_the_exact_conversion_for_floats) { expect_quick_routes_agree<float>(2502); }

// A field as the quick readers meet it: mostly a number in the usual shape, with or without its
// symbol, exponent, sign and blanks, sometimes one character off it.
std::string draw_field(std::mt19937_64& draw) {
    std::string field(draw() % 4, ' ');
    if (draw() % 3 == 0) field += draw() % 2 == 0 ? '-' : '+';
    for (auto k = draw() % 21; k > 0; --k) field += static_cast<char>('0' + draw() % 10);
    if (draw() % 3 != 0) field += draw() % 5 == 0 ? ',' : '.';
    for (auto k = draw() % 21; k > 0; --k) field += static_cast<char>('0' + draw() % 10);
    if (draw() % 2 == 0) {
        field += "EeDd+-"[draw() % 6];
        if (draw() % 2 == 0) field += draw() % 2 == 0 ? '-' : '+';
        for (auto k = draw() % 6; k > 0; --k) field += static_cast<char>('0' + draw() % 10);
    }
    field.append(draw() % 3, ' ');
    if (draw() % 8 == 0 && !field.empty()) field[draw() % field.size()] = " +-.x0"[draw() % 6];
    return field;
}

template <typename Real>
field_status read_by_digits(std::string_view chars, const real_reading& settings, read_rounding mode, Real& out) {
    digit_room digits;
    real_field field;
    const field_status status = read_real_field(chars, settings, digits, field);
    if (status != field_status::ok) return status;
    if (field.what != real_field::kind::number) return read_real_value(chars, settings, mode, digits, out);
    return decimal_to_real(field.value, mode, out) ? field_status::ok : field_status::overflow;
}

TEST(quick_reading, usual_fields_read_as_the_full_readers_read_them) {
    std::mt19937_64 draw(2503);
    for (int i = 0; i < 100000; ++i) {
        const std::string field = draw_field(draw);
        real_reading settings;
        settings.fraction_digits = static_cast<std::int32_t>(draw() % 4);
        settings.scale = static_cast<std::int32_t>(draw() % 5) - 2;
        settings.decimal_symbol = draw() % 4 == 0 ? ',' : '.';
        settings.blanks.blanks_are_zeros = draw() % 8 == 0;
        SCOPED_TRACE("'" + field + "'");
        for (const read_rounding mode : every_mode) {
            digit_room digits;
            double quick = 1.5;
            double full = 1.5;
            ASSERT_EQ(read_real_value(field, settings, mode, digits, quick),
                      read_by_digits(field, settings, mode, full));
            ASSERT_EQ(bits_of(quick), bits_of(full));
            float quick_single = 1.5f;
            float full_single = 1.5f;
            ASSERT_EQ(read_real_value(field, settings, mode, digits, quick_single),
                      read_by_digits(field, settings, mode, full_single));
            ASSERT_EQ(bits_of(quick_single), bits_of(full_single));
        }
        // The same characters as an integer field, into every width.
        for (const unsigned size : {1u, 2u, 4u, 8u}) {
            for (const bool is_signed : {true, false}) {
                std::uint64_t quick = 0x5A5A5A5A5A5A5A5A;
                std::uint64_t full = quick;
                decimal_integer value;
                field_status status = read_decimal_integer(field, settings.blanks, value);
                if (status == field_status::ok) status = store_integer(value, &full, size, is_signed);
                ASSERT_EQ(read_integer_value(field, settings.blanks, &quick, size, is_signed), status);
                ASSERT_EQ(quick, full) << "size " << size;
            }
        }
    }
}

// The program's own rounding mode: RN input still rounds to nearest, and the default arithmetic
// is given back.
class program_rounding : public testing::TestWithParam<int> {
protected:
    void TearDown() override { std::fesetround(FE_TONEAREST); }
};

TEST_P(program_rounding, leaves_rn_input_to_nearest) {
    struct case_of_field {
        const char* text;
        double nearest;  // the compiler's reading of the same decimal
        float nearest_single;
    };
    // 0.1 and 1.7 round up to nearest, 0.3 and 2.2 down: every other mode moves one of them.
    const case_of_field cases[] = {
        {"0.1", 0.1, 0.1f}, {"0.3", 0.3, 0.3f}, {"1.7", 1.7, 1.7f}, {"2.2", 2.2, 2.2f}, {"-0.3", -0.3, -0.3f}};
    ASSERT_EQ(std::fesetround(GetParam()), 0);
    for (const case_of_field& c : cases) {
        SCOPED_TRACE(c.text);
        digit_room digits;
        real_reading settings;
        settings.fraction_digits = 1;
        double x = 0;
        float y = 0;
        ASSERT_EQ(read_real_value(c.text, settings, read_rounding::nearest_even, digits, x), field_status::ok);
        ASSERT_EQ(read_real_value(c.text, settings, read_rounding::nearest_even, digits, y), field_status::ok);
        EXPECT_EQ(bits_of(x), bits_of(c.nearest));
        EXPECT_EQ(bits_of(y), bits_of(c.nearest_single));
        const std::string digits_only(c.text[0] == '-' ? "03" : std::string{c.text[0], c.text[2]});
        double exact = 0;
        ASSERT_TRUE(
            decimal_to_real(decimal_value{digits_only, -1, c.text[0] == '-'}, read_rounding::nearest_even, exact));
        EXPECT_EQ(bits_of(exact), bits_of(c.nearest));
        double scanned = 0;
        fixedtext::scan(c.text, "(F4.1)", scanned);
        EXPECT_EQ(bits_of(scanned), bits_of(c.nearest));
    }
}

INSTANTIATE_TEST_SUITE_P(every_other_mode, program_rounding, testing::Values(FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO));

}  // namespace
}  // namespace fixedtext::detail
