// SPDX-License-Identifier: MIT
// The whole notation through format_record, on a file channel and in a text buffer: every data
// descriptor with every item kind it takes, every control descriptor, the settings and their
// lifetime, statements of several records, and the value rule of items. Fields between bars.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/channel.hpp"
#include "fixedtext/detail/format_parser.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/record.hpp"
#include "support/captured_failures.hpp"
#include "support/temporary_folder.hpp"

namespace fixedtext {
namespace {

using captured_failures::exit_status_of;
using captured_failures::report;

// Neither value has a literal of its own, so the cases take both from here and write the negative
// infinity as -inf.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Texts put together by appending (GCC 12 warns falsely on chains of "+" around a std::string).
std::string cat(std::initializer_list<std::string_view> pieces) {
    // The pieces are only viewed, and are copied before the call returns. Temporaries built in the
    // argument list, such as zeros(9998) further down, live long enough for that; the result owns
    // its text.
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

std::string bars(std::string_view record) { return cat({"|", record, "|"}); }

// The records of a file, each between bars, LF between them.
std::string records_between_bars(std::string_view written) {
    // A text with no characters gives an empty result, while one blank record gives "||", so a
    // file without records and a file with one empty record compare differently.
    std::string out;
    while (!written.empty()) {
        const std::size_t end = written.find(line_terminator);
        // After the first pass out holds at least "||", even for a blank record, so testing it for
        // emptiness is enough to put LF between records and none before the first.
        if (!out.empty()) out += '\n';
        out += bars(written.substr(0, end));
        // A last piece without a terminator makes find return npos. substr takes that as "to the
        // end", but remove_prefix must not be given more than the size, hence the choice. Such a
        // piece still shows as a record, so tests that care about the final terminator read the
        // raw bytes instead.
        written.remove_prefix(end == std::string_view::npos ? written.size() : end + line_terminator.size());
    }
    return out;
}

// One statement and the single record it must give, without bars. format and record are views:
// text that is not a literal must be held in a variable that outlives the cases, as the built-up
// fields and the far record below are. The size of record also sets the buffer length in
// expect_records.
struct field_case {
    std::string_view format;
    std::vector<item> items;
    std::string_view record;
};

// Runs the same statement on a file and in a buffer. The file side goes st_open, format_record,
// written(), and written() removes the file again, so the next case does not meet earlier records.
// Tests that expect a failure drive these steps themselves, because they look at what is left
// after the statement has broken off.
class notation : public captured_failures::fixture {
protected:
    // The records of one statement on a file, each between bars, LF between them.
    std::string on_file(std::string_view format, std::span<const item> items) {
        // Opens afresh for each statement, since written() closed the channel and removed the file
        // after the one before.
        st_open(file_);
        format_record(file_, format, items);
        return written();
    }

    std::string written() {
        // Closing comes first, so that the text is read from a finished file and remove does not
        // act on an open one. A file that cannot be read counts as empty text and gives "".
        st_close(file_);
        const std::string text = test_support::read_file(path_).value_or("");
        std::filesystem::remove(path_);
        return records_between_bars(text);
    }

    // Into a buffer of length characters, which starts as all 'x'.
    static std::string in_buffer(std::size_t length, std::string_view format, std::span<const item> items) {
        // The filler tells written columns from untouched ones. A statement that breaks off leaves
        // 'x' behind, as in "axxx", while a completed one shows blanks after its last field, as in
        // "2.5   " for six columns.
        std::string buffer(length, 'x');
        format_record(std::span<char>(buffer), buffer_statement, format, items);
        return buffer;
    }

    // Each case gives one record, on a file and in a buffer of exactly the record's length.
    void expect_records(const std::vector<field_case>& cases) {
        // The two runs complement each other. On the file any difference in length shows in the
        // text. In the buffer a field past the last column is the end of record, so the exact size
        // also proves that trailing moves such as the 3X in "(I2,3X)" claim no column.
        for (const field_case& c : cases) {
            SCOPED_TRACE(std::string(c.format));
            EXPECT_EQ(on_file(c.format, c.items), bars(c.record));
            EXPECT_EQ(bars(in_buffer(c.record.size(), c.format, c.items)), bars(c.record));
        }
    }

    void TearDown() override {
        // A statement that fails can leave the channel open, so it is closed here, before the
        // members go and the temporary folder with them. Many tests have closed it already through
        // written(), so st_close has to accept a second call.
        st_close(file_);
        captured_failures::fixture::TearDown();
    }

    static inline const statement buffer_statement{internal_unit, "notation", 9};
    // The order of these three members matters: path_ is built from directory_ and file_ from
    // path_, and members are initialized in the order of declaration.
    test_support::temporary_folder directory_{"fixedtext-notation"};
    std::string path_ = (directory_.path() / "notation.txt").string();
    statement file_{1, "notation", 7, path_};
};

TEST_F(notation, integers_under_i_and_g) {
    expect_records({
        {"(I5)", {42}, "   42"},
        {"(I5.3)", {-7}, " -007"},
        {"(I3)", {1000}, "***"},
        {"(I0)", {-123}, "-123"},
        {"(I0)", {0}, "0"},
        {"(I0.4)", {12}, "0012"},
        // m = 0 with the value 0: blanks, no sign even under SP.
        {"(I0.0)", {0}, " "},
        {"(I5.0)", {0}, "     "},
        {"(SP,I5.0)", {0}, "     "},
        {"(SP,I4,SS,I4,SP,I4,S,I4)", {5, 5, 0, -5}, "  +5   5  +0  -5"},
        {"(G5)", {42}, "   42"},
        {"(G5.2)", {42}, "   42"},
        {"(G0)", {-42}, "-42"},
        {"(G6.2E3)", {std::int64_t{7}}, "     7"},
    });
}

// Each case casts to the type it is about, because a plain literal would arrive as int. The
// largest unsigned long long would read -1 if it were held as a signed 64-bit value, so its 20
// digits show that the sign of the type is kept.
TEST_F(notation, every_integer_type_is_its_own_value) {
    expect_records({
        {"(I4)", {static_cast<signed char>(-12)}, " -12"},
        {"(I3)", {static_cast<unsigned char>(200)}, "200"},
        {"(I6)", {static_cast<short>(-32768)}, "-32768"},
        {"(I5)", {static_cast<unsigned short>(65535)}, "65535"},
        {"(I11)", {std::numeric_limits<int>::min()}, "-2147483648"},
        {"(I0)", {4294967295u}, "4294967295"},
        {"(I20)", {std::numeric_limits<long>::min()}, "-9223372036854775808"},
        {"(I19)", {std::numeric_limits<long long>::max()}, "9223372036854775807"},
        // Above the signed range: edited as the value, never wrapped.
        {"(I20)", {std::numeric_limits<unsigned long long>::max()}, "18446744073709551615"},
        {"(SP,I0)", {std::uint64_t{9223372036854775808u}}, "+9223372036854775808"},
        {"(I3)", {std::size_t{7}}, "  7"},
        {"(I0)", {std::uint64_t{0}}, "0"},
    });
}

// Every integer type at both of its limits: I at the exact width (the one-column-narrower field
// is asterisks), at width 0 and under G; Z and O the bits at the type's own width.
TEST_F(notation, every_integer_type_at_its_limits) {
    // The type name serves only the trace. The hexadecimal and octal columns hold the bits at the
    // width of the type: signed char -128 is 80 and 200, not a longer run of leading F digits.
    struct limit_row {
        const char* type;
        item value;
        std::string_view decimal;
        std::string_view hexadecimal;
        std::string_view octal;
    };
    const limit_row rows[] = {
        {"signed char", std::numeric_limits<signed char>::min(), "-128", "80", "200"},
        {"signed char", std::numeric_limits<signed char>::max(), "127", "7F", "177"},
        {"unsigned char", std::numeric_limits<unsigned char>::min(), "0", "0", "0"},
        {"unsigned char", std::numeric_limits<unsigned char>::max(), "255", "FF", "377"},
        {"short", std::numeric_limits<short>::min(), "-32768", "8000", "100000"},
        {"short", std::numeric_limits<short>::max(), "32767", "7FFF", "77777"},
        {"unsigned short", std::numeric_limits<unsigned short>::max(), "65535", "FFFF", "177777"},
        {"int", std::numeric_limits<int>::min(), "-2147483648", "80000000", "20000000000"},
        {"int", std::numeric_limits<int>::max(), "2147483647", "7FFFFFFF", "17777777777"},
        {"unsigned", std::numeric_limits<unsigned>::min(), "0", "0", "0"},
        {"unsigned", std::numeric_limits<unsigned>::max(), "4294967295", "FFFFFFFF", "37777777777"},
        {"unsigned", 4000000000u, "4000000000", "EE6B2800", "35632624000"},
        {"unsigned", 2147483648u, "2147483648", "80000000", "20000000000"},
        {"long", std::numeric_limits<long>::min(), "-9223372036854775808", "8000000000000000",
         "1000000000000000000000"},
        {"long long", std::numeric_limits<long long>::max(), "9223372036854775807", "7FFFFFFFFFFFFFFF",
         "777777777777777777777"},
        {"unsigned long", std::numeric_limits<unsigned long>::max(), "18446744073709551615", "FFFFFFFFFFFFFFFF",
         "1777777777777777777777"},
        {"unsigned long long", std::numeric_limits<unsigned long long>::min(), "0", "0", "0"},
        {"std::uint64_t", std::uint64_t{1} << 63, "9223372036854775808", "8000000000000000", "1000000000000000000000"},
    };
    for (const limit_row& r : rows) {
        SCOPED_TRACE(cat({r.type, " ", r.decimal}));
        // For "-128" the exact format is (I4) and the narrower one (I3); the minus sign counts as
        // a column. The fixed width 21 below leaves at least one blank, as the longest decimal
        // here has 20 characters.
        const std::string exact = std::to_string(r.decimal.size());
        const std::string narrower = std::to_string(r.decimal.size() - 1);
        const std::vector<std::pair<std::string, std::string>> fields = {
            {cat({"(I", exact, ")"}), std::string(r.decimal)},
            {"(I21)", cat({std::string(21 - r.decimal.size(), ' '), r.decimal})},
            {"(I0)", std::string(r.decimal)},
            {"(G0)", std::string(r.decimal)},
            {"(Z0)", std::string(r.hexadecimal)},
            {"(O0)", std::string(r.octal)},
        };
        for (const auto& [format, record] : fields) {
            SCOPED_TRACE(format);
            // The pair of address and count views the one item of the row as a span. The padding
            // in the buffer check cannot go below zero: the longest field here is the 22 octal
            // digits of a 64-bit value, within 32 columns.
            EXPECT_EQ(on_file(format, {&r.value, 1}), bars(record));
            // A buffer wider than any of these fields: a wrong one shows instead of failing.
            EXPECT_EQ(bars(in_buffer(32, format, {&r.value, 1})), bars(record + std::string(32 - record.size(), ' ')));
        }
        // One-digit values are left out because the narrower format would become (I0), which means
        // "as wide as needed" and would give the digit instead of asterisks.
        if (r.decimal.size() > 1) {
            const std::string format = cat({"(I", narrower, ")"});
            EXPECT_EQ(on_file(format, {&r.value, 1}), bars(std::string(r.decimal.size() - 1, '*'))) << format;
        }
    }
}

// A negative item is shown as its own bits, so -1 gives eight F digits as an int, sixteen as a
// 64-bit integer and four as a short. The descriptor letter may be lower case, yet the digits come
// out in upper case. SP adds no plus sign here, and Z2 overflows on 256 because 100 needs three
// digits.
TEST_F(notation, bases_take_the_value_at_the_items_own_width) {
    expect_records({
        {"(Z8)", {-1}, "FFFFFFFF"},
        {"(Z16)", {std::int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        {"(Z0)", {static_cast<short>(-1)}, "FFFF"},
        {"(B0)", {static_cast<signed char>(-2)}, "11111110"},
        {"(Z8)", {0xDEADBEEFu}, "DEADBEEF"},
        {"(Z0)", {255}, "FF"},
        {"(z4)", {0xabc}, " ABC"},
        {"(B8)", {5}, "     101"},
        {"(B8.6)", {5}, "  000101"},
        {"(O4)", {8}, "  10"},
        {"(O0)", {std::numeric_limits<std::uint64_t>::max()}, "1777777777777777777777"},
        {"(B0)", {std::int64_t{1} << 40}, "10000000000000000000000000000000000000000"},
        {"(Z2)", {256}, "**"},
        {"(Z4.0)", {0}, "    "},
        {"(Z0.0)", {0}, " "},
        {"(SP,Z4,O4,B4)", {10, 10, 2}, "   A  12  10"},
    });
}

// The value stands at the right end of its field. G0 takes one column for it, and the digits part
// of "(G4.1)" has no effect on a logical.
TEST_F(notation, logicals_under_l_and_g) {
    expect_records({
        {"(L1)", {true}, "T"},
        {"(L3)", {false}, "  F"},
        {"(2L2)", {true, false}, " T F"},
        {"(G3)", {true}, "  T"},
        {"(G0)", {false}, "F"},
        {"(G4.1)", {true}, "   T"},
    });
}

// A narrow field keeps the left end of the text ("abc" under A2 is "ab"), whereas a wide one puts
// the blanks on the left. Under G the width alone counts: "(G1.5E2)" cuts "ab" to "a" and its
// other numbers change nothing.
TEST_F(notation, texts_under_a_and_g) {
    const std::string owned = "abc";
    char writable[] = "wr";
    expect_records({
        {"(A)", {owned}, "abc"},
        {"(A5)", {std::string_view("abc")}, "  abc"},
        {"(A2)", {"abc"}, "ab"},
        {"(A)", {static_cast<char*>(writable)}, "wr"},
        {"(G5)", {"ab"}, "   ab"},
        {"(G0)", {"ab"}, "ab"},
        {"(G1.5E2)", {"ab"}, "a"},
    });
}

TEST_F(notation, fixed_of_doubles_and_under_settings) {
    expect_records({
        {"(F8.3)", {1.5}, "   1.500"},
        {"(F8.3)", {0.1}, "   0.100"},
        {"(F0.3)", {0.5}, "0.500"},
        {"(F0.3)", {-0.5}, "-0.500"},
        {"(F0.1)", {-2.25}, "-2.3"},
        {"(F0.0)", {2.5}, "3."},
        {"(F6.2)", {1e10}, "******"},
        {"(F25.20)", {0.1}, "   0.10000000000000000555"},
        {"(SP,F6.2)", {1.0}, " +1.00"},
        {"(SP,F6.2)", {0.0}, " +0.00"},
        {"(F6.2)", {-0.0}, " -0.00"},
        {"(DC,F6.2)", {1.5}, "  1,50"},
        {"(DC,F6.2,DP,F6.2)", {1.5, 1.5}, "  1,50  1.50"},
        {"(1P,F8.3)", {1.5}, "  15.000"},
        {"(-1P,F8.3)", {1.5}, "   0.150"},
        {"(+2P,F6.1)", {1.5}, " 150.0"},
        {"(0P,F5.1)", {1.5}, "  1.5"},
        // Under the default settings a float is edited exactly as the system's formats edit it.
        {"(F12.6)", {0.9009005f}, "    0.900900"},
        {"(F12.6)", {0.0078125f}, "    0.007813"},
        {"(RN,F12.6)", {0.0078125f}, "    0.007812"},
        {"(F0.6)", {0.2f}, "0.200000"},
    });
}

// RU and RD go towards plus and minus infinity, not by magnitude: -1.25 gives -1.2 under RU and
// -1.3 under RD. RZ drops digits. RN takes the even neighbour on a tie, RC and RP the one away
// from zero. Rounding comes before G picks its form: 9999.1 under RU becomes 10000, too large for
// four digits, and goes to exponent form.
TEST_F(notation, rounding_modes_act_on_the_signed_value) {
    expect_records({
        {"(F3.0)", {0.5}, " 1."},
        {"(RN,F3.0)", {0.5}, " 0."},
        {"(RN,F5.1)", {0.25}, "  0.2"},
        {"(RN,F5.1)", {0.35}, "  0.3"},  // 0.34999999999999997779...
        {"(RC,F5.1)", {0.25}, "  0.3"},
        {"(RP,F5.1)", {0.25}, "  0.3"},
        {"(RU,F5.1)", {0.21}, "  0.3"},
        {"(RU,F5.1)", {-1.25}, " -1.2"},
        {"(RD,F5.1)", {-1.25}, " -1.3"},
        {"(RD,F5.1)", {1.29}, "  1.2"},
        {"(RZ,F5.1)", {-1.29}, " -1.2"},
        {"(RU,E10.3)", {1.0001}, " 0.101E+01"},
        {"(RZ,ES10.3)", {-9.9999}, "-9.999E+00"},
        {"(RN,G12.4)", {1234.5}, "   1234.    "},
        {"(RU,G12.4)", {9999.1}, "  0.1000E+05"},
    });
}

// An exponent of three digits drops the letter E, so 1e100 is 0.100+101, while 1e-100 is 0.1 times
// 10 to the -99 and keeps it. With an explicit E1 there is no such way out and 1e10, exponent 11,
// gives asterisks. A field one column short gives up the zero before the point: "-.1235E+04". A
// carry moves the exponent: 0.9951 to two digits is 1.00, shown as 0.10E+01.
TEST_F(notation, exponent_forms) {
    expect_records({
        {"(E12.4)", {1234.5678}, "  0.1235E+04"},
        {"(E10.4)", {-1234.5678}, "-.1235E+04"},
        {"(E12.4E3)", {1234.5678}, " 0.1235E+004"},
        {"(E10.3)", {1e100}, " 0.100+101"},
        {"(E10.3)", {1e-100}, " 0.100E-99"},
        {"(E12.4E1)", {1e10}, "************"},
        {"(E10.3)", {0.0}, " 0.000E+00"},
        {"(SP,E11.4)", {1.5}, "+0.1500E+01"},
        {"(DC,E11.4)", {1.5}, " 0,1500E+01"},
        {"(E14.7)", {0.1f}, " 0.1000000E+00"},
        {"(E9.2)", {0.995}, " 0.99E+00"},  // 0.99499999999999999555...
        {"(E9.2)", {0.9951}, " 0.10E+01"},
        // The scale factor: k <= 0 shows d + k digits after -k zeros, k > 0 shows d + 1.
        {"(1PE12.4)", {1234.5678}, "  1.2346E+03"},
        {"(1P,E12.4)", {1234.5678}, "  1.2346E+03"},
        {"(1P E12.4)", {1234.5678}, "  1.2346E+03"},
        {"(1P2E12.4)", {1234.5678, 1234.5678}, "  1.2346E+03  1.2346E+03"},
        {"(3P,E12.4)", {1234.5678}, "  123.46E+01"},
        {"(-2P,E12.4)", {1.5}, "  0.0015E+03"},
        {"(-4P,E12.4)", {1.5}, "************"},
        {"(6P,E12.4)", {1.5}, "************"},
        {"(E10.0)", {1.0}, "**********"},
        {"(1P,E10.0)", {1.0}, "    1.E+00"},
        {"(2P,E10.3)", {0.0}, "  0.00E+00"},
        {"(D10.3)", {1234.5}, " 0.123D+04"},
        {"(1P,D10.3)", {1234.5}, " 1.235D+03"},
    });
}

// EN keeps the exponent a multiple of three and one to three digits before the point: 12345.678 is
// 12.346E+03. Rounding can push a value into the next step, as 999.9999 becomes 1.000E+03, and
// likewise 9.9999 under ES. ES8.3 fails on -1.5 because "-1.500E+00" takes ten columns.
TEST_F(notation, scientific_and_engineering_ignore_the_scale_factor) {
    expect_records({
        {"(ES12.4)", {1234.5678}, "  1.2346E+03"},
        {"(2P,ES12.4)", {1234.5678}, "  1.2346E+03"},
        {"(ES10.3)", {0.0}, " 0.000E+00"},
        {"(ES10.3E1)", {9.9999}, "  1.000E+1"},
        {"(ES8.3)", {-1.5}, "********"},
        {"(ES10.3)", {-1.5}, "-1.500E+00"},
        {"(EN12.3)", {1234.5678}, "   1.235E+03"},
        {"(EN12.3)", {12345.678}, "  12.346E+03"},
        {"(EN12.3)", {0.001234}, "   1.234E-03"},
        {"(EN12.3)", {999.9999}, "   1.000E+03"},
        {"(-1P,EN12.3)", {123456.0}, " 123.456E+03"},
        {"(EN10.2)", {0.0}, "  0.00E+00"},
        {"(EN13.3E3)", {-1.5e-7}, "-150.000E-009"},
    });
}

// G counts significant digits. In fixed form it leaves blanks where the exponent would stand, four
// of them or, with E3, five, so "(G5.3)" has one column left for 2.50 and overflows. Width 0 drops
// these blanks. Below 0.1, or with more digits before the point than asked for, it goes to
// exponent form, and only there does the scale factor act: 1.2345E+04 under 1P.
TEST_F(notation, general_picks_fixed_or_exponent_form_for_reals) {
    expect_records({
        {"(G12.4)", {1234.5}, "   1235.    "},
        {"(G12.4)", {0.5}, "  0.5000    "},
        {"(G12.4)", {12345.0}, "  0.1235E+05"},
        {"(G12.4)", {0.01}, "  0.1000E-01"},
        {"(G12.4)", {0.0}, "   0.000    "},
        {"(G11.3E3)", {2.5}, "  2.50     "},
        {"(G5.3)", {2.5}, "*****"},
        {"(1P,G12.4)", {1234.5}, "   1235.    "},
        {"(1P,G12.4)", {12345.0}, "  1.2345E+04"},
        {"(G0.3)", {1.5}, "1.50"},
        {"(G0.3)", {12345.0}, "0.123E+05"},
        // Gw, G0 and Gw.0 of a real show 17 significant digits of a double, 9 of a single.
        {"(G0)", {1.5}, "1.5000000000000000"},
        {"(G25)", {1.5}, "   1.5000000000000000    "},
        {"(G25.0)", {1.5}, "   1.5000000000000000    "},
        {"(G0)", {1.5f}, "1.50000000"},
    });
}

// Digits, exponent digits and scale factors at their limit of 9999: every place where it counts
// is exact. Each field is built here from its parts: n zeros is zeros(n).
TEST_F(notation, numbers_at_their_limits_edit_exactly) {
    // The texts are kept in a vector that outlives the cases, because field_case only views them.
    // The lengths can be checked by adding up: " 0.15" with 9997 zeros and "E+01" is 5 + 9997 + 4
    // = 10006, the width in "(E10006.9999)".
    const auto zeros = [](std::size_t n) { return std::string(n, '0'); };
    const std::vector<std::string> fields = {
        // 1.5 * 10^9999 has 10000 digits before the point; 1.5 * 10^-9999 rounds to 0.
        cat({"15", zeros(9998), ".000"}),
        "-0.000",
        "     0.000",
        "**********",
        cat({"0.5", zeros(9998)}),
        "******",
        // E with 9999 significant digits; under 9999P all of them before the point and the
        // exponent 1 - 9999 in four digits; under -9998P one digit after 9998 zeros.
        cat({" 0.15", zeros(9997), "E+01"}),
        cat({"15", zeros(9997), ".E-9998"}),
        cat({"   0.", zeros(9998), "2E+9999"}),
        cat({"1.5", zeros(9998), "E+00"}),
        cat({" 1.5", zeros(9998), "E+00"}),
        // G falls to E form below 0.1, with 9999 exponent digits at width 0.
        cat({"0.625", zeros(9996), "E-", zeros(9998), "1"}),
        cat({"1.5", zeros(9997)}),
        "************",
        cat({"-", zeros(9998), "5"}),
        cat({zeros(9997), "FF"}),
    };
    expect_records({
        {"(9999P,F0.3)", {1.5}, fields[0]},
        {"(9999P,F0.3)", {1.5f}, fields[0]},
        {"(-9999P,F0.3)", {-1.5}, fields[1]},
        {"(-9999P,F10.3)", {1.5f}, fields[2]},
        {"(9999P,F10.3)", {1.5f}, fields[3]},
        {"(F0.9999)", {0.5}, fields[4]},
        {"(F6.9999)", {1.5f}, fields[5]},
        {"(E10006.9999)", {1.5}, fields[6]},
        {"(9999P,E10006.9998E4)", {1.5}, fields[7]},
        {"(-9998P,E10010.9999E4)", {1.5f}, fields[8]},
        {"(EN10005.9999)", {1.5}, fields[9]},
        {"(ES10006.9999)", {1.5f}, fields[10]},
        {"(G0.9999E9999)", {0.0625}, fields[11]},
        {"(G0.9999)", {1.5}, fields[12]},
        {"(G12.4E9999)", {1.5}, fields[13]},
        {"(I10000.9999)", {-5}, fields[14]},
        {"(Z0.9999)", {255}, fields[15]},
    });
}

// The word depends on the room. From the cases: ten columns hold "+Infinity" with its sign, six
// only "+Inf", three a bare "Inf", and two overflow. At width 0 the short word is used and a plus
// appears only under SP. NaN carries no sign.
TEST_F(notation, na_n_and_infinities_under_every_real_descriptor) {
    expect_records({
        {"(F10.3)", {inf}, " +Infinity"},
        {"(E10.3)", {nan}, "       NaN"},
        {"(1P,E10.3)", {-inf}, " -Infinity"},
        {"(ES6.1)", {inf}, "  +Inf"},
        {"(EN5.1)", {-inf}, " -Inf"},
        {"(D3.1)", {inf}, "Inf"},
        {"(G12.4)", {nan}, "         NaN"},
        {"(F0.1)", {inf}, "Inf"},
        {"(SP,F0.1)", {inf}, "+Inf"},
        {"(F0.1)", {-inf}, "-Inf"},
        {"(G0)", {nan}, "NaN"},
        {"(F2.1)", {nan}, "**"},
    });
}

// T counts columns from 1 and TL stops at the first one, so "(TL5,I2)" starts at the left edge.
// Moving back replaces only the columns written again: "abcdef" with XY from column 2 is aXYdef.
// The count before H takes characters blindly, so 3H swallows the comma of "ab,". DC changes the
// edited number but not the point inside a literal.
TEST_F(notation, positions_and_literals) {
    expect_records({
        {"(I2,3X,I2)", {1, 2}, " 1    2"},
        {"(I2,TR3,I2)", {1, 2}, " 1    2"},
        {"(T5,I2)", {1}, "     1"},
        {"(I4,TL2,I1)", {1234, 9}, "1294"},
        {"(A,T2,A)", {"abcdef", "XY"}, "aXYdef"},
        {"(TL5,I2)", {1}, " 1"},
        {"(I1,T10,I1,T3,I1)", {1, 2, 3}, "1 3      2"},
        // A move with nothing written after it adds nothing, nor does a field of no characters.
        {"(I2,3X)", {1}, " 1"},
        {"(I1,5X,A)", {1, ""}, "1"},
        {"(I1,5X,'')", {1}, "1"},
        {"(A,T20)", {"ab"}, "ab"},
        // Literals keep their blanks; control goes on through them when the items run out.
        {"('x =',F6.2,' y =',F6.2)", {1.0}, "x =  1.00 y ="},
        {"(\"it\"\"s\",'a''b')", {}, "it\"sa'b"},
        {"(3Hab,,I1)", {5}, "ab,5"},
        {"(4H  x ,I1)", {5}, "  x 5"},
        {"(' lead ',I1)", {1}, " lead 1"},
        {"(DC,'1.5',F4.1)", {1.5}, "1.5 1,5"},
        {"('a',:,'b')", {}, "a"},
        {"(I1,:,'x')", {1}, "1"},
        {"(2(I1,:,','))", {1, 2}, "1,2"},
        {"(BN,BZ,I3)", {7}, "  7"},
    });
}

// Groups that write nothing are carried out whole, whatever their passes: positions compose and
// stay within the record, the last setting holds, a ":" ends the statement where no item remains.
TEST_F(notation, passes_of_groups_that_write_nothing) {
    // 2147483647 passes nested in as many again could not be run one at a time, so these cases
    // also show that the result is worked out without repeating. Each pass of (TL2,TR1) moves one
    // column left: after "abcdef" the position is column 7, two passes lead to 5, and 'y' replaces
    // the e. In the settings case 0.11 becomes 1.1 under 1P, is stored slightly above that, and RU
    // makes it 1,2.
    const std::string far = cat({std::string(1000000, ' '), "x"});
    expect_records({
        {"(I1,2147483647(2147483647(1X)))", {1}, "1"},
        {"(2147483647(2147483647(TR1,TL1)),I1)", {5}, "5"},
        {"(3(2X,TL1),'x')", {}, "   x"},
        {"(A,2(TL2,TR1),'y')", {"abcdef"}, "abcdyf"},
        {"(2(T5,TL2),'x')", {}, "  x"},
        {"(1000(1000(TR1)),'x')", {}, far},
        {"(TL2147483647,T2147483647,2147483647(TL2147483647),TR1,'x')", {}, " x"},
        {"(I1,2147483647(2147483647(SP,DC,RU,1P)),F5.1)", {1, 0.11}, "1 +1,2"},
        {"(I1,2147483647(2147483647(BN,BZ)),I1)", {1, 2}, "12"},
        {"(I1,2147483647(2147483647(:,'')),I1)", {1, 2}, "12"},
        {"(I1,2147483647(2147483647(:,'')),I1)", {1}, "1"},
        {"(I1,2147483647(1X,:,1X),'x')", {1}, "1"},
    });
}

// A column past the longest record cannot be written, on a file, in a buffer, or on the console.
TEST_F(notation, columns_past_the_longest_record_are_the_end_of_record) {
    // Moving that far is not itself the fault; the failure comes with the 'x' or the I1 that would
    // write there. The statement has put nothing on the file by then, which the empty written()
    // below confirms.
    const std::vector<std::string_view> formats = {
        "(2147483647(2147483647(TR1)),'x')",
        "(T2147483647,2X,I1)",
    };
    for (std::string_view format : formats) {
        SCOPED_TRACE(std::string(format));
        // Called before each expected failure, so that report() is compared with the text of that
        // one alone.
        captured_failures::start_over();
        st_open(file_);
        EXPECT_EQ(exit_status_of([&] { format_record(file_, format, {1}); }), exit_runtime_failure);
        EXPECT_EQ(report(), "At line 7 of file notation (unit = 1, file = '" + path_ +
                                "')\nTabrix runtime error: End of record\n");
        EXPECT_EQ(written(), "");
        captured_failures::start_over();
        EXPECT_EQ(exit_status_of([&] { in_buffer(4, format, std::vector<item>{1}); }), exit_runtime_failure);
        captured_failures::start_over();
        const statement console{console_unit, "notation", 8};
        EXPECT_EQ(exit_status_of([&] { format_record(console, format, {1}); }), exit_runtime_failure);
        EXPECT_EQ(report(),
                  "At line 8 of file notation (unit = 6, file = 'stdout')\nTabrix runtime error: End of record\n");
    }
}

TEST_F(notation, statements_of_several_records_on_a_file) {
    struct records_case {
        std::string_view format;
        std::vector<item> items;
        std::string_view records;
    };
    // A "/" ends a record and the end of the statement ends one more, so "(3/)" gives four. When
    // items remain at the closing parenthesis a new record starts, and control goes back to the
    // last inner group if there is one: in "(1P,E10.2,(E10.2))" the third value stands alone. In
    // "(I1,:,'x')" the colon lets 'x' through after 1 but stops after 2.
    const std::vector<records_case> cases = {
        {"('a'/'b')", {}, "|a|\n|b|"},
        {"(I1,/)", {1}, "|1|\n||"},
        {"(I1,2/,I1)", {1, 2}, "|1|\n||\n|2|"},
        {"(I1,:,'x')", {1, 2}, "|1x|\n|2|"},
        {"(3/)", {}, "||\n||\n||\n||"},
        // Settings hold across "/" and reversion.
        {"(DC,F5.1,/,F5.1)", {1.5, 1.5}, "|  1,5|\n|  1,5|"},
        {"(SP,I2)", {1, 2}, "|+1|\n|+2|"},
        {"(1P,E10.2,(E10.2))", {1.0, 1.0, 1.0}, "|  1.00E+00  1.00E+00|\n|  1.00E+00|"},
        // Positions start afresh in every record.
        {"(T3,I1)", {1, 2}, "|  1|\n|  2|"},
    };
    for (const records_case& c : cases) {
        SCOPED_TRACE(std::string(c.format));
        EXPECT_EQ(on_file(c.format, c.items), c.records);
    }
    // Every setting starts afresh with each statement.
    st_open(file_);
    // Both statements write to the same open file, so the second would show any setting left over:
    // 1.01 is 10.1 under 1P, raised to +10,2 by RU, SP and DC, while the plain F6.1 gives 1.0.
    format_record(file_, "(SP,DC,1P,RU,F6.1)", {1.01});
    format_record(file_, "(F6.1)", {1.01});
    EXPECT_EQ(written(), "| +10,2|\n|   1.0|");
}

// Every arithmetic type through every descriptor that takes it: the same value gives the same
// field whatever type carries it.
TEST_F(notation, every_arithmetic_type_through_every_descriptor_that_takes_it) {
    // Several of these types are aliases of others in the list, which ones depending on the
    // platform; the repeats do no harm.
    const std::vector<item> integers = {static_cast<signed char>(11),
                                        static_cast<unsigned char>(11),
                                        static_cast<short>(11),
                                        static_cast<unsigned short>(11),
                                        11,
                                        11u,
                                        11L,
                                        11UL,
                                        11LL,
                                        11ULL,
                                        std::size_t{11},
                                        std::int64_t{11},
                                        std::uint32_t{11},
                                        std::int8_t{11},
                                        std::uint64_t{11}};
    // The items of these cases stay empty because the loops below supply the value. Only format
    // and record are used, the latter also for the buffer length.
    const std::vector<field_case> integer_fields = {
        {"(I4)", {}, "  11"}, {"(I0.3)", {}, "011"}, {"(B5)", {}, " 1011"},  {"(O3)", {}, " 13"},
        {"(Z2)", {}, " B"},   {"(G3)", {}, " 11"},   {"(SP,I0)", {}, "+11"},
    };
    const std::vector<item> reals = {1.5f, 1.5};
    const std::vector<field_case> real_fields = {
        {"(F5.2)", {}, " 1.50"},         {"(E10.3)", {}, " 0.150E+01"}, {"(D10.3)", {}, " 0.150D+01"},
        {"(ES9.2)", {}, " 1.50E+00"},    {"(EN9.2)", {}, " 1.50E+00"},  {"(G10.3)", {}, "  1.50    "},
        {"(E10.3E1)", {}, "  0.150E+1"}, {"(SP,F0.1)", {}, "+1.5"},
    };
    for (const item& value : integers) {
        for (const field_case& c : integer_fields) {
            SCOPED_TRACE(cat({c.format, " of integer type ", std::to_string(value.integer_bits), " bits"}));
            EXPECT_EQ(bars(in_buffer(c.record.size(), c.format, {&value, 1})), bars(c.record));
        }
    }
    for (const item& value : reals) {
        for (const field_case& c : real_fields) {
            SCOPED_TRACE(cat({c.format, value.kind == item_kind::real ? " of a float" : " of a double"}));
            EXPECT_EQ(bars(in_buffer(c.record.size(), c.format, {&value, 1})), bars(c.record));
        }
    }
    const std::vector<item> others = {true, false, "ab", std::string_view("cd")};
    // One statement mixes the kinds: G2 serves a logical and a text in turn, and the fields join
    // up as " T", " F", "ab" and "cd".
    EXPECT_EQ(on_file("(L2,G2,A2,G2)", others), "| T Fabcd|");
}

// ---------------------------------------------------------------------------------------------
// Text buffers: positions are the buffer's columns; past column L and "/" are the end of record.

TEST_F(notation, text_buffer_columns) {
    const std::vector<field_case> cases = {
        {"(T4,A)", {"ab"}, "   ab "}, {"(A,TL3,A)", {"abcde", "X"}, "abXde "},
        {"(T9)", {}, "    "},         {"(A,T1,A1)", {"abc", "z"}, "zbc   "},
        {"(5X,'')", {}, "    "},
    };
    for (const field_case& c : cases) {
        SCOPED_TRACE(std::string(c.format));
        // Records of four characters are checked in a buffer of four, the rest in one of six. The
        // short ones hold the moves past the last column, T9 and 5X with an empty literal: without
        // a character to write they are no failure, and the buffer is simply blank.
        const std::size_t length = c.record.size() == 4 ? 4 : 6;
        EXPECT_EQ(bars(in_buffer(length, c.format, c.items)), bars(c.record));
    }
}

TEST_F(notation, text_buffer_end_of_record) {
    struct failing_case {
        std::string_view format;
        std::vector<item> items;
        std::string_view kept;
    };
    // A field that does not fit is not written in part: A2 at column 4 of 4 leaves even that
    // column as it was. Fields finished before the failure stay, and the columns after them are
    // not blanked. Items left over, as in "(I1)" with two of them, need a second record, which a
    // buffer does not have.
    const std::vector<failing_case> cases = {
        {"(T4,A2)", {"ab"}, "xxxx"}, {"(A,T3,A3)", {"a", "bcd"}, "axxx"},
        {"(I2/I2)", {1, 2}, " 1xx"}, {"('a'/'b')", {}, "axxx"},
        {"(I1)", {1, 2}, "1xxx"},
    };
    for (const failing_case& c : cases) {
        SCOPED_TRACE(std::string(c.format));
        captured_failures::start_over();
        // The buffer is a local here instead of coming from in_buffer, because its content after
        // the failure is what the last check compares.
        std::string buffer(4, 'x');
        const int status = exit_status_of([&] {
            format_record(std::span<char>(buffer), buffer_statement, c.format, std::span<const item>(c.items));
        });
        EXPECT_EQ(status, exit_runtime_failure);
        EXPECT_EQ(report(), "At line 9 of file notation\nTabrix runtime error: End of record\n");
        EXPECT_EQ(buffer, c.kept);
    }
}

// ---------------------------------------------------------------------------------------------
// Mismatches name INTEGER, REAL, LOGICAL and CHARACTER.

TEST_F(notation, mismatches_name_both_types) {
    struct mismatch_case {
        std::string_view format;
        item value;
        std::string_view message;
    };
    // The caret stands under the first letter of the descriptor, past any literal or scale factor
    // before it: in "('t',ES9.2)" five blanks bring it to column 6, the E. Items are counted from
    // 1.
    const std::vector<mismatch_case> cases = {
        {"(L2)", 1, "Expected LOGICAL for item 1 in formatted transfer, got INTEGER\n(L2)\n ^"},
        {"(I2)", true, "Expected INTEGER for item 1 in formatted transfer, got LOGICAL\n(I2)\n ^"},
        {"(F5.1)", true, "Expected REAL for item 1 in formatted transfer, got LOGICAL\n(F5.1)\n ^"},
        {"(E9.2)", "x", "Expected REAL for item 1 in formatted transfer, got CHARACTER\n(E9.2)\n ^"},
        {"(Z4)", 1.5, "Expected INTEGER for item 1 in formatted transfer, got REAL\n(Z4)\n ^"},
        {"(B4)", 2.0f, "Expected INTEGER for item 1 in formatted transfer, got REAL\n(B4)\n ^"},
        {"(O4)", "7", "Expected INTEGER for item 1 in formatted transfer, got CHARACTER\n(O4)\n ^"},
        {"(A)", true, "Expected CHARACTER for item 1 in formatted transfer, got LOGICAL\n(A)\n ^"},
        {"('t',ES9.2)", 3, "Expected REAL for item 1 in formatted transfer, got INTEGER\n('t',ES9.2)\n     ^"},
        {"(1P,EN9.2)", std::uint64_t{3},
         "Expected REAL for item 1 in formatted transfer, got INTEGER\n(1P,EN9.2)\n    ^"},
        {"(D9.2)", false, "Expected REAL for item 1 in formatted transfer, got LOGICAL\n(D9.2)\n ^"},
    };
    for (const mismatch_case& c : cases) {
        SCOPED_TRACE(std::string(c.format));
        captured_failures::start_over();
        std::string buffer(12, 'x');
        EXPECT_EQ(
            exit_status_of([&] { format_record(std::span<char>(buffer), buffer_statement, c.format, {c.value}); }),
            exit_runtime_failure);
        EXPECT_EQ(report(), cat({"At line 9 of file notation\nTabrix runtime error: ", c.message, "\n"}));
    }
}

// ---------------------------------------------------------------------------------------------
// The two faults of statements of several records, byte for byte on files.

TEST_F(notation, reversion_hands_the_record_over_before_the_check_that_fails) {
    struct exhausted_case {
        std::string_view format;
        std::vector<item> items;
        std::string_view caret_line;
        std::string_view kept;
    };
    // In "(I3,())" the first item is written, the second forces control back to the empty group,
    // and no descriptor there can take it. The record "  1" is by then on the file. The caret
    // marks the opening parenthesis of the empty group, after its repeat count where it has one.
    const std::vector<exhausted_case> cases = {
        {"(I3,())", {1, 2}, "    ^", "  1\n"},
        {"(I3,(),I2)", {1, 2, 3}, "    ^", "  1 2\n"},
        {"(I3,2())", {1, 2}, "     ^", "  1\n"},
    };
    for (const exhausted_case& c : cases) {
        SCOPED_TRACE(std::string(c.format));
        captured_failures::start_over();
        st_open(file_);
        EXPECT_EQ(exit_status_of([&] { format_record(file_, c.format, std::span<const item>(c.items)); }),
                  exit_runtime_failure);
        EXPECT_EQ(report(), cat({"At line 7 of file notation (unit = 1, file = '", path_,
                                 "')\nTabrix runtime error: Exhausted data descriptors in format\n", c.format, "\n",
                                 c.caret_line, "\n"}));
        st_close(file_);
        std::string expected(c.kept);
        // The kept texts are written with a bare LF. Where records end otherwise, a CR goes in
        // before that last character, so "  1\n" is expected as "  1\r\n".
        if (line_terminator != "\n") expected.insert(expected.size() - 1, "\r");
        EXPECT_EQ(test_support::read_file(path_), expected);
        std::filesystem::remove(path_);
    }
}

TEST_F(notation, first_completed_record_cuts_stale_content_while_the_statement_goes_on) {
    // The old line is longer than the new records, so any part not cut would remain visible after
    // them. The third item is a real under I3 and fails, but by then the records of 1 and 2 are
    // complete, and both must be there with nothing behind them.
    test_support::write_file(path_, std::string(40, 'X') + "\n");
    st_open(file_);
    EXPECT_EQ(exit_status_of([&] { format_record(file_, "(I3)", {1, 2, 1.0f}); }), exit_runtime_failure);
    st_close(file_);
    const std::string record_end(line_terminator);
    EXPECT_EQ(test_support::read_file(path_), cat({"  1", record_end, "  2", record_end}));

    // A statement that completes keeps nothing of the stale content either.
    test_support::write_file(path_, std::string(40, 'X') + "\n");
    st_open(file_);
    format_record(file_, "('ab'/'c')", {});
    st_close(file_);
    EXPECT_EQ(test_support::read_file(path_), cat({"ab", record_end, "c", record_end}));
}

// ---------------------------------------------------------------------------------------------
// Rows of a size known only at run time.

TEST_F(notation, rows_as_spans_and_ranges) {
    // Covers the ways to hand over a row: a vector of items, a vector of plain numbers, a list,
    // which is not contiguous, and a part of a span. An empty row still writes one record, blank,
    // shown as "||".
    const std::vector<item> row = {1, 2.5, true, "t"};
    EXPECT_EQ(on_file("(I2,F4.1,L2,A2)", row), "| 1 2.5 T t|");
    const std::vector<double> doubles = {0.2, 1.0, -3.0};
    st_open(file_);
    format_record(file_, "(3F5.1)", doubles);
    const std::list<int> integers = {1, 2, 3};
    format_record(file_, "(3I2)", integers);
    format_record(file_, "(I2)", std::vector<long long>{});
    EXPECT_EQ(written(), "|  0.2  1.0 -3.0|\n| 1 2 3|\n||");

    std::string buffer(6, 'x');
    format_record(std::span<char>(buffer), buffer_statement, "(3I2)", integers);
    EXPECT_EQ(buffer, " 1 2 3");
    // The part holds just the 2.5, so the second F3.1 finds no item and the statement ends there.
    // The " 1 2 3" of the statement before is replaced and columns 4 to 6 become blank.
    format_record(std::span<char>(buffer), buffer_statement, "(2F3.1)", std::span<const item>(row).subspan(1, 1));
    EXPECT_EQ(buffer, "2.5   ");
}

// The parser runs in constant evaluation as well.
#if FIXEDTEXT_COMPILE_TIME_CHECKS
static_assert(detail::parse_record_format_constexpr("(2F16.6)").ok);
// These are checked while compiling, so a change that stops the parser from running in constant
// evaluation breaks the build instead of a test. The doubled quote in 'x''y' is part of the
// literal and does not end it.
static_assert(detail::parse_record_format_constexpr("(1P2E12.4,'x''y',T5,SP,RN,DC,:)").format.nodes.size() == 9);
// A format the parser cannot read comes back as a result with ok false and the place in
// failure.caret, instead of ending the program as the failing statements above do.
static_assert(!detail::parse_record_format_constexpr("(3Q12.6)").ok);
static_assert(detail::parse_record_format_constexpr("(3Q12.6)").failure.caret == 2);
#endif

}  // namespace
}  // namespace fixedtext
