// SPDX-License-Identifier: MIT
// A slow, literal model of F editing to check the library's editor against: the exact value of
// the single is expanded on a plain array of decimal digits, and the field is then built step
// by step as the editing rules read, without any of the editor's arithmetic shortcuts.
#pragma once

#include <cstdint>
#include <string>

namespace fixedtext_tools {

// The w characters of the field Fw.d for value (w >= 1, d >= 0).
std::string reference_fixed_field(float value, std::int32_t w, std::int32_t d);

}  // namespace fixedtext_tools
