// SPDX-License-Identifier: MIT
// The row computation shared by both tables: a = sqrt(i), b = i^p, x = (i - 1) * h, and the two
// curves sin a and cos b, each result rounded to single precision exactly once.
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/program_basics.hpp"

namespace curve_samples {

inline constexpr std::int32_t row_count = 50;  // n, rows of each table
inline constexpr float abscissa_step = 0.2f;   // h, bits 3E4CCCCD
inline constexpr float power_exponent = 0.8f;  // p, bits 3F4CCCCD
inline constexpr std::string_view row_format = "(3F12.6)";

struct curve_arguments {
    float root;   // a
    float power;  // b
};

curve_arguments curve_arguments_of_row(std::int32_t i);
float abscissa_of_row(std::int32_t i);

// The curves before any rounding to single precision: the scaled table multiplies these.
double first_curve(float root);
double second_curve(float power);

// One rounding to nearest single, also where the compiler would carry excess precision.
using shared::to_single;

}  // namespace curve_samples
