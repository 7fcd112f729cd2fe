// SPDX-License-Identifier: MIT
// Parsing of record-format texts into the flat tree, and the three-line text of a format failure.
#include "notation/format_notation.hpp"

#include <algorithm>

#include "failure/shown_text.hpp"
#include "fixedtext/detail/format_parser.hpp"

namespace fixedtext::detail {

parse_outcome parse_record_format(std::string_view text) { return parse_record_format_constexpr(text); }

std::string format_failure_text(std::string_view format_text, const format_failure& failure) {
    constexpr std::size_t excerpt_length = 80;
    constexpr std::size_t caret_column = 40;
    std::size_t start = 0;
    if (failure.caret >= 60) start = failure.caret - (caret_column - 1);
    const std::string_view excerpt =
        start < format_text.size() ? format_text.substr(start, excerpt_length) : std::string_view{};

    // Shown with its control bytes escaped, the caret under the first column of what it points at.
    const std::size_t caret_offset = failure.caret - start;
    const std::size_t before_caret = std::min(caret_offset, excerpt.size());
    const std::size_t caret_at = shown_width(excerpt.substr(0, before_caret)) + (caret_offset - before_caret);

    std::string text;
    text.reserve(failure.message.size() + shown_width(excerpt) + caret_at + 3);
    append_shown(text, failure.message.view(), "\n");
    text += '\n';
    append_shown(text, excerpt);
    text += '\n';
    text.append(caret_at, ' ');
    text += '^';
    return text;
}

}  // namespace fixedtext::detail
