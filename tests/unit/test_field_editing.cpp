// SPDX-License-Identifier: MIT
// Field editing: every field is checked whole, and the editor must write exactly its w characters.
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "fixedtext/field_editing.hpp"

namespace {

// An overrun of up to eight characters lands in these extra places, where the comparison in
// edited() can see it.
constexpr std::size_t guard = 8;
// The marker must be a character that no expected field contains: a text holding it would be
// reported as a place left unwritten.
constexpr char untouched = '\x7f';

// Runs an editor on a buffer longer than the field and checks that nothing beyond the field
// and nothing inside it is left unwritten.
template <typename Edit>
std::string edited(std::size_t width, Edit edit) {
    // The buffer starts out full of markers rather than blanks, so an editor that skips its
    // leading blanks fails instead of passing by luck.
    std::string buffer(width + guard, untouched);
    edit(buffer.data());
    // The editor gets a bare pointer and knows the width only from the arguments its lambda passes
    // on. These eight characters show whether it kept to that width.
    EXPECT_EQ(buffer.substr(width), std::string(guard, untouched)) << "wrote past the field";
    const std::string field = buffer.substr(0, width);
    EXPECT_EQ(field.find(untouched), std::string::npos) << "left a place unwritten: |" << field << "|";
    return field;
}

// Here w is also the buffer size, so it must not be negative: the cast would turn -1 into a huge
// length.
std::string fixed_field(float value, std::int32_t w, std::int32_t d) {
    return edited(static_cast<std::size_t>(w), [&](char* out) { fixedtext::edit_fixed(out, value, w, d); });
}

// An m of -1 asks for no minimum of digits, which differs from 0: zero under w = 1 gives "0" with
// m = -1 but a blank with m = 0.
std::string integer_field(std::int32_t value, std::int32_t w, std::int32_t m) {
    return edited(static_cast<std::size_t>(w), [&](char* out) { fixedtext::edit_integer(out, value, w, m); });
}

std::string text_field(std::string_view text, std::int32_t w) {
    // A w of -1 stands for the text's own length and cannot size a buffer, so the width is asked
    // of the library first.
    const std::size_t width = fixedtext::text_field_width(text, w);
    return edited(width, [&](char* out) { fixedtext::edit_text(out, text, w); });
}

struct FixedCase {
    float value;
    std::int32_t w;
    std::int32_t d;
    // The whole field with its leading blanks, w characters long, because it is compared for
    // equality with what the editor wrote.
    const char* field;
};

void expect_fixed_fields(const FixedCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const FixedCase& c = cases[i];
        EXPECT_EQ(fixed_field(c.value, c.w, c.d), c.field)
            << "value " << std::hexfloat << c.value << " under F" << c.w << "." << c.d;
    }
}

// Takes the number of rows from the array's type, so a row can be added to a table without keeping
// a count in step.
template <std::size_t N>
void expect_fixed_fields(const FixedCase (&cases)[N]) {
    expect_fixed_fields(cases, N);
}

constexpr float infinity = std::numeric_limits<float>::infinity();

TEST(fixed_editing, documented_examples) {
    // The digits expected are those of the stored float, not of the literal: 12345.678f holds
    // 12345.677734375, hence 12345.677734. A value that rounds to zero keeps its minus sign, and
    // the zero before the point goes when the width is one short, as in .500000 under F7.6.
    const FixedCase cases[] = {
        {0.2f, 16, 6, "        0.200000"},
        {-0.958924f, 16, 6, "       -0.958924"},
        {10.0f, 16, 6, "       10.000000"},
        {0.0f, 12, 6, "    0.000000"},
        {-0.0f, 12, 6, "   -0.000000"},
        {4.9000006f, 12, 6, "    4.900001"},
        {0.9009005f, 12, 6, "    0.900900"},
        {0.9999996f, 12, 6, "    1.000000"},
        {0.0078125f, 12, 6, "    0.007813"},
        {-0.0078125f, 12, 6, "   -0.007813"},
        {6E-7f, 12, 6, "    0.000001"},
        {5E-7f, 12, 6, "    0.000000"},
        {-1E-7f, 12, 6, "   -0.000000"},
        {12345.678f, 12, 6, "12345.677734"},
        {-1234.5f, 12, 6, "-1234.500000"},
        {123456.7f, 12, 6, "************"},
        {1E10f, 16, 6, "****************"},
        {0.5f, 7, 6, ".500000"},
        {-0.5f, 8, 6, "-.500000"},
        {-0.5f, 7, 6, "*******"},
        {infinity, 16, 6, "       +Infinity"},
        {-infinity, 12, 6, "   -Infinity"},
        {infinity, 6, 2, "  +Inf"},
        {std::numeric_limits<float>::quiet_NaN(), 12, 6, "         NaN"},
    };
    expect_fixed_fields(cases);
}

TEST(fixed_editing, special_fields_at_every_width_boundary) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float negative_nan = -nan;
    const float signalling_nan = std::numeric_limits<float>::signaling_NaN();
    // NaN needs three places and shows no sign. Positive infinity fits three places without its
    // sign, while negative infinity must show one and so needs four. The long word with its sign
    // needs nine, so width 8 still gives -Inf. The decimals play no part, not even 30 of them in a
    // field of 12.
    const FixedCase cases[] = {
        {nan, 1, 0, "*"},
        {nan, 2, 0, "**"},
        {nan, 3, 0, "NaN"},
        {negative_nan, 5, 2, "  NaN"},
        {signalling_nan, 4, 1, " NaN"},
        {infinity, 2, 0, "**"},
        {-infinity, 1, 0, "*"},
        {infinity, 3, 0, "Inf"},
        {-infinity, 3, 0, "***"},
        {infinity, 4, 1, "+Inf"},
        {-infinity, 4, 1, "-Inf"},
        {-infinity, 8, 6, "    -Inf"},
        {infinity, 9, 6, "+Infinity"},
        {-infinity, 9, 6, "-Infinity"},
        {infinity, 12, 30, "   +Infinity"},
    };
    expect_fixed_fields(cases);
}

TEST(fixed_editing, carries_and_overflow_after_rounding) {
    // The width has to be judged after rounding. 99.99999237 with four decimals has two digits
    // before the point but is written 100.0000, eight characters, so F8.4 holds it and F7.4 is
    // filled with asterisks.
    const FixedCase cases[] = {
        // 0.999999940395355224609375 carries into the units.
        {0x1.fffffep-1f, 12, 6, "    1.000000"},
        // 99.99999237060546875 carries into a third digit before the point, which must still fit.
        {99.99999237060546875f, 12, 4, "    100.0000"},
        {99.99999237060546875f, 8, 4, "100.0000"},
        {99.99999237060546875f, 7, 4, "*******"},
        {-99.99999237060546875f, 9, 4, "-100.0000"},
        {-99.99999237060546875f, 8, 4, "********"},
        // 0.00000999999974737875...: the carry gives up a leading zero.
        {1e-5f, 16, 12, "  0.000010000000"},
        {1e-5f, 12, 6, "    0.000010"},
        // Exactly full width is no overflow, with and without the zero before the point.
        {-0.958924f, 9, 6, "-0.958924"},
        {0.2f, 8, 6, "0.200000"},
        {12345.678f, 11, 6, "***********"},
    };
    expect_fixed_fields(cases);
}

// Widths 9 to 25 with 1 to 7 decimals are put together word by word: their edges, where the
// sign and the zero before the point fall inside the word, just in front of it or are dropped.
TEST(fixed_editing, short_field_edges) {
    // With seven decimals, -0.5 takes ten places in full and nine without its zero, so F9.7 gives
    // -.5000000 and F8.7 overflows. The 1 of -1.5 cannot be dropped, so F9.7 already overflows
    // there.
    const FixedCase cases[] = {
        {-0.5f, 9, 6, "-0.500000"},
        {-0.5f, 10, 6, " -0.500000"},
        {0.5f, 9, 7, "0.5000000"},
        {-0.5f, 9, 7, "-.5000000"},
        {-0.5f, 8, 7, "********"},
        {-1.5f, 10, 7, "-1.5000000"},
        {-1.5f, 9, 7, "*********"},
        {-12.25f, 10, 6, "-12.250000"},
        {-12.25f, 11, 6, " -12.250000"},
        {-12.25f, 9, 6, "*********"},
        {0.0f, 9, 7, "0.0000000"},
        {-0.0f, 9, 7, "-.0000000"},
        {-0.0f, 10, 1, "      -0.0"},
        // -99999.9921875 and 1234567.875: all eight digit places in use.
        {-99999.99f, 25, 2, "                -99999.99"},
        {-99999.99f, 17, 2, "        -99999.99"},
        {1234567.9f, 17, 1, "        1234567.9"},
        {-1234567.9f, 10, 1, "-1234567.9"},
        {-1234567.9f, 9, 1, "*********"},
    };
    expect_fixed_fields(cases);
}

TEST(fixed_editing, halfway_goes_away_from_zero_and_just_below_goes_down) {
    // Ties to even would give 0.12 for 0.125, where 0.13 is expected. The single below 0.0078125
    // must be rounded from its exact value: shortened to nine decimals it reads 0.007812500, and
    // rounding that again would wrongly give 0.007813.
    const FixedCase cases[] = {
        {2.5f, 5, 0, "   3."},
        {0.5f, 3, 0, " 1."},
        {-0.5f, 4, 0, " -1."},
        {1.5f, 4, 0, "  2."},
        {0.125f, 5, 2, " 0.13"},
        {-0.375f, 6, 2, " -0.38"},
        {0.25f, 5, 1, "  0.3"},
        {1.0078125f, 12, 6, "    1.007813"},
        {-99.9921875f, 12, 6, "  -99.992188"},
        // 0.0001220703125 exactly, halfway at the twelfth decimal.
        {0x1p-13f, 16, 12, "  0.000122070313"},
        // 0.0078124995343387126922607421875, the single below 0.0078125.
        {0x1.fffffep-8f, 12, 6, "    0.007812"},
        {0x1.fffffep-8f, 12, 9, " 0.007812500"},
        // 0.4999999701976776123046875.
        {0x1.fffffep-2f, 3, 0, " 0."},
        {0x1.fffffep-2f, 4, 1, " 0.5"},
    };
    expect_fixed_fields(cases);
}

// Every odd multiple of 1/128 below 100 lies halfway at the sixth decimal: k/128 = k * 78125 / 10^7.
TEST(fixed_editing, every_sixth_decimal_halfway_value_below_one_hundred) {
    for (std::int64_t k = 1; k < 100 * 128; k += 2) {
        // For k = 1 the product is 78125 ten-millionths; adding 5 and dividing by 10 gives 7813,
        // which is printed as 0.007813.
        const std::int64_t millionths = (k * 78125 + 5) / 10;  // the seventh decimal is 5: round up
        for (const bool negative : {false, true}) {
            char expected[32];
            // The sign is printed apart from the digits, because below one the integer part is 0
            // and could not carry it. The padding to six digits keeps the leading zeros of a
            // fraction such as 007813.
            std::snprintf(expected, sizeof expected, "%s%" PRId64 ".%06" PRId64, negative ? "-" : "",
                          millionths / 1000000, millionths % 1000000);
            char padded[32];
            std::snprintf(padded, sizeof padded, "%12s", expected);
            // The division is exact, since k is far below 2^24 and 128 is a power of two. The
            // float therefore lies precisely on the halfway point.
            const float value = static_cast<float>(negative ? -k : k) / 128.0f;
            // ASSERT stops at the first mismatch; a broken rounding rule could otherwise report up
            // to 12800 of them.
            ASSERT_EQ(fixed_field(value, 12, 6), padded) << "k = " << k;
        }
    }
}

TEST(fixed_editing, zero_decimals) {
    // The point is written even with no decimals, so zero under F1.0 is a lone point. 0.7 rounds
    // to 1, whose digit cannot be dropped, and "1." does not fit one place.
    const FixedCase cases[] = {
        {0.4f, 3, 0, " 0."},       {0.7f, 3, 0, " 1."},      {-0.3f, 3, 0, "-0."},       {-0.3f, 2, 0, "-."},
        {0.0f, 2, 0, "0."},        {0.0f, 1, 0, "."},        {0.7f, 1, 0, "*"},          {0.7f, 2, 0, "1."},
        {1234.5f, 6, 0, " 1235."}, {1234.5f, 5, 0, "1235."}, {-1234.4f, 6, 0, "-1234."}, {0.0f, 1, 1, "*"},
    };
    expect_fixed_fields(cases);
}

TEST(fixed_editing, smallest_and_largest_magnitudes) {
    // The first rows are the smallest subnormal, with both signs, and the largest subnormal. They
    // round to zero, yet the negative one keeps its sign.
    const FixedCase cases[] = {
        {0x1p-149f, 12, 6, "    0.000000"},
        {-0x1p-149f, 12, 6, "   -0.000000"},
        {0x1.fffffcp-127f, 12, 6, "    0.000000"},
        {FLT_MIN, 12, 6, "    0.000000"},
        {FLT_MAX, 12, 6, "************"},
        {-FLT_MAX, 16, 6, "****************"},
        // 1099511627776 exactly.
        {0x1p40f, 30, 6, "          1099511627776.000000"},
        // 0.20000000298023223876953125, on both sides of the 64-bit shortcut's limit of decimals.
        {0.2f, 16, 11, "   0.20000000298"},
        {0.2f, 16, 12, "  0.200000002980"},
    };
    expect_fixed_fields(cases);
}

// Places beyond the 23rd significant digit are written as 0, after a ties-to-even rounding.
TEST(fixed_editing, wide_fields_beyond_twenty_three_digits) {
    const std::string zeros44(44, '0');
    // 44 zeros and six digits make the 50 decimals; with "0." and eight blanks that is the width
    // of 60. The string is a named variable because the table keeps only its c_str() pointer.
    const std::string smallest = "        0." + zeros44 + "140130";  // 1.40129846432...E-45
    // FLT_MAX has 39 digits before the point, so with no decimals it needs 40 places and F39.0
    // overflows.
    const FixedCase cases[] = {
        // 1.00000011920928955078125: a tie at the 24th digit after an even 23rd digit stays.
        {0x1.000002p0f, 30, 23, "     1.00000011920928955078120"},
        // 1.00000035762786865234375: a tie after an odd 23rd digit goes up.
        {0x1.000006p0f, 30, 23, "     1.00000035762786865234380"},
        {0x1.000002p0f, 25, 22, " 1.0000001192092895507812"},
        {0x1.000002p0f, 24, 21, " 1.000000119209289550781"},
        // 100000002004087734272 exactly.
        {1e20f, 30, 6, "  100000002004087734272.000000"},
        // 340282346638528859811704183484516925440 exactly.
        {FLT_MAX, 50, 6, "    340282346638528859811700000000000000000.000000"},
        {FLT_MAX, 45, 0, "     340282346638528859811700000000000000000."},
        {-FLT_MAX, 46, 0, "     -340282346638528859811700000000000000000."},
        {FLT_MAX, 39, 0, "***************************************"},
        {0x1p-149f, 60, 50, smallest.c_str()},
    };
    expect_fixed_fields(cases);
}

TEST(integer_editing, documented_table) {
    struct Case {
        std::int32_t value;
        const char* i8;
        const char* i8_8;
    };
    // With a minimum of eight digits in eight places there is no room for a sign, so -1 overflows
    // under I8.8 though it fits I8.
    const Case cases[] = {
        {1, "       1", "00000001"},         {0, "       0", "00000000"},         {50, "      50", "00000050"},
        {-1, "      -1", "********"},        {-1234567, "-1234567", "********"},  {12345678, "12345678", "12345678"},
        {-12345678, "********", "********"}, {123456789, "********", "********"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(integer_field(c.value, 8, -1), c.i8) << c.value;
        EXPECT_EQ(integer_field(c.value, 8, 8), c.i8_8) << c.value;
    }
}

TEST(integer_editing, extremes_and_minimum_digits) {
    struct Case {
        std::int32_t value;
        std::int32_t w;
        std::int32_t m;
        const char* field;
    };
    // The magnitude of INT32_MIN does not fit an int32_t, so an editor that merely negated the
    // value would overflow. A minimum of 0 blanks only the value zero: 3 and -3 are written as
    // usual.
    const Case cases[] = {
        {INT32_MIN, 11, -1, "-2147483648"},
        {INT32_MIN, 12, -1, " -2147483648"},
        {INT32_MIN, 10, -1, "**********"},
        {INT32_MIN, 13, 11, " -02147483648"},
        {INT32_MAX, 10, -1, "2147483647"},
        {INT32_MAX, 9, -1, "*********"},
        {0, 5, 0, "     "},
        {0, 1, 0, " "},
        {3, 5, 0, "    3"},
        {-3, 2, 0, "-3"},
        {0, 1, -1, "0"},
        {0, 3, 1, "  0"},
        {-1, 4, 3, "-001"},
        {-1, 3, 3, "***"},
        {-1, 1, -1, "*"},
        {-1, 2, -1, "-1"},
        {7, 3, 2, " 07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(integer_field(c.value, c.w, c.m), c.field) << c.value << " under I" << c.w << "." << c.m;
    }
}

TEST(text_editing, progress_record) {
    const std::string_view label = "Iteracja numer ";
    // The label has 15 characters and the number 8, which makes the 23 checked below. Filled with
    // markers, the record also shows a gap between the two fields.
    std::string record(fixedtext::text_field_width(label, -1) + 8, untouched);
    fixedtext::edit_text(record.data(), label, -1);
    // The number starts right where the label ends, so a label field of any other width would
    // overwrite it or leave markers.
    fixedtext::edit_integer(record.data() + label.size(), 1, 8, -1);
    EXPECT_EQ(record, "Iteracja numer        1");
    EXPECT_EQ(record.size(), 23u);
}

TEST(text_editing, whole_text_padded_and_cut) {
    struct Case {
        std::string_view text;
        std::int32_t w;
        const char* field;
    };
    // A short text is moved to the right, and a long one keeps its leftmost characters instead of
    // turning into asterisks. Blanks count as text: "  x" under A2 gives two blanks.
    const Case cases[] = {
        {"", -1, ""},        {" a\t ", -1, " a\t "}, {"abc", 5, "  abc"}, {"abc", 3, "abc"},
        {"abcdef", 2, "ab"}, {"", 3, "   "},         {"x  ", 1, "x"},     {"  x", 2, "  "},
    };
    for (const Case& c : cases) {
        // text_field sizes its buffer by this same function, so the width is checked by itself to
        // tell a wrong width from wrong editing.
        EXPECT_EQ(fixedtext::text_field_width(c.text, c.w), std::strlen(c.field)) << c.text;
        EXPECT_EQ(text_field(c.text, c.w), c.field) << "|" << c.text << "| under A" << c.w;
    }
}

}  // namespace
