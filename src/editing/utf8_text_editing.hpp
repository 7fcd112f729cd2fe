// SPDX-License-Identifier: MIT
// A editing of a UTF-8 text, whose width counts code points: a longer text keeps its first w of
// them whole, a shorter one is padded with a blank for each one missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fixedtext::detail {

// The bytes edit_utf8_text writes for text under A (w = -1) or Aw (w >= 1).
std::size_t utf8_text_field_width(std::string_view text, std::int32_t w);
// Writes exactly utf8_text_field_width(text, w) bytes at out.
void edit_utf8_text(char* out, std::string_view text, std::int32_t w);

}  // namespace fixedtext::detail
