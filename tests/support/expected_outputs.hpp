// SPDX-License-Identifier: MIT
// What the two programs must write, computed apart from them: the values from the arithmetic
// rules (single precision, each quantity rounded once; sine, cosine and power in double rounded
// once; the random source written afresh), every field printed by the literal reference editor of
// tools/reference_fixed, which shares no code with the library. Nothing here calls the library or
// the programs' own functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test_support::expected {

#ifdef _WIN32
inline constexpr std::string_view line_end = "\r\n";
#else
inline constexpr std::string_view line_end = "\n";
#endif

// The field Fw.d of the exact value of a single.
std::string fixed_field(float value, int width, int decimals);

// The records of a file of line_end-ended records, without their terminators; bytes after the
// last terminator become one more record.
std::vector<std::string> records(std::string_view file);
// Record n (from 1) of such a file.
std::string record(std::string_view file, int n);

// ---- wave_frames ------------------------------------------------------------------------------

inline constexpr int frame_count = 50;
inline constexpr int sample_count = 50;

struct wave_frame {
    float t = 0;                          // accumulated by single-precision additions of dt
    std::array<float, sample_count> x{};  // x[i - 1] = i * dx
    std::array<float, sample_count> s{};  // x + t
    std::array<float, sample_count> y{};  // sin s
};

// Frame k, 1 to frame_count.
const wave_frame& frame(int k);

std::string progress_record(int k);          // with its terminator
std::string console_of_frames(int frames);   // progress records 1 to frames
std::string wave_data_record(int k, int i);  // record i of 30.dat in frame k, no terminator
std::string wave_data(int k);                // 30.dat after frame k
std::string wave_script(int k);              // 30.plt after frame k
std::string png_name(int k);                 // the image the script of frame k names

// ---- curve_samples ----------------------------------------------------------------------------

inline constexpr int row_count = 50;

struct curve_row {
    float root = 0;     // sqrt i
    float power = 0;    // i^p
    float x = 0;        // (i - 1) * h
    double sine = 0;    // sin root, not rounded to single
    double cosine = 0;  // cos power, not rounded to single
};

// Row i, 1 to row_count.
curve_row row(int i);

// The four words of the random source.
struct kiss_words {
    std::uint32_t lcg = 0;
    std::uint32_t xorshift = 0;
    std::uint32_t mwc1 = 0;
    std::uint32_t mwc2 = 0;
    bool operator==(const kiss_words&) const = default;
};

kiss_words default_seed();
std::uint32_t kiss_step(kiss_words& words);  // advances the words, returns their combination
float uniform_of_step(std::uint32_t step);
// The first count draws of a fresh process, and the words they leave.
std::vector<float> uniform_draws(int count, kiss_words* after = nullptr);

std::string reference_table();  // 06.dat
std::string scaled_table();     // 06.exp

}  // namespace test_support::expected
