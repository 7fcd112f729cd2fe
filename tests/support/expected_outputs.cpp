// SPDX-License-Identifier: MIT
#include "support/expected_outputs.hpp"

#include <cmath>
#include <cstdio>

#include "reference_fixed.hpp"

namespace test_support::expected {

// Computes in memory the text that two sets of output should hold: the wave frames with their
// progress lines, data and plot scripts, and the curve tables. Numbers are rounded to single at
// chosen steps, pass through fixed_field to become fixed-width text, and get their line_end from
// line(). The wave functions share one run, computed on first use and then kept; the tables are
// worked out afresh on each call. Frames, rows and records are counted from 1.
std::string fixed_field(float value, int width, int decimals) {
    return fixedtext_tools::reference_fixed_field(value, width, decimals);
}

// A last record without line_end is still kept, while a closing line_end adds no empty record
// after it. An empty file gives no records; two line_ends in a row give an empty one between them.
std::vector<std::string> records(std::string_view file) {
    std::vector<std::string> found;
    std::size_t start = 0;
    for (std::size_t end; (end = file.find(line_end, start)) != std::string_view::npos; start = end + line_end.size()) {
        found.emplace_back(file.substr(start, end - start));
    }
    if (start < file.size()) found.emplace_back(file.substr(start));
    return found;
}

// Any n outside the file gives an empty string, which looks the same as a record that is empty.
std::string record(std::string_view file, int n) {
    const std::vector<std::string> all = records(file);
    return n >= 1 && static_cast<std::size_t>(n) <= all.size() ? all[static_cast<std::size_t>(n - 1)] : std::string();
}

// ---- wave_frames ------------------------------------------------------------------------------

namespace {

constexpr float dx = 0.2f;
constexpr float dt = 0.1f;

// Time grows by repeated single-precision addition, so its rounding errors build up from frame to
// frame; computing it as a multiple of dt could change the last bits and with them the printed
// digits.
std::vector<wave_frame> compute_run() {
    std::vector<wave_frame> frames(frame_count);
    float t = 0.0f;
    for (wave_frame& f : frames) {
        f.t = t;
        for (std::size_t n = 0; n < sample_count; ++n) {
            // Exact products and sums, each rounded once to single.
            f.x[n] = static_cast<float>(n + 1) * dx;
            f.s[n] = f.x[n] + t;
            // The sine is taken in double, but of the sum already rounded to single.
            f.y[n] = static_cast<float>(std::sin(static_cast<double>(f.s[n])));
        }
        t = t + dt;
    }
    return frames;
}

std::string line(std::string text) { return text.append(line_end); }

}  // namespace

// With k = 0 the index wraps to a huge value and at() throws. The reference stays valid because
// the run is static.
const wave_frame& frame(int k) {
    static const std::vector<wave_frame> frames = compute_run();
    return frames.at(static_cast<std::size_t>(k - 1));
}

std::string progress_record(int k) {
    char text[32];
    std::snprintf(text, sizeof text, "Iteracja numer %8d", k);
    return line(text);
}

std::string console_of_frames(int frames) {
    std::string all;
    for (int k = 1; k <= frames; ++k) all += progress_record(k);
    return all;
}

std::string wave_data_record(int k, int i) {
    const wave_frame& f = frame(k);
    const auto n = static_cast<std::size_t>(i - 1);
    return fixed_field(f.x.at(n), 16, 6) + fixed_field(f.y.at(n), 16, 6);
}

std::string wave_data(int k) {
    std::string file;
    for (int i = 1; i <= sample_count; ++i) file += line(wave_data_record(k, i));
    return file;
}

// Zeros fill the number to eight digits: frame 7 gives 30_00000007.png.
std::string png_name(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "30_%08d.png", k);
    return name;
}

std::string wave_script(int k) {
    return line(" set terminal png enhanced font 'Arial' 12") + line(" set output '" + png_name(k) + "'") +
           line(" set title 'Wykres y = f(x,t) dla t = " + fixed_field(frame(k).t, 12, 6) + "'") +
           line(" set xlabel 'os x [-]'") + line(" set ylabel 'os y [-]'") + line(" set grid") +
           line(" plot '30.dat' notitle with lines lt 1") + line(" exit gnuplot");
}

// ---- curve_samples ----------------------------------------------------------------------------

namespace {

constexpr float h = 0.2f;
constexpr float p = 0.8f;

std::string table_row(float x, float first, float second) {
    return line(fixed_field(x, 12, 6) + fixed_field(first, 12, 6) + fixed_field(second, 12, 6));
}

}  // namespace

// x counts from zero but root and power from one: row 1 has x = 0 and root = power = 1. Both are
// rounded to single before the sine and cosine, which stay unrounded so that scaled_table can
// multiply first.
curve_row row(int i) {
    curve_row r;
    const auto real_i = static_cast<float>(i);
    r.root = std::sqrt(real_i);  // correctly rounded in single
    r.power = static_cast<float>(std::pow(static_cast<double>(real_i), static_cast<double>(p)));
    r.x = static_cast<float>(i - 1) * h;
    r.sine = std::sin(static_cast<double>(r.root));
    r.cosine = std::cos(static_cast<double>(r.power));
    return r;
}

kiss_words default_seed() { return {123456789u, 362436069u, 521288629u, 316191069u}; }

// Advances all four words in place, with sums and products wrapping modulo 2^32.
std::uint32_t kiss_step(kiss_words& w) {
    w.lcg = 69069u * w.lcg + 1327217885u;
    // The shifts must keep this order, and a zero word would stay zero for ever.
    w.xorshift ^= w.xorshift << 13;
    w.xorshift ^= w.xorshift >> 17;
    w.xorshift ^= w.xorshift << 5;
    // The low half is multiplied and the high half added as the carry; at most 18001 * 65535, so
    // nothing overflows.
    w.mwc1 = 18000u * (w.mwc1 & 0xFFFFu) + (w.mwc1 >> 16);
    w.mwc2 = 30903u * (w.mwc2 & 0xFFFFu) + (w.mwc2 >> 16);
    return w.lcg + w.xorshift + (w.mwc1 << 16) + w.mwc2;
}

// The low 8 bits dropped, the rest times 2^-32: at most 24 significant bits, so exact in single.
float uniform_of_step(std::uint32_t step) { return static_cast<float>(step & 0xFFFFFF00u) * 0x1p-32f; }

// Every call restarts from default_seed, so equal counts give equal draws, each at least 0 and
// below 1. The words left in after let a caller carry on the sequence.
std::vector<float> uniform_draws(int count, kiss_words* after) {
    kiss_words words = default_seed();
    std::vector<float> draws;
    for (int k = 0; k < count; ++k) draws.push_back(uniform_of_step(kiss_step(words)));
    if (after != nullptr) *after = words;
    return draws;
}

std::string reference_table() {
    std::string file;
    for (int i = 1; i <= row_count; ++i) {
        const curve_row r = row(i);
        file += table_row(r.x, static_cast<float>(r.sine), static_cast<float>(r.cosine));
    }
    return file;
}

// Row i uses draw i for both columns, so the order of the draws matters.
std::string scaled_table() {
    const std::vector<float> draws = uniform_draws(row_count);
    std::string file;
    for (int i = 1; i <= row_count; ++i) {
        const curve_row r = row(i);
        // The unrounded sine and cosine times the draw, the product rounded once.
        const double factor = draws[static_cast<std::size_t>(i - 1)];
        file += table_row(r.x, static_cast<float>(r.sine * factor), static_cast<float>(r.cosine * factor));
    }
    return file;
}

}  // namespace test_support::expected
