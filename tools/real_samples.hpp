// SPDX-License-Identifier: MIT
// The values the real editing check runs on: a quick set of singles, and doubles made one at a
// time from their index (so any count fits in memory) in a mix of random bit patterns, values
// exactly halfway at each descriptor's shown place, every power of two, values next to every
// power of ten and next to every point where rounding carries into a new digit.
#pragma once

#include <cstdint>
#include <vector>

#include "reference_real_types.hpp"

namespace fixedtext_tools {

std::uint64_t splitmix(std::uint64_t x);

// The significant digits each descriptor rounds to (EN: all three it may), or for F the count
// of decimals after scaling, as negative numbers - 1 - place, so one list holds both.
std::vector<std::int64_t> shown_places(const std::vector<reference_descriptor>& descriptors, std::int32_t k,
                                       bool is_double);

// Specials, halfway values at every place with their neighbours, powers of ten with theirs,
// and every 4099th pattern.
std::vector<float> float_sample(const std::vector<std::int64_t>& places);

class double_mix {
public:
    double_mix(std::vector<std::int64_t> places, std::uint64_t seed);

    // Of every 8 indices: 4 random bit patterns, 2 halfway values (or their neighbours, either
    // sign), 1 power of two and 1 power of ten or carry point, these two in turn through every
    // one, then their negatives, then their neighbours; once each has been through all, halfway
    // values take their place.
    double value_at(std::uint64_t index) const;

private:
    std::vector<std::int64_t> places_;
    std::uint64_t base_;
    std::vector<double> decimal_points_;  // 10^p and 0.9..95 * 10^p, each nearest double
};

}  // namespace fixedtext_tools
