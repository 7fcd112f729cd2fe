// SPDX-License-Identifier: MIT
#include "curve_samples/curve_rows.hpp"

#include <cmath>

namespace curve_samples {

curve_arguments curve_arguments_of_row(std::int32_t i) {
    const float i_real = static_cast<float>(i);  // exact for every row
    // sqrt of a single is correctly rounded; the power is taken in double on single operands.
    const float root = std::sqrt(i_real);
    const float power = to_single(std::pow(static_cast<double>(i_real), static_cast<double>(power_exponent)));
    return {root, power};
}

float abscissa_of_row(std::int32_t i) {
    // For i up to 2^29 the double product holds every bit of (i - 1) * h, so the cast is the one
    // rounding; a running sum of h would drift.
    return to_single(static_cast<double>(i - 1) * static_cast<double>(abscissa_step));
}

double first_curve(float root) { return std::sin(static_cast<double>(root)); }

double second_curve(float power) { return std::cos(static_cast<double>(power)); }

}  // namespace curve_samples
