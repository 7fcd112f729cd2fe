// SPDX-License-Identifier: MIT
// scan: records of a text read under record formats, a table of cases per input rule, and the
// failures with their exact messages.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/scan.hpp"

namespace {

// A failure's message is its whole text; the record and the caret follow its first line.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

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
        {"(I25)", "  " + std::string(21, '0') + "42", 42},  // more digits than the quick route takes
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
    // The same through a format of data descriptors only, which is read without format control.
    a = b = c = d = 0;
    EXPECT_EQ(scan(text, "(I1,I2)", a, b, c, d), 9u);
    EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 1234);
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

struct real_case {
    const char* format;
    std::string record;
    double expected;
};

TEST(scan_reals, sign_digits_decimal_symbol_and_exponent) {
    const real_case cases[] = {
        {"(F8.3)", "  12.345", 12.345},
        {"(F8.3)", "   12345", 12.345},  // no decimal symbol: the last d digits are the fraction
        {"(F8.3)", "      -5", -0.005},
        {"(F8.3)", " 1.5+3  ", 1500},  // a sign alone begins the exponent
        {"(F8.3)", " 1.5e-1 ", 0.15},
        {"(E12.4)", "  1.2345E+02", 123.45},
        {"(E12.4)", "   12345E+02", 123.45},  // the fraction by d, then the exponent
        {"(D12.4)", "  1.5d-3    ", 0.0015},
        {"(D12.4)", "  1.5D+003  ", 1500},
        {"(ES12.3)", "  1.500E+03 ", 1500},
        {"(EN12.3)", " 150.000E+03", 150000},
        {"(G12.4)", "  1.5000    ", 1.5},
        {"(E10.3)", " 1.000-05 ", 1e-5},
        {"(F6.1)", "   .25", 0.25},
        {"(F6.1)", "   25.", 25},
        {"(F5.1)", "     ", 0},             // blanks only
        {"(F6.2)", "  1 5 ", 0.15},         // BN: blanks ignored
        {"(BZ,F6.2)", "  1 5 ", 10.5},      // BZ: 1050, two decimals
        {"(BZ,F8.1)", " 1.5E+1 ", 1.5e10},  // a trailing blank is an exponent digit too
        {"(DC,F8.3)", "    1,25", 1.25},
        {"(DC,DP,F8.3)", "    1.25", 1.25},
        {"(2P,F8.3)", "   12345", 0.12345},  // kP divides by 10^k without an exponent
        {"(2P,F8.3)", "   1.5E2", 150},      // and does nothing with one
        {"(-1P,F8.1)", "     1.5", 15},
        {"(F40.0)", "  123456789012345678901234567890123456.5", 123456789012345678901234567890123456.5},
        {"(F30.0)", "0.000000000000000000000000001", 1e-27},
        {"(E24.3)", "1.0E+000000000000000001", 10},   // an exponent of many digits
        {"(E26.3)", "1.0E-99999999999999999999", 0},  // past 2^63 in the exponent
        {"(E12.3)", "1.0E-400", 0},                   // underflow to zero
        {"(E12.3)", "   4.9E-324", 4.9e-324},         // the least subnormal
    };
    for (const real_case& c : cases) {
        double value = -99;
        scan(c.record, runtime(c.format), value);
        EXPECT_EQ(value, c.expected) << c.format << " of '" << c.record << "'";
    }
    double negative_zero = 1;
    scan("  -0.000", "(F8.3)", negative_zero);
    EXPECT_EQ(negative_zero, 0.0);
    EXPECT_TRUE(std::signbit(negative_zero));
    float single = 0;
    scan("    0.200000", "(F12.6)", single);
    EXPECT_EQ(single, 0.2f);
}

TEST(scan_reals, infinities_and_nan_in_any_case_between_blanks) {
    const struct {
        std::string record;
        double expected;  // a NaN expects a NaN
    } cases[] = {
        {"  Infinity", HUGE_VAL},  {"      +Inf", HUGE_VAL}, {" -infinity", -HUGE_VAL},
        {"-INF      ", -HUGE_VAL}, {"       NaN", NAN},      {"nan       ", NAN},
    };
    for (const auto& c : cases) {
        double value = 0;
        float single = 0;
        scan(c.record, "(F10.3)", value);
        scan(c.record, "(G10.3)", single);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(value) && std::isnan(single)) << c.record;
        } else {
            EXPECT_EQ(value, c.expected) << c.record;
            EXPECT_EQ(single, static_cast<float>(c.expected)) << c.record;
        }
    }
}

// Exact midpoints between neighbouring values, and values beside them, under each mode.
TEST(scan_reals, each_rounding_mode_rounds_the_exact_value_once) {
    const std::string double_midpoint = "1.00000000000000011102230246251565404236316680908203125";  // 1 + 2^-53
    const std::string float_midpoint = "1.000000059604644775390625";                                // 1 + 2^-24
    const double d_up = 1 + 0x1p-52;
    const float f_up = 1 + 0x1p-23f;
    const struct {
        const char* mode;
        double positive_double, negative_double;
        float positive_float, negative_float;
    } cases[] = {
        {"", 1, -1, 1, -1},  // the default of input: nearest, ties to even
        {"RN,", 1, -1, 1, -1},
        {"RP,", 1, -1, 1, -1},
        {"RC,", d_up, -d_up, f_up, -f_up},  // ties away from zero
        {"RU,", d_up, -1, f_up, -1},
        {"RD,", 1, -d_up, 1, -f_up},
        {"RZ,", 1, -1, 1, -1},
    };
    for (const auto& c : cases) {
        const std::string format = std::string("(") + c.mode + "F60.0)";
        double d = 0;
        float f = 0;
        scan(double_midpoint, runtime(format), d);
        EXPECT_EQ(d, c.positive_double) << format;
        scan("-" + double_midpoint, runtime(format), d);
        EXPECT_EQ(d, c.negative_double) << format;
        scan(float_midpoint, runtime(format), f);
        EXPECT_EQ(f, c.positive_float) << format;
        scan("-" + float_midpoint, runtime(format), f);
        EXPECT_EQ(f, c.negative_float) << format;
    }
    // One digit past the midpoint decides under every nearest mode; a float is rounded once from
    // the exact value, not through the double nearest it.
    double d = 0;
    scan(double_midpoint + "1", "(F60.0)", d);
    EXPECT_EQ(d, d_up);
    float f = 0;
    scan("1.00000005960464477539062500000000001", "(F40.0)", f);
    EXPECT_EQ(f, f_up);
    // Directed modes at the ends of the range: no infinity from RZ, the least subnormal from RU.
    scan("1.0E+309", "(RZ,E12.3)", d);
    EXPECT_EQ(d, std::numeric_limits<double>::max());
    scan("1.0E-400", "(RU,E12.3)", d);
    EXPECT_EQ(d, std::numeric_limits<double>::denorm_min());
    scan("-1.0E-400", "(RU,E12.3)", d);
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(std::signbit(d));
}

TEST(scan_reals, bad_and_overflowing_fields_fail_with_their_column) {
    const struct {
        std::string record;
        const char* message;
    } cases[] = {
        {"x 1.2.3", "Bad value during floating-point read (record 1, column 3)"},
        {"x 1.5E ", "Bad value during floating-point read (record 1, column 3)"},
        {"x E5   ", "Bad value during floating-point read (record 1, column 3)"},
        {"x .    ", "Bad value during floating-point read (record 1, column 3)"},
        {"x -    ", "Bad value during floating-point read (record 1, column 3)"},
        {"x 1.5x ", "Bad value during floating-point read (record 1, column 3)"},
        {"x ++1  ", "Bad value during floating-point read (record 1, column 3)"},
        {"x 1E+-3", "Bad value during floating-point read (record 1, column 3)"},
        {"x 1,5  ", "Bad value during floating-point read (record 1, column 3)"},
        {"x Infin", "Bad value during floating-point read (record 1, column 3)"},
        {"x -NaN ", "Bad value during floating-point read (record 1, column 3)"},
        {"x In f ", "Bad value during floating-point read (record 1, column 3)"},
        {"x 1.E309", "Value overflowed during floating-point read (record 1, column 3)"},
        {"x 1E+99999999999999999999", "Value overflowed during floating-point read (record 1, column 3)"},
        // Without a decimal symbol the last digit is the fraction: 0.1E309 is finite.
        {"x 9E3090", "Value overflowed during floating-point read (record 1, column 3)"},
        {"x -9E309", "Value overflowed during floating-point read (record 1, column 3)"},
    };
    for (const auto& c : cases) {
        const fixedtext::failure f = failure_of([&] {
            double value = 0;
            scan(c.record, "(2X,F30.1)", value);
        });
        EXPECT_EQ(f.code(), fixedtext::read_value_failure) << c.record;
        EXPECT_EQ(first_line(f.message()), c.message) << c.record;
    }
    const fixedtext::failure f = failure_of([&] {
        float value = 0;
        scan("1.E39", "(E8.1)", value);
    });
    EXPECT_EQ(first_line(f.message()), "Value overflowed during floating-point read (record 1, column 1)");
}

// Values the library writes read back to the identical bits.
TEST(scan_reals, what_the_library_writes_reads_back_identically) {
    std::mt19937_64 draw(25);
    for (int k = 0; k < 20000; ++k) {
        const auto bits = static_cast<std::uint32_t>(draw());
        float single = 0;
        std::memcpy(&single, &bits, sizeof single);
        if (!std::isfinite(single)) continue;
        for (const char* format : {"(ES15.8)", "(E16.9)", "(G15.9)"}) {
            const std::string record = fixedtext::format(runtime(format), single);
            float back = 0;
            scan(record, runtime(format), back);
            EXPECT_EQ(std::memcmp(&back, &single, sizeof single), 0) << format << " '" << record << "'";
        }
        const std::uint64_t wide = draw();
        double value = 0;
        std::memcpy(&value, &wide, sizeof value);
        if (!std::isfinite(value)) continue;
        for (const char* format : {"(ES24.17)", "(E25.17)"}) {
            const std::string record = fixedtext::format(runtime(format), value);
            double back = 0;
            scan(record, runtime(format), back);
            EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << format << " '" << record << "'";
        }
    }
    // A whole row as curve_samples writes it.
    const float row[3] = {0.2f, -0.958924f, 10.0f};
    float x = 0, y = 0, z = 0;
    scan(fixedtext::format("(3F12.6)", row[0], row[1], row[2]), "(3F12.6)", x, y, z);
    EXPECT_EQ(x, 0.2f);
    EXPECT_EQ(y, -0.958924f);
    EXPECT_EQ(z, 10.0f);
}

struct failure_case {
    const char* format;
    std::string text;
    std::int32_t code;
    std::string message;
};

// The statement of c over three integers fails with c's code; the report's last line is c's
// message and excerpt lines, and so is message().
void expect_failure(const failure_case& c) {
    const fixedtext::failure f = failure_of([&] {
        int a = 0, b = 0, d = 0;
        scan(c.text, runtime(c.format), a, b, d);
    });
    EXPECT_EQ(f.code(), c.code) << c.format;
    EXPECT_EQ(f.status(), 2) << c.format;
    EXPECT_EQ(f.message(), c.message) << c.format;
    const std::string report = f.what();
    const std::string tail = "fixedtext: " + c.message + "\n";
    EXPECT_TRUE(report.size() >= tail.size() && report.ends_with(tail)) << c.format << ":\n" << report;
}

TEST(scan_failures, messages_name_the_record_and_column_with_a_caret_under_the_field) {
    const failure_case cases[] = {
        {"(I3,I3)", "  1 x2", fixedtext::read_value_failure,
         "Bad value during integer read (record 1, column 4)\n  1 x2\n   ^"},
        {"(I2/I2,I4)", " 1\n 2  1.5", fixedtext::read_value_failure,
         "Bad value during integer read (record 2, column 3)\n 2  1.5\n  ^"},
        {"(I5)", "\t   1", fixedtext::read_value_failure,
         "Bad value during integer read (record 1, column 1)\n\\x09   1\n^"},  // a tab is no blank; shown escaped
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
