// SPDX-License-Identifier: MIT
// What wave_frames and curve_samples hold in common: the channel they connect their files to, and
// the one rounding of every computed quantity to single precision.
#pragma once

#include <cfloat>
#include <cstdint>

namespace shared {

// Both programs open one file at a time, always on this channel.
inline constexpr std::int32_t file_unit = 1;

// Rounds to the nearest single, ties to even, exactly once, also where the compiler would carry
// excess precision: a store to memory is the one place an x87 build is sure to drop the extra bits.
inline float to_single(double value) {
#if FLT_EVAL_METHOD != 0
    volatile float stored = static_cast<float>(value);
    return stored;
#else
    return static_cast<float>(value);
#endif
}

}  // namespace shared
