// SPDX-License-Identifier: MIT
#include "curve_samples/uniform_source.hpp"

#include <mutex>

namespace curve_samples {

namespace {

// Constant-initialised, so the seed is in place from program load, before any dynamic start-up.
constinit kiss_state uniform_source = default_seed;
std::mutex uniform_source_mutex;  // constexpr constructor: constant-initialised too

// Start-up reset: the state holds the default seed when main begins, whatever ran before.
[[maybe_unused]] const bool seeded_at_start_up = (reset_to_default_seed(), true);

}  // namespace

void reset_to_default_seed() {
    const std::lock_guard<std::mutex> lock(uniform_source_mutex);
    uniform_source = default_seed;
}

std::uint32_t kiss_next() {
    const std::lock_guard<std::mutex> lock(uniform_source_mutex);
    return kiss_step(uniform_source);
}

float next_uniform() {
    // Held from reading the words to forming r: one draw is one indivisible step.
    const std::lock_guard<std::mutex> lock(uniform_source_mutex);
    const float r = uniform_from_step(kiss_step(uniform_source));
    return r;
}

kiss_state uniform_source_state() {
    const std::lock_guard<std::mutex> lock(uniform_source_mutex);
    return uniform_source;
}

}  // namespace curve_samples
