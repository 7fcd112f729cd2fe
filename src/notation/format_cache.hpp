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
#include "statements/flat_record.hpp"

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

namespace detail {

template <typename Word>
Word load_word(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Record formats are short: up to 16 bytes are compared as two overlapping words at each end.
inline bool same_text(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8) {
        if (n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
        return ((load_word<std::uint64_t>(a.data()) ^ load_word<std::uint64_t>(b.data())) |
                (load_word<std::uint64_t>(a.data() + n - 8) ^ load_word<std::uint64_t>(b.data() + n - 8))) == 0;
    }
    if (n >= 4) {
        return ((load_word<std::uint32_t>(a.data()) ^ load_word<std::uint32_t>(b.data())) |
                (load_word<std::uint32_t>(a.data() + n - 4) ^ load_word<std::uint32_t>(b.data() + n - 4))) == 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace detail

// A parse as the cache keeps it, with its flat form when it has one.
struct cached_format {
    parse_outcome parsed;
    detail::flat_record flat;
};

class format_cache {
public:
    // The parse of text, reused only when its slot holds the very same text; otherwise the text is
    // parsed and replaces whatever the slot held. The slot used last is tried first: a loop of
    // statements repeats one format.
    const cached_format& lookup(std::string_view text) {
        const slot& last = slots_[last_];
        if (last.used && detail::same_text(last.text, text)) [[likely]]
            return last.format;
        return look_further(text);
    }
    void clear();

private:
    struct slot {
        bool used = false;
        std::string text;
        cached_format format;
    };
    const cached_format& look_further(std::string_view text);
    const cached_format& parse_into(slot& entry, std::string_view text);
    std::array<slot, 16> slots_{};
    unsigned last_ = 0;
};

// The parsed-format cache of the channel whose statement is under way (after st_write).
format_cache& st_format_cache(const statement& s);

}  // namespace fixedtext
