// SPDX-License-Identifier: MIT
// scan: records of a text read under record formats, a table of cases per input rule, and the
// failures with their exact messages.
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/scan.hpp"

namespace {

using fixedtext::runtime;
using fixedtext::scan;

// The failure a call throws, or a test failure when it returns.
template <typename Call>
fixedtext::failure failure_of(Call&& call) {
    const fixedtext::scoped_failure_mode in_mode(fixedtext::failure_mode::throw_exception);
    try {
        call();
    } catch (const fixedtext::failure& caught) {
        return caught;
    }
    ADD_FAILURE() << "the call returned instead of failing";
    return fixedtext::failure(0, 0, "", "");
}

struct integer_case {
    const char* format;
    std::string record;
    std::int64_t expected;
};

TEST(scan_integers, sign_digits_and_blanks_by_the_blank_mode) {
    const integer_case cases[] = {
        {"(I5)", "   42", 42},
        {"(I5)", "-0042", -42},
        {"(I5)", "+  7 ", 7},
        {"(I5)", "     ", 0},        // blanks only
        {"(I5)", "\n", 0},           // an empty record: blanks beyond its end
        {"(I5.3)", "  123", 123},    // m is ignored
        {"(I5)", " 1 2 ", 12},       // BN: blanks ignored
        {"(BZ,I5)", " 1 2 ", 1020},  // BZ: blanks after the first non-blank are zeros
        {"(BZ,I5)", "  -1 ", -10},
        {"(BZ,I5)", "   12", 12},  // leading blanks stay nothing
        {"(BZ,I5)", "  1", 100},   // the record's missing columns read as blanks
        {"(BZ,BN,I5)", " 1 2 ", 12},
        {"(I3)", "12345", 123},  // the field is w characters, the rest of the record is left
        {"(I20)", " 9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"(I20)", "-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"(G5)", "  -17", -17},
    };
    for (const integer_case& c : cases) {
        std::int64_t value = 99;
        scan(c.record, runtime(c.format), value);
        EXPECT_EQ(value, c.expected) << c.format << " of '" << c.record << "'";
    }
}

// Each integer type takes its own range; one past either end is an overflow.
TEST(scan_integers, every_type_holds_its_own_range) {
    auto read = [](const std::string& record, auto& value) { scan(record, "(I21)", value); };
    std::int8_t i8 = 0;
    read("-128", i8);
    EXPECT_EQ(i8, -128);
    read("127", i8);
    EXPECT_EQ(i8, 127);
    std::uint8_t u8 = 0;
    read("255", u8);
    EXPECT_EQ(u8, 255);
    read("-0", u8);
    EXPECT_EQ(u8, 0);
    std::int16_t i16 = 0;
    read("-32768", i16);
    EXPECT_EQ(i16, -32768);
    unsigned u32 = 0;
    read("4294967295", u32);
    EXPECT_EQ(u32, 4294967295u);
    long long i64 = 0;
    read("-9223372036854775808", i64);
    EXPECT_EQ(i64, std::numeric_limits<long long>::min());
    std::uint64_t u64 = 0;
    read("18446744073709551615", u64);
    EXPECT_EQ(u64, std::numeric_limits<std::uint64_t>::max());

    const auto overflows = [&](const std::string& record, auto value) {
        const fixedtext::failure f = failure_of([&] { read(record, value); });
        EXPECT_EQ(f.code(), fixedtext::read_value_failure) << record;
        EXPECT_TRUE(f.message().starts_with("Value overflowed during integer read (record 1, column 1)"))
            << record << ": " << f.message();
    };
    overflows("128", std::int8_t{});
    overflows("-129", std::int8_t{});
    overflows("256", std::uint8_t{});
    overflows("-1", std::uint8_t{});
    overflows("32768", std::int16_t{});
    overflows("2147483648", std::int32_t{});
    overflows("4294967296", std::uint32_t{});
    overflows("9223372036854775808", std::int64_t{});
    overflows("18446744073709551616", std::uint64_t{});
    overflows("99999999999999999999999", std::uint64_t{});
}

struct pattern_case {
    const char* format;
    std::string record;
    std::int64_t expected;
};

TEST(scan_integers, binary_octal_and_hexadecimal_give_the_bit_pattern_at_the_target_width) {
    const pattern_case into_int32[] = {
        {"(Z8)", "FFFFFFFF", -1},      {"(Z8)", "7fffffff", 2147483647},
        {"(Z8)", "  a0 1  ", 0xa01},   {"(BZ,Z4)", " a1 ", 0xa10},
        {"(O11)", "37777777777", -1},  {"(O11)", "00000000017", 15},
        {"(B8)", "  101100", 44},      {"(B4)", "    ", 0},
        {"(Z12)", "0000FFFFFFFF", -1},  // leading zeros add no bits
    };
    for (const pattern_case& c : into_int32) {
        std::int32_t value = 99;
        scan(c.record, runtime(c.format), value);
        EXPECT_EQ(value, c.expected) << c.format << " of '" << c.record << "'";
    }
    std::int8_t small = 0;
    scan("ff", "(Z2)", small);
    EXPECT_EQ(small, -1);
    std::uint64_t wide = 0;
    scan("FFFFFFFFFFFFFFFF", "(Z16)", wide);
    EXPECT_EQ(wide, std::numeric_limits<std::uint64_t>::max());
    std::int64_t wide_signed = 0;
    scan("1777777777777777777777", "(O22)", wide_signed);
    EXPECT_EQ(wide_signed, -1);

    const struct {
        const char* format;
        std::string record;
        const char* message;
    } failing[] = {
        {"(Z9)", "1FFFFFFFF", "Value overflowed during integer read"},
        {"(O11)", "40000000000", "Value overflowed during integer read"},
        {"(B33)", "100000000000000000000000000000000", "Value overflowed during integer read"},
        {"(Z4)", "-1", "Bad value during integer read"},  // no sign
        {"(O3)", "781", "Bad value during integer read"},
        {"(B3)", "102", "Bad value during integer read"},
        {"(Z3)", "fg", "Bad value during integer read"},
    };
    for (const auto& c : failing) {
        const fixedtext::failure f = failure_of([&] {
            std::int32_t value = 0;
            scan(c.record, runtime(c.format), value);
        });
        EXPECT_TRUE(f.message().starts_with(c.message)) << c.format << " of '" << c.record << "': " << f.message();
    }
}

TEST(scan_logicals, an_optional_point_then_t_or_f_and_the_rest_ignored) {
    const struct {
        const char* record;
        bool expected;
    } cases[] = {
        {"    T", true}, {"  .t", true}, {"F", false}, {" .FALSE.", false}, {"TRUE", true}, {"ftx", false},
    };
    for (const auto& c : cases) {
        bool value = !c.expected;
        scan(c.record, "(L8)", value);
        EXPECT_EQ(value, c.expected) << c.record;
    }
    for (const std::string bad : {"     ", "\n", " .", " x", "1", " . T"}) {
        const fixedtext::failure f = failure_of([&] {
            bool value = false;
            scan(bad, "(L5)", value);
        });
        EXPECT_TRUE(f.message().starts_with("Bad logical value (record 1, column 1)")) << bad << ": " << f.message();
    }
}

TEST(scan_text, aw_takes_exactly_w_characters_and_a_the_rest_of_the_record) {
    std::string a, b, c;
    scan("ab  cdefgh ", "(A4,A3,A)", a, b, c);
    EXPECT_EQ(a, "ab  ");
    EXPECT_EQ(b, "cde");
    EXPECT_EQ(c, "fgh ");
    // Past the record's end the field is blanks; A without w there is empty.
    scan("xy", "(A5,A)", a, b);
    EXPECT_EQ(a, "xy   ");
    EXPECT_EQ(b, "");
    // Gw of a text is Aw; S, SP and SS change nothing.
    scan("  pq  rs", "(SP,G4,SS,G4)", a, b);
    EXPECT_EQ(a, "  pq");
    EXPECT_EQ(b, "  rs");
}

TEST(scan_positioning, x_t_tl_tr_move_the_read_position) {
    const struct {
        const char* format;
        int first;
        int second;
    } cases[] = {
        {"(2X,I2,I3)", 23, 456},       // from the third column
        {"(T5,I2,TL4,I2)", 45, 23},    // back two columns before the field just read
        {"(I1,TR3,I2,T1,I1)", 0, 45},  // TR is X; no target is left for the I1 after T1
        {"(TL5,I2,T9,I3)", 1, 89},     // TL stops at the first column; past the end blanks
        {"(T3,I1,1X,I1)", 2, 4},
    };
    for (const auto& c : cases) {
        int first = -1;
        int second = -1;
        scan("0123456789", runtime(c.format), first, second);
        EXPECT_EQ(first, c.first) << c.format;
        EXPECT_EQ(second, c.second) << c.format;
    }
}

TEST(scan_records, slash_colon_and_reversion_go_on_to_further_records) {
    const std::string text = "1 2\n3 4\r\n5 6\n7 8";
    int a = 0, b = 0, c = 0, d = 0;
    // "/" goes on to the next record; the consumed count is the start of the record after the last.
    EXPECT_EQ(scan(text, "(I1/I1)", a, b), 9u);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    // Reversion starts a new record; a CR before the LF is dropped.
    EXPECT_EQ(scan(text, "(I1,1X,I1)", a, b, c, d), 9u);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, 4);
    // ":" ends the statement when no target is left: the "/" after it is never reached.
    EXPECT_EQ(scan(text, "(I1,:/)", a), 4u);
    // Without ":", the items run out and control goes on to the "/": two records.
    EXPECT_EQ(scan(text, "(I1/)", a), 9u);
    // 2/ skips a record; the last record needs no LF.
    EXPECT_EQ(scan(text, "(I1,2/,I1,1X,I1)", a, b, c), 13u);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(c, 6);
    EXPECT_EQ(scan(text, "(I1,3/,I1)", a, b), text.size());
    EXPECT_EQ(b, 7);
    // The rest of a text is scanned by the next call.
    std::size_t at = 0;
    std::vector<int> firsts;
    while (at < text.size()) {
        at += scan(std::string_view(text).substr(at), "(I1)", a);
        firsts.push_back(a);
    }
    EXPECT_EQ(firsts, (std::vector<int>{1, 3, 5, 7}));
    // A statement without targets reads one record, an empty text included.
    EXPECT_EQ(scan("\nx", "()"), 1u);
}

TEST(scan_records, ranges_take_one_element_per_descriptor) {
    std::vector<int> row(3, -1);
    std::array<std::int16_t, 2> pair{};
    scan("  1  2  3  4  5", "(5I3)", row, pair);
    EXPECT_EQ(row, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pair[0], 4);
    EXPECT_EQ(pair[1], 5);
    int raw[4] = {};
    scan(" 9 8\n 7 6", "(2I2)", std::span<int>(raw));
    EXPECT_EQ(raw[0], 9);
    EXPECT_EQ(raw[3], 6);
    std::vector<std::string> words(2);
    std::vector<int> none;
    bool flag = false;
    scan("ab cd T", "(A2,1X,A2,L2)", none, words, flag);
    EXPECT_EQ(words, (std::vector<std::string>{"ab", "cd"}));
    EXPECT_TRUE(flag);
}

struct failure_case {
    const char* format;
    std::string text;
    std::int32_t code;
    std::string message;
};

// The statement of c over three integers fails with c's code; the report's last line is c's
// message and excerpt lines, message() its first line.
void expect_failure(const failure_case& c) {
    const fixedtext::failure f = failure_of([&] {
        int a = 0, b = 0, d = 0;
        scan(c.text, runtime(c.format), a, b, d);
    });
    EXPECT_EQ(f.code(), c.code) << c.format;
    EXPECT_EQ(f.status(), 2) << c.format;
    EXPECT_EQ(f.message(), c.message.substr(0, c.message.find('\n'))) << c.format;
    const std::string report = f.what();
    const std::string tail = "Tabrix runtime error: " + c.message + "\n";
    EXPECT_TRUE(report.size() >= tail.size() && report.ends_with(tail)) << c.format << ":\n" << report;
}

TEST(scan_failures, messages_name_the_record_and_column_with_a_caret_under_the_field) {
    const failure_case cases[] = {
        {"(I3,I3)", "  1 x2", fixedtext::read_value_failure,
         "Bad value during integer read (record 1, column 4)\n  1 x2\n   ^"},
        {"(I2/I2,I4)", " 1\n 2  1.5", fixedtext::read_value_failure,
         "Bad value during integer read (record 2, column 3)\n 2  1.5\n  ^"},
        {"(I5)", "\t   1", fixedtext::read_value_failure,
         "Bad value during integer read (record 1, column 1)\n\t   1\n^"},  // a tab is no blank
        {"(I5)", "   -", fixedtext::read_value_failure, "Bad value during integer read (record 1, column 1)\n   -\n^"},
        {"(I5)", " 1-2", fixedtext::read_value_failure, "Bad value during integer read (record 1, column 1)\n 1-2\n^"},
        {"(I10)", "9999999999", fixedtext::read_value_failure,
         "Value overflowed during integer read (record 1, column 1)\n9999999999\n^"},
        // The record is cut as a long format is: the caret stands in column 40.
        {"(T70,I1)", std::string(69, '.') + "x", fixedtext::read_value_failure,
         "Bad value during integer read (record 1, column 70)\n" + std::string(39, '.') + "x\n" + std::string(39, ' ') +
             "^"},
        // Beyond the text: "End of file", the first record included.
        {"(I1)", "", fixedtext::end_of_file_failure, "End of file"},
        {"(I1/I1)", "1\n", fixedtext::end_of_file_failure, "End of file"},
        {"(2I1)", "1", fixedtext::end_of_file_failure, "End of file"},  // reversion
    };
    for (const failure_case& c : cases) expect_failure(c);
}

TEST(scan_failures, run_time_formats_are_checked_as_literal_ones_are_at_compile_time) {
    const failure_case cases[] = {
        {"(I3,'x')", "1", fixedtext::format_failure_code, "Literal not allowed in input format\n(I3,'x')\n    ^"},
        {"(I3,2Hab)", "1", fixedtext::format_failure_code, "Literal not allowed in input format\n(I3,2Hab)\n     ^"},
        {"(I0)", "1", fixedtext::format_failure_code, "Positive width required in input format\n(I0)\n ^"},
        {"(F0.2)", "1", fixedtext::format_failure_code, "Positive width required in input format\n(F0.2)\n ^"},
        {"(I3,F5.1)", "1", fixedtext::format_failure_code,
         "Expected REAL for item 2 in formatted transfer, got INTEGER\n(I3,F5.1)\n    ^"},
        {"(L3)", "T", fixedtext::format_failure_code,
         "Expected LOGICAL for item 1 in formatted transfer, got INTEGER\n(L3)\n ^"},
        {"(I3", "1", fixedtext::format_failure_code, "Unexpected end of format string\n(I3\n  ^"},
        {"()", "1", fixedtext::format_failure_code, "Insufficient data descriptors in format after reversion\n()\n^"},
    };
    for (const failure_case& c : cases) expect_failure(c);
    // The report's locus is the caller's line.
    const int line = __LINE__ + 3;
    const fixedtext::failure f = failure_of([&] {
        int a = 0;
        scan("x", "(I1)", a);
    });
    EXPECT_NE(std::string(f.what()).find("At line " + std::to_string(line) + " of file "), std::string::npos)
        << f.what();
}

TEST(scan_failures, targets_read_before_the_failing_field_keep_their_values) {
    int a = 0, b = 0, c = 7;
    failure_of([&] { scan(" 1 2 x", "(3I2)", a, b, c); });
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 7);
}

}  // namespace
