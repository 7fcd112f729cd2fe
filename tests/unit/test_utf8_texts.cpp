// SPDX-License-Identifier: MIT
// UTF-8 texts under A and G: widths count code points, a sequence is never split, blanks pad by
// code points; plain char texts keep counting bytes.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/fixedtext.hpp"

namespace {

using fixedtext::format;
using fixedtext::runtime;

// The length is passed on, so a NUL inside the text does not end it, and char may alias the
// char8_t bytes.
std::string bytes(std::u8string_view text) { return {reinterpret_cast<const char*>(text.data()), text.size()}; }

// One code point of each length: 1, 2, 3 and 4 bytes.
constexpr std::u8string_view all_lengths = u8"a\u00e9\u20ac\U0001F600";

TEST(utf8_texts, widths_count_code_points_and_never_split_a_sequence) {
    // Starts with a 4-byte sequence, so a width of 1 has to keep 4 bytes; counting bytes would cut
    // the sequence after its first.
    const std::u8string_view four_first = u8"\U0001F600\u00e9";
    const struct {
        const char* record_format;
        std::u8string_view text;
        std::u8string_view expected;
    } cases[] = {
        {"(A)", all_lengths, all_lengths},
        {"(A4)", all_lengths, all_lengths},  // as wide as the text
        {"(A6)", all_lengths, u8"  a\u00e9\u20ac\U0001F600"},
        {"(A3)", all_lengths, u8"a\u00e9\u20ac"},
        {"(A2)", all_lengths, u8"a\u00e9"},
        {"(A1)", all_lengths, u8"a"},
        {"(A1)", four_first, u8"\U0001F600"},
        {"(A3)", four_first, u8" \U0001F600\u00e9"},
        {"(A1)", u8"\u20ac\u20ac", u8"\u20ac"},
        {"(A2)", u8"\u00e9", u8" \u00e9"},
        {"(A3)", u8"", u8"   "},
        {"(G0)", all_lengths, all_lengths},  // G without a width of its own: the whole text
        {"(G5)", all_lengths, u8" a\u00e9\u20ac\U0001F600"},
        {"(G2)", all_lengths, u8"a\u00e9"},
        // The fields after a text stand where its bytes end.
        {"(A2,'|',A1,'|')", u8"\u20ac\u20ac\u20ac", u8"\u20ac\u20ac|\u20ac|"},
    };
    // The 4 code points of all_lengths take 10 bytes. A6 adds 6 - 4 = 2 blanks on the left, and A3
    // keeps the first three code points, 1 + 2 + 3 = 6 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.record_format) + " of " + bytes(c.text));
        const std::string expected = bytes(c.expected);
        // A format with '|' has two text fields and so gets the text twice. Its A2 writes 6 bytes
        // and its A1 writes 3, with each bar directly after them.
        if (std::string_view(c.record_format).find('|') != std::string_view::npos) {
            EXPECT_EQ(format(runtime(c.record_format), c.text, c.text), expected);
            continue;
        }
        EXPECT_EQ(format(runtime(c.record_format), c.text), expected);
        // An owning string must give the same record as the view.
        EXPECT_EQ(format(runtime(c.record_format), std::u8string(c.text)), expected);
    }
}

TEST(utf8_texts, every_way_of_writing_one_is_a_text_item) {
    const std::u8string owned = u8"\u00e9t\u00e9";
    // A mutable array rather than a pointer or a literal; A1 takes only its first code point, 3
    // bytes long.
    char8_t writable[] = u8"\u20acx";
    const std::vector<std::u8string> row = {u8"\u00e9\u00e9\u00e9", u8"\U0001F600"};
    EXPECT_EQ(format("(A2,A2,A1,A1)", u8"\u00e9\u00e9\u00e9", owned, std::u8string_view(owned), writable),
              bytes(u8"\u00e9\u00e9\u00e9t\u00e9\u20ac"));
    // Each element of the vector is an item of its own: the first is cut to two code points, the
    // second padded with one blank.
    EXPECT_EQ(format("(2A2)", row), bytes(u8"\u00e9\u00e9 \U0001F600"));
    EXPECT_EQ(fixedtext::item(u8"x").kind, fixedtext::item_kind::text);
    const struct {
        const char* record_format;
        fixedtext::item value;
        const char* message;
    } refusals[] = {
        {"(I3)", fixedtext::item(u8"x"), "Expected INTEGER for item 1 in formatted transfer, got CHARACTER\n(I3)\n ^"},
        {"(A)", fixedtext::item(static_cast<const char8_t*>(nullptr)),
         "Null pointer for item 1 in formatted transfer\n(A)\n ^"},
    };
    for (const auto& r : refusals) {
        try {
            (void)format(runtime(r.record_format), r.value);
            // Reached only when format returns instead of throwing.
            ADD_FAILURE() << r.record_format << " took its item";
        } catch (const fixedtext::failure& caught) {
            EXPECT_EQ(caught.message(), r.message);
        }
    }
}

TEST(utf8_texts, a_byte_that_starts_no_sequence_counts_as_one) {
    // A broken sequence counts as one together with the continuation bytes it does have:
    // "\xE2\x82" fills A1 whole, and A2 has room for the "a" as well. The literals are split
    // because a hex escape runs on through every hex digit, and "a" is one.
    const struct {
        const char* record_format;
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"(A2)",
         "\x80\x80"
         "a",
         "\x80\x80"},  // stray continuation bytes
        {"(A1)",
         "\xE2\x82"
         "a",
         "\xE2\x82"},  // a sequence cut short
        {"(A2)",
         "\xE2\x82"
         "a",
         "\xE2\x82"
         "a"},
        {"(A3)",
         "\xFF"
         "a",
         " \xFF"
         "a"},  // a byte that leads nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record_format);
        // Converts byte by byte, so the malformed bytes reach format unchanged as a char8_t text.
        const std::u8string text(c.text.begin(), c.text.end());
        EXPECT_EQ(format(runtime(c.record_format), text), c.expected);
    }
}

TEST(utf8_texts, plain_char_texts_keep_counting_bytes) {
    // The same bytes as a char text: A3 keeps 3 bytes, which happen to end after the second code
    // point, while A2 cuts that one in half. A12 pads by 12 - 10 = 2 blanks and G11 by 1.
    const std::string text = bytes(all_lengths);  // 10 bytes
    EXPECT_EQ(format("(A3)", text), bytes(u8"a\u00e9"));
    EXPECT_EQ(format("(A2)", text), text.substr(0, 2));  // the bytes, whatever they split
    EXPECT_EQ(format("(A12)", text), "  " + text);
    EXPECT_EQ(format("(G11)", std::string_view(text)), " " + text);
    EXPECT_EQ(format("(A)", text.c_str()), text);
}

}  // namespace
