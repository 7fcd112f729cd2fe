// SPDX-License-Identifier: MIT
// The uniform random source: its known draws from the default seed, its state words, reset,
// the step-to-real conversion, indivisible draws under threads, and fresh processes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "curve_samples/uniform_source.hpp"
#include "support/child_process.hpp"
#include "support/expected_outputs.hpp"

namespace {

using curve_samples::kiss_state;

// The value is the step without its low 8 bits, over 2^24: 0xFF6010B7 gives 0xFF6010 = 16736272,
// and 16736272 / 16777216 = 0.997559547...
struct known_draw {
    std::size_t index;   // 1 = first draw after the default seed
    std::uint32_t step;  // kiss_next result
    double value;        // r, exactly
};

// The tests below make 50 draws and look up entry index - 1, so an index above 50 needs longer
// loops and a larger count for the helper program too.
constexpr known_draw known_draws[] = {
    {1, 0xFF6010B7u, 0.99755954742431640625},
    {2, 0x911B6C8Du, 0.5668246746063232421875},
    {3, 0xF7463AE4u, 0.96591532230377197265625},
    {50, 0xACADF3BFu, 0.674529254436492919921875},
};

// These words agree with the first known step: first + second + (third << 16) + fourth, modulo
// 2^32, is 0xFF6010B7.
constexpr kiss_state words_after_first_draw{0xAA1E07AEu, 0xBBFD94B6u, 0x106645A2u, 0x53A27453u};

TEST(uniform_source, step_results_from_the_default_seed_are_the_known_ones) {
    // The source is shared by the whole process, so a test that relies on known draws resets it
    // first, whatever ran before.
    curve_samples::reset_to_default_seed();
    std::vector<std::uint32_t> steps;
    for (int k = 0; k < 50; ++k) steps.push_back(curve_samples::kiss_next());
    for (const known_draw& d : known_draws) {
        EXPECT_EQ(steps[d.index - 1], d.step) << "draw " << d.index;
    }
}

TEST(uniform_source, draws_from_the_default_seed_are_the_known_values) {
    curve_samples::reset_to_default_seed();
    std::vector<float> draws;
    for (int k = 0; k < 50; ++k) draws.push_back(curve_samples::next_uniform());
    for (const known_draw& d : known_draws) {
        // Widening a float to double is exact, so this compares the very bits of the draw with no
        // tolerance.
        EXPECT_EQ(static_cast<double>(draws[d.index - 1]), d.value) << "draw " << d.index;
    }
    for (float r : draws) {
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
        // A multiple of 2^-24: scaling up by 2^24 leaves an integer.
        const double scaled = static_cast<double>(r) * 16777216.0;
        // The cast drops any fraction, so the two sides agree only for whole numbers: a draw of
        // 2^-25 would scale to 0.5 and be compared with 0.
        EXPECT_EQ(scaled, static_cast<double>(static_cast<std::int64_t>(scaled))) << r;
    }
}

TEST(uniform_source, words_after_the_first_draw) {
    curve_samples::reset_to_default_seed();
    EXPECT_EQ(curve_samples::uniform_source_state(), curve_samples::default_seed);
    curve_samples::next_uniform();
    const kiss_state words = curve_samples::uniform_source_state();
    EXPECT_EQ(words.lcg, words_after_first_draw.lcg);
    EXPECT_EQ(words.xorshift, words_after_first_draw.xorshift);
    EXPECT_EQ(words.mwc1, words_after_first_draw.mwc1);
    EXPECT_EQ(words.mwc2, words_after_first_draw.mwc2);

    // kiss_step advances the state it is handed, so the same step can be checked on a local copy
    // apart from the shared source.
    kiss_state local = curve_samples::default_seed;
    EXPECT_EQ(curve_samples::kiss_step(local), known_draws[0].step);
    EXPECT_EQ(local, words_after_first_draw);
}

TEST(uniform_source, reset_restarts_the_sequence) {
    curve_samples::reset_to_default_seed();
    std::vector<float> first_run;
    for (int k = 0; k < 7; ++k) first_run.push_back(curve_samples::next_uniform());
    curve_samples::reset_to_default_seed();
    std::vector<float> second_run;
    for (int k = 0; k < 7; ++k) second_run.push_back(curve_samples::next_uniform());
    EXPECT_EQ(first_run, second_run);
    EXPECT_EQ(static_cast<double>(second_run[0]), known_draws[0].value);
    // A source stuck on one value would also repeat itself after a reset; this rules that out.
    EXPECT_NE(first_run[0], first_run[1]);
}

TEST(uniform_from_step, keeps_the_top_24_bits_over_2_to_the_24) {
    struct conversion {
        std::uint32_t step;
        double value;
    };
    // Steps that differ only in their low 8 bits give the same value: 0x100 and 0x1FF both become
    // 1 / 2^24. Dividing the full 32 bits and rounding to float would turn 0xFFFFFFFF into 1.0,
    // outside the range.
    const conversion conversions[] = {
        {0xFFFFFFFFu, 1.0 - 0x1p-24},                      // the largest draw stays below 1
        {0xFFFFFF00u, 1.0 - 0x1p-24}, {0x000000FFu, 0.0},  // below 256: exactly zero
        {0x00000000u, 0.0},           {0x00000100u, 0x1p-24}, {0x000001FFu, 0x1p-24},
        {0x80000000u, 0.5},           {0x800000FFu, 0.5},     {0xFF6010B7u, 0.99755954742431640625},
    };
    for (const conversion& c : conversions) {
        const float r = curve_samples::uniform_from_step(c.step);
        EXPECT_EQ(static_cast<double>(r), c.value) << std::hex << c.step;
        EXPECT_LT(r, 1.0f);
    }
}

TEST(uniform_source, concurrent_draws_each_take_one_whole_step) {
    constexpr int threads = 4;
    constexpr int draws_per_thread = 20000;
    curve_samples::reset_to_default_seed();
    // Sized before the threads start and never resized, so each thread can append to its own
    // element without a lock.
    std::vector<std::vector<float>> drawn(threads);
    {
        // std::thread and join, not std::jthread, which libc++ 14 lacks.
        std::vector<std::thread> workers;
        for (std::size_t t = 0; t < static_cast<std::size_t>(threads); ++t) {
            // t is captured by value, since the loop goes on changing it while the thread runs.
            workers.emplace_back([&drawn, t] {
                for (int k = 0; k < draws_per_thread; ++k) drawn[t].push_back(curve_samples::next_uniform());
            });
        }
        // Joining makes the threads' writes visible here; drawn must not be read before it.
        for (std::thread& worker : workers) worker.join();
    }
    std::vector<float> all;
    for (const auto& part : drawn) all.insert(all.end(), part.begin(), part.end());

    test_support::expected::kiss_words serial;
    // The 80000 draws made one after another, with the words they end on stored in serial.
    std::vector<float> expected = test_support::expected::uniform_draws(threads * draws_per_thread, &serial);
    // Whoever drew which, together the threads drew the serial sequence, each step exactly once.
    std::sort(all.begin(), all.end());
    // The interleaving differs from run to run, so both sides are sorted. A step lost or handed
    // out twice would still show as a different set of values.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    // The final words must match too, which ties the source to the same end state as the serial
    // run.
    const kiss_state words = curve_samples::uniform_source_state();
    EXPECT_EQ((test_support::expected::kiss_words{words.lcg, words.xorshift, words.mwc1, words.mwc2}), serial);
}

// The bits of the value as a float in 8 hex digits, so 0.5 gives 3F000000. The known values fit a
// float exactly, so the narrowing loses nothing.
std::string hex_bits(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", std::bit_cast<std::uint32_t>(static_cast<float>(value)));
    return text;
}

TEST(uniform_source, every_process_starts_from_the_default_seed) {
    test_support::launch helper;
    helper.program = std::string(FIXEDTEXT_BIN_DIR) + "/uniform_draws";
    helper.arguments = {"50"};
    const test_support::ending first = test_support::run(helper);
    const test_support::ending second = test_support::run(helper);
    ASSERT_TRUE(first.exited_with(0)) << first.describe() << "\n" << first.err;
    ASSERT_TRUE(second.exited_with(0)) << second.describe() << "\n" << second.err;
    // Equal outputs show only that the runs repeat; the comparison with the known draws below
    // shows that they start from the default seed.
    EXPECT_EQ(first.out, second.out);

    std::vector<std::string> lines;
    std::istringstream in(first.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Stops the test on a wrong count, so the lookups below stay within the lines.
    ASSERT_EQ(lines.size(), 50u);
    for (const known_draw& d : known_draws) {
        EXPECT_EQ(lines[d.index - 1], hex_bits(d.value)) << "draw " << d.index;
    }
}

}  // namespace
