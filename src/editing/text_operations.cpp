// SPDX-License-Identifier: MIT
// trim_text, join_text and compare_text. Blank is code 32 only; a tab is an ordinary character.
#include "fixedtext/text_operations.hpp"

#include <cstddef>
#include <limits>

#include "failure/storage.hpp"
#include "fixedtext/failure.hpp"

namespace fixedtext {

std::string_view trim_text_view(std::string_view text) {
    std::size_t length = text.size();
    while (length > 0 && text[length - 1] == ' ') --length;
    return text.substr(0, length);
}

std::string trim_text(std::string_view text) {
    return detail::with_storage([&] { return std::string(trim_text_view(text)); });
}

std::string join_text(std::initializer_list<std::string_view> texts) {
    // Sizes are signed where the programs compute them: a sum past the signed range is negative.
    constexpr auto largest = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    std::size_t total = 0;
    for (std::string_view text : texts) {
        if (text.size() > largest - total) fail_runtime("Attempt to allocate a negative amount of memory.");
        total += text.size();
    }
    return detail::with_storage([&] {
        std::string joined;
        joined.reserve(total);
        for (std::string_view text : texts) joined += text;
        return joined;
    });
}

int compare_text(std::string_view a, std::string_view b) {
    const std::size_t longer = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < longer; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace fixedtext
