// SPDX-License-Identifier: MIT
/// @file
/// Editing of integers and logicals beyond the 32-bit Iw.m of the record formats.
///
/// These are Iw.m and I0.m of 64-bit values under the sign mode, Bw.m, Ow.m and Zw.m (also at
/// width 0), and Lw. Each
/// function writes the field into room the caller reserved and returns its length (w when
/// w >= 1); none allocates and none fails (a value too wide gives w asterisks).
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixedtext/edit_settings.hpp"
#include "fixedtext/export.hpp"

namespace fixedtext {

/// The room of an I field: w, or at width 0 the most a 64-bit value can need.
FIXEDTEXT_API std::size_t integer_field_room(std::int32_t w, std::int32_t m);

/// Iw.m and I0.m editing of a 64-bit value under the sign mode.
///
/// m = -1 when none is written; w = 0 is I0: exactly as wide as sign, zero fill and digits. m = 0 with the value 0
/// gives w blanks (one at width 0) and never a sign.
FIXEDTEXT_API std::size_t edit_integer_field(char* out, std::int64_t value, std::int32_t w, std::int32_t m,
                                             sign_mode sign);
/// The same for an unsigned 64-bit value, above the signed range too.
FIXEDTEXT_API std::size_t edit_unsigned_integer_field(char* out, std::uint64_t value, std::int32_t w, std::int32_t m,
                                                      sign_mode sign);

/// The base of B, O and Z editing; the value is the bits per digit.
enum class integer_base : std::uint8_t {
    binary = 1,       ///< B
    octal = 3,        ///< O
    hexadecimal = 4,  ///< Z
};

/// The room of a B, O or Z field: w, or at width 0 the most 64 bits can need.
FIXEDTEXT_API std::size_t base_field_room(std::int32_t w, std::int32_t m);

/// Bw.m, Ow.m and Zw.m editing of a 32-bit item, taken as unsigned at its width.
///
/// So a 32-bit -1 is FFFFFFFF under Z8; never a sign; Z writes A-F in upper case.
FIXEDTEXT_API std::size_t edit_integer_base(char* out, std::int32_t value, integer_base base, std::int32_t w,
                                            std::int32_t m);
/// The same for a 64-bit item, taken as unsigned at 64 bits.
FIXEDTEXT_API std::size_t edit_integer_base(char* out, std::int64_t value, integer_base base, std::int32_t w,
                                            std::int32_t m);

/// Lw (w >= 1): w - 1 blanks, then T or F.
FIXEDTEXT_API std::size_t edit_logical(char* out, bool value, std::int32_t w);

}  // namespace fixedtext
