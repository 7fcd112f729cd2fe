// Editing of one value into one fixed field. Each function writes exactly the field's characters
// into room the caller reserved; none allocates, and a value too wide gives asterisks, which is no
// failure. A call outside the stated ranges is a caller's fault and ends the process with the
// internal failure (status 3).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fixedtext {

// A: width -1 means the whole text, else w >= 1. Returns the number of characters edit_text writes.
std::size_t text_field_width(std::string_view text, std::int32_t w);
void edit_text(char* out, std::string_view text, std::int32_t w);

// Iw.m with m = -1 when no minimum is written; writes w characters (w >= 1, -1 <= m <= w).
void edit_integer(char* out, std::int32_t value, std::int32_t w, std::int32_t m);

// Fw.d from the exact value of the single; writes w characters (w >= 1, d >= 0).
void edit_fixed(char* out, float value, std::int32_t w, std::int32_t d);

}  // namespace fixedtext
