// SPDX-License-Identifier: MIT
// Record-format notation: what parses to what, every parse failure with its caret, the failure text
// with its excerpt, and the per-channel cache of parsed formats.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "failure/test_seam.hpp"
#include "fixedtext/edit_settings.hpp"
#include "notation/format_cache.hpp"
#include "notation/format_notation.hpp"

namespace fixedtext {
namespace {

struct shape {
    detail::descriptor_kind kind;
    std::int32_t repeat;
    std::int32_t width;
    std::int32_t digits;
    std::uint32_t end;

    bool operator==(const shape&) const = default;
};

std::ostream& operator<<(std::ostream& out, const shape& s) {
    return out << "{kind " << static_cast<int>(s.kind) << ", repeat " << s.repeat << ", width " << s.width
               << ", digits " << s.digits << ", end " << s.end << "}";
}

std::vector<shape> shapes_of(const detail::parsed_format& format) {
    std::vector<shape> shapes;
    for (const detail::format_node& n : format.nodes) shapes.push_back({n.kind, n.repeat, n.width, n.digits, n.end});
    return shapes;
}

constexpr auto G = detail::descriptor_kind::group;
constexpr auto A = detail::descriptor_kind::text;
constexpr auto I = detail::descriptor_kind::integer;
constexpr auto F = detail::descriptor_kind::fixed;

struct notation_case {
    std::string_view text;
    std::vector<shape> expected;
};

TEST(record_format_notation, parses_to_the_expected_flat_tree) {
    const std::vector<shape> two_f16 = {{G, 1, -1, -1, 2}, {F, 2, 16, 6, 2}};
    const std::vector<shape> a_i8 = {{G, 1, -1, -1, 3}, {A, 1, -1, -1, 2}, {I, 1, 8, -1, 3}};
    const std::vector<notation_case> cases = {
        {"(2F16.6)", two_f16},
        // Blanks and tabs anywhere, also inside numbers, and lower-case letters change nothing.
        {"( 2f16.6 )", two_f16},
        {" \t(\t2 F 1 6 . 6 \t)", two_f16},
        {"(2F16.6) anything after the list", two_f16},
        {"(A,I8)", a_i8},
        {"(AI8)", a_i8},
        {"(a , i8)", a_i8},
        {"(I8.8)", {{G, 1, -1, -1, 2}, {I, 1, 8, 8, 2}}},
        {"(I8.0)", {{G, 1, -1, -1, 2}, {I, 1, 8, 0, 2}}},
        {"(F12.6)", {{G, 1, -1, -1, 2}, {F, 1, 12, 6, 2}}},
        {"(3F12.6)", {{G, 1, -1, -1, 2}, {F, 3, 12, 6, 2}}},
        {"(F1.0,A1,12A)", {{G, 1, -1, -1, 4}, {F, 1, 1, 0, 2}, {A, 1, 1, -1, 3}, {A, 12, -1, -1, 4}}},
        {"(I2147483647)", {{G, 1, -1, -1, 2}, {I, 1, 2147483647, -1, 2}}},
        {"()", {{G, 1, -1, -1, 1}}},
        {"(I3,2(F5.2,A),I1)",
         {{G, 1, -1, -1, 6},
          {I, 1, 3, -1, 2},
          {G, 2, -1, -1, 5},
          {F, 1, 5, 2, 4},
          {A, 1, -1, -1, 5},
          {I, 1, 1, -1, 6}}},
        {"(F5.2(I2)3(()))",
         {{G, 1, -1, -1, 6},
          {F, 1, 5, 2, 2},
          {G, 1, -1, -1, 4},
          {I, 1, 2, -1, 4},
          {G, 3, -1, -1, 6},
          {G, 1, -1, -1, 6}}},
    };
    for (const notation_case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const detail::parse_outcome parsed = detail::parse_record_format(c.text);
        ASSERT_TRUE(parsed.ok) << parsed.failure.message.view();
        EXPECT_EQ(shapes_of(parsed.format), c.expected);
    }
}

// Every descriptor of the notation with what it carries: kind, repeat, width, digits, exponent.
TEST(record_format_notation, every_descriptor_carries_its_numbers) {
    struct numbers {
        detail::descriptor_kind kind;
        std::int32_t repeat, width, digits, exponent;
        bool operator==(const numbers&) const = default;
    };
    using K = detail::descriptor_kind;
    const std::string_view text =
        "(I0.3,2B8.4,O0,Z4,L2,F0.3,E12.4E3,2ES10.3,EN9.2,D10.3,G12.4,G0,G0.3E2,"
        "'it''s',3Hab),-2P,+1P,0P,1P2E9.2,SP,SS,S,DC,DP,RC,RN,RU,RD,RZ,RP,BN,BZ,T5,TL2,TR3,4X,2/,:,/)";
    const std::vector<numbers> expected = {
        {K::group, 1, -1, -1, -1},
        {K::integer, 1, 0, 3, -1},
        {K::binary, 2, 8, 4, -1},
        {K::octal, 1, 0, -1, -1},
        {K::hexadecimal, 1, 4, -1, -1},
        {K::logical, 1, 2, -1, -1},
        {K::fixed, 1, 0, 3, -1},
        {K::exponent, 1, 12, 4, 3},
        {K::scientific, 2, 10, 3, -1},
        {K::engineering, 1, 9, 2, -1},
        {K::exponent_d, 1, 10, 3, -1},
        {K::general, 1, 12, 4, -1},
        {K::general, 1, 0, -1, -1},
        {K::general, 1, 0, 3, 2},
        {K::literal, 1, 4, 71, 5},  // "it's": 4 written, from index 71, 5 in the text
        {K::literal, 1, 3, 80, 3},  // "ab)" (the H takes the parenthesis)
        {K::scale, 1, -1, -2, -1},
        {K::scale, 1, -1, 1, -1},
        {K::scale, 1, -1, 0, -1},
        {K::scale, 1, -1, 1, -1},
        {K::exponent, 2, 9, 2, -1},
        {K::sign, 1, static_cast<std::int32_t>(sign_mode::plus), -1, -1},
        {K::sign, 1, static_cast<std::int32_t>(sign_mode::suppress), -1, -1},
        {K::sign, 1, static_cast<std::int32_t>(sign_mode::suppress), -1, -1},
        {K::decimal, 1, static_cast<std::int32_t>(decimal_symbol::comma), -1, -1},
        {K::decimal, 1, static_cast<std::int32_t>(decimal_symbol::point), -1, -1},
        {K::rounding, 1, static_cast<std::int32_t>(rounding_mode::compatible), 0, -1},
        {K::rounding, 1, static_cast<std::int32_t>(rounding_mode::nearest), 0, -1},
        {K::rounding, 1, static_cast<std::int32_t>(rounding_mode::up), 0, -1},
        {K::rounding, 1, static_cast<std::int32_t>(rounding_mode::down), 0, -1},
        {K::rounding, 1, static_cast<std::int32_t>(rounding_mode::zero), 0, -1},
        // RP rounds as RC on output; input reads it as RN, so the node tells it apart.
        {K::rounding, 1, static_cast<std::int32_t>(rounding_mode::compatible), 1, -1},
        // BN and BZ change no output; input reads blanks by them.
        {K::blank, 1, 0, -1, -1},
        {K::blank, 1, 1, -1, -1},
        {K::move_to, 1, 5, -1, -1},
        {K::move_left, 1, 2, -1, -1},
        {K::move_right, 1, 3, -1, -1},
        {K::move_right, 1, 4, -1, -1},
        {K::end_record, 2, 0, -1, -1},
        {K::colon, 1, 0, -1, -1},
        {K::end_record, 1, 0, -1, -1},
    };
    const detail::parse_outcome parsed = detail::parse_record_format(text);
    ASSERT_TRUE(parsed.ok) << parsed.failure.message.view() << " at " << parsed.failure.caret;
    std::vector<numbers> found;
    for (const detail::format_node& n : parsed.format.nodes)
        found.push_back({n.kind, n.repeat, n.width, n.digits, n.exponent});
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(found[i] == expected[i])
            << "node " << i << ": kind " << static_cast<int>(found[i].kind) << ", repeat " << found[i].repeat
            << ", width " << found[i].width << ", digits " << found[i].digits << ", exponent " << found[i].exponent;
    }
    EXPECT_EQ(text.substr(71, 5), "it''s");
    EXPECT_EQ(text.substr(80, 3), "ab)");
}

TEST(record_format_notation, source_position_is_just_after_the_letter_or_parenthesis) {
    const detail::parse_outcome parsed = detail::parse_record_format(" ( i3 , 2 ( f5.2 ) )");
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.format.nodes.size(), 4u);
    EXPECT_EQ(parsed.format.nodes[0].source_position, 2u);   // after the "(" at index 1
    EXPECT_EQ(parsed.format.nodes[1].source_position, 4u);   // after the "i" at index 3
    EXPECT_EQ(parsed.format.nodes[2].source_position, 11u);  // after the "(" at index 10
    EXPECT_EQ(parsed.format.nodes[3].source_position, 13u);  // after the "f" at index 12
}

struct failure_case {
    std::string_view text;
    std::string_view message;
    std::size_t caret;
};

void expect_failures(const std::vector<failure_case>& cases) {
    for (const failure_case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const detail::parse_outcome parsed = detail::parse_record_format(c.text);
        ASSERT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.failure.message, c.message);
        EXPECT_EQ(parsed.failure.caret, c.caret);
    }
}

TEST(record_format_notation, each_failure_has_its_message_and_caret) {
    const std::vector<failure_case> cases = {
        // The first significant character is not "(": the caret stands under it.
        {"", "Missing initial left parenthesis in format", 0},
        {"I8)", "Missing initial left parenthesis in format", 0},
        {"  A)", "Missing initial left parenthesis in format", 2},
        {"   ", "Missing initial left parenthesis in format", 2},
        // A width, m or d that is missing: under the character found in its place.
        {"(I)", "Nonnegative width required in format", 2},
        {"(F.5)", "Nonnegative width required in format", 2},
        {"(F8.)", "Nonnegative width required in format", 4},
        {"(I8.,A)", "Nonnegative width required in format", 4},
        {"(I-5)", "Nonnegative width required in format", 2},
        {"(F8)", "Period required in format", 3},
        {"(F8,I2)", "Period required in format", 3},
        {"(f 8 i2)", "Period required in format", 5},
        // Values that break a rule: under the last digit of the number.
        {"(I3.4)", "Minimum digits exceeds field width", 4},
        {"(I3 . 1 0)", "Minimum digits exceeds field width", 8},
        {"(A0)", "Zero width in format descriptor", 2},
        {"(A00)", "Zero width in format descriptor", 3},
        {"(0F5.2)", "Expected P edit descriptor in format", 1},
        {"(I2,0 0A)", "Expected P edit descriptor in format", 6},
        {"(0(I2))", "Expected P edit descriptor in format", 1},
        {"(2147483648I2)", "Value too large in format", 10},
        {"(I99999999999)", "Value too large in format", 12},
        {"(F5.3000000000)", "Digits above 9999 in format", 13},
        // A character that starts nothing: under it, named in upper case.
        {"(Q)", "Unexpected element 'Q' in format\n", 1},
        {"(I2,q10.3)", "Unexpected element 'Q' in format\n", 4},
        {"(I2,,I3)", "Unexpected element ',' in format\n", 4},
        {"(,I3)", "Unexpected element ',' in format\n", 1},
        {"(I3,)", "Unexpected element ')' in format\n", 4},
        {"(2)", "Unexpected element ')' in format\n", 2},
        {"(2,I3)", "Unexpected element ',' in format\n", 2},
        {"(I2#)", "Unexpected element '#' in format\n", 3},
        // The text ends before the final ")": under its last character, blanks included.
        {"(", "Unexpected end of format string", 0},
        {"(I2", "Unexpected end of format string", 2},
        {"(I2,  ", "Unexpected end of format string", 5},
        {"((I2)", "Unexpected end of format string", 4},
        {"(A", "Unexpected end of format string", 1},
        {"(F8", "Unexpected end of format string", 2},
        {"(F8.", "Unexpected end of format string", 3},
        {"(I8.", "Unexpected end of format string", 3},
        {"(0", "Unexpected end of format string", 1},
        // The rest of the notation.
        {"(E12.4E0)", "Positive exponent width required in format", 7},
        {"(ES12.4E)", "Positive exponent width required in format", 8},
        {"(G12.4E)", "Positive exponent width required in format", 7},
        {"(E0.4)", "Positive width required in format", 2},
        {"(EN)", "Positive width required in format", 3},
        {"(L0)", "Positive width required in format", 2},
        {"(L)", "Positive width required in format", 2},
        {"(E12.)", "Nonnegative width required in format", 5},
        {"(E12)", "Period required in format", 4},
        {"(ES12)", "Period required in format", 5},
        {"(D12.4E2)", "Period required in format", 8},
        {"(B)", "Nonnegative width required in format", 2},
        {"(B4.5)", "Minimum digits exceeds field width", 4},
        {"(Z2.3)", "Minimum digits exceeds field width", 4},
        {"(T0)", "Positive position required in format", 2},
        {"(TL0)", "Positive position required in format", 3},
        {"(TR0)", "Positive position required in format", 3},
        {"(T)", "Positive position required in format", 2},
        {"(X)", "Count required before X in format", 1},
        {"(I5 3X)", "Count required before X in format", 5},
        {"(0X)", "Expected P edit descriptor in format", 1},
        {"(0H)", "Expected P edit descriptor in format", 1},
        {"(-2X)", "Expected P edit descriptor in format", 2},
        {"(+P)", "Nonnegative width required in format", 2},
        {"(P)", "Unexpected element 'P' in format\n", 1},
        {"(H)", "Unexpected element 'H' in format\n", 1},
        {"(2SP)", "Unexpected element 'S' in format\n", 2},
        {"(2BN)", "Unexpected element 'B' in format\n", 2},
        {"(2'a')", "Unexpected element ''' in format\n", 2},
        {"(3I5,:,2:)", "Unexpected element ':' in format\n", 8},
        {"(RQ)", "Unexpected element 'Q' in format\n", 2},
        {"(5Hab)", "Unterminated character constant in format", 5},
        {"('abc)", "Unterminated character constant in format", 5},
        {"(\"a\"\")", "Unterminated character constant in format", 5},
    };
    expect_failures(cases);
}

// Each number has one limit, checked where it is read: at the limit it parses to its value, one
// beyond fails under the number's last digit.
TEST(record_format_notation, every_number_reaches_its_limit_and_no_further) {
    struct at_limit {
        std::string_view text;
        detail::descriptor_kind kind;
        std::int32_t repeat, width, digits, exponent;
    };
    using K = detail::descriptor_kind;
    const std::vector<at_limit> taken = {
        {"(2147483647I1)", K::integer, 2147483647, 1, -1, -1},
        {"(2147483647(I1))", K::group, 2147483647, -1, -1, -1},
        {"(2147483647/)", K::end_record, 2147483647, 0, -1, -1},
        {"(I2147483647)", K::integer, 1, 2147483647, -1, -1},
        {"(A2147483647)", K::text, 1, 2147483647, -1, -1},
        {"(E2147483647.9999E9999)", K::exponent, 1, 2147483647, 9999, 9999},
        {"(2147483647X)", K::move_right, 1, 2147483647, -1, -1},
        {"(T2147483647)", K::move_to, 1, 2147483647, -1, -1},
        {"(TL2147483647)", K::move_left, 1, 2147483647, -1, -1},
        {"(I0.9999)", K::integer, 1, 0, 9999, -1},
        {"(Z0.9999)", K::hexadecimal, 1, 0, 9999, -1},
        {"(F0.9999)", K::fixed, 1, 0, 9999, -1},
        {"(G0.9999E9999)", K::general, 1, 0, 9999, 9999},
        {"(9999P)", K::scale, 1, -1, 9999, -1},
        {"(-9999P)", K::scale, 1, -1, -9999, -1},
    };
    for (const at_limit& c : taken) {
        SCOPED_TRACE(std::string(c.text));
        const detail::parse_outcome parsed = detail::parse_record_format(c.text);
        ASSERT_TRUE(parsed.ok) << parsed.failure.message.view();
        ASSERT_GE(parsed.format.nodes.size(), 2u);
        const detail::format_node& node = parsed.format.nodes[1];
        EXPECT_EQ(node.kind, c.kind);
        EXPECT_EQ(node.repeat, c.repeat);
        EXPECT_EQ(node.width, c.width);
        EXPECT_EQ(node.digits, c.digits);
        EXPECT_EQ(node.exponent, c.exponent);
    }
    const std::vector<failure_case> refused = {
        {"(2147483648(I1))", "Value too large in format", 10},
        {"(2147483648/)", "Value too large in format", 10},
        {"(I2147483648)", "Value too large in format", 11},
        {"(L2147483648)", "Value too large in format", 11},
        {"(2147483648X)", "Value too large in format", 10},
        {"(TR2147483648)", "Value too large in format", 12},
        {"(F0.10000)", "Digits above 9999 in format", 8},
        {"(ES20.10000)", "Digits above 9999 in format", 10},
        {"(G0.10000)", "Digits above 9999 in format", 8},
        // The limit of m comes before its comparison with w.
        {"(I5.10000)", "Digits above 9999 in format", 8},
        {"(B0.99999999999)", "Digits above 9999 in format", 14},
        {"(E12.4E10000)", "Exponent digits above 9999 in format", 11},
        {"(G0.1E2147483648)", "Exponent digits above 9999 in format", 15},
        {"(10000P,F5.1)", "Scale factor above 9999 in format", 5},
        {"(-10000P)", "Scale factor above 9999 in format", 6},
        {"(+2147483648P)", "Scale factor above 9999 in format", 11},
        // Formats that overflowed the editing arithmetic or asked for gigabytes before.
        {"(EN20.2147483647)", "Digits above 9999 in format", 15},
        {"(G13.8E2147483647)", "Exponent digits above 9999 in format", 16},
        {"(F6.2147483645)", "Digits above 9999 in format", 13},
        {"(2147483645P,F10.3)", "Scale factor above 9999 in format", 10},
        {"(G1.2147483647)", "Digits above 9999 in format", 13},
        {"(G12.2147483646)", "Digits above 9999 in format", 14},
        {"(G0.0E2147483647)", "Exponent digits above 9999 in format", 15},
        {"(2147483647P,F0.3)", "Scale factor above 9999 in format", 10},
    };
    expect_failures(refused);
}

TEST(format_failure_text, short_format_is_shown_whole_with_the_caret_under_its_character) {
    EXPECT_EQ(detail::format_failure_text("(F8)", detail::parse_record_format("(F8)").failure),
              "Period required in format\n"
              "(F8)\n"
              "   ^");
    // The message of an unexpected element ends in its own line feed, which leaves an empty line.
    EXPECT_EQ(detail::format_failure_text("(2q)", detail::parse_record_format("(2q)").failure),
              "Unexpected element 'Q' in format\n"
              "\n"
              "(2q)\n"
              "  ^");
    EXPECT_EQ(detail::format_failure_text("", detail::parse_record_format("").failure),
              "Missing initial left parenthesis in format\n"
              "\n"
              "^");
}

// "(", then blanks, then tail; built by appending (GCC 12 warns falsely on chains of "+").
std::string opened_with_blanks(std::size_t blanks, std::string_view tail) {
    std::string text = "(";
    text.append(blanks, ' ');
    text += tail;
    return text;
}

TEST(format_failure_text, caret_from_the61st_character_on_stands_in_column40) {
    const std::string blanks39(39, ' ');
    // "Q" as the 60th character: still shown from the start.
    {
        const std::string text = opened_with_blanks(58, "Q)");
        const detail::parse_outcome parsed = detail::parse_record_format(text);
        ASSERT_EQ(parsed.failure.caret, 59u);
        EXPECT_EQ(detail::format_failure_text(text, parsed.failure),
                  "Unexpected element 'Q' in format\n\n" + text + "\n" + std::string(59, ' ') + "^");
    }
    // "Q" as the 61st character: the excerpt begins 39 characters before it.
    {
        const std::string text = opened_with_blanks(59, "Q)");
        const detail::parse_outcome parsed = detail::parse_record_format(text);
        ASSERT_EQ(parsed.failure.caret, 60u);
        EXPECT_EQ(detail::format_failure_text(text, parsed.failure),
                  "Unexpected element 'Q' in format\n\n" + text.substr(21) + "\n" + blanks39 + "^");
    }
    // Far into a long format, the excerpt is cut after 80 characters.
    {
        std::string list;
        for (int i = 0; i < 30; ++i) list += "I1,";
        const std::string text = "(" + list + "Q" + list + "I1)";  // "Q" at index 91
        const detail::parse_outcome parsed = detail::parse_record_format(text);
        ASSERT_EQ(parsed.failure.caret, 91u);
        EXPECT_EQ(detail::format_failure_text(text, parsed.failure),
                  "Unexpected element 'Q' in format\n\n" + text.substr(52, 80) + "\n" + blanks39 + "^");
    }
    // Before the 61st character, a long format is still cut after 80 characters.
    {
        const std::string text = "(Q" + std::string(200, 'I') + ")";
        const detail::parse_outcome parsed = detail::parse_record_format(text);
        EXPECT_EQ(detail::format_failure_text(text, parsed.failure),
                  "Unexpected element 'Q' in format\n\n" + text.substr(0, 80) + "\n ^");
    }
    // A caret near the end of a long format: the excerpt holds what is left.
    {
        const std::string text = opened_with_blanks(100, "I2");
        const detail::parse_outcome parsed = detail::parse_record_format(text);
        ASSERT_EQ(parsed.failure.caret, 102u);
        EXPECT_EQ(detail::format_failure_text(text, parsed.failure),
                  "Unexpected end of format string\n" + text.substr(63) + "\n" + blanks39 + "^");
    }
}

TEST(format_failure_text, control_bytes_are_shown_escaped_with_the_caret_under_them) {
    using namespace std::string_literals;
    struct shown_case {
        std::string text;
        std::string shown;  // the three lines
    };
    const std::vector<shown_case> cases = {
        // A terminal control inside a literal: the bytes after it move the caret by its escape.
        {"('\x1b[2J',Q)", "Unexpected element 'Q' in format\n\n('\\x1B[2J',Q)\n           ^"},
        // The control byte is the element found: the message shows it escaped too.
        {"(I2,\x1b)", "Unexpected element '\\x1B' in format\n\n(I2,\\x1B)\n    ^"},
        {"(I2,\x7f)", "Unexpected element '\\x7F' in format\n\n(I2,\\x7F)\n    ^"},
        {"(I2,\0)"s, "Unexpected element '\\x00' in format\n\n(I2,\\x00)\n    ^"},
        // Other C0 bytes, line ends among them, and a tab.
        {"('\r\n\x01\t',Q)", "Unexpected element 'Q' in format\n\n('\\x0D\\x0A\\x01\\x09',Q)\n                    ^"},
        // Printable text and UTF-8 are shown as they are (the caret counts bytes, as it always has).
        {"('\u00e9\\',Q)", "Unexpected element 'Q' in format\n\n('\u00e9\\',Q)\n       ^"},
        {"(Q\x1b", "Unexpected element 'Q' in format\n\n(Q\\x1B\n ^"},
        // The end of the format, found after an escaped byte.
        {"('\x1b'", "Unexpected end of format string\n('\\x1B'\n      ^"},
    };
    for (const shown_case& c : cases) {
        SCOPED_TRACE(c.shown);
        const detail::parse_outcome parsed = detail::parse_record_format(c.text);
        ASSERT_FALSE(parsed.ok);
        EXPECT_EQ(detail::format_failure_text(c.text, parsed.failure), c.shown);
    }
    // From the 61st character on, the caret stands under the escaped excerpt: column 40 plus the
    // columns the escapes before it take.
    const std::string text = "('" + std::string(30, 'a') + "\x1b\x1b" + std::string(30, 'b') + "',Q)";
    const detail::parse_outcome parsed = detail::parse_record_format(text);
    ASSERT_EQ(parsed.failure.caret, 66u);
    EXPECT_EQ(detail::format_failure_text(text, parsed.failure),
              "Unexpected element 'Q' in format\n\n" + std::string(5, 'a') + "\\x1B\\x1B" + std::string(30, 'b') +
                  "',Q)\n" + std::string(39 + 6, ' ') + "^");
}

// Looks formats up in one cache and counts the parses each lookup made.
class counted_cache {
public:
    std::uint64_t parses_of(std::string_view text) {
        const std::uint64_t before = test_seam::format_parses();
        last_ = &cache_.lookup(text).parsed;
        return test_seam::format_parses() - before;
    }
    const detail::parse_outcome& last() const { return *last_; }
    void clear() { cache_.clear(); }

private:
    format_cache cache_;
    const detail::parse_outcome* last_ = nullptr;
};

TEST(format_cache, identical_text_reuses_the_stored_tree) {
    counted_cache cache;
    EXPECT_EQ(cache.parses_of("(2F16.6)"), 1u);
    // The same characters in other storage still find the stored tree.
    EXPECT_EQ(cache.parses_of(std::string("(2F16.6)")), 0u);
    ASSERT_TRUE(cache.last().ok);
    EXPECT_EQ(shapes_of(cache.last().format), shapes_of(detail::parse_record_format("(2F16.6)").format));
}

// Formats that programs alternate, each pair the same bytes in another order or with a pair of
// blanks more: statements taking turns parse each format once.
TEST(format_cache, formats_taking_turns_are_parsed_once_each) {
    const std::pair<std::string_view, std::string_view> turns[] = {
        {"(I6,F12.3)", "(I6,F13.2)"}, {"(3F12.6)", "(3F16.2)"}, {"(I5,F8.2)", "(F8.2,I5)"},
        {"(A,I8)", "(I8,A)"},         {"(I8)", "(I8)  "},       {"(2F16.6)", "(2F16.6)\t\t"},
    };
    for (const auto& [first, second] : turns) {
        SCOPED_TRACE(std::string(first) + " and " + std::string(second));
        counted_cache cache;
        std::uint64_t parses = 0;
        for (int turn = 0; turn < 50; ++turn) parses += cache.parses_of(first) + cache.parses_of(second);
        EXPECT_EQ(parses, 2u);
    }
}

// n formats "(I8)", "(I8) ", "(I8)  ", ... in the set of "(I8)" itself, after it.
std::vector<std::string> in_the_set_of_i8(std::size_t n) {
    std::vector<std::string> found{"(I8)"};
    for (std::string text = "(I8) "; found.size() < n + 1 && text.size() < 200; text += ' ') {
        if (fixedtext::format_cache_set(text) == fixedtext::format_cache_set("(I8)")) found.push_back(text);
    }
    found.erase(found.begin());
    return found;
}

TEST(format_cache, same_set_with_other_text_is_parsed_again) {
    const std::vector<std::string> same_set = in_the_set_of_i8(1);
    ASSERT_EQ(same_set.size(), 1u);
    counted_cache cache;
    EXPECT_EQ(cache.parses_of("(I8)"), 1u);
    // Same set, longer text: not reused although the list is the same.
    EXPECT_EQ(cache.parses_of(same_set[0]), 1u);
    ASSERT_TRUE(cache.last().ok);
    EXPECT_EQ(cache.last().format.nodes[1].kind, detail::descriptor_kind::integer);
    EXPECT_EQ(cache.parses_of(same_set[0]), 0u);
    EXPECT_EQ(cache.parses_of("(I8)"), 0u);
}

TEST(format_cache, a_third_format_of_a_set_replaces_the_one_used_less_recently) {
    const std::vector<std::string> same_set = in_the_set_of_i8(2);
    ASSERT_EQ(same_set.size(), 2u);
    const std::string& second = same_set[0];
    const std::string& third = same_set[1];
    std::string other_set = "(A1)";
    while (fixedtext::format_cache_set(other_set) == fixedtext::format_cache_set("(I8)")) other_set += ' ';

    counted_cache cache;
    EXPECT_EQ(cache.parses_of("(I8)"), 1u);
    EXPECT_EQ(cache.parses_of(other_set), 1u);
    EXPECT_EQ(cache.parses_of(second), 1u);
    EXPECT_EQ(cache.parses_of("(I8)"), 0u);
    // "(I8)" was used after the second: the third takes the second's way.
    EXPECT_EQ(cache.parses_of(third), 1u);
    EXPECT_EQ(cache.parses_of("(I8)"), 0u);
    EXPECT_EQ(cache.parses_of(second), 1u);
    ASSERT_TRUE(cache.last().ok);
    EXPECT_EQ(cache.last().format.nodes[1].kind, detail::descriptor_kind::integer);
    EXPECT_EQ(cache.last().format.nodes[1].width, 8);
    // Now the third went, and "(I8)" stayed.
    EXPECT_EQ(cache.parses_of("(I8)"), 0u);
    EXPECT_EQ(cache.parses_of(third), 1u);
    // The other set kept its tree all along.
    EXPECT_EQ(cache.parses_of(other_set), 0u);
    ASSERT_EQ(cache.last().format.nodes.size(), 2u);
    EXPECT_EQ(cache.last().format.nodes[1].kind, detail::descriptor_kind::text);
}

TEST(format_cache, failed_parse_is_kept_and_clear_forgets_everything) {
    counted_cache cache;
    EXPECT_EQ(cache.parses_of("(F8)"), 1u);
    EXPECT_FALSE(cache.last().ok);
    EXPECT_EQ(cache.parses_of("(F8)"), 0u);
    EXPECT_FALSE(cache.last().ok);
    EXPECT_EQ(cache.last().failure.message, "Period required in format");

    EXPECT_EQ(cache.parses_of("(I8)"), 1u);
    ASSERT_TRUE(cache.last().ok);
    cache.clear();
    EXPECT_EQ(cache.parses_of("(I8)"), 1u);
    ASSERT_TRUE(cache.last().ok);
    EXPECT_EQ(cache.last().format.nodes[1].width, 8);
    EXPECT_EQ(cache.parses_of("(F8)"), 1u);
    EXPECT_EQ(cache.last().failure.message, "Period required in format");
}

}  // namespace
}  // namespace fixedtext
