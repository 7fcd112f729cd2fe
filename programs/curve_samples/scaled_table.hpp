// SPDX-License-Identifier: MIT
// The scaled table "06.exp": the reference curves of each row times one uniform draw.
#pragma once

namespace curve_samples {

// curve_value (unrounded) times factor, the product rounded to single precision once.
float scaled_sample(double curve_value, float factor);

// Opens "06.exp", writes its rows, drawing one factor per row, and closes it.
void write_scaled_table();

}  // namespace curve_samples
