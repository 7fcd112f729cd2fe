// SPDX-License-Identifier: MIT
// The gnuplot script "30.plt" of one frame.
#pragma once

#include <cstdint>

namespace wave_frames {

// Rewrites "30.plt" with the eight records that render frame k, taken at time t, into
// "30_" + eight-digit k + ".png".
void write_plot_script(std::int32_t k, float t);

}  // namespace wave_frames
