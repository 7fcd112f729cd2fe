// SPDX-License-Identifier: MIT
// What both reference models of real editing are asked: the descriptor and the settings.
#pragma once

#include <cstdint>
#include <string>

namespace fixedtext_tools {

enum class reference_rounding { rc, rn, ru, rd, rz };

struct reference_settings {
    std::int32_t k = 0;
    bool plus = false;   // SP
    bool comma = false;  // DC
    reference_rounding rounding = reference_rounding::rc;
};

// form: "F", "E", "D", "ES", "EN" or "G"; d = -1 for G without d; e = -1 without Ee.
struct reference_descriptor {
    std::string form;
    std::int32_t w = 0;
    std::int32_t d = 0;
    std::int32_t e = -1;
};

}  // namespace fixedtext_tools
