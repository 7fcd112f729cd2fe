// SPDX-License-Identifier: MIT
// The per-channel cache of parsed record formats: 16 slots in 8 sets of two, the set chosen by a
// hash of the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fixedtext/statement.hpp"
#include "notation/flat_input.hpp"
#include "notation/format_notation.hpp"
#include "statements/flat_record.hpp"

namespace fixedtext {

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

// A multiply-xorshift hash of the text taken eight bytes at a time, so that a format differing
// in any byte or only in the order of its bytes ("(3F12.6)", "(3F16.2)") lands elsewhere. The top
// bits, which every byte reaches, choose one of 2^bits sets.
template <unsigned bits>
unsigned text_hash(std::string_view text) noexcept {
    constexpr std::uint64_t odd = 0x9E3779B97F4A7C15u;
    std::uint64_t h = text.size() * odd;
    const char* p = text.data();
    std::size_t left = text.size();
    for (; left >= 8; left -= 8, p += 8) h = (h ^ load_word<std::uint64_t>(p)) * odd;
    if (left > 0) {
        // The last bytes as a half, a quarter and an eighth of a word, each in a place of its own.
        std::uint64_t tail = 0;
        unsigned shift = 0;
        const auto take = [&](auto part) {
            if (left < sizeof part) return;
            tail |= static_cast<std::uint64_t>(load_word<decltype(part)>(p)) << shift;
            shift += 8 * sizeof part;
            left -= sizeof part;
            p += sizeof part;
        };
        take(std::uint32_t{});
        take(std::uint16_t{});
        take(std::uint8_t{});
        h = (h ^ tail) * odd;
    }
    h ^= h >> 29;
    h *= odd;
    return static_cast<unsigned>(h >> (64 - bits));
}

}  // namespace detail

// The set of the cache that text belongs to, one of 8.
inline unsigned format_cache_set(std::string_view text) noexcept { return detail::text_hash<3>(text); }

// A parse as the cache keeps it, with its flat forms when it has them.
struct cached_format {
    detail::parse_outcome parsed;
    detail::flat_record flat;
    detail::flat_input flat_input;  // for an input statement
};

class format_cache {
public:
    // The parse of text, reused only when a slot of its set holds the very same text; otherwise
    // the text is parsed into the slot of the set used less recently. The slot used last is tried
    // first: a loop of statements repeats one format, and two formats that take turns never push
    // each other out.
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
    static constexpr std::size_t ways = 2;
    static constexpr std::size_t sets = 8;  // as many as format_cache_set gives
    std::array<slot, ways * sets> slots_{};
    static_assert(ways == 2, "one way of each set is the one used less recently");
    std::array<std::uint8_t, sets> older_way_{};  // of each set, the way to be replaced next
    std::size_t last_ = 0;
};

// The parsed-format cache of the channel whose statement is under way (after st_write).
format_cache& st_format_cache(const statement& s);

}  // namespace fixedtext
