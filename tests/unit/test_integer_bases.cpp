// SPDX-License-Identifier: MIT
// Integer editing of 64-bit values under the sign mode, the B, O and Z bases at the item's own
// width, and logicals: each field between bars, written exactly and counted.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "fixedtext/integer_bases.hpp"

namespace {

using fixedtext::integer_base;
using fixedtext::sign_mode;

// Spare bytes after the room an edit may use, so that a small overrun lands inside the string and
// is seen.
constexpr std::size_t guard = 8;
// Fills the buffer beforehand; no field expected here contains this character, so a byte that
// differs from it was written.
constexpr char untouched = '\x7f';

template <typename Edit>
std::string field(std::size_t room, std::int32_t w, Edit edit) {
    // Runs edit on a buffer of room bytes plus the guard and takes the returned length as the
    // field. Everything from that length on must still hold the filler, which catches a write past
    // the field even where it stays within the room.
    std::string buffer(room + guard, untouched);
    const std::size_t length = edit(buffer.data());
    EXPECT_LE(length, room);
    EXPECT_EQ(buffer.substr(length), std::string(buffer.size() - length, untouched)) << "wrote past the field";
    // A width of 0 leaves the length to the value, so only a positive w fixes it.
    if (w > 0) {
        EXPECT_EQ(length, static_cast<std::size_t>(w));
    }
    // The bars make leading blanks and an all-blank field visible in a comparison.
    std::string text = "|";
    text.append(buffer, 0, length);
    text.push_back('|');
    return text;
}

std::string integer_field(std::int64_t value, std::int32_t w, std::int32_t m, sign_mode sign = sign_mode::suppress) {
    // The room comes from the library for the same w and m, so each case also checks that the room
    // it promises is enough.
    return field(fixedtext::integer_field_room(w, m), w,
                 [&](char* out) { return fixedtext::edit_integer_field(out, value, w, m, sign); });
}

// Integer is deduced from the argument, so the value reaches the edit at its own width; a fixed
// 64-bit parameter would turn a 32-bit -1 into sixteen F's.
template <typename Integer>
std::string base_field(Integer value, integer_base base, std::int32_t w, std::int32_t m = -1) {
    return field(fixedtext::base_field_room(w, m), w,
                 [&](char* out) { return fixedtext::edit_integer_base(out, value, base, w, m); });
}

// Its magnitude, 2 to the 63rd, does not fit in int64_t, so plain negation would overflow; the
// cases below ask for all 19 of its digits.
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

TEST(integer_editing, widths_minimums_and_signs) {
    struct integer_case {
        std::int64_t value;
        std::int32_t w;
        std::int32_t m;
        sign_mode sign;
        const char* field;
    };
    const sign_mode S = sign_mode::suppress;
    const sign_mode SP = sign_mode::plus;
    // An m of -1 asks for no minimum, while m = 0 turns a zero value into blanks, without a sign
    // even under plus. A field that does not fit is all stars: 42 with w = 3 and m = 3 needs
    // "+042", four places, and gives "***". With w = 0 the field grows instead, as "+00042" does
    // for m = 5.
    const integer_case cases[] = {
        {0, 0, -1, S, "|0|"},
        {0, 0, 0, S, "| |"},
        {0, 0, 0, SP, "| |"},
        {0, 5, 0, SP, "|     |"},
        {0, 5, -1, SP, "|   +0|"},
        {-123, 0, -1, S, "|-123|"},
        {42, 5, -1, SP, "|  +42|"},
        {42, 0, 5, SP, "|+00042|"},
        {42, 3, 3, SP, "|***|"},
        {-42, 0, 5, S, "|-00042|"},
        {1234, 3, -1, S, "|***|"},
        {int64_min, 20, -1, S, "|-9223372036854775808|"},
        {int64_min, 19, -1, S, "|*******************|"},
        {int64_min, 0, -1, S, "|-9223372036854775808|"},
        {int64_max, 0, -1, SP, "|+9223372036854775807|"},
        {int64_max, 0, 22, S, "|0009223372036854775807|"},
        {1, 8, 8, S, "|00000001|"},
        {-1, 8, 8, S, "|********|"},
    };
    for (const integer_case& c : cases) {
        EXPECT_EQ(integer_field(c.value, c.w, c.m, c.sign), c.field) << c.value << " I" << c.w << "." << c.m;
    }
}

TEST(integer_editing, bases_take_the_value_unsigned_at_its_own_width) {
    EXPECT_EQ(base_field(std::int32_t{-1}, integer_base::hexadecimal, 8), "|FFFFFFFF|");
    EXPECT_EQ(base_field(std::int64_t{-1}, integer_base::hexadecimal, 16), "|FFFFFFFFFFFFFFFF|");
    EXPECT_EQ(base_field(std::int32_t{-1}, integer_base::hexadecimal, 0), "|FFFFFFFF|");
    EXPECT_EQ(base_field(std::int32_t{-1}, integer_base::hexadecimal, 7), "|*******|");
    EXPECT_EQ(base_field(std::int32_t{-1}, integer_base::binary, 0), "|" + std::string(32, '1') + "|");
    // 64 bits make 21 groups of three and one bit over, hence a leading 1 before 21 sevens.
    EXPECT_EQ(base_field(std::int64_t{-1}, integer_base::octal, 0), "|1777777777777777777777|");
    // 32 bits make ten groups of three and two bits over, hence the leading 3.
    EXPECT_EQ(base_field(std::int32_t{-1}, integer_base::octal, 0), "|37777777777|");
    // Only the top bit is set: 2 followed by ten zeros, eleven digits, so w = 12 leaves one blank.
    EXPECT_EQ(base_field(std::numeric_limits<std::int32_t>::min(), integer_base::octal, 12), "| 20000000000|");
    EXPECT_EQ(base_field(int64_min, integer_base::hexadecimal, 0), "|8000000000000000|");
}

TEST(integer_editing, base_digits_minimums_and_zero) {
    struct base_case {
        std::int32_t value;
        integer_base base;
        std::int32_t w;
        std::int32_t m;
        const char* field;
    };
    // The minimum m adds zeros before the width adds blanks: 5 is 101 in binary, m = 6 makes it
    // 000101 and w = 8 puts two blanks in front. Zero with m = 0 has no digits, yet with w = 0 it
    // still takes one blank.
    const base_case cases[] = {
        {5, integer_base::binary, 8, -1, "|     101|"},   {5, integer_base::binary, 8, 6, "|  000101|"},
        {5, integer_base::binary, 2, -1, "|**|"},         {8, integer_base::octal, 0, -1, "|10|"},
        {255, integer_base::hexadecimal, 0, -1, "|FF|"},  {0xABCDEF, integer_base::hexadecimal, 8, -1, "|  ABCDEF|"},
        {0, integer_base::hexadecimal, 6, 0, "|      |"}, {0, integer_base::octal, 0, 0, "| |"},
        {0, integer_base::binary, 0, -1, "|0|"},          {0, integer_base::binary, 4, 3, "| 000|"},
        {1, integer_base::binary, 0, 4, "|0001|"},
    };
    for (const base_case& c : cases) {
        EXPECT_EQ(base_field(c.value, c.base, c.w, c.m), c.field)
            << c.value << " base bits " << static_cast<int>(c.base) << " w " << c.w << " m " << c.m;
    }
}

TEST(logical_editing, blanks_then_t_or_f) {
    auto logical = [](bool value, std::int32_t w) {
        // The width is the whole room, as a logical field has exactly w characters.
        return field(static_cast<std::size_t>(w), w, [&](char* out) { return fixedtext::edit_logical(out, value, w); });
    };
    EXPECT_EQ(logical(true, 1), "|T|");
    EXPECT_EQ(logical(false, 1), "|F|");
    EXPECT_EQ(logical(true, 4), "|   T|");
    EXPECT_EQ(logical(false, 2), "| F|");
}

}  // namespace
