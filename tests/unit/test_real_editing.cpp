// SPDX-License-Identifier: MIT
// Real editing under every real descriptor and setting: each field is checked whole, between
// bars, and the editor must write exactly the field's characters and report their count.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/field_editing.hpp"
#include "fixedtext/real_editing.hpp"

namespace {

using fixedtext::decimal_symbol;
using fixedtext::edit_settings;
using fixedtext::real_descriptor;
using fixedtext::real_form;
using fixedtext::rounding_mode;
using fixedtext::sign_mode;

// Bytes kept beyond the room the editor is promised, so that an overrun of up to eight characters
// lands inside the string and fails a comparison instead of damaging other memory.
constexpr std::size_t guard = 8;
// The DEL character, which no expected field contains; a filler that could also appear in a field,
// such as a blank, would hide a stray write.
constexpr char untouched = '\x7f';

// The bars make blanks at either end count and show in a failure message: a G field such as "|
// 1.00000    |" ends in four of them.
std::string bars(const std::string& field) {
    std::string text;
    text.reserve(field.size() + 2);
    text.push_back('|');
    text.append(field);
    text.push_back('|');
    return text;
}

// The buffer is filled with the guard character before editing, so whatever still holds it
// afterwards was not written. The checks are EXPECT rather than ASSERT because the function
// returns a value, and ASSERT can only leave a void function.
template <typename Real>
std::string real_field(Real value, const real_descriptor& descriptor, const edit_settings& settings = {}) {
    const std::size_t room = fixedtext::real_field_room(descriptor, settings);
    std::string buffer(room + guard, untouched);
    // The text is cut by the returned length alone; no terminating null is looked for.
    const std::size_t length = fixedtext::edit_real(buffer.data(), value, descriptor, settings);
    EXPECT_LE(length, room) << "longer than its room";
    // The tail from length onwards takes in the unused part of the room as well as the guard, so
    // writing more than the reported count fails even inside the room.
    EXPECT_EQ(buffer.substr(length), std::string(buffer.size() - length, untouched)) << "wrote past the field";
    // A positive w fixes the length exactly, asterisks included; with w = 0 the field takes the
    // width it needs, and only the room bounds it.
    if (descriptor.w > 0) {
        EXPECT_EQ(length, static_cast<std::size_t>(descriptor.w));
    }
    return bars(buffer.substr(0, length));
}

// Lets a table row name just the settings that differ from the default. Designated initializers
// must follow declaration order, so moving k, mode, plus or comma can stop rows like {.k = k,
// .plus = true} from compiling.
struct settings_text {
    std::int32_t k = 0;
    rounding_mode mode = rounding_mode::compatible;
    bool plus = false;
    bool comma = false;
    // The result is filled by position: scale factor, sign, decimal symbol, rounding. That is not
    // the order of the members above, where mode comes second.
    edit_settings get() const {
        return {k, plus ? sign_mode::plus : sign_mode::suppress, comma ? decimal_symbol::comma : decimal_symbol::point,
                mode};
    }
};

// One table row; field is the expected text with its bars. The value is a double, so singles are
// checked by calling real_field directly.
struct real_case {
    double value;
    real_descriptor descriptor;
    settings_text settings;
    const char* field;
};

// The last member is the exponent width, and -1 stands for none given.
constexpr real_descriptor F(std::int32_t w, std::int32_t d) { return {real_form::fixed, w, d, -1}; }
// Leaving e out differs from giving it: 1e100 under E(12, 4) drops the letter to fit three digits,
// "0.1000+101", while E(12, 4, 3) keeps it, "0.1000E+101".
constexpr real_descriptor E(std::int32_t w, std::int32_t d, std::int32_t e = -1) {
    return {real_form::exponent, w, d, e};
}
constexpr real_descriptor D(std::int32_t w, std::int32_t d) { return {real_form::exponent_d, w, d, -1}; }
constexpr real_descriptor ES(std::int32_t w, std::int32_t d, std::int32_t e = -1) {
    return {real_form::scientific, w, d, e};
}
constexpr real_descriptor EN(std::int32_t w, std::int32_t d, std::int32_t e = -1) {
    return {real_form::engineering, w, d, e};
}
constexpr real_descriptor G(std::int32_t w, std::int32_t d, std::int32_t e = -1) {
    return {real_form::general, w, d, e};
}

// None of these is the default: compatible rounds a tie away from zero, so 0.5 under F(3, 0) gives
// "1.", where RN gives "0.".
constexpr rounding_mode RN = rounding_mode::nearest;
constexpr rounding_mode RU = rounding_mode::up;
constexpr rounding_mode RD = rounding_mode::down;
constexpr rounding_mode RZ = rounding_mode::zero;

// A failing row does not stop the rest. The form is cast to int because a scoped enumeration has
// no stream output of its own.
void check_table(const std::vector<real_case>& cases) {
    for (const real_case& c : cases) {
        EXPECT_EQ(real_field(c.value, c.descriptor, c.settings.get()), c.field)
            << "value " << c.value << " form " << static_cast<int>(c.descriptor.form) << " w " << c.descriptor.w
            << " d " << c.descriptor.d << " e " << c.descriptor.e << " k " << c.settings.k;
    }
}

// 0.10000E+01 takes 11 characters, so width 12 keeps the zero and width 10 drops it. With a minus
// even the short form needs 11, hence asterisks at width 10. The exponent counts from 0.1: 1e100
// needs +101, but 1e-100 only -99.
TEST(real_editing, exponent_forms_with_the_zero_before_the_point_only_where_a_blank_makes_way) {
    check_table({
        {1.0, E(12, 5), {}, "| 0.10000E+01|"},
        {1.0, E(10, 5), {}, "|.10000E+01|"},
        {-1.0, E(11, 5), {}, "|-.10000E+01|"},
        {-1.0, E(10, 5), {}, "|**********|"},
        {0.0, E(12, 5), {}, "| 0.00000E+00|"},
        {-0.0, E(12, 5), {}, "|-0.00000E+00|"},
        {0.0, E(12, 5), {.plus = true}, "|+0.00000E+00|"},
        {12345.678, E(12, 4), {}, "|  0.1235E+05|"},
        {9.9996, E(10, 3), {}, "| 0.100E+02|"},  // the carry raises the exponent
        {1e100, E(12, 4), {}, "|  0.1000+101|"},
        {1e-100, E(12, 4), {}, "|  0.1000E-99|"},
        {1e100, E(12, 4, 3), {}, "| 0.1000E+101|"},
        {1e100, E(12, 4, 1), {}, "|************|"},
        {12.5, E(10, 3, 1), {}, "|  0.125E+2|"},
        {1.0, D(12, 5), {}, "| 0.10000D+01|"},
        {1e100, D(12, 4), {}, "|  0.1000+101|"},
        {1.5, E(12, 5), {.comma = true}, "| 0,15000E+01|"},
        {1.5, E(12, 5), {.plus = true}, "|+0.15000E+01|"},
    });
}

// A positive k puts k digits before the point and d - k + 1 after it, and lowers the exponent by
// k: with d = 4 and k = 2, 0.1235E+05 becomes 12.346E+03. A negative k puts -k zeros after the
// point and leaves d + k digits: k = -2 gives 0.0012E+07.
TEST(real_editing, scale_factor_under_exponent_forms) {
    check_table({
        {0.0, E(10, 3), {.k = 2}, "|  0.00E+00|"},
        {12345.678, E(12, 4), {.k = 1}, "|  1.2346E+04|"},
        {12345.678, E(12, 4), {.k = 2}, "|  12.346E+03|"},
        {12345.678, E(12, 4), {.k = 5}, "|  12346.E+00|"},
        {12345.678, E(12, 4), {.k = 6}, "|************|"},  // k must stay below d + 2
        {12345.678, E(12, 4), {.k = -2}, "|  0.0012E+07|"},
        {12345.678, E(12, 4), {.k = -4}, "|************|"},  // k must stay above -d
        {3.0, E(6, 0), {.k = 1}, "|3.E+00|"},
        {3.0, E(6, 0), {}, "|******|"},  // d = 0 needs k = 1
        {99999.5, E(12, 4), {.k = 1}, "|  1.0000E+05|"},
        {12345.678, ES(12, 4), {.k = 3}, "|  1.2346E+04|"},  // ES and EN ignore the factor
        {12345.678, EN(12, 3), {.k = -1}, "|  12.346E+03|"},
    });
}

// The factor of -900 lifts the exponent from 201 to 1101, and d = 905 leaves five significant
// digits after the 900 zeros. Without an exponent width four digits have no form, so the whole
// field is asterisks.
TEST(real_editing, exponent_beyond_three_digits_gives_asterisks) {
    EXPECT_EQ(real_field(1e200, E(920, 905), settings_text{.k = -900}.get()), bars(std::string(920, '*')));
    const std::string four_digits = real_field(1e200, E(920, 905, 4), settings_text{.k = -900}.get());
    // Eight characters from the end are the last digit, the letter, the sign, four exponent digits
    // and the closing bar.
    EXPECT_EQ(four_digits.substr(four_digits.size() - 8),
              "0E+1101|");  // 1e200 is a little below, rounded up to 0.10000E+201
}

TEST(real_editing, scientific_and_engineering_forms) {
    check_table({
        {12345.678, ES(12, 4), {}, "|  1.2346E+04|"},
        {9.9996, ES(10, 3), {}, "| 1.000E+01|"},
        {0.0, ES(10, 3), {}, "| 0.000E+00|"},
        {-1.0, ES(10, 3), {}, "|-1.000E+00|"},
        {-1.0, ES(9, 3), {}, "|*********|"},  // the digit before the point is always written
        {1.0, ES(9, 3, 1), {}, "| 1.000E+0|"},
        {12345.678, EN(12, 3), {}, "|  12.346E+03|"},
        {999.9996, EN(12, 3), {}, "|   1.000E+03|"},  // 1000.000 becomes 1 with the exponent up by 3
        {99.9996, EN(12, 3), {}, "| 100.000E+00|"},
        {0.001953125, EN(12, 3), {}, "|   1.953E-03|"},
        {100.0, EN(12, 3), {}, "| 100.000E+00|"},
        {0.0, EN(12, 3), {}, "|   0.000E+00|"},
        {-0.5, EN(12, 3), {}, "|-500.000E-03|"},
        {-0.5, EN(11, 3), {}, "|***********|"},
        {1e-300, EN(14, 3, 3), {}, "|    1.000E-300|"},
    });
}

// The choice follows rounding to d digits in the mode in force: 999999.5 at six digits becomes
// 1000000 and takes the E form, but under RZ it stays 999999 and takes the F form. The F form ends
// in four blanks, or e + 2 when e is given, and these come out of w: G(4, 2) has nothing left for
// the number.
TEST(real_editing, general_picks_its_form_from_the_rounded_magnitude) {
    check_table({
        {1.0, G(14, 6), {}, "|   1.00000    |"},
        {0.1, G(14, 6), {}, "|  0.100000    |"},
        {0.01, G(14, 6), {}, "|  0.100000E-01|"},
        {123456.0, G(14, 6), {}, "|   123456.    |"},
        {1234567.0, G(14, 6), {}, "|  0.123457E+07|"},
        {999999.5, G(14, 6), {}, "|  0.100000E+07|"},
        {999999.5, G(14, 6), {.mode = RZ}, "|   999999.    |"},
        {999999.5, G(14, 6), {.mode = RD}, "|   999999.    |"},
        {-999999.5, G(14, 6), {.mode = RD}, "| -0.100000E+07|"},
        {0.099999, G(14, 3), {}, "|     0.100    |"},
        {0.099999, G(14, 3), {.mode = RZ}, "|     0.999E-01|"},
        {0.0, G(14, 6), {}, "|   0.00000    |"},
        {1.0, G(14, 6, 3), {}, "|  1.00000     |"},
        {100.0, G(6, 3), {}, "|******|"},  // F2.0 cannot hold 100.
        {1.0, G(4, 2), {}, "|****|"},
        {0.01, G(14, 6), {.k = 1}, "|  1.000000E-02|"},  // the factor only in E form
        {1.0, G(14, 6), {.k = 1}, "|   1.00000    |"},
        {-1.0, G(14, 6), {.plus = true}, "|  -1.00000    |"},
        {1.0, G(14, 6), {.plus = true}, "|  +1.00000    |"},
    });
}

// With w = 0 the F form has no trailing blanks. A d of -1 gives 17 significant digits for a
// double.
TEST(real_editing, general_width_zero_and_default_digits) {
    check_table({
        {1.0, G(0, 4), {}, "|1.000|"},
        {1234.5, G(0, 3), {}, "|0.123E+04|"},
        {0.0, G(0, 3), {}, "|0.00|"},
        {-0.25, G(0, 2), {}, "|-0.25|"},
        {0.1, G(0, -1), {}, "|0.10000000000000001|"},
        {2.5, G(8, 0), {}, "|  3.    |"},  // Gw.0 shows one significant digit
    });
    // Called with a float, since a table row would widen it to double and show 17 digits instead
    // of the nine of a single.
    EXPECT_EQ(real_field(0.1f, G(0, -1)), "|0.100000001|");
}

// Here the factor changes the number shown: 1.5 with k = 1 prints as 15.00. A negative value
// rounded to zero keeps its minus, as -0.001 under RU does.
TEST(real_editing, fixed_form_under_settings) {
    check_table({
        {0.5, F(3, 0), {}, "| 1.|"},
        {0.5, F(3, 0), {.mode = RN}, "| 0.|"},
        {1.5, F(3, 0), {.mode = RN}, "| 2.|"},
        {0.5, F(0, 3), {}, "|0.500|"},
        {-0.5, F(0, 3), {}, "|-0.500|"},
        {0.0, F(0, 0), {}, "|0.|"},
        {123.456, F(0, 1), {}, "|123.5|"},
        {1.5, F(8, 2), {.k = 1}, "|   15.00|"},
        {1.5, F(8, 2), {.k = -1}, "|    0.15|"},
        {1.5, F(6, 2), {.plus = true}, "| +1.50|"},
        {0.0, F(6, 2), {.plus = true}, "| +0.00|"},
        {1.5, F(6, 2), {.comma = true}, "|  1,50|"},
        {-0.001, F(6, 2), {.mode = RU}, "| -0.00|"},
        {-0.001, F(6, 2), {.mode = RD}, "| -0.01|"},
        {0.001, F(6, 2), {.mode = RU}, "|  0.01|"},
        {0.001, F(6, 2), {.mode = RD}, "|  0.00|"},
        {0.1, F(30, 25), {}, "|   0.1000000000000000055511151|"},
        {1e22, F(30, 2), {}, "|    10000000000000000000000.00|"},
        {1e300, F(8, 2), {}, "|********|"},
        {5e-324, F(0, 2), {.mode = RU}, "|0.01|"},
    });
    // As a single, 0.1 is cut to 23 significant digits, ending in 477, and the last two of the 25
    // decimals are filled with zeros.
    EXPECT_EQ(real_field(0.1f, F(30, 25)), "|   0.1000000014901161193847700|");
}

// RU and RD go by the signed value, so they swap results between 0.125 and -0.125, while RZ, RN
// and compatible treat both signs alike.
TEST(real_editing, rounding_modes_act_on_the_signed_value) {
    struct mode_case {
        rounding_mode mode;
        const char* positive;
        const char* negative;
    };
    // 0.125 is exactly halfway at two significant digits; 0.1201 is not.
    const mode_case halfway[] = {
        {rounding_mode::compatible, "|  0.13E+00|", "| -0.13E+00|"},
        {RN, "|  0.12E+00|", "| -0.12E+00|"},
        {RU, "|  0.13E+00|", "| -0.12E+00|"},
        {RD, "|  0.12E+00|", "| -0.13E+00|"},
        {RZ, "|  0.12E+00|", "| -0.12E+00|"},
    };
    for (const mode_case& c : halfway) {
        EXPECT_EQ(real_field(0.125, E(10, 2), settings_text{.mode = c.mode}.get()), c.positive);
        EXPECT_EQ(real_field(-0.125, E(10, 2), settings_text{.mode = c.mode}.get()), c.negative);
        // 0.125 is a power of two and exact in either type, so the single meets the same tie.
        EXPECT_EQ(real_field(0.125f, E(10, 2), settings_text{.mode = c.mode}.get()), c.positive);
    }
    check_table({
        {0.1201, E(10, 2), {.mode = RU}, "|  0.13E+00|"},
        {0.1201, E(10, 2), {.mode = RD}, "|  0.12E+00|"},
        {-0.1201, E(10, 2), {.mode = RU}, "| -0.12E+00|"},
        {0.1251, E(10, 2), {.mode = RN}, "|  0.13E+00|"},
        {0.135, ES(10, 1), {.mode = RN}, "|   1.4E-01|"},  // 0.135 lies above the halfway point
        {2.5, ES(8, 0), {.mode = RN}, "|  2.E+00|"},
    });
}

TEST(real_editing, singles_round_from_their23_digit_form) {
    // 2^-60 shows zeros beyond its 23rd digit as a single, its exact digits as a double.
    EXPECT_EQ(real_field(std::ldexp(1.0, -60), ES(30, 24)), "|8.673617379884035472059622E-19|");
    // The 25 digits asked for are two more than a single supplies, so the double's final 22 is 00
    // here.
    EXPECT_EQ(real_field(std::ldexp(1.0f, -60), ES(30, 24)), "|8.673617379884035472059600E-19|");
    // This single's exact value goes on after 25246010546282547709000 (its 23-digit form): RU
    // at 20 digits sees nothing beyond them, the same value as a double does.
    const float single = std::bit_cast<float>(0x10000332u);
    const edit_settings up = settings_text{.mode = RU}.get();
    EXPECT_EQ(real_field(single, ES(26, 19), up), "| 2.5246010546282547709E-29|");
    // Widening a float to double is exact, so only the argument's type can account for the
    // different last digit.
    EXPECT_EQ(real_field(static_cast<double>(single), ES(26, 19), up), "| 2.5246010546282547710E-29|");
}

// NaN takes no sign even with plus set. Infinity is spelled out where the width allows and
// otherwise shortened to Inf; its plus sign may be dropped to fit width 3, but a minus may not, so
// -Inf gives asterisks there.
TEST(real_editing, special_fields_under_every_descriptor) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const real_descriptor descriptors[] = {F(12, 6), E(12, 5), D(12, 5), ES(12, 5), EN(12, 5), G(12, 5), E(12, 5, 3)};
    for (const real_descriptor& d : descriptors) {
        for (const std::int32_t k : {-1, 0, 2}) {
            const edit_settings scaled = settings_text{.k = k, .plus = true}.get();
            EXPECT_EQ(real_field(nan, d, scaled), "|         NaN|");
            EXPECT_EQ(real_field(inf, d, scaled), "|   +Infinity|");
            EXPECT_EQ(real_field(-inf, d, scaled), "|   -Infinity|");
            EXPECT_EQ(real_field(static_cast<float>(-inf), d, scaled), "|   -Infinity|");
        }
    }
    EXPECT_EQ(real_field(inf, E(5, 1)), "| +Inf|");
    EXPECT_EQ(real_field(-inf, G(3, 1)), "|***|");
    EXPECT_EQ(real_field(inf, G(3, 1)), "|Inf|");
    EXPECT_EQ(real_field(nan, ES(2, 1)), "|**|");
    EXPECT_EQ(real_field(nan, F(0, 2)), "|NaN|");
    EXPECT_EQ(real_field(inf, G(0, 2)), "|Inf|");
    EXPECT_EQ(real_field(inf, G(0, 2), settings_text{.plus = true}.get()), "|+Inf|");
    EXPECT_EQ(real_field(-inf, F(0, 2)), "|-Inf|");
}

// Under the default settings F editing of a single is exactly what edit_fixed writes.
TEST(real_editing, fixed_of_a_single_equals_edit_fixed) {
    std::vector<float> values;
    // Division by 128 is exact, and an odd k leaves a seventh and last decimal of 5: 1/128 is
    // 0.0078125, a true tie at six decimals.
    for (int k = -2000; k <= 2000; ++k) values.push_back(static_cast<float>(k) / 128.0f);  // halfway at 6 decimals
    // Odd multiples of 2^-9 have nine decimals, as in 0.001953125, so six decimals leave 125, 375,
    // 625 or 875 over: near a tie but never on it.
    for (int k = 1; k < 400; k += 2) values.push_back(std::ldexp(static_cast<float>(k), -9));
    // Powers of ten over the range of a single, each with its neighbours on both sides, where a
    // carry can add a digit.
    for (int p = -45; p <= 38; ++p) {
        const float v = std::pow(10.0f, static_cast<float>(p));
        values.insert(values.end(),
                      {v, std::nextafter(v, 0.0f), std::nextafter(v, std::numeric_limits<float>::infinity())});
    }
    // A fixed start and wrapping unsigned arithmetic give the same bit patterns on every run. They
    // can include infinities and NaN, which is harmless because the comparison is between texts.
    std::uint32_t bits = 12345;
    for (int i = 0; i < 100000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        values.push_back(std::bit_cast<float>(bits));
    }
    // The size is taken before the loop because the loop appends to the same vector; testing
    // values.size() instead would never end. Negating the zero from k = 0 also adds a negative
    // zero.
    const std::size_t count = values.size();
    for (std::size_t i = 0; i < count; ++i) values.push_back(-values[i]);
    // The narrow widths force asterisks for large values, while 45 decimals reach down to the
    // smallest single, about 1.4e-45.
    const std::pair<std::int32_t, std::int32_t> descriptors[] = {{12, 6}, {16, 6}, {7, 6},   {8, 6},  {3, 0},
                                                                 {9, 1},  {25, 7}, {30, 12}, {50, 6}, {60, 45}};
    int mismatches = 0;
    for (const auto& [w, d] : descriptors) {
        // One buffer of exactly w characters serves every value, so edit_fixed has to rewrite all
        // of it; a character left from the previous value would count as a mismatch.
        std::string expected(static_cast<std::size_t>(w), ' ');
        for (const float v : values) {
            fixedtext::edit_fixed(expected.data(), v, w, d);
            const std::string got = real_field(v, F(w, d));
            // The counter advances only when the texts differ, and keeps counting after the tenth
            // report, so the final check still gives the full number without flooding the log.
            if (got != bars(expected) && ++mismatches <= 10) {
                ADD_FAILURE() << "F" << w << "." << d << " of " << v << ": edit_fixed |" << expected << "| got " << got;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
