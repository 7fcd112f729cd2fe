// SPDX-License-Identifier: MIT
// The independent computation of both programs' outputs (tests/support/expected_outputs) against
// the numbers the programs are known to print and the bit patterns they are known to compute:
// the whole-program suites and the fault sweep judge the programs by it.
#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/expected_outputs.hpp"

namespace {

namespace expected = test_support::expected;

// Fixed texts and bit patterns pin down the expectation helpers layer by layer: the editing of one
// number, the times, arguments and values of the wave frames, their files, then the curve rows,
// random draws and tables. Other tests scan whole ranges to show that no printed wave value is a
// rounding tie, or repeat the curve arithmetic in long double. The tests share no changing state.
// Frames, samples, rows and records count from 1, while the arrays behind them count from 0.
TEST(reference_editor, edits_the_exact_value_of_the_single) {
    const struct {
        float value;
        int width;
        const char* field;
    } rows[] = {
        // sin 4 as a single is -0.75680249929..., just short of the midpoint: it must not round up.
        {std::sin(4.0f), 16, "       -0.756802"},
        {-0.25f, 9, "-0.250000"},
        {-0.25f, 6, "******"},
        {10.0f, 16, "       10.000000"},
        {0.0f, 12, "    0.000000"},
        {9.8f, 12, "    9.800000"},
        {42 * 0.2f, 12, "    8.400001"},
        {-0.169483f, 12, "   -0.169483"},
        {0.0078125f, 12, "    0.007813"},  // exact tie, away from zero
        {-0.0078125f, 12, "   -0.007813"},
        {-1e-9f, 12, "   -0.000000"},
        {12345.5f, 12, "12345.500000"},  // fills the field exactly
        {123456.5f, 12, "************"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(expected::fixed_field(r.value, r.width, 6), r.field) << r.value;
    }
}

TEST(expected_wave_frames, accumulated_time_has_the_known_bit_patterns_and_titles) {
    // The time is a running sum in single precision, rounded at each step. Frame 11 would be
    // exactly 1, 0x3F800000, but ten additions of 0.1 end one unit higher, at 0x3F800001.
    const std::pair<int, std::uint32_t> time_bits[] = {{1, 0x00000000},  {2, 0x3DCCCCCD},  {3, 0x3E4CCCCD},
                                                       {10, 0x3F666668}, {11, 0x3F800001}, {28, 0x402CCCCB},
                                                       {29, 0x40333331}, {40, 0x40799993}, {50, 0x409CCCC8}};
    for (const auto& [k, bits] : time_bits) {
        // Bits are compared because six decimals hide the drift: frame 11 would still print
        // 1.000000.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(expected::frame(k).t), bits) << "frame " << k;
    }
    // The drift reaches the printed digits late: frame 28 still shows 2.700000, while frame 29
    // shows 2.799999.
    const std::pair<int, const char*> title_ends[] = {{1, "=     0.000000'"},  {10, "=     0.900000'"},
                                                      {28, "=     2.700000'"}, {29, "=     2.799999'"},
                                                      {40, "=     3.899998'"}, {50, "=     4.899998'"}};
    for (const auto& [k, end] : title_ends) {
        EXPECT_TRUE(expected::record(expected::wave_script(k), 3).ends_with(end)) << "frame " << k;
    }
}

TEST(expected_wave_frames, argument_is_exactly_four_only_where_known) {
    // Pairs are frame and sample. On paper 0.2 * i + 0.1 * (k - 1) is 4 wherever k = 41 - 2 * i,
    // which also holds for frame 15 with sample 13; rounding moves that sum and others off 4, so
    // the list has gaps.
    const std::set<std::pair<int, int>> known = {{1, 20},  {3, 19},  {5, 18},  {7, 17}, {9, 16},
                                                 {11, 15}, {13, 14}, {21, 10}, {23, 9}, {25, 8}};
    std::set<std::pair<int, int>> found;
    for (int k = 1; k <= expected::frame_count; ++k) {
        for (int i = 1; i <= expected::sample_count; ++i) {
            // Exact comparison is intended: a neighbouring single has another sine and does not
            // belong in the set.
            if (expected::frame(k).s[static_cast<std::size_t>(i - 1)] == 4.0f) found.insert({k, i});
        }
    }
    // Comparing whole sets catches a pair too many as well as one missing.
    EXPECT_EQ(found, known);
    // There the sine lies 7e-10 short of a rounding midpoint, and every such record shows it.
    for (const auto& [k, i] : known) EXPECT_EQ(expected::wave_data_record(k, i).substr(16), "       -0.756802");
}

TEST(expected_wave_frames, no_printed_value_is_a_tie_or_rounds_to_zero) {
    for (int k = 1; k <= expected::frame_count; ++k) {
        const expected::wave_frame& f = expected::frame(k);
        // A fraction of exactly 0.5 after scaling is a tie at the sixth decimal, as with
        // 0.0078125, which gives 7812.5; the printed digit would then depend on the tie rule. The
        // time has no lower limit here because frame 1 is at 0.
        const double t_scaled = static_cast<double>(f.t) * 1e6;
        EXPECT_NE(t_scaled - std::floor(t_scaled), 0.5);
        for (std::size_t n = 0; n < expected::sample_count; ++n) {
            for (const float value : {f.x[n], f.y[n]}) {
                // A single times 10^6 is exact in double (24 + 14 significant bits).
                const double scaled = std::fabs(static_cast<double>(value) * 1e6);
                EXPECT_NE(scaled - std::floor(scaled), 0.5) << "frame " << k << " sample " << n + 1;
                // A scaled size of at least 1 means at least 0.000001, so no value can print as
                // 0.000000 or -0.000000.
                EXPECT_GE(scaled, 1.0) << "frame " << k << " sample " << n + 1;
            }
        }
    }
}

TEST(expected_wave_frames, files_and_console_show_the_known_records) {
    const struct {
        int frame;
        int record;
        const char* text;
    } data_records[] = {
        {1, 1, "        0.200000        0.198669"},  {1, 2, "        0.400000        0.389418"},
        {1, 3, "        0.600000        0.564642"},  {1, 20, "        4.000000       -0.756802"},
        {1, 50, "       10.000000       -0.544021"}, {50, 1, "        0.200000       -0.925816"},
        {50, 2, "        0.400000       -0.832269"}, {50, 50, "       10.000000        0.722883"},
    };
    for (const auto& d : data_records) {
        EXPECT_EQ(expected::record(expected::wave_data(d.frame), d.record), d.text)
            << "frame " << d.frame << " record " << d.record;
    }
    // The first 16 columns hold the abscissa, which carries its single-precision error into print:
    // 42 times 0.2 shows as 8.400001.
    EXPECT_EQ(expected::wave_data_record(1, 42).substr(0, 16), "        8.400001");
    EXPECT_EQ(expected::wave_data_record(1, 47).substr(0, 16), "        9.400001");
    EXPECT_EQ(expected::wave_script(1),
              " set terminal png enhanced font 'Arial' 12\n"
              " set output '30_00000001.png'\n"
              " set title 'Wykres y = f(x,t) dla t =     0.000000'\n"
              " set xlabel 'os x [-]'\n"
              " set ylabel 'os y [-]'\n"
              " set grid\n"
              " plot '30.dat' notitle with lines lt 1\n"
              " exit gnuplot\n");
    EXPECT_EQ(expected::record(expected::wave_script(50), 2), " set output '30_00000050.png'");
    EXPECT_EQ(expected::record(expected::wave_script(50), 3), " set title 'Wykres y = f(x,t) dla t =     4.899998'");
    EXPECT_EQ(expected::record(expected::wave_script(10), 2), " set output '30_00000010.png'");
    // Only records 2 and 3 of the script change from frame to frame.
    const std::vector<std::string> first_script = expected::records(expected::wave_script(1));
    for (int k = 1; k <= expected::frame_count; ++k) {
        // 50 records of 33 bytes: two 16-column fields and a newline.
        EXPECT_EQ(expected::wave_data(k).size(), 1650u) << "frame " << k;
        // The size is the same for every frame because the two changing records keep their width:
        // the frame number is filled with zeros to eight digits and the time is padded with
        // blanks.
        EXPECT_EQ(expected::wave_script(k).size(), 234u) << "frame " << k;
        const std::vector<std::string> script = expected::records(expected::wave_script(k));
        // This must stop the test, since the loop below indexes up to 7 and a shorter vector would
        // be read past its end.
        ASSERT_EQ(script.size(), 8u);
        // Indexes count from 0, so the ones left out, 1 and 2, are records 2 and 3.
        for (const std::size_t n : {0u, 3u, 4u, 5u, 6u, 7u}) EXPECT_EQ(script[n], first_script[n]) << "frame " << k;
    }
    // record leaves off the newline that progress_record keeps.
    EXPECT_EQ(expected::record(expected::console_of_frames(50), 1), "Iteracja numer        1");
    EXPECT_EQ(expected::progress_record(50), "Iteracja numer       50\n");
}

// Extended precision, rounded once: far from every rounding boundary, so that the double
// evaluation of the expectations cannot differ from the correctly rounded single.
bool far_from_rounding_boundary(long double v) {
    const float f = static_cast<float>(v);
    // The two midpoints bound the values that round to f. They are computed separately because at
    // a power of two the neighbour below is only half as far away as the one above.
    const long double below = (static_cast<long double>(f) + std::nextafter(f, -INFINITY)) / 2;
    const long double above = (static_cast<long double>(f) + std::nextafter(f, INFINITY)) / 2;
    // The margin is relative, 2^-45 of the value, which is 256 times the 2^-53 rounding error of a
    // double. For v = 0, the abscissa of row 1, it is zero, and the strict comparisons still hold
    // because both midpoints differ from 0.
    const long double margin = std::fabs(v) * 0x1p-45L;
    return v - below > margin && above - v > margin;
}

// The first check concerns the reference value itself: close to a boundary, equal bits could be
// luck. The second then compares the bits of the single.
void expect_rounded_once(long double exact, float single, const char* what) {
    EXPECT_TRUE(far_from_rounding_boundary(exact)) << what << " " << static_cast<double>(exact);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(exact)), std::bit_cast<std::uint32_t>(single)) << what;
}

TEST(expected_curve_samples, every_quantity_agrees_with_extended_precision) {
    const std::vector<float> draws = expected::uniform_draws(expected::row_count);
    for (int i = 1; i <= expected::row_count; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const expected::curve_row r = expected::row(i);
        const auto real_i = static_cast<long double>(i);
        expect_rounded_once(std::sqrt(real_i), r.root, "root");
        // The exponent is the single 0.8f widened, about 0.800000012, and not 0.8L; the same goes
        // for 0.2f below. A more exact constant would compute a different quantity.
        expect_rounded_once(std::pow(real_i, static_cast<long double>(0.8f)), r.power, "power");
        expect_rounded_once((real_i - 1) * static_cast<long double>(0.2f), r.x, "abscissa");
        // The sine is taken of the root already rounded to single, as stored in the row, so each
        // stage is checked from the same input the helper had.
        const long double sine = std::sin(static_cast<long double>(r.root));
        const long double cosine = std::cos(static_cast<long double>(r.power));
        expect_rounded_once(sine, static_cast<float>(r.sine), "sine");
        expect_rounded_once(cosine, static_cast<float>(r.cosine), "cosine");
        const long double factor = draws[static_cast<std::size_t>(i - 1)];
        // The product is formed from the unrounded double sine and rounded once; rounding the sine
        // first would round twice and can change the last bit.
        expect_rounded_once(sine * factor, static_cast<float>(r.sine * static_cast<double>(factor)), "scaled sine");
        expect_rounded_once(cosine * factor, static_cast<float>(r.cosine * static_cast<double>(factor)),
                            "scaled cosine");
    }
}

TEST(expected_curve_samples, random_source_gives_the_known_steps_draws_and_words) {
    expected::kiss_words words = expected::default_seed();
    std::vector<std::uint32_t> steps;
    // Each step moves words on, so the calls must stay in sequence from the default seed.
    for (int k = 0; k < 50; ++k) steps.push_back(expected::kiss_step(words));
    EXPECT_EQ(steps[0], 0xFF6010B7u);
    EXPECT_EQ(steps[1], 0x911B6C8Du);
    EXPECT_EQ(steps[2], 0xF7463AE4u);
    EXPECT_EQ(steps[49], 0xACADF3BFu);

    expected::kiss_words after_first{};
    const std::vector<float> first = expected::uniform_draws(1, &after_first);
    EXPECT_EQ(after_first, (expected::kiss_words{0xAA1E07AEu, 0xBBFD94B6u, 0x106645A2u, 0x53A27453u}));
    const std::vector<float> draws = expected::uniform_draws(50);
    // A draw keeps the upper 24 bits of its step: 0xFF6010B7 becomes 0xFF6010 / 2^24, about
    // 0.99756.
    EXPECT_EQ(static_cast<double>(first[0]), 0.99755954742431640625);
    EXPECT_EQ(static_cast<double>(draws[1]), 0.5668246746063232421875);
    EXPECT_EQ(static_cast<double>(draws[2]), 0.96591532230377197265625);
    EXPECT_EQ(static_cast<double>(draws[49]), 0.674529254436492919921875);
    // Dropping the low eight bits keeps the largest draw below 1; rounding the full step to single
    // would give exactly 1.
    EXPECT_EQ(static_cast<double>(expected::uniform_of_step(0xFFFFFFFFu)), 1.0 - 0x1p-24);
    EXPECT_EQ(static_cast<double>(expected::uniform_of_step(0x000000FFu)), 0.0);
}

TEST(expected_curve_samples, tables_show_the_known_rows) {
    const struct {
        int row;
        const char* text;
    } reference_rows[] =
        {
            {1, "    0.000000    0.841471    0.540302"},  {2, "    0.200000    0.987766   -0.169483"},
            {3, "    0.400000    0.987027   -0.742924"},  {43, "    8.400001    0.270828    0.153428"},
            {48, "    9.400001    0.601213   -0.990294"}, {50, "    9.800000    0.708861   -0.641684"},
        },
      scaled_rows[] = {
          {1, "    0.000000    0.839417    0.538984"},  {2, "    0.200000    0.559890   -0.096067"},
          {3, "    0.400000    0.953384   -0.717602"},  {8, "    1.400000    0.001650    0.002870"},
          {50, "    9.800000    0.478148   -0.432834"},
      };
    const std::string reference = expected::reference_table();
    // The scaled table keeps the abscissa and multiplies both curves of a row by that row's draw:
    // in row 1, 0.841471 * 0.997560 gives 0.839417.
    const std::string scaled = expected::scaled_table();
    ASSERT_EQ(expected::records(reference).size(), 50u);
    ASSERT_EQ(expected::records(scaled).size(), 50u);
    for (const auto& r : reference_rows) EXPECT_EQ(expected::record(reference, r.row), r.text) << "row " << r.row;
    for (const auto& r : scaled_rows) EXPECT_EQ(expected::record(scaled, r.row), r.text) << "row " << r.row;
    // 50 rows of 37 bytes: three 12-column fields and a newline.
    EXPECT_EQ(reference.size(), 1850u);
    EXPECT_EQ(scaled.size(), 1850u);
    // Row 2's scaled sine is rounded after the product: bits 3F0F54F5, not 3F0F54F6.
    const double factor = expected::uniform_draws(2)[1];
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(expected::row(2).sine * factor)), 0x3F0F54F5u);
}

}  // namespace
