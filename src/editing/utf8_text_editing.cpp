// SPDX-License-Identifier: MIT
// A editing of UTF-8 texts by code points. A byte that starts no well-formed sequence counts as
// a code point of its own, so that any bytes edit without a sequence ever being split.
#include "editing/utf8_text_editing.hpp"

#include <cstring>

#include "editing/digit_writing.hpp"
#include "failure/contract.hpp"

namespace fixedtext::detail {
namespace {

constexpr std::string_view text_contract = "A editing needs a width of at least 1, or -1 for the whole text";

bool is_continuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80u) return 1;
    if ((lead & 0xE0u) == 0xC0u) return 2;
    if ((lead & 0xF0u) == 0xE0u) return 3;
    if ((lead & 0xF8u) == 0xF0u) return 4;
    return 1;
}

// Where the code point that starts at from ends.
std::size_t next_code_point(std::string_view text, std::size_t from) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(text[from]));
    std::size_t end = from + 1;
    while (end < text.size() && end < from + length && is_continuation(static_cast<unsigned char>(text[end]))) ++end;
    return end;
}

// The bytes of text's first count code points (all of them when it has fewer), and how many
// code points those are.
struct prefix {
    std::size_t bytes;
    std::size_t code_points;
};

prefix first_code_points(std::string_view text, std::size_t count) {
    prefix taken{0, 0};
    while (taken.bytes < text.size() && taken.code_points < count) {
        taken.bytes = next_code_point(text, taken.bytes);
        ++taken.code_points;
    }
    return taken;
}

}  // namespace

std::size_t utf8_text_field_width(std::string_view text, std::int32_t w) {
    expects(w == -1 || w >= 1, text_contract);
    if (w < 0) return text.size();
    const auto width = static_cast<std::size_t>(w);
    const prefix taken = first_code_points(text, width);
    return taken.bytes + (width - taken.code_points);
}

void edit_utf8_text(char* out, std::string_view text, std::int32_t w) {
    expects(w == -1 || w >= 1, text_contract);
    if (w < 0) {
        if (!text.empty()) std::memcpy(out, text.data(), text.size());
        return;
    }
    const auto width = static_cast<std::size_t>(w);
    const prefix taken = first_code_points(text, width);
    const std::size_t blanks = width - taken.code_points;
    fill(out, static_cast<std::int64_t>(blanks), ' ');
    if (taken.bytes > 0) std::memcpy(out + blanks, text.data(), taken.bytes);
}

}  // namespace fixedtext::detail
