// SPDX-License-Identifier: MIT
// A and I editing: a text padded with blanks in front or cut to its field, an integer aligned to
// the right with its minimum number of digits.
#include <algorithm>
#include <cstring>

#include "editing/digit_writing.hpp"
#include "failure/contract.hpp"
#include "fixedtext/field_editing.hpp"

namespace fixedtext {
namespace {

constexpr std::string_view text_contract = "A editing needs a width of at least 1, or -1 for the whole text";

}  // namespace

// Counts bytes, not characters, and equals what edit_text writes for the same text and w, so it
// sizes the room needed at out.
std::size_t text_field_width(std::string_view text, std::int32_t w) {
    detail::expects(w == -1 || w >= 1, text_contract);
    return w < 0 ? text.size() : static_cast<std::size_t>(w);
}

void edit_text(char* out, std::string_view text, std::int32_t w) {
    detail::expects(w == -1 || w >= 1, text_contract);
    if (w < 0) {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!text.empty()) std::memcpy(out, text.data(), text.size());
        return;
    }
    const std::size_t width = static_cast<std::size_t>(w);
    if (width >= text.size()) {
        const std::size_t blanks = width - text.size();
        detail::fill(out, static_cast<std::int64_t>(blanks), ' ');
        if (!text.empty()) std::memcpy(out + blanks, text.data(), text.size());
    } else {
        // Here text is longer than width, hence not empty, and keeps its leading bytes: "abc" with
        // w = 2 gives "ab".
        std::memcpy(out, text.data(), width);
    }
}

void edit_integer(char* out, std::int32_t value, std::int32_t w, std::int32_t m) {
    detail::expects(w >= 1 && m >= -1 && m <= w, "I editing needs a width of at least 1 and -1 <= m <= w");
    // Must precede the digit count, which gives zero one digit; with m = 0 a zero value shows
    // none.
    if (m == 0 && value == 0) {
        detail::fill(out, w, ' ');
        return;
    }
    const bool negative = value < 0;
    // 2^31 at most, so 32-bit digit arithmetic suffices.
    const auto magnitude = static_cast<std::uint32_t>(negative ? -std::int64_t{value} : std::int64_t{value});
    const std::int64_t digit_count = magnitude == 0 ? 1 : detail::decimal_digit_count(magnitude);
    // The clamp covers m = -1 and values with more than m digits.
    const std::int64_t zero_fill = std::max<std::int64_t>(0, std::int64_t{m} - digit_count);
    // For -42 with w = 6 and m = 3: 6 - 1 - 1 - 2 = 2 blanks, giving "  -042"; w = 3 gives -1,
    // hence "***".
    const std::int64_t blanks = std::int64_t{w} - (negative ? 1 : 0) - zero_fill - digit_count;
    if (blanks < 0) {
        detail::fill(out, w, '*');
        return;
    }
    char* p = out;
    detail::fill(p, blanks, ' ');
    p += blanks;
    if (negative) *p++ = '-';
    detail::fill(p, zero_fill, '0');
    p += zero_fill;
    // The pointer passed is one past the last digit, which equals out + w.
    detail::write_digits_backward(p + digit_count, magnitude, static_cast<int>(digit_count));
}

}  // namespace fixedtext
