// SPDX-License-Identifier: MIT
#include "editing/real/nonfinite_fields.hpp"

#include <cstring>

#include "editing/digit_writing.hpp"

namespace fixedtext::detail {

// Chooses the longest spelling that w allows and stores it flush right without a terminator;
// is_nan is tested before the sign, so a NaN shows none.
std::size_t write_nonfinite_field(char* out, std::int32_t w, bool is_nan, bool negative, sign_mode sign) {
    if (w == 0) {
        const char* text = is_nan ? "NaN" : negative ? "-Inf" : sign == sign_mode::plus ? "+Inf" : "Inf";
        const std::size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return length;
    }
    if (w < 3) {
        fill(out, w, '*');
    } else if (is_nan) {
        fill(out, w - 3, ' ');
        std::memcpy(out + (w - 3), "NaN", 3);
    } else if (w == 3) {
        // There is no place for a minus here, and a bare Inf would read as positive.
        std::memcpy(out, negative ? "***" : "Inf", 3);
    } else if (w <= 8) {
        // The sign place is always filled, with '+' even when sign is not plus; w = 8 still takes
        // this form, since a signed Infinity needs 9.
        fill(out, w - 4, ' ');
        out[w - 4] = negative ? '-' : '+';
        std::memcpy(out + (w - 3), "Inf", 3);
    } else {
        // For w = 12: 3 blanks, the sign at index 3, Infinity at 4 to 11.
        fill(out, w - 9, ' ');
        out[w - 9] = negative ? '-' : '+';
        std::memcpy(out + (w - 8), "Infinity", 8);
    }
    return static_cast<std::size_t>(w);
}

}  // namespace fixedtext::detail
