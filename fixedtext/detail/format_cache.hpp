// The per-channel cache of parsed record formats: 16 slots chosen by the xor of the text's bytes.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "fixedtext/format_notation.hpp"
#include "fixedtext/statement.hpp"

namespace fixedtext {

constexpr unsigned format_cache_slot(std::string_view text) {
    unsigned x = 0;
    for (const char c : text) x ^= static_cast<unsigned char>(c);
    return x & 15u;
}

class format_cache {
public:
    // The parse of text, reused only when its slot holds the very same text; otherwise the text is
    // parsed and replaces whatever the slot held.
    const parse_outcome& lookup(std::string_view text);
    void clear();

private:
    struct slot {
        bool used = false;
        std::string text;
        parse_outcome parsed;
    };
    std::array<slot, 16> slots_{};
};

// The parsed-format cache of the channel whose statement is under way (after st_write).
format_cache& st_format_cache(const statement& s);

}  // namespace fixedtext
