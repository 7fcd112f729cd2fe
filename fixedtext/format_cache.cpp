// SPDX-License-Identifier: MIT
// The parsed-format cache of one channel.
#include "fixedtext/detail/format_cache.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

#include "fixedtext/test_seam.hpp"

namespace fixedtext {

namespace {
std::atomic<std::uint64_t> parses{0};

template <typename Word>
Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Record formats are short: up to 16 bytes are compared as two overlapping words at each end.
bool same_text(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8) {
        if (n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
        return ((load<std::uint64_t>(a.data()) ^ load<std::uint64_t>(b.data())) |
                (load<std::uint64_t>(a.data() + n - 8) ^ load<std::uint64_t>(b.data() + n - 8))) == 0;
    }
    if (n >= 4) {
        return ((load<std::uint32_t>(a.data()) ^ load<std::uint32_t>(b.data())) |
                (load<std::uint32_t>(a.data() + n - 4) ^ load<std::uint32_t>(b.data() + n - 4))) == 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}
}  // namespace

const parse_outcome& format_cache::lookup(std::string_view text) {
    slot& entry = slots_[format_cache_slot(text)];
    if (entry.used && same_text(entry.text, text)) [[likely]]
        return entry.parsed;
    return parse_into(entry, text);
}

// Out of line, so that a hit saves no registers for the parse.
[[gnu::noinline]] const parse_outcome& format_cache::parse_into(slot& entry, std::string_view text) {
    // Marked unused until text and tree agree again, in case storage runs out half-way.
    entry.used = false;
    parses.fetch_add(1, std::memory_order_relaxed);
    entry.parsed = parse_record_format(text);
    entry.text.assign(text);
    entry.used = true;
    return entry.parsed;
}

void format_cache::clear() {
    for (slot& entry : slots_) {
        entry.used = false;
        entry.text.clear();
        entry.parsed = parse_outcome{};
    }
}

std::uint64_t test_seam::format_parses() { return parses.load(std::memory_order_relaxed); }

}  // namespace fixedtext
