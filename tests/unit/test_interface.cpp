// SPDX-License-Identifier: MIT
// The C++ interface a program meets first: rows among the values, print to the streams a program
// already writes to, try_format, output_file over a std::filesystem::path.
#include <array>
#include <cstdio>
#include <filesystem>
#include <list>
#include <ranges>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/statements.hpp"
#include "support/temporary_folder.hpp"
#include "support/views.hpp"

namespace {

using fixedtext::format;
using fixedtext::item;

TEST(rows, stand_among_the_values_wherever_they_are) {
    // The second value is exactly halfway between two six-digit decimals, and the expected
    // -0.007813 rounds it away from zero.
    const std::vector<double> row = {0.2, -0.0078125, 10.0};
    const std::array<int, 2> pair = {2, 3};
    const std::list<float> singles = {0.5f, 1.5f};
    // Items of different kinds in one row, so a row need not be all numbers or all text.
    const std::vector<item> items = {item(7), item("x")};
    // Each text is made while the array is initialised; the loop below only compares, so a format
    // that throws ends the test before any case is checked.
    const struct {
        std::string got;
        std::string expected;
    } cases[] = {
        {format("(I5,3F12.6)", 5, row), "    5    0.200000   -0.007813   10.000000"},
        {format("(3F12.6)", row), "    0.200000   -0.007813   10.000000"},
        {format("(I2,2I3,A2)", 1, pair, "x"), " 1  2  3 x"},
        {format("(2F4.1,I3)", singles, 4), " 0.5 1.5  4"},
        {format("(I2,A2)", std::span<const item>(items)), " 7 x"},
        {format("(2I3)", pair, pair), "  2  3\n  2  3"},  // reversion between the rows
        {format("(I3)", std::vector<int>{}), ""},
#if FIXEDTEXT_TEST_VIEWS
        {format("(2I3)", std::views::iota(1, 4)), "  1  2\n  3"},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

#if FIXEDTEXT_TEST_VIEWS
TEST(rows, keep_each_element_that_a_view_makes_until_its_field_is_edited) {
    const std::vector<int> numbers = {1, 22, 333};
    // Each element is a std::string made as the view is read, and dies after it.
    const auto texts = numbers | std::views::transform([](int n) { return std::string(20, 'a') + std::to_string(n); });
    // The 1X after the last text leaves no blank at the record's end, since nothing is written
    // after it.
    EXPECT_EQ(format("(3(A,1X))", texts),
              std::string(20, 'a') + "1 " + std::string(20, 'a') + "22 " + std::string(20, 'a') + "333");
}
#endif

TEST(rows, take_their_kinds_from_their_elements_at_run_time) {
    const std::vector<double> row = {1.0, 2.0};
    // The row's length shows only when the statement runs: the check stops at the first row.
    EXPECT_THROW((void)format("(F5.1,I3)", row), fixedtext::failure);
    // The row gives two items after the 9, so the format needs one F5.1 for each of them.
    EXPECT_EQ(format("(I3,F5.1,F5.1)", 9, row), "  9  1.0  2.0");
}

TEST(print, writes_records_in_order_with_the_streams_other_output) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("before\n", file);
    // Each print ends its record with an LF, and nothing is flushed by hand between these calls:
    // the order holds only if print and the C functions write in turn to the same stream.
    fixedtext::print(file, "(A,I8)", "Iteracja numer ", 1);
    std::fprintf(file, "%s\n", "between");
    // Two I4 fields serve three values, so the format starts again and the 3 gets a record of its
    // own.
    fixedtext::print(file, "(2I4)", 1, 2, 3);
    std::rewind(file);
    char text[256] = {};
    // One byte fewer than the array; the count returned sets the string's length, so no terminator
    // is relied on.
    const std::size_t size = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text, size), "before\nIteracja numer        1\nbetween\n   1   2\n   3\n");

    std::ostringstream stream;
    // Left without an LF: the printed record continues this line, and "  1.50" fills its six
    // places right after it.
    stream << "x = ";
    fixedtext::print(stream, "(F6.2)", 1.5);
    const std::vector<double> row = {1.0, 2.0};
    fixedtext::print(stream, "(2F5.1)", row);
    EXPECT_EQ(stream.str(), "x =   1.50\n  1.0  2.0\n");
}

TEST(print, a_refused_write_is_a_failure) {
    // This Linux device refuses each write as if the disk were full; where it cannot be opened the
    // test is skipped.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    // Without a buffer the refused write happens inside print. With one, the error could stay
    // hidden until fclose, after the check.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_THROW(fixedtext::print(full, "(I3)", 1), fixedtext::failure);
    std::fclose(full);
}

TEST(try_format, gives_the_text_or_the_failure_whatever_the_mode) {
    // In this mode a failure reported the usual way would end the process, so reaching the checks
    // below shows that try_format hands it back as a value.
    const fixedtext::scoped_failure_mode ending(fixedtext::failure_mode::end_process);
    const auto text = fixedtext::try_format("(I5)", 42);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "   42");
    // The format lacks its closing parenthesis, so the call fails over the format and not over the
    // value.
    const auto failed = fixedtext::try_format(fixedtext::runtime("(I5"), 42);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().status(), fixedtext::exit_runtime_failure);
    EXPECT_EQ(failed.error().code(), fixedtext::format_failure_code);
    // The thread's mode is the same afterwards, even though the call just before it failed.
    EXPECT_EQ(fixedtext::current_failure_mode(), fixedtext::failure_mode::end_process);
}

TEST(output_file, takes_a_filesystem_path_and_rows) {
    const test_support::temporary_folder dir{"fixedtext-interface"};
    const std::filesystem::path path = std::filesystem::path(std::string(dir / "table.txt"));
    {
        // The block closes the file by destroying the object, so the record is on disk before it
        // is read back.
        fixedtext::output_file file{path};
        const std::array<float, 3> row = {0.2f, -0.958924f, 10.0f};
        file.write("(I3,3F12.6)", 1, row);
    }
    // A file that cannot be read compares as "?", which fails the test with a readable difference.
    EXPECT_EQ(test_support::read_file(path.string()).value_or("?"), "  1    0.200000   -0.958924   10.000000\n");
}

}  // namespace

namespace geometry {
struct point {
    double x;
    double y;
    // Passed on by reference in the tuple below, so the point must outlive the use of its items.
    std::string name;
};
// Found by argument-dependent lookup: a point passes as its three fields.
auto fixedtext_items(const point& p) { return std::tuple<double, double, const std::string&>(p.x, p.y, p.name); }

enum class color : int { red = 1, green = 2 };
}  // namespace geometry

// Stands outside the unnamed namespace because a specialisation must be declared in a namespace
// that encloses fixedtext, and before the first use that would instantiate the general one.
template <>
inline constexpr bool fixedtext::enum_items<geometry::color> = true;

namespace {

TEST(user_types, pass_as_their_items_and_opted_in_enumerations_as_their_values) {
    const geometry::point p{1.5, -2.0, "apex"};
    const std::vector<geometry::point> points = {p, {0.25, 4.0, "base"}};
    EXPECT_EQ(format("(2F6.2,1X,A)", p), "  1.50 -2.00 apex");
    EXPECT_EQ(format("(I2,2F6.2,1X,A)", 7, p), " 7  1.50 -2.00 apex");
    // Two points give six items; the format takes three, so the second point starts a new record.
    EXPECT_EQ(format("(2F6.2,1X,A)", points), "  1.50 -2.00 apex\n  0.25  4.00 base");
    // Given in the order 2, 1, so the output follows the arguments and shows the enumerators'
    // values.
    EXPECT_EQ(format("(I3,I3)", geometry::color::green, geometry::color::red), "  2  1");
}

}  // namespace
