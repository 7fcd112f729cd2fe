// SPDX-License-Identifier: MIT
// The per-channel cache of parsed record formats: 16 slots chosen by the xor of the text's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "fixedtext/format_notation.hpp"
#include "fixedtext/statement.hpp"

namespace fixedtext {

// The xor of all bytes is taken eight at a time, then the eight lanes are folded into one.
constexpr unsigned format_cache_slot(std::string_view text) {
    std::uint64_t x = 0;
    if (std::is_constant_evaluated()) {
        for (const char c : text) x ^= static_cast<unsigned char>(c);
    } else {
        const char* p = text.data();
        std::size_t left = text.size();
        const auto take = [&](auto part) {
            if (left < sizeof part) return;
            std::memcpy(&part, p, sizeof part);
            x ^= part;
            left -= sizeof part;
            p += sizeof part;
        };
        while (left >= 8) take(std::uint64_t{});
        // The last bytes as a half, a quarter and an eighth of a word.
        take(std::uint32_t{});
        take(std::uint16_t{});
        take(std::uint8_t{});
    }
    x ^= x >> 32;
    x ^= x >> 16;
    x ^= x >> 8;
    return static_cast<unsigned>(x) & 15u;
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
    const parse_outcome& parse_into(slot& entry, std::string_view text);
    std::array<slot, 16> slots_{};
};

// The parsed-format cache of the channel whose statement is under way (after st_write).
format_cache& st_format_cache(const statement& s);

}  // namespace fixedtext
