// curve_samples: its row arithmetic bit for bit, both files byte for byte against an independent
// computation and the known rows, repeat runs, and the failure reports of child runs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "curve_child_process.hpp"
#include "curve_samples/curve_rows.hpp"
#include "curve_samples/scaled_table.hpp"
#include "curve_samples/uniform_source.hpp"
#include "fixedtext/channel.hpp"

namespace {

namespace fs = std::filesystem;

// Every expected file, draw list and record count here uses this one row count. Rows are numbered
// from 1 to 50, so vectors are indexed with the row number less one.
constexpr int rows = 50;
// The step and the exponent are singles, so the independent computation widens these exact single
// values, not the decimals 0.2 and 0.8.
constexpr float step_h = 0.2f;
constexpr float exponent_p = 0.8f;

// ---- independent computation: extended precision, one rounding, checked far from ties ----------

// True when v lies well inside the interval that rounds to (float)v, so that the small error of
// an extended-precision evaluation cannot change the correctly rounded single.
bool far_from_rounding_boundary(long double v) {
    // The halfway points to both neighbouring singles bound the values that round to f. Averaging
    // in extended precision keeps them exact. Half a gap is 2^-25 to 2^-24 of v, so a margin of
    // 2^-45 excludes only a thin band beside each boundary.
    const float f = static_cast<float>(v);
    const long double below = (static_cast<long double>(f) + std::nextafter(f, -INFINITY)) / 2;
    const long double above = (static_cast<long double>(f) + std::nextafter(f, INFINITY)) / 2;
    const long double margin = std::fabs(v) * 0x1p-45L;
    // The comparisons are strict, yet zero passes: its margin is 0 and its neighbours are the
    // smallest subnormals on either side. Row 1 relies on this, since its abscissa is exactly 0.
    return v - below > margin && above - v > margin;
}

// The check is not fatal: a value too near a boundary marks the test as failed, but the rounded
// single is still returned and the caller goes on.
float rounded_once(long double v) {
    EXPECT_TRUE(far_from_rounding_boundary(v)) << static_cast<double>(v);
    return static_cast<float>(v);
}

// The first three members are already rounded to single; the two curve values stay extended so
// that a caller can multiply by a draw before the only rounding.
struct independent_row {
    float root;
    float power;
    float x;
    long double sine;    // of root, unrounded
    long double cosine;  // of power, unrounded
};

independent_row independent_row_of(int i) {
    independent_row row{};
    row.root = rounded_once(std::sqrt(static_cast<long double>(i)));
    // The exponent is widened from its single, because the power of the decimal 0.8 would be a
    // slightly different number.
    row.power = rounded_once(std::pow(static_cast<long double>(i), static_cast<long double>(exponent_p)));
    // A 24-bit single times a factor below 64 needs at most 30 bits, so the product is exact
    // before it is rounded. For row 43, 42 times the single 0.2 is about 8.400000125, which lies
    // just above the midpoint of two singles and rounds up to 8.40000057, printed as 8.400001.
    const long double product = static_cast<long double>(i - 1) * static_cast<long double>(step_h);
    row.x = rounded_once(product);
    // The sine and cosine take the rounded root and power, as the program's curves do. Using the
    // unrounded square root here would give other last digits.
    row.sine = std::sin(static_cast<long double>(row.root));
    row.cosine = std::cos(static_cast<long double>(row.power));
    return row;
}

// The draws of a fresh process, from a private copy of the default seed.
std::vector<float> default_draws() {
    curve_samples::kiss_state state = curve_samples::default_seed;
    std::vector<float> draws;
    // One draw is taken per row, in row order, so the draw for row i is element i - 1.
    for (int k = 0; k < rows; ++k) draws.push_back(curve_samples::uniform_from_step(curve_samples::kiss_step(state)));
    return draws;
}

// ---- an exact F12.6 editor of its own: the single's exact value, halfway away from zero ---------

std::string fixed_12_6(float value) {
    // The value is taken apart into an integer mantissa and a power of two, and all later steps
    // are integer arithmetic, so the C library's own rounding of ties never matters. For 0.0078125
    // the mantissa is 2^23 and the power is -30; the millionths come to 7812.5, which becomes
    // 7813.
    int exponent = 0;
    const float fraction = std::frexp(std::fabs(value), &exponent);
    const auto mantissa = static_cast<unsigned __int128>(std::ldexp(fraction, 24));  // exact
    const int power_of_two = exponent - 24;  // |value| = mantissa * 2^power_of_two
    // The mantissa is at most 24 bits and a million takes 20, so this product stays below 2^44.
    unsigned __int128 millionths = mantissa * 1000000u;
    if (power_of_two >= 0) {
        millionths <<= power_of_two;
    } else if (-power_of_two >= 100) {
        // This branch also keeps the shift below the 128-bit width of the type, where shifting
        // would be undefined.
        millionths = 0;  // far below half a millionth
    } else {
        const int shift = -power_of_two;
        const unsigned __int128 whole = millionths >> shift;
        const unsigned __int128 rest = millionths - (whole << shift);
        // The shift is at least 1 here, so the half is representable. A remainder equal to the
        // half rounds up, and as the sign is added later, that means away from zero for negative
        // values too.
        millionths = whole + (rest >= (static_cast<unsigned __int128>(1) << (shift - 1)) ? 1 : 0);
    }
    const auto units = static_cast<unsigned long long>(millionths / 1000000u);
    const auto decimals = static_cast<unsigned long long>(millionths % 1000000u);
    char digits[64];
    // The sign comes from the sign bit and not from the rounded digits, so a tiny negative value
    // keeps its minus in front of zeros.
    std::snprintf(digits, sizeof digits, "%s%llu.%06llu", std::signbit(value) ? "-" : "", units, decimals);
    const std::string text = digits;
    // Text wider than the field is replaced as a whole, never cut: 123456.5 needs 13 characters
    // and so becomes twelve asterisks.
    if (text.size() > 12) return std::string(12, '*');
    return std::string(12 - text.size(), ' ') + text;
}

// The expected texts are literals, so the editor is checked by itself before other tests lean on
// it to build whole files.
TEST(test_fixed_editor, edits_known_values_exactly) {
    EXPECT_EQ(fixed_12_6(0.0f), "    0.000000");
    EXPECT_EQ(fixed_12_6(9.8f), "    9.800000");
    EXPECT_EQ(fixed_12_6(42 * 0.2f), "    8.400001");
    EXPECT_EQ(fixed_12_6(-0.169483f), "   -0.169483");
    EXPECT_EQ(fixed_12_6(0.0078125f), "    0.007813");   // exact tie, away from zero
    EXPECT_EQ(fixed_12_6(-0.0078125f), "   -0.007813");
    EXPECT_EQ(fixed_12_6(-1e-9f), "   -0.000000");
    EXPECT_EQ(fixed_12_6(12345.5f), "12345.500000");    // fills the field exactly
    EXPECT_EQ(fixed_12_6(123456.5f), "************");
}

std::string terminator() { return std::string(fixedtext::line_terminator); }

// Three fields of 12 characters make a 36-character record, followed by the terminator.
std::string row_text(float x, float first, float second) {
    return fixed_12_6(x) + fixed_12_6(first) + fixed_12_6(second) + terminator();
}

std::string expected_reference_file() {
    std::string text;
    for (int i = 1; i <= rows; ++i) {
        const independent_row row = independent_row_of(i);
        text += row_text(row.x, rounded_once(row.sine), rounded_once(row.cosine));
    }
    return text;
}

std::string expected_scaled_file() {
    const std::vector<float> draws = default_draws();
    std::string text;
    for (int i = 1; i <= rows; ++i) {
        const independent_row row = independent_row_of(i);
        // One draw scales both curve fields of its row, while the abscissa is left unscaled.
        const long double r = draws[i - 1];
        // The product is formed from the unrounded curve value and rounded once. Rounding the sine
        // first can change the last bit, as the row 2 test shows.
        text += row_text(row.x, rounded_once(row.sine * r), rounded_once(row.cosine * r));
    }
    return text;
}

// The known rows of both files, line terminators left out.
struct known_row {
    // Counted from 1, like the rows of the files.
    int row;
    const char* text;
};

// These literals come from neither computation in this file, so they can expose a mistake in the
// expected text as well as in the program's output.
constexpr known_row known_reference_rows[] = {
    {1, "    0.000000    0.841471    0.540302"},
    {2, "    0.200000    0.987766   -0.169483"},
    {3, "    0.400000    0.987027   -0.742924"},
    {43, "    8.400001    0.270828    0.153428"},
    {48, "    9.400001    0.601213   -0.990294"},
    {50, "    9.800000    0.708861   -0.641684"},
};

// Row 8 has a very small draw, about 0.0054, so its scaled fields keep only a few significant
// digits.
constexpr known_row known_scaled_rows[] = {
    {1, "    0.000000    0.839417    0.538984"},
    {2, "    0.200000    0.559890   -0.096067"},
    {3, "    0.400000    0.953384   -0.717602"},
    {8, "    1.400000    0.001650    0.002870"},
    {50, "    9.800000    0.478148   -0.432834"},
};

std::vector<std::string> records_of(const std::string& file) {
    std::vector<std::string> records;
    const std::string end = terminator();
    std::size_t start = 0;
    // Each step continues just after the terminator it found. Two terminators in a row give an
    // empty record, and an empty file gives no records at all.
    for (std::size_t at; (at = file.find(end, start)) != std::string::npos; start = at + end.size()) {
        records.push_back(file.substr(start, at - start));
    }
    // After the last terminator, start must equal the file size; an unfinished final record fails
    // here instead of being dropped silently.
    EXPECT_EQ(start, file.size()) << "bytes after the last terminator";
    return records;
}

// The range is half-open. A fatal failure leaves only this function, so a caller carries on with
// its next check.
void expect_known_rows(const std::string& file, const known_row* begin, const known_row* end) {
    const std::vector<std::string> records = records_of(file);
    // The count is settled first because the loop indexes the records without checking bounds.
    ASSERT_EQ(records.size(), static_cast<std::size_t>(rows));
    for (const known_row* k = begin; k != end; ++k) {
        EXPECT_EQ(records[k->row - 1], k->text) << "row " << k->row;
    }
}

// The independent computation is tied to the literals here, so a failure in this test points at
// the expectations and not at the program.
TEST(independent_computation, agrees_with_the_known_rows) {
    expect_known_rows(expected_reference_file(), std::begin(known_reference_rows), std::end(known_reference_rows));
    expect_known_rows(expected_scaled_file(), std::begin(known_scaled_rows), std::end(known_scaled_rows));
}

// ---- the program's own arithmetic, bit for bit ---------------------------------------------------

TEST(row_arithmetic, every_quantity_is_the_correctly_rounded_single) {
    const std::vector<float> draws = default_draws();
    for (int i = 1; i <= rows; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const independent_row expected = independent_row_of(i);
        const curve_samples::curve_arguments arguments = curve_samples::curve_arguments_of_row(i);
        // Bit patterns are compared because equality of floats would accept -0.0 for 0.0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(arguments.root), std::bit_cast<std::uint32_t>(expected.root));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(arguments.power), std::bit_cast<std::uint32_t>(expected.power));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(curve_samples::abscissa_of_row(i)),
                  std::bit_cast<std::uint32_t>(expected.x));

        // The curve values stay double here. They are narrowed by to_single for the reference file
        // and by scaled_sample, after the product, for the scaled file, and each path is compared
        // with a single rounding of the extended value.
        const double sine = curve_samples::first_curve(arguments.root);
        const double cosine = curve_samples::second_curve(arguments.power);
        EXPECT_EQ(curve_samples::to_single(sine), rounded_once(expected.sine));
        EXPECT_EQ(curve_samples::to_single(cosine), rounded_once(expected.cosine));
        const long double r = draws[i - 1];
        EXPECT_EQ(curve_samples::scaled_sample(sine, draws[i - 1]), rounded_once(expected.sine * r));
        EXPECT_EQ(curve_samples::scaled_sample(cosine, draws[i - 1]), rounded_once(expected.cosine * r));
    }
}

TEST(row_arithmetic, abscissae_are_products_not_a_running_sum) {
    // A running sum of h prints differently in 28 rows.
    EXPECT_EQ(static_cast<double>(curve_samples::abscissa_of_row(43)), 8.40000057220458984375);
    EXPECT_EQ(static_cast<double>(curve_samples::abscissa_of_row(48)), 9.40000057220458984375);
    // The sum starts at 0 and grows after each comparison, so at row i it holds i - 1 additions,
    // the same multiple of the step that the product uses.
    float running = 0.0f;
    int drifting = 0;
    for (int i = 1; i <= rows; ++i) {
        // Printed text is compared, so a drift too small to change the sixth decimal is not
        // counted.
        if (fixed_12_6(running) != fixed_12_6(curve_samples::abscissa_of_row(i))) ++drifting;
        running += step_h;
    }
    EXPECT_EQ(drifting, 28);
}

TEST(row_arithmetic, the_scaled_sine_of_row_2_is_rounded_after_the_product) {
    const float r2 = 0.5668246746063232421875f;
    // The literal must be the generator's second draw; otherwise the bit patterns below would
    // describe some other product.
    ASSERT_EQ(default_draws()[1], r2);
    const double sine = curve_samples::first_curve(curve_samples::curve_arguments_of_row(2).root);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(curve_samples::scaled_sample(sine, r2)), 0x3F0F54F5u);
    // What rounding the sine first gives: one unit more, the same printed digits.
    const float rounded_first = static_cast<float>(sine) * r2;
    // One unit here is 2^-24, about 0.00000006, which six decimals do not show. That is why this
    // test compares bits, and why comparing the files alone would miss a rounding done in the
    // wrong order.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rounded_first), 0x3F0F54F6u);
    EXPECT_EQ(fixed_12_6(rounded_first), fixed_12_6(curve_samples::scaled_sample(sine, r2)));
}

// ---- whole-program runs --------------------------------------------------------------------------

fs::path program() { return fs::path(FIXEDTEXT_BIN_DIR) / "curve_samples"; }

#ifdef _WIN32
// Fifty records of 36 characters with a two-byte terminator: 50 * 38.
constexpr std::size_t file_size = 1900;
#else
// The same records with a one-byte terminator: 50 * 37.
constexpr std::size_t file_size = 1850;
#endif

// Old content left in the folder before the first run: each file of old_size bytes of fill.
struct starting_folder {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool old_files;
    std::size_t old_size;
    char fill;
};

class whole_run : public ::testing::TestWithParam<starting_folder> {};

TEST_P(whole_run, writes_both_files_exactly_and_again_on_a_second_run) {
    const starting_folder& start = GetParam();
    curve_child::scratch_folder folder;
    if (start.old_files) {
        curve_child::write_whole(folder.path() / "06.dat", std::string(start.old_size, start.fill));
        curve_child::write_whole(folder.path() / "06.exp", std::string(start.old_size, start.fill));
    }

    const std::string reference = expected_reference_file();
    const std::string scaled = expected_scaled_file();
    // The second run starts on the first run's output, so appending to a file or carrying random
    // state over between runs would show up here.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const curve_child::outcome result = curve_child::run({program().string()}, folder.path());
        // The status is compared only once the child is known to have exited by itself.
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        const std::string dat = curve_child::read_whole(folder.path() / "06.dat");
        const std::string exp = curve_child::read_whole(folder.path() / "06.exp");
        EXPECT_EQ(dat.size(), file_size);
        EXPECT_EQ(exp.size(), file_size);
        EXPECT_EQ(dat, reference);
        EXPECT_EQ(exp, scaled);
        expect_known_rows(dat, std::begin(known_reference_rows), std::end(known_reference_rows));
        expect_known_rows(exp, std::begin(known_scaled_rows), std::end(known_scaled_rows));
    }
}

// Old files of 4000 bytes are longer than either platform's output, so a file rewritten without
// being shortened would keep a tail of z. The shorter and empty ones must grow to the full size.
INSTANTIATE_TEST_SUITE_P(curve_samples, whole_run,
                         ::testing::Values(starting_folder{"empty_folder", false, 0, ' '},
                                           starting_folder{"longer_old_files", true, 4000, 'z'},
                                           starting_folder{"shorter_old_files", true, 11, 'q'},
                                           starting_folder{"empty_old_files", true, 0, ' '}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST, so it runs once and not once for each starting folder. It compares the two files
// with each other and needs no expected text.
TEST(whole_run, scaled_fields_never_exceed_the_reference_and_share_its_abscissae) {
    curve_child::scratch_folder folder;
    const curve_child::outcome result = curve_child::run({program().string()}, folder.path());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> dat = records_of(curve_child::read_whole(folder.path() / "06.dat"));
    const std::vector<std::string> exp = records_of(curve_child::read_whole(folder.path() / "06.exp"));
    ASSERT_EQ(dat.size(), static_cast<std::size_t>(rows));
    ASSERT_EQ(exp.size(), static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        // The fixed width is asserted first, because the substr calls below cut fields by
        // position.
        ASSERT_EQ(dat[i].size(), 36u);
        ASSERT_EQ(exp[i].size(), 36u);
        EXPECT_EQ(exp[i].substr(0, 12), dat[i].substr(0, 12));
        // Columns 12 and 24 hold the two curve fields; the abscissa in column 0 was compared as
        // text above.
        for (std::size_t column = 12; column < 36; column += 12) {
            const double reference = std::strtod(dat[i].substr(column, 12).c_str(), nullptr);
            const double sample = std::strtod(exp[i].substr(column, 12).c_str(), nullptr);
            EXPECT_LE(std::fabs(sample), std::fabs(reference));
            // A sample printed as -0.000000 still passes, since a negative zero compares equal to
            // zero.
            EXPECT_GE(sample * reference, 0.0);  // same sign, or zero
        }
    }
}

// ---- failures: child runs, exact report, status 2, files as the failure left them ---------------

enum class left_as { absent, folder, complete, old_content };

struct failure_case {
    const char* name;
    // This and folder_named are null when the case does not need them.
    const char* read_only_file;  // made beforehand with old content, mode 0444
    const char* folder_named;    // a folder made beforehand under this file's name
    fs::perms work_mode;
    // Set in the cases that depend on permission bits, because root would ignore them and the
    // program would succeed.
    bool unprivileged;
    const char* report;
    left_as reference;
    left_as scaled;
};

// The content contains the file's own name, so text that ended up in the wrong file would not
// match.
std::string old_content_of(const std::string& file_name) { return "old " + file_name + "\n"; }

class failing_run : public ::testing::TestWithParam<failure_case> {};

// The complete text matters only for left_as::complete; the other states ignore it.
void expect_left_as(const fs::path& file, left_as expected, const std::string& complete) {
    SCOPED_TRACE(file.filename().string());
    switch (expected) {
        case left_as::absent:
            EXPECT_FALSE(fs::exists(file));
            break;
        case left_as::folder:
            EXPECT_TRUE(fs::is_directory(file));
            break;
        case left_as::complete:
            EXPECT_EQ(curve_child::read_whole(file), complete);
            break;
        case left_as::old_content:
            EXPECT_EQ(curve_child::read_whole(file), old_content_of(file.filename().string()));
            break;
    }
}

TEST_P(failing_run, reports_the_failing_statement_and_exits_with_status_2) {
    const failure_case& c = GetParam();
    curve_child::scratch_folder scratch;
    // A copy of the program that an unprivileged user may run wherever the build lies.
    const fs::path copy = scratch.path() / "curve_samples";
    fs::copy_file(program(), copy);
    fs::permissions(copy, fs::perms(0755));
    const fs::path work = scratch.path() / "work";
    fs::create_directory(work);
    if (c.read_only_file != nullptr) {
        // The content is written before the mode is taken down to 0444, since an ordinary user
        // could not write it afterwards.
        curve_child::write_whole(work / c.read_only_file, old_content_of(c.read_only_file));
        fs::permissions(work / c.read_only_file, fs::perms(0444));
    }
    if (c.folder_named != nullptr) fs::create_directory(work / c.folder_named);
    // The folder's mode comes last: with 0555 already set, an ordinary user could not create the
    // files and folders above.
    fs::permissions(work, c.work_mode);

    const curve_child::outcome result = curve_child::run({copy.string()}, work, c.unprivileged);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.report);
    EXPECT_EQ(result.out, "");
    // The reference file is written before the scaled one, so a failure on the first leaves the
    // second absent, while a failure on the second must leave the first complete.
    expect_left_as(work / "06.dat", c.reference, expected_reference_file());
    expect_left_as(work / "06.exp", c.scaled, expected_scaled_file());
}

INSTANTIATE_TEST_SUITE_P(
    curve_samples, failing_run,
    ::testing::Values(
        failure_case{"reference_is_a_folder", nullptr, "06.dat", fs::perms(0755), false,
                     "At line 8 of file 06 (unit = 1, file = '')\n"
                     "Tabrix runtime error: '06.dat' is a directory\n",
                     left_as::folder, left_as::absent},
        failure_case{"read_only_reference", "06.dat", nullptr, fs::perms(0777), true,
                     "At line 12 of file 06 (unit = 1, file = '06.dat')\n"
                     "Tabrix runtime error: Cannot write to file opened for READ\n",
                     left_as::old_content, left_as::absent},
        failure_case{"scaled_is_a_folder", nullptr, "06.exp", fs::perms(0755), false,
                     "At line 16 of file 06 (unit = 1, file = '')\n"
                     "Tabrix runtime error: '06.exp' is a directory\n",
                     left_as::complete, left_as::folder},
        failure_case{"read_only_scaled", "06.exp", nullptr, fs::perms(0777), true,
                     "At line 21 of file 06 (unit = 1, file = '06.exp')\n"
                     "Tabrix runtime error: Cannot write to file opened for READ\n",
                     left_as::complete, left_as::old_content},
        failure_case{"unwritable_folder", nullptr, nullptr, fs::perms(0555), true,
                     "At line 8 of file 06 (unit = 1, file = '')\n"
                     "Tabrix runtime error: Permission denied trying to open file '06.dat'\n",
                     left_as::absent, left_as::absent}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
