// SPDX-License-Identifier: MIT
// Texts from the program (formats, file names) as a failure report shows them: a control byte
// would reach the terminal that shows standard error as a command (ESC starts a sequence that can
// rewrite the screen), so each C0 byte and DEL is shown as "\xHH". Every other byte, UTF-8
// included, is shown as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fixedtext::detail {

constexpr bool is_control_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

constexpr std::size_t shown_escape_length = 4;  // "\x1B"

// The columns text takes once shown.
constexpr std::size_t shown_width(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) width += is_control_byte(c) ? shown_escape_length : 1;
    return width;
}

// Appends text to out (anything that takes a char with +=) as shown; a byte listed in kept (such
// as a line end the report itself put there) is appended as it is.
template <typename Out>
void append_shown(Out& out, std::string_view text, std::string_view kept = {}) {
    constexpr char hex_digits[] = "0123456789ABCDEF";
    for (const char c : text) {
        if (!is_control_byte(c) || kept.find(c) != std::string_view::npos) {
            out += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += '\\';
        out += 'x';
        out += hex_digits[byte >> 4];
        out += hex_digits[byte & 0xf];
    }
}

inline std::string shown_text(std::string_view text) {
    std::string shown;
    shown.reserve(shown_width(text));
    append_shown(shown, text);
    return shown;
}

}  // namespace fixedtext::detail
