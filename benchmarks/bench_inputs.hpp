// SPDX-License-Identifier: MIT
// The values the benchmarks edit: uniform in [-10, 10], the wave samples of wave_frames, the rows
// of curve_samples' two tables, and the values exactly halfway at the sixth decimal.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "curve_samples/curve_rows.hpp"
#include "curve_samples/uniform_source.hpp"
#include "shared/program_basics.hpp"

namespace bench_inputs {

struct input_set {
    std::string name;
    std::vector<float> values;
};

using shared::to_single;

inline std::vector<float> uniform_values() {
    std::mt19937 bits(20240611u);
    std::vector<float> values(4096);
    for (float& v : values) {
        const double unit = static_cast<double>(bits() >> 8) * 0x1p-24;  // [0, 1)
        v = to_single(-10.0 + 20.0 * unit);
    }
    return values;
}

// wave_frames: for 50 frames, x(i) = i * dx and sin(x(i) + t), t accumulated in single precision.
inline std::vector<float> wave_values() {
    const float dx = 0.2f;
    const float dt = 0.1f;
    float t = 0.0f;
    std::vector<float> values;
    for (int frame = 1; frame <= 50; ++frame) {
        for (int i = 1; i <= 50; ++i) {
            const float x = to_single(static_cast<double>(i) * static_cast<double>(dx));
            const float s = to_single(static_cast<double>(x) + static_cast<double>(t));
            values.push_back(x);
            values.push_back(to_single(std::sin(static_cast<double>(s))));
        }
        t = to_single(static_cast<double>(t) + static_cast<double>(dt));
    }
    return values;
}

// curve_samples: the rows of "06.dat" and then those of "06.exp", with the program's row code and
// a private copy of its random source started from the default seed.
inline std::vector<float> table_values() {
    using namespace curve_samples;
    std::vector<float> values;
    for (std::int32_t i = 1; i <= row_count; ++i) {
        const curve_arguments a = curve_arguments_of_row(i);
        values.push_back(abscissa_of_row(i));
        values.push_back(to_single(first_curve(a.root)));
        values.push_back(to_single(second_curve(a.power)));
    }
    kiss_state source = default_seed;
    for (std::int32_t i = 1; i <= row_count; ++i) {
        const curve_arguments a = curve_arguments_of_row(i);
        const float factor = uniform_from_step(kiss_step(source));
        values.push_back(abscissa_of_row(i));
        values.push_back(to_single(first_curve(a.root) * static_cast<double>(factor)));
        values.push_back(to_single(second_curve(a.power) * static_cast<double>(factor)));
    }
    return values;
}

// Every value in [-10, 10] that lies exactly halfway at the sixth decimal: the odd multiples of
// 1/128. Ties to even and ties away from zero part on the half whose sixth decimal comes out even.
inline std::vector<float> halfway_values() {
    std::vector<float> values;
    for (int k = -1280; k <= 1280; ++k) {
        if (k % 2 != 0) values.push_back(static_cast<float>(k) / 128.0f);
    }
    return values;
}

inline const std::vector<input_set>& input_sets() {
    static const std::vector<input_set> sets{
        {"uniform", uniform_values()},
        {"wave", wave_values()},
        {"tables", table_values()},
        {"halfway", halfway_values()},
    };
    return sets;
}

}  // namespace bench_inputs
