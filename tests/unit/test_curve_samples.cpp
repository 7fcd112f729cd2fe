// SPDX-License-Identifier: MIT
// curve_samples: its row arithmetic bit for bit and both files byte for byte against the
// independent computation of tests/support/expected_outputs, and repeat runs. Blocked files are
// in test_hostile.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "curve_samples/curve_rows.hpp"
#include "curve_samples/scaled_table.hpp"
#include "support/child_process.hpp"
#include "support/expected_outputs.hpp"
#include "support/temporary_folder.hpp"

namespace {

namespace expected = test_support::expected;
namespace fs = std::filesystem;

// Checks the program at two levels: its row functions are called directly and compared with the
// expected rows, then the built executable runs in a temporary folder and its two files are
// compared with the expected tables. Singles are compared through their bit patterns, which also
// tells -0 from +0 and shows differences that six printed decimals hide. The last test sets the
// two files against each other, field by field, instead of against the expected text.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// ---- the program's own arithmetic, bit for bit ---------------------------------------------------

TEST(row_arithmetic, every_quantity_is_the_correctly_rounded_single) {
    // One draw per row, shared by the sine and the cosine; rows count from 1 and draws from 0,
    // hence i - 1 below.
    const std::vector<float> draws = expected::uniform_draws(expected::row_count);
    for (int i = 1; i <= expected::row_count; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const expected::curve_row want = expected::row(i);
        const curve_samples::curve_arguments arguments = curve_samples::curve_arguments_of_row(i);
        EXPECT_EQ(bits(arguments.root), bits(want.root));
        EXPECT_EQ(bits(arguments.power), bits(want.power));
        EXPECT_EQ(bits(curve_samples::abscissa_of_row(i)), bits(want.x));

        // Both curves stay in double here; the rounding to single happens once, in to_single or in
        // scaled_sample.
        const double sine = curve_samples::first_curve(arguments.root);
        const double cosine = curve_samples::second_curve(arguments.power);
        EXPECT_EQ(bits(curve_samples::to_single(sine)), bits(static_cast<float>(want.sine)));
        EXPECT_EQ(bits(curve_samples::to_single(cosine)), bits(static_cast<float>(want.cosine)));
        const float r = draws[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(bits(curve_samples::scaled_sample(sine, r)), bits(static_cast<float>(want.sine * r)));
        EXPECT_EQ(bits(curve_samples::scaled_sample(cosine, r)), bits(static_cast<float>(want.cosine * r)));
    }
}

// Row i stands at (i - 1) * 0.2f, rounded once. For row 43, 42 * 0.2f is about 8.400000125, just
// above the midpoint 8.400000095 of the neighbouring singles 8.39999962 and 8.40000057, so it
// rounds up and prints as 8.400001.
TEST(row_arithmetic, abscissae_are_products_not_a_running_sum) {
    // A running sum of h prints differently in 28 rows.
    EXPECT_EQ(static_cast<double>(curve_samples::abscissa_of_row(43)), 8.40000057220458984375);
    EXPECT_EQ(static_cast<double>(curve_samples::abscissa_of_row(48)), 9.40000057220458984375);
    float running = 0.0f;
    int drifting = 0;
    for (int i = 1; i <= expected::row_count; ++i) {
        // Compared before the step is added, so running holds i - 1 additions, as row i needs.
        // Only differences that survive to the printed field count.
        if (expected::fixed_field(running, 12, 6) != expected::fixed_field(curve_samples::abscissa_of_row(i), 12, 6)) {
            ++drifting;
        }
        running += 0.2f;
    }
    EXPECT_EQ(drifting, 28);
}

TEST(row_arithmetic, the_scaled_sine_of_row_2_is_rounded_after_the_product) {
    const float r2 = 0.5668246746063232421875f;
    // The bit patterns below hold for this draw alone, so another value from the generator ends
    // the test here.
    ASSERT_EQ(expected::uniform_draws(2)[1], r2);
    const double sine = curve_samples::first_curve(curve_samples::curve_arguments_of_row(2).root);
    EXPECT_EQ(bits(curve_samples::scaled_sample(sine, r2)), 0x3F0F54F5u);
    // What rounding the sine first gives: one unit more, the same printed digits.
    const float rounded_first = static_cast<float>(sine) * r2;
    EXPECT_EQ(bits(rounded_first), 0x3F0F54F6u);
    // Near 0.56 one unit of a single is 2^-24, about 0.00000006, too small to reach the sixth
    // decimal here. The file comparisons therefore cannot see this difference in rounding; only
    // the bit check can.
    EXPECT_EQ(expected::fixed_field(rounded_first, 12, 6),
              expected::fixed_field(curve_samples::scaled_sample(sine, r2), 12, 6));
}

// ---- whole-program runs --------------------------------------------------------------------------

// The known rows of both tables are pinned in test_expected_outputs: equal files show them.
test_support::ending run_in(const fs::path& folder) {
    test_support::launch how;
    how.program = (fs::path(FIXEDTEXT_BIN_DIR) / "curve_samples").string();
    // The tests look for 06.dat and 06.exp in this folder, so the program must start with it as
    // its working directory.
    how.directory = folder.string();
    return test_support::run(how);
}

// Old content left in the folder before the first run: each file of old_size bytes of fill.
struct starting_folder {
    // Also becomes the test's name suffix, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char* name;
    bool old_files;
    // Zero together with old_files means an empty file is there beforehand, which is not the same
    // start as no file.
    std::size_t old_size;
    char fill;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// starting_folder; without it a failure would show the parameter as raw bytes.
void PrintTo(const starting_folder& start, std::ostream* out) { *out << start.name; }

class whole_run : public ::testing::TestWithParam<starting_folder> {};

TEST_P(whole_run, writes_both_files_exactly_and_again_on_a_second_run) {
    const starting_folder& start = GetParam();
    test_support::temporary_folder folder("curve_samples");
    if (start.old_files) {
        test_support::write_file(folder / "06.dat", std::string(start.old_size, start.fill));
        test_support::write_file(folder / "06.exp", std::string(start.old_size, start.fill));
    }
    // The second run meets the files of the first. Appending to them would double the text, and
    // not cutting off longer old content would leave a tail of 'z'.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const test_support::ending result = run_in(folder.path());
        EXPECT_TRUE(result.exited_with(0)) << result.describe();
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(test_support::read_file(folder / "06.dat"), expected::reference_table());
        EXPECT_EQ(test_support::read_file(folder / "06.exp"), expected::scaled_table());
    }
}

INSTANTIATE_TEST_SUITE_P(curve_samples, whole_run,
                         ::testing::Values(starting_folder{"empty_folder", false, 0, ' '},
                                           starting_folder{"longer_old_files", true, 4000, 'z'},
                                           starting_folder{"shorter_old_files", true, 11, 'q'},
                                           starting_folder{"empty_old_files", true, 0, ' '}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(whole_run, scaled_fields_never_exceed_the_reference_and_share_its_abscissae) {
    test_support::temporary_folder folder("curve_samples");
    const test_support::ending result = run_in(folder.path());
    ASSERT_TRUE(result.exited_with(0)) << result.describe() << "\n" << result.err;
    // A file that could not be read becomes empty text and then fails the row count below, instead
    // of throwing.
    const std::vector<std::string> dat = expected::records(test_support::read_file(folder / "06.dat").value_or(""));
    const std::vector<std::string> exp = expected::records(test_support::read_file(folder / "06.exp").value_or(""));
    ASSERT_EQ(dat.size(), static_cast<std::size_t>(expected::row_count));
    ASSERT_EQ(exp.size(), static_cast<std::size_t>(expected::row_count));
    for (std::size_t i = 0; i < dat.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        // Three fields of 12: the abscissa, then the two curves. The check must come before
        // substr, which throws when it starts past the end of a short record.
        ASSERT_EQ(dat[i].size(), 36u);
        ASSERT_EQ(exp[i].size(), 36u);
        EXPECT_EQ(exp[i].substr(0, 12), dat[i].substr(0, 12));
        for (std::size_t column = 12; column < 36; column += 12) {
            const double reference = std::strtod(dat[i].substr(column, 12).c_str(), nullptr);
            const double sample = std::strtod(exp[i].substr(column, 12).c_str(), nullptr);
            // The draws scale by at most 1, and rounding keeps order, so this holds for the
            // printed values too; equality is allowed because both may print the same digits.
            EXPECT_LE(std::fabs(sample), std::fabs(reference));
            EXPECT_GE(sample * reference, 0.0);  // same sign, or zero
        }
    }
}

}  // namespace
