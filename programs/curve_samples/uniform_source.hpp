// SPDX-License-Identifier: MIT
// The process-wide uniform random source: a KISS generator (congruential, xorshift and two
// multiply-with-carry words, added) that every process starts from the same default seed.
#pragma once

#include <cstdint>

namespace curve_samples {

struct kiss_state {
    std::uint32_t lcg;
    std::uint32_t xorshift;
    std::uint32_t mwc1;  // multiplier 18000: value in the low 16 bits, carry in the high 16
    std::uint32_t mwc2;  // multiplier 30903: value in the low 16 bits, carry in the high 16

    friend constexpr bool operator==(const kiss_state&, const kiss_state&) = default;
};

inline constexpr kiss_state default_seed{123456789u, 362436069u, 521288629u, 316191069u};

// Advances the four words of state by one step and returns their sum. Pure: touches only state.
constexpr std::uint32_t kiss_step(kiss_state& state) {
    state.lcg = 69069u * state.lcg + 0x4F1BBCDDu;
    state.xorshift ^= state.xorshift << 13;
    state.xorshift ^= state.xorshift >> 17;
    state.xorshift ^= state.xorshift << 5;
    state.mwc1 = 18000u * (state.mwc1 & 0xFFFFu) + (state.mwc1 >> 16);
    state.mwc2 = 30903u * (state.mwc2 & 0xFFFFu) + (state.mwc2 >> 16);
    return state.lcg + state.xorshift + (state.mwc1 << 16) + state.mwc2;
}

// The real in [0, 1) of one step result: its top 24 bits over 2^24, exact in single precision.
constexpr float uniform_from_step(std::uint32_t step_result) {
    return static_cast<float>(step_result & 0xFFFFFF00u) * 0x1p-32f;
}

// The operations below act on the one process-wide state under one process-wide mutex, so each is
// indivisible where several threads draw. Start-up resets the state before main runs.
void reset_to_default_seed();
std::uint32_t kiss_next();
float next_uniform();
// A copy of the process-wide words, taken under the mutex.
kiss_state uniform_source_state();

}  // namespace curve_samples
