// SPDX-License-Identifier: MIT
// The slow, literal model of real editing under every real descriptor and setting, to check the
// library's editors against. The exact value comes from GMP's integer arithmetic as a string of
// decimal digits; every rounding and every field is then built on plain strings, step by step
// as the editing rules read.
#pragma once

#include <cstdint>
#include <string>

#include "reference_real_types.hpp"

namespace fixedtext_tools::slow {

// What is edited: a double's exact value, or a single's 23-significant-digit form.
struct reference_value {
    bool nan = false;
    bool infinite = false;
    bool negative = false;
    bool is_double = false;
    std::string digits;         // no leading zero; empty for zero
    std::int64_t exponent = 0;  // value = 0.digits * 10^exponent
};

reference_value reference_value_of(double value);
reference_value reference_value_of(float value);

std::string reference_real_field(const reference_value& value, const reference_descriptor& descriptor,
                                 const reference_settings& settings);

}  // namespace fixedtext_tools::slow
