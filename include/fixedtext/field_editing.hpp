// SPDX-License-Identifier: MIT
/// @file
/// Editing of one value into one fixed field. Each function writes exactly the field's
/// characters into room the caller reserved; none allocates, and a value too wide gives
/// asterisks, which is no failure. A call outside the stated ranges is a caller's fault and ends
/// the process with the internal failure (status 3). All are safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fixedtext/export.hpp"

namespace fixedtext {

/// The number of characters edit_text writes for text under A (w = -1) or Aw (w >= 1).
FIXEDTEXT_API std::size_t text_field_width(std::string_view text, std::int32_t w);
/// A editing: without a width the whole text; with w, blanks first or the first w characters.
FIXEDTEXT_API void edit_text(char* out, std::string_view text, std::int32_t w);

/// Iw.m editing of a 32-bit value into w characters.
///
/// m = -1 when no minimum is written; w >= 1, -1 <= m <= w.
FIXEDTEXT_API void edit_integer(char* out, std::int32_t value, std::int32_t w, std::int32_t m);

/// Fw.d editing from the exact value of the single; writes w characters (w >= 1, d >= 0).
FIXEDTEXT_API void edit_fixed(char* out, float value, std::int32_t w, std::int32_t d);

}  // namespace fixedtext
