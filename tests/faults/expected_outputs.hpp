// What the two programs must write, computed here from the arithmetic rules alone, so that the
// fault tests judge the programs' files against something the programs did not produce.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace faults::expected {

// Fixed-point field: the exact value of the single rounded to `decimals`, halfway away from zero.
inline std::string fixed_field(float value, int width, int decimals = 6) {
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // A single times a power of ten below 2^29 is exact in double.
    const double scaled = std::fabs(static_cast<double>(value)) * scale;
    // The scaled value is never negative, so std::round carries a half upwards: 0.0078125 gives
    // 7812.5, then 7813, printed as 0.007813.
    const auto units = static_cast<std::uint64_t>(std::round(scaled));
    const std::uint64_t whole = units / static_cast<std::uint64_t>(scale);
    const std::uint64_t part = units % static_cast<std::uint64_t>(scale);
    char digits[64];
    // The sign comes from the sign bit and not from the rounded digits, so -0.0 and -1e-7 both
    // print as -0.000000. The fraction is padded with zeros on the left, or 7813 units would read
    // as .7813.
    std::snprintf(digits, sizeof digits, "%s%llu.%0*llu", std::signbit(value) ? "-" : "",
                  static_cast<unsigned long long>(whole), decimals,
                  static_cast<unsigned long long>(part));
    const std::string text = digits;
    // A text wider than the field becomes all asterisks: 123456.7f needs 13 characters, so a width
    // of 12 gives twelve of them.
    if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

inline constexpr int frame_count = 50;
inline constexpr int sample_count = 50;
inline constexpr float dx = 0.2f;
inline constexpr float dt = 0.1f;

// The time of frame k (1-based), accumulated in single precision.
inline float frame_time(int k) {
    // Frame 1 is at time 0. Adding dt k - 1 times keeps the rounding of every step, which the
    // single product (k - 1) * dt would not reproduce.
    float t = 0;
    for (int j = 1; j < k; ++j) t = t + dt;
    return t;
}

inline std::string wave_data(int k) {
    const float t = frame_time(k);
    std::string file;
    for (int i = 1; i <= sample_count; ++i) {
        // Unlike the time, x is a fresh product for each sample and carries no accumulated error.
        // The sum with t is rounded to single before the sine is taken in double, and the sine is
        // rounded once more.
        const float x = static_cast<float>(i) * dx;
        const float s = x + t;
        const auto y = static_cast<float>(std::sin(static_cast<double>(s)));
        file += fixed_field(x, 16) + fixed_field(y, 16) + "\n";
    }
    return file;
}

inline std::string wave_script(int k) {
    char digits[16];
    // Zero padding to eight digits makes frame 7 name its picture 30_00000007.png.
    std::snprintf(digits, sizeof digits, "%08d", k);
    return std::string(" set terminal png enhanced font 'Arial' 12\n") + " set output '30_" + digits +
           ".png'\n" + " set title 'Wykres y = f(x,t) dla t = " + fixed_field(frame_time(k), 12) +
           "'\n" + " set xlabel 'os x [-]'\n" + " set ylabel 'os y [-]'\n" + " set grid\n" +
           " plot '30.dat' notitle with lines lt 1\n" + " exit gnuplot\n";
}

inline std::string progress_record(int k) {
    char line[64];
    // Here the number is padded with blanks, not with zeros as in the picture's name.
    std::snprintf(line, sizeof line, "Iteracja numer %8d\n", k);
    return line;
}

inline std::string console_of_frames(int frames) {
    std::string all;
    for (int k = 1; k <= frames; ++k) all += progress_record(k);
    return all;
}

inline constexpr int row_count = 50;
inline constexpr float h = 0.2f;
inline constexpr float p = 0.8f;

struct row_arguments {
    float root;
    float power;
    float x;
};

// Rows count from 1, but x starts at 0: row 1 gives root 1, power 1 and x 0. The power is computed
// in double from the single p and then rounded to single.
inline row_arguments row(int i) {
    return {std::sqrt(static_cast<float>(i)),
            static_cast<float>(std::pow(static_cast<double>(static_cast<float>(i)), static_cast<double>(p))),
            static_cast<float>(i - 1) * h};
}

inline std::string reference_table() {
    std::string file;
    for (int i = 1; i <= row_count; ++i) {
        const row_arguments r = row(i);
        file += fixed_field(r.x, 12) +
                fixed_field(static_cast<float>(std::sin(static_cast<double>(r.root))), 12) +
                fixed_field(static_cast<float>(std::cos(static_cast<double>(r.power))), 12) + "\n";
    }
    return file;
}

// The four-word generator from its default seed: one factor per row.
inline std::vector<float> uniform_draws(int count) {
    std::uint32_t lcg = 123456789u, shift = 362436069u, mwc1 = 521288629u, mwc2 = 316191069u;
    std::vector<float> draws;
    for (int i = 0; i < count; ++i) {
        // All four words rely on unsigned arithmetic wrapping at 32 bits.
        lcg = 69069u * lcg + 1327217885u;
        shift ^= shift << 13;
        shift ^= shift >> 17;
        shift ^= shift << 5;
        // The low half is multiplied and the high half is added as the carry of the previous step.
        mwc1 = 18000u * (mwc1 & 0xFFFFu) + (mwc1 >> 16);
        mwc2 = 30903u * (mwc2 & 0xFFFFu) + (mwc2 >> 16);
        // Clearing the low eight bits leaves at most 24 significant ones, so the conversion to
        // float is exact and the draw stays below 1.
        const std::uint32_t k = (lcg + shift + (mwc1 << 16) + mwc2) & 0xFFFFFF00u;
        draws.push_back(static_cast<float>(k) * 0x1p-32f);
    }
    return draws;
}

inline std::string scaled_table() {
    const std::vector<float> r = uniform_draws(row_count);
    std::string file;
    for (int i = 1; i <= row_count; ++i) {
        const row_arguments a = row(i);
        // One factor serves both the sine and the cosine of a row. It is widened to double so that
        // each product is rounded to single only once, by the cast.
        const double factor = r[static_cast<std::size_t>(i - 1)];
        file += fixed_field(a.x, 12) +
                fixed_field(static_cast<float>(std::sin(static_cast<double>(a.root)) * factor), 12) +
                fixed_field(static_cast<float>(std::cos(static_cast<double>(a.power)) * factor), 12) +
                "\n";
    }
    return file;
}

// The n-th record (1-based) of a file of LF-ended records, without its terminator.
inline std::string record(const std::string& file, int n) {
    // n must lie between 1 and the number of records. For "a\nb\n" and n = 2 the search moves
    // start to 2 and the result is "b".
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) start = file.find('\n', start) + 1;
    return file.substr(start, file.find('\n', start) - start);
}

}  // namespace faults::expected
