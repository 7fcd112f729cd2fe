// SPDX-License-Identifier: MIT
// The parsed-format cache of one channel.
#include "notation/format_cache.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

#include "fixedtext/test_seam.hpp"

namespace fixedtext {

namespace {
std::atomic<std::uint64_t> parses{0};

}  // namespace

const cached_format& format_cache::look_further(std::string_view text) {
    last_ = format_cache_slot(text);
    slot& entry = slots_[last_];
    if (entry.used && detail::same_text(entry.text, text)) return entry.format;
    return parse_into(entry, text);
}

// Out of line, so that a hit saves no registers for the parse.
[[gnu::noinline]] const cached_format& format_cache::parse_into(slot& entry, std::string_view text) {
    // Marked unused until text and tree agree again, in case storage runs out half-way.
    entry.used = false;
    parses.fetch_add(1, std::memory_order_relaxed);
    entry.format.parsed = parse_record_format(text);
    entry.format.flat =
        entry.format.parsed.ok ? detail::flat_record_of(entry.format.parsed.format) : detail::flat_record{};
    entry.text.assign(text);
    entry.used = true;
    return entry.format;
}

void format_cache::clear() {
    for (slot& entry : slots_) {
        entry.used = false;
        entry.text.clear();
        entry.format = cached_format{};
    }
}

std::uint64_t test_seam::format_parses() { return parses.load(std::memory_order_relaxed); }

}  // namespace fixedtext
